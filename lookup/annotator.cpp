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
  if (separator != ':' && separator != '-') {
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
  std::size_t filled;                  // bytes in the buffer
  std::size_t written;                 // bytes of it written (the first ones)
  std::size_t searched;                // separators before this are dealt with
  std::vector<Station> line_stations;  // found on the line at hand so far
  // Output gathers here, so that a line and its stations cost no call to the C library.
  std::uint8_t output[kChunkSize];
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

void write_stations(Annotator& a) {
  if (a.line_stations.empty()) {
    return;
  }
  char text[4 + 2 + kStationTextCapacity];
  std::memcpy(text, "    ", 4);
  std::size_t length = 4;
  for (const Station& station : a.line_stations) {
    length += write_station_text(station, text + length);
    write(a, text, length);
    std::memcpy(text, ", ", 2);
    length = 2;
  }
  a.line_stations.clear();
}

bool is_address_byte(std::uint8_t c) { return kAddressByte[c] != 0; }

// Where `byte` next stands at or after a position, found a stretch at a time and remembered.
struct NextByte {
  std::uint8_t byte;
  std::size_t at;  // kNone before the first search, `to` when there is none before it

  std::size_t find(const std::uint8_t* buffer, std::size_t from, std::size_t to) {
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
    a.line_stations.push_back(station);
  }
  return end;
}

// Deals with the buffer's bytes up to `limit` (all of them at the end of the input) and
// writes them, but for a CR that may yet begin a CR LF.
void annotate_up_to(Annotator& a, std::size_t limit, bool at_end) {
  NextByte colon{':', kNone}, dash{'-', kNone}, lf{'\n', kNone};
  std::size_t pos = a.written;
  for (std::size_t line_start = pos; line_start < limit;) {
    const std::size_t segment_end = lf.find(a.buffer, line_start, limit);
    std::size_t from = std::max(line_start, a.searched);
    while (from < segment_end) {
      const std::size_t at =
          std::min(colon.find(a.buffer, from, limit), dash.find(a.buffer, from, limit));
      if (at >= segment_end) {
        break;
      }
      from = take_address_at(a, at);
    }
    a.searched = std::max(a.searched, from);
    if (segment_end == limit) {
      break;
    }
    if (!a.line_stations.empty()) {
      const std::size_t line_end =
          segment_end > pos && a.buffer[segment_end - 1] == '\r' ? segment_end - 1 : segment_end;
      write(a, a.buffer + pos, line_end - pos);
      write_stations(a);
      pos = line_end;  // the line end itself is written with what follows
    }
    line_start = segment_end + 1;
  }
  std::size_t stop = limit;
  if (!at_end && stop > pos && a.buffer[stop - 1] == '\r') {
    --stop;
  }
  write(a, a.buffer + pos, stop - pos);
  a.written = stop;
}

// Drops what is written but for the left context, and returns the room left for reading.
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
  a.line_stations.clear();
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
