#include "lookup/line_annotator.h"

#include "lookup/station_rule.h"
#include "lookup/station_text.h"

namespace {

void end_run(LineAnnotator& a) {
  HardwareAddress address;
  Station station;
  if (a.run_length <= kLongestAddressRun &&
      parse_address_run(std::string_view(a.run, a.run_length), address) &&
      decode_hardware_address(address, station) && is_named_station(station, a.every_decodable)) {
    char text[kStationTextCapacity];
    a.names += a.names.empty() ? "    " : ", ";
    a.names.append(text, write_station_text(station, text));
  }
  a.run_length = 0;
}

void write_held_crs(LineAnnotator& a, std::string& out) {
  out.append(a.held_crs, '\r');
  a.held_crs = 0;
}

}  // namespace

void annotate_lines(LineAnnotator& a, std::string_view text, std::string& out) {
  std::size_t unwritten = 0;  // the first byte of `text` not yet appended
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (is_address_run_byte(c)) {
      if (a.run_length < sizeof a.run) {
        a.run[a.run_length] = c;
      }
      ++a.run_length;
      if (a.held_crs > 0) {
        write_held_crs(a, out);
      }
      continue;
    }
    if (a.run_length > 0) {
      end_run(a);
    }
    if (c == '\r') {
      out.append(text.substr(unwritten, i - unwritten));
      unwritten = i + 1;
      ++a.held_crs;
    } else if (c == '\n') {
      out.append(text.substr(unwritten, i - unwritten));
      unwritten = i;
      out += a.names;
      a.names.clear();
      write_held_crs(a, out);
    } else if (a.held_crs > 0) {
      write_held_crs(a, out);
    }
  }
  out.append(text.substr(unwritten));
}

void finish_lines(LineAnnotator& a, std::string& out) {
  if (a.run_length > 0) {
    end_run(a);
  }
  write_held_crs(a, out);
  out += a.names;
  a.names.clear();
}
