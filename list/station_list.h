#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "list/address_index.h"
#include "list/station_entries.h"
#include "text/input_text.h"

// A list of stations, one a line: "CALLSIGN[-SSID] PORT IP-ADDRESS", the fields separated by
// blanks (spaces, tabs). '#' starts a comment that runs to the end of the line; blank and
// comment lines are skipped; a line ends at LF, and every CR before it is part of the line end.
// A file is UTF-8 (its byte order mark skipped) or, when it starts with one of their byte
// order marks, UTF-16LE or UTF-16BE. Every line is checked:
//   callsign  1 to 6 ASCII letters and digits, any case, optionally '-' and an SSID of 0 to 15
//             in one or two digits; QST with any SSID is the broadcast
//   port      a decimal number from 1 to 16, in one or two digits
//   IP        an IPv4 address in dotted decimal, and not one that an earlier line gave
// The list is read as it streams: a line is held only up to kLongestListLine bytes (a longer
// one is wrong, and the rest of it is passed over), and only what the commands need is kept of
// each station.

constexpr std::size_t kLongestListLine = 4096;

// Takes each wrong line's message, "FILE:LINE: what is wrong: 'the text at fault'", with no
// line end.
using WrongLineReport = void (*)(void* context, const std::string& message);

// A station read but not yet added: it waits a few lines, while its index slot is fetched.
struct WaitingStation {
  StationEntry entry;
  std::uint64_t line_number;  // of its line, for a message
};

struct StationList {
  std::vector<const char*> input_names;  // as given, for messages
  StationEntries entries;
  AddressIndex given;  // the entries by IP address, to name the first when one comes again
  static constexpr std::size_t kStationsWaiting = 16;
  std::array<WaitingStation, kStationsWaiting> waiting;  // in a ring, from `first_waiting`
  std::size_t first_waiting = 0;
  std::size_t waiting_count = 0;
  std::size_t wrong_lines = 0;
  WrongLineReport report = nullptr;
  void* report_context = nullptr;
};

// The reading of one input, carried from one piece to the next.
struct ListReader {
  InputText input_text;
  std::uint32_t input = 0;        // the input's place in StationList::input_names
  std::uint64_t line_number = 1;  // of the line being read
  std::string line;               // its bytes so far, without the CRs in `held_crs`
  std::size_t held_crs = 0;       // CRs at its end so far: the line end, unless more follows
  bool too_long = false;          // reported already; the rest of the line is passed over
  bool passed_over = false;       // the input is not a list (said once): its lines are not read
};

// "FILE:LINE" of a station's line, for a message.
std::string list_place_text(const StationList& list, const ListPlace& place);

// The station of "CALLSIGN[-SSID] PORT", the words of a list line before its IP address, as a
// line gives it; what is wrong with them, or nullptr.
const char* read_station_words(std::string_view text, HardwareAddress& address);

// The stations that the input numbered `input` gave, in their order, with their places.
StationEntries stations_of_input(const StationList& list, std::uint32_t input);

// Adds, as a new input named `name`, the stations another reading of an input gave (standard
// input, which cannot be read again), each checked against those before it as a line is.
void add_stations_again(StationList& list, const char* name, const StationEntries& stations);

// Starts reading a new input named `name` into `list`.
ListReader start_list_input(StationList& list, const char* name);

// Reads the next piece of the input.
void read_list_piece(StationList& list, ListReader& reader, std::string_view bytes);

// Reads what is left at the end of the input: a last line without a line end.
void finish_list_input(StationList& list, ListReader& reader);
