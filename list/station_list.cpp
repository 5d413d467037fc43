#include "list/station_list.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "encoding/ax25_address.h"
#include "list/ipv4_address.h"
#include "text/ascii.h"
#include "text/quoted_text.h"

namespace {

constexpr std::size_t kMaxCallsignLength = 6;
constexpr unsigned kMaxSsid = 15;
constexpr unsigned kPortCount = 16;
constexpr std::size_t kFieldCount = 3;
// Entry numbers and their index slots are 32 bits.
constexpr std::size_t kMostStations = std::numeric_limits<std::uint32_t>::max() - 1;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && is_blank(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

// The next blank-separated field of `text`, taken off its front; empty when there is none.
std::string_view take_field(std::string_view& text) {
  std::size_t start = 0;
  while (start < text.size() && is_blank(text[start])) {
    ++start;
  }
  std::size_t end = start;
  while (end < text.size() && !is_blank(text[end])) {
    ++end;
  }
  const std::string_view field = text.substr(start, end - start);
  text.remove_prefix(end);
  return field;
}

// A number of one or two decimal digits, as SSIDs and ports are written; false for any other
// text.
bool read_small_number(std::string_view text, unsigned& number) {
  if (text.empty() || text.size() > 2) {
    return false;
  }
  number = 0;
  for (const char c : text) {
    if (!is_ascii_digit(c)) {
      return false;
    }
    number = number * 10 + static_cast<unsigned>(c - '0');
  }
  return true;
}

// A lone UTF-16 surrogate, as the decoder carries it: ED A0-BF in WTF-8.
bool holds_lone_surrogate(std::string_view line) {
  for (std::size_t at = line.find('\xED'); at != std::string_view::npos;
       at = line.find('\xED', at + 1)) {
    if (at + 1 < line.size() && static_cast<unsigned char>(line[at + 1]) >= 0xA0 &&
        static_cast<unsigned char>(line[at + 1]) <= 0xBF) {
      return true;
    }
  }
  return false;
}

std::string place_text(const StationList& list, std::uint32_t input, std::uint64_t line) {
  return quoted_file_name(list.input_names[input]) + ":" + std::to_string(line);
}

void add_waiting_stations(StationList& list);

struct LineCheck {
  StationList& list;
  std::uint32_t input;
  std::uint64_t line_number;
  bool of_waiting_station = false;  // those before it are added, those after it wait

  void refuse(std::string_view what, std::string_view text) const {
    say(std::string(what) + ": " + quoted_text(text));
  }
  // A message that shows the text at fault itself.
  void say(const std::string& message) const {
    if (!of_waiting_station) {
      add_waiting_stations(list);  // so that the messages come in the order of their lines
    }
    ++list.wrong_lines;
    if (list.report != nullptr) {
      list.report(list.report_context, place_text(list, input, line_number) + ": " + message);
    }
  }
};

LineCheck line_check(StationList& list, const ListReader& reader) {
  return {list, reader.input, reader.line_number};
}

// Adds a station, or reports it when its IP address was given already.
void add_station(StationList& list, const WaitingStation& station) {
  const auto number = static_cast<std::uint32_t>(list.entries.size());
  const std::uint32_t first =
      find_or_add(list.given, station.entry.ip_address, number,
                  [&list](std::uint32_t entry) { return list.entries[entry].ip_address; });
  if (first != number) {
    const ListPlace& place = list.entries[first].place;
    char text[kLongestIpv4Text];
    const char* const end = write_ipv4(station.entry.ip_address, text);
    const LineCheck check{list, station.entry.place.input, station.line_number, true};
    check.refuse("IP address given already at " + place_text(list, place.input, place.line),
                 std::string_view(text, static_cast<std::size_t>(end - text)));
    return;
  }
  list.entries.push_back(station.entry);
}

// The station that has waited longest.
void add_first_waiting(StationList& list) {
  const WaitingStation first = list.waiting[list.first_waiting];
  list.first_waiting = (list.first_waiting + 1) % StationList::kStationsWaiting;
  --list.waiting_count;
  add_station(list, first);
}

// Each station waits a few lines before it is added: meanwhile the memory of the index slot
// it will look at is fetched, so that a list of millions of stations, whose index is far
// larger than the cache, does not wait on memory at each line.
void add_in_turn(StationList& list, const WaitingStation& station) {
  if (list.waiting_count == StationList::kStationsWaiting) {
    add_first_waiting(list);
  }
  prefetch_slot(list.given, station.entry.ip_address);
  list.waiting[(list.first_waiting + list.waiting_count) % StationList::kStationsWaiting] = station;
  ++list.waiting_count;
}

void add_waiting_stations(StationList& list) {
  while (list.waiting_count > 0) {
    add_first_waiting(list);
  }
}

// The callsign of a callsign field, upper-cased; what is wrong with the field, or nullptr.
const char* read_callsign(std::string_view field, Callsign& callsign) {
  const std::size_t dash = field.find('-');
  const std::string_view name = field.substr(0, dash);
  bool name_ok = !name.empty() && name.size() <= kMaxCallsignLength;
  for (const char c : name) {
    name_ok = name_ok && is_ascii_letter_or_digit(c);
  }
  if (!name_ok) {
    return "callsign is not 1 to 6 letters and digits";
  }
  unsigned ssid = 0;
  if (dash != std::string_view::npos &&
      (!read_small_number(field.substr(dash + 1), ssid) || ssid > kMaxSsid)) {
    return "SSID is not a number from 0 to 15";
  }
  callsign = {{' ', ' ', ' ', ' ', ' ', ' '}, ssid};
  for (std::size_t i = 0; i < name.size() && i < kMaxCallsignLength; ++i) {
    callsign.characters[i] = to_ascii_upper(name[i]);
  }
  return nullptr;
}

bool read_port(std::string_view field, unsigned& port_number) {
  return read_small_number(field, port_number) && port_number >= 1 && port_number <= kPortCount;
}

void map_station(const Callsign& callsign, unsigned port_number, HardwareAddress& address) {
  Ax25Address field;
  encode_callsign_entry(callsign, field);
  map_hardware_address(field, static_cast<std::int32_t>(port_number - 1), address);
}

// UTF-16 read as bytes: a NUL in the first two bytes of a line near the top, where a text
// list has a letter, a digit, '#' or a blank.
bool looks_like_utf16(const ListReader& reader, std::string_view line) {
  return reader.input_text.encoding != InputText::Encoding::kUtf16 && reader.line_number <= 2 &&
         line.substr(0, 2).find('\0') != std::string_view::npos;
}

// A line that is more than blanks and a comment: one station or one report.
// A line's first three fields, what follows them, and how many fields it has in all.
struct LineFields {
  std::string_view callsign;
  std::string_view port;
  std::string_view ip_address;
  std::string_view rest;
  std::size_t count;
};

LineFields split_fields(std::string_view content) {
  LineFields fields{};
  fields.rest = content;
  fields.callsign = take_field(fields.rest);
  fields.port = take_field(fields.rest);
  fields.ip_address = take_field(fields.rest);
  fields.count = fields.ip_address.empty() ? (fields.port.empty() ? 1 : 2) : kFieldCount;
  for (std::string_view more = fields.rest; !take_field(more).empty();) {
    ++fields.count;
  }
  return fields;
}

// Text the list reader cannot take at all: false, said, for UTF-16 without its mark (said once
// for the input, whose every line would be wrong) or a lone surrogate.
bool text_is_readable(const LineCheck& check, ListReader& reader, std::string_view line) {
  if (looks_like_utf16(reader, line)) {
    check.say("looks like UTF-16 without a byte order mark; save it as UTF-8 or with the mark");
    reader.passed_over = true;
    return false;
  }
  if (reader.input_text.encoding == InputText::Encoding::kUtf16 && holds_lone_surrogate(line)) {
    check.refuse("UTF-16 text holds a lone surrogate", line);
    return false;
  }
  return true;
}

// What a line's fields give, read.
struct ReadFields {
  Callsign callsign;
  unsigned port;
  std::uint32_t ip_address;
};

// Reads a line of three fields or more; false, said, where it is no station's line.
bool read_fields(const LineCheck& check, const LineFields& fields, std::string_view content,
                 ReadFields& read) {
  if (fields.count == 1) {
    check.refuse("port and IP address are missing", content);
    return false;
  }
  if (fields.count == 2) {
    // "N0CALL-7 44.131.91.2": the port left out, not the address.
    const bool second_is_address = read_ipv4(fields.port).fault == Ipv4Reading::Fault::kNone;
    check.refuse(second_is_address ? "port is missing" : "IP address is missing", content);
    return false;
  }
  const bool port_ok = read_port(fields.port, read.port);
  const Ipv4Reading ip = read_ipv4(fields.ip_address);
  if (fields.count > kFieldCount) {
    // The fields in their places make a station, and something follows: most likely a note
    // without its '#'. Otherwise a blank has most likely split a field.
    if (port_ok && ip.fault == Ipv4Reading::Fault::kNone) {
      check.refuse("unexpected text after the IP address", trimmed(fields.rest));
    } else {
      check.refuse("line has " + std::to_string(fields.count) + " fields where 3 are expected",
                   content);
    }
    return false;
  }
  if (const char* fault = read_callsign(fields.callsign, read.callsign); fault != nullptr) {
    check.refuse(fault, fields.callsign);
    return false;
  }
  if (!port_ok) {
    check.refuse("port is not a number from 1 to 16", fields.port);
    return false;
  }
  if (ip.fault != Ipv4Reading::Fault::kNone) {
    check.refuse("IP address " + ipv4_fault_text(ip), fields.ip_address);
    return false;
  }
  if (const char* kind = non_station_ipv4_kind(ip.address); kind != nullptr) {
    check.say(std::string(fields.ip_address) + " is " + kind + ", not a station's");
    return false;
  }
  read.ip_address = ip.address;
  return true;
}

void check_line(StationList& list, ListReader& reader, std::string_view line) {
  if (reader.passed_over) {
    return;
  }
  const LineCheck check = line_check(list, reader);
  if (!text_is_readable(check, reader, line)) {
    return;
  }
  const std::string_view content = trimmed(line.substr(0, line.find('#')));
  if (content.empty()) {
    return;  // a blank or comment line
  }
  ReadFields read{};
  if (!read_fields(check, split_fields(content), content, read)) {
    return;
  }
  if (list.entries.size() + list.waiting_count >= kMostStations) {
    check.refuse("more stations than one list can hold", content);
    return;
  }
  constexpr std::uint64_t kLastLine = std::numeric_limits<std::uint32_t>::max();
  const auto line_number = static_cast<std::uint32_t>(std::min(reader.line_number, kLastLine));
  WaitingStation station{
      {read.ip_address, {}, static_cast<std::uint8_t>(read.port - 1), {reader.input, line_number}},
      reader.line_number};
  map_station(read.callsign, read.port, station.entry.hardware_address);
  add_in_turn(list, station);
}

// Adds a piece of the line at hand that holds no LF. CRs at its end are held apart, as they
// are the line end if an LF comes next.
void hold_line_piece(StationList& list, ListReader& reader, std::string_view piece) {
  if (reader.passed_over) {
    return;  // no line of it is read, nor held, nor said to be too long
  }
  std::size_t end = piece.size();
  while (end > 0 && piece[end - 1] == '\r') {
    --end;
  }
  if (end == 0) {
    reader.held_crs += piece.size();
    return;
  }
  if (!reader.too_long) {
    if (reader.line.size() + reader.held_crs + end > kLongestListLine) {
      // Shown as far as a message shows text; nothing more of it is held.
      std::string shown = reader.line;
      // One byte more than is shown, so that the text is marked as cut.
      constexpr std::size_t kShown = kQuotedTextLimit + 1;
      shown.append(reader.held_crs < kShown ? reader.held_crs : kShown, '\r');
      shown.append(piece.substr(0, kShown));
      const LineCheck check = line_check(list, reader);
      check.refuse("line is longer than " + std::to_string(kLongestListLine) + " bytes", shown);
      reader.too_long = true;
      reader.line.clear();
      reader.line.shrink_to_fit();
    } else {
      reader.line.append(reader.held_crs, '\r');
      reader.line.append(piece.substr(0, end));
    }
  }
  reader.held_crs = piece.size() - end;
}

// Checks the line at hand, whose LF (or the input's end) has come, and starts the next.
void end_line(StationList& list, ListReader& reader) {
  if (!reader.too_long) {
    check_line(list, reader, reader.line);
  }
  reader.line.clear();
  reader.held_crs = 0;
  reader.too_long = false;
  ++reader.line_number;
}

void read_text(StationList& list, ListReader& reader, std::string_view text) {
  while (!text.empty()) {
    const void* const lf = std::memchr(text.data(), '\n', text.size());
    if (lf == nullptr) {
      hold_line_piece(list, reader, text);
      return;
    }
    const auto length = static_cast<std::size_t>(static_cast<const char*>(lf) - text.data());
    std::string_view piece = text.substr(0, length);
    text.remove_prefix(length + 1);
    if (reader.line.empty() && !reader.too_long && reader.held_crs == 0) {
      // The whole line is in this piece: checked where it lies.
      while (!piece.empty() && piece.back() == '\r') {
        piece.remove_suffix(1);
      }
      if (piece.size() <= kLongestListLine) {
        check_line(list, reader, piece);
        ++reader.line_number;
        continue;
      }
    }
    hold_line_piece(list, reader, piece);
    reader.held_crs = 0;
    end_line(list, reader);
  }
}

}  // namespace

std::string list_place_text(const StationList& list, const ListPlace& place) {
  return place_text(list, place.input, place.line);
}

const char* read_station_words(std::string_view text, HardwareAddress& address) {
  std::string_view rest = text;
  const std::string_view callsign_field = take_field(rest);
  const std::string_view port = take_field(rest);
  if (callsign_field.empty() || port.empty() || !take_field(rest).empty()) {
    return "not a callsign and a port";
  }
  Callsign callsign;
  if (const char* fault = read_callsign(callsign_field, callsign); fault != nullptr) {
    return fault;
  }
  unsigned port_number = 0;
  if (!read_port(port, port_number)) {
    return "port is not a number from 1 to 16";
  }
  map_station(callsign, port_number, address);
  return nullptr;
}

StationEntries stations_of_input(const StationList& list, std::uint32_t input) {
  StationEntries stations;
  for (const StationEntry& entry : list.entries) {
    if (entry.place.input == input) {
      stations.push_back(entry);
    }
  }
  return stations;
}

void add_stations_again(StationList& list, const char* name, const StationEntries& stations) {
  add_waiting_stations(list);
  const ListReader reader = start_list_input(list, name);
  for (const StationEntry& entry : stations) {
    WaitingStation station{entry, entry.place.line};
    station.entry.place.input = reader.input;
    add_station(list, station);
  }
}

ListReader start_list_input(StationList& list, const char* name) {
  ListReader reader;
  reader.input = static_cast<std::uint32_t>(list.input_names.size());
  list.input_names.push_back(name);
  return reader;
}

void read_list_piece(StationList& list, ListReader& reader, std::string_view bytes) {
  std::string decoded;
  read_text(list, reader, read_input_piece(reader.input_text, bytes, decoded).text);
}

void finish_list_input(StationList& list, ListReader& reader) {
  std::string decoded;
  const InputEnd end = finish_input(reader.input_text, decoded);
  read_text(list, reader, end.piece.text);
  // The last line, when it has no line end of its own.
  if (!reader.line.empty() && !reader.too_long) {
    check_line(list, reader, reader.line);
  }
  if (end.odd_byte >= 0) {
    const LineCheck check = line_check(list, reader);
    check.refuse("UTF-16 text ends in the middle of a character",
                 std::string(1, static_cast<char>(end.odd_byte)));
  }
  add_waiting_stations(list);
}
