#include "lookup/annotator.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "encoding/hardware_address.h"
#include "lookup/station_text.h"

namespace {

constexpr std::size_t kAddressTextLength = 17;
constexpr std::size_t kChunkSize = std::size_t{1} << 16;
constexpr std::uint8_t kNotHex = 0xFF;

// The value of each byte as a hexadecimal digit, or kNotHex.
constexpr std::array<std::uint8_t, 256> make_hex_values() {
  std::array<std::uint8_t, 256> values{};
  values.fill(kNotHex);
  for (int digit = 0; digit < 10; ++digit) {
    values['0' + digit] = static_cast<std::uint8_t>(digit);
  }
  for (int digit = 0; digit < 6; ++digit) {
    values['a' + digit] = values['A' + digit] = static_cast<std::uint8_t>(10 + digit);
  }
  return values;
}

constexpr std::array<std::uint8_t, 256> kHexValue = make_hex_values();

// 1 for the bytes an address is made of: hexadecimal digits, ':' and '-'.
constexpr std::array<std::uint8_t, 256> make_address_bytes() {
  std::array<std::uint8_t, 256> bytes{};
  for (std::size_t c = 0; c < bytes.size(); ++c) {
    bytes[c] = kHexValue[c] != kNotHex || c == ':' || c == '-';
  }
  return bytes;
}

constexpr std::array<std::uint8_t, 256> kAddressByte = make_address_bytes();
static_assert(kHexValue['F'] == 15 && kHexValue['g'] == kNotHex && kAddressByte['-'] == 1);
static_assert(kAddressByte['.'] == 0 && kAddressByte['\r'] == 0 && kAddressByte[0xE9] == 0);

// Reads "hh:hh:hh:hh:hh:hh" or "hh-hh-hh-hh-hh-hh" from 17 bytes.
bool parse_address_text(const std::uint8_t* text, HardwareAddress& address) {
  const std::uint8_t separator = text[2];
  // One test for either separator, so that a table mixing the two costs no mispredictions.
  if ((separator == ':') + (separator == '-') == 0) {
    return false;
  }
  for (std::size_t i = 0; i < address.size(); ++i) {
    const std::uint8_t high = kHexValue[text[3 * i]];
    const std::uint8_t low = kHexValue[text[3 * i + 1]];
    if (high == kNotHex || low == kNotHex || (i < 5 && text[3 * i + 2] != separator)) {
      return false;
    }
    address[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return true;
}

// How far on either side of a byte the address around it can reach.
constexpr std::size_t kReach = kAddressTextLength + 1;
constexpr std::size_t kBufferSize = kChunkSize + 2 * kReach;
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// The text is read in chunks into one buffer, which also keeps, before the bytes not yet
// written, up to kReach bytes already written: the left context of an address that begins
// there. Bytes within kReach of the end of what has been read wait for the next chunk, since
// an address around them may reach into it.
struct Annotator {
  std::FILE* out;
  std::uint8_t buffer[kBufferSize];
  std::size_t filled;    // bytes in the buffer
  std::size_t written;   // bytes of it written (the first ones)
  std::size_t searched;  // separators before this are dealt with
  // The stations found on the line at hand so far, already written out as the text that goes
  // before its line end: "    ABCDEF port 1, X1Y-7 port 3". Grows only for a line with very
  // many stations.
  std::vector<char> stations_text;
  std::size_t stations_text_length;
  // Output gathers here, so that a line and its stations cost no call to the C library.
  char output[kChunkSize];
  std::size_t output_used;
};

Annotator annotator;

void flush_output(Annotator& a) {
  std::fwrite(a.output, 1, a.output_used, a.out);
  a.output_used = 0;
}

void write(Annotator& a, const void* bytes, std::size_t size) {
  if (size > sizeof a.output - a.output_used) {
    flush_output(a);
    if (size > sizeof a.output / 2) {
      std::fwrite(bytes, 1, size, a.out);
      return;
    }
  }
  std::memcpy(a.output + a.output_used, bytes, size);
  a.output_used += size;
}

void add_station(Annotator& a, const Station& station) {
  if (a.stations_text.size() - a.stations_text_length < 4 + kStationTextCapacity) {
    a.stations_text.resize(2 * a.stations_text.size() + 4 + kStationTextCapacity);
  }
  char* text = a.stations_text.data() + a.stations_text_length;
  if (a.stations_text_length == 0) {
    std::memcpy(text, "    ", 4);
    text += 4;
  } else {
    std::memcpy(text, ", ", 2);
    text += 2;
  }
  text += write_station_text(station, text);
  a.stations_text_length = static_cast<std::size_t>(text - a.stations_text.data());
}

bool has_stations(const Annotator& a) { return a.stations_text_length > 0; }

void write_stations(Annotator& a) {
  if (!has_stations(a)) {
    return;  // the text may not even have storage yet
  }
  write(a, a.stations_text.data(), a.stations_text_length);
  a.stations_text_length = 0;
}

bool is_address_byte(std::uint8_t c) { return kAddressByte[c] != 0; }

// Where `byte` next stands at or after a position, found a stretch at a time and remembered.
struct NextByte {
  std::uint8_t byte;
  std::size_t at;  // kNone before the first search, `to` when there is none before it

  std::size_t find(const std::uint8_t* buffer, std::size_t from, std::size_t to) {
    if (from >= to) {
      return to;
    }
    if (at == kNone || at < from) {
      const void* found = std::memchr(buffer + from, byte, to - from);
      at = found != nullptr
               ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - buffer)
               : to;
    }
    return at;
  }
};

// The end of the run of address bytes that `at` stands in.
std::size_t run_end(const Annotator& a, std::size_t at) {
  while (at < a.filled && is_address_byte(a.buffer[at])) {
    ++at;
  }
  return at;
}

// `at` is the first separator of a run of address bytes. Keeps the station of the run if the
// run is a station address, and returns where the run ends. Needs kReach bytes after `at`
// read, or the end of the input.
std::size_t take_address_at(Annotator& a, std::size_t at) {
  // An address is a whole run, so its first separator stands third.
  const std::size_t start = at - 2;
  const std::size_t end = start + kAddressTextLength;
  HardwareAddress address;
  Station station;
  if (at < 2 || end > a.filled || (start > 0 && is_address_byte(a.buffer[start - 1])) ||
      (end < a.filled && is_address_byte(a.buffer[end])) ||
      !parse_address_text(a.buffer + start, address)) {
    // Nothing in this run can be an address, so all of it is passed over.
    return run_end(a, at);
  }
  if (decode_hardware_address(address, station)) {
    add_station(a, station);
  }
  return end;
}

// Writes the line ending at the LF at `lf` from `pos` on, with its stations before its line
// end; returns where the line end begins, which is written with what follows.
std::size_t end_line(Annotator& a, std::size_t pos, std::size_t lf) {
  const std::size_t line_end = lf > pos && a.buffer[lf - 1] == '\r' ? lf - 1 : lf;
  write(a, a.buffer + pos, line_end - pos);
  write_stations(a);
  return line_end;
}

// Deals with the buffer's bytes up to `limit` (all of them at the end of the input) and
// writes them, but for a CR that may yet begin a CR LF. Only the lines that hold stations
// need their ends found: everything else passes through as it is.
void annotate_up_to(Annotator& a, std::size_t limit, bool at_end) {
  NextByte colon{':', kNone};
  NextByte dash{'-', kNone};
  const auto find_lf = [&](std::size_t from) {
    const void* found = std::memchr(a.buffer + from, '\n', limit - from);
    return found != nullptr
               ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - a.buffer)
               : kNone;
  };
  std::size_t pos = a.written;
  // The LF that ends the line of the stations found so far, once it is known to be read.
  std::size_t line_lf = has_stations(a) ? find_lf(pos) : kNone;
  std::size_t from = std::max(pos, a.searched);
  for (;;) {
    const std::size_t at =
        std::min(colon.find(a.buffer, from, limit), dash.find(a.buffer, from, limit));
    if (line_lf != kNone && line_lf < at) {
      pos = end_line(a, pos, line_lf);
      line_lf = kNone;
    }
    if (at >= limit) {
      break;
    }
    const bool first_on_line = !has_stations(a);
    from = take_address_at(a, at);
    if (first_on_line && has_stations(a)) {
      line_lf = find_lf(std::min(from, limit));
    }
  }
  a.searched = std::max(from, limit);
  std::size_t stop = limit;
  if (!at_end && stop > pos && a.buffer[stop - 1] == '\r') {
    --stop;
  }
  write(a, a.buffer + pos, stop - pos);
  a.written = stop;
}

// Drops what is written but for the left context, to make room for the next chunk.
void compact(Annotator& a) {
  const std::size_t keep_from = a.written - std::min(a.written, kReach);
  std::memmove(a.buffer, a.buffer + keep_from, a.filled - keep_from);
  a.filled -= keep_from;
  a.written -= keep_from;
  a.searched = a.searched > keep_from ? a.searched - keep_from : 0;
}

}  // namespace

AnnotateOutcome annotate_arp_table(std::FILE* in, std::FILE* out) {
  Annotator& a = annotator;
  a.out = out;
  a.filled = a.written = a.searched = a.output_used = 0;
  a.stations_text_length = 0;
  for (;;) {
    compact(a);
    const std::size_t size = std::fread(a.buffer + a.filled, 1, kBufferSize - a.filled, in);
    a.filled += size;
    if (size == 0) {
      annotate_up_to(a, a.filled, true);
      write_stations(a);  // for a last line without a line end
      flush_output(a);
      break;
    }
    if (a.filled > a.written + kReach) {
      annotate_up_to(a, a.filled - kReach, false);
    }
  }
  if (std::fflush(out) != 0 || std::ferror(out) != 0) {
    return AnnotateOutcome::kOutputFailed;
  }
  return std::ferror(in) != 0 ? AnnotateOutcome::kInputFailed : AnnotateOutcome::kDone;
}
