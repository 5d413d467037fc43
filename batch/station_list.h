#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "encoding/hardware_address.h"

// A list of stations, one a line: "CALLSIGN[-SSID] PORT IP-ADDRESS", the fields separated by
// blanks (spaces, tabs). '#' starts a comment that runs to the end of the line; blank and
// comment lines are skipped; LF and CR LF line ends are read alike, and a UTF-8 byte order
// mark at a file's start is skipped. Every line is checked:
//   callsign  1 to 6 ASCII letters and digits, any case, optionally '-' and an SSID of 0 to 15
//             in one or two digits; QST with any SSID is the broadcast
//   port      a decimal number from 1 to 16, in one or two digits
//   IP        an IPv4 address in dotted decimal, and not one that an earlier line gave

struct StationEntry {
  std::string ip_address;
  HardwareAddress hardware_address;
};

// A wrong line: "FILE:LINE: what is wrong: 'the text at fault'", with no line end.
using ListError = std::string;

struct StationList {
  std::vector<StationEntry> entries;
  std::vector<ListError> errors;
  // Where each IP address was first given, "FILE:LINE", to name it when it comes again.
  std::unordered_map<std::string, std::string> first_given_at;
};

// Checks each line of one file's text (named `file_name` in messages) and adds its station to
// `list`, or its fault to the list's errors.
void read_station_list(std::string_view text, std::string_view file_name, StationList& list);
