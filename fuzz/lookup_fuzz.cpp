// The lookup on arbitrary input, fed in pieces of arbitrary sizes, gives exactly what a plain,
// whole-text reading gives: the streaming (pieces, held CRs, runs across reads, the held
// start that decides encoding and form) must never change a byte. JSON input that the lookup
// changes must give back the input once the added members are taken out. With a net's list,
// which holds rows to its IP addresses too, pieces of any size give what one piece gives.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "lookup/line_annotator.h"
#include "lookup/lookup.h"
#include "tests/support/annotated_whole.h"
#include "tests/support/count_of.h"

namespace {

// What is left of annotated JSON when every member the lookup adds is taken out again.
std::string without_added_members(std::string text) {
  for (std::size_t at; (at = text.find("\"station\": {")) != std::string::npos;) {
    const std::size_t end = text.find('}', at);
    std::size_t start = at;
    while (start > 0 && text[start - 1] != ',') {
      --start;  // the line end and indentation, or the blank, before it
    }
    require(start > 0 && end != std::string::npos);
    text.erase(start - 1, end + 1 - (start - 1));
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  // The first byte chooses --all and the size of the pieces.
  const bool every_decodable = (data[0] & 0x80) != 0;
  const std::size_t piece = 1 + (data[0] & 0x7F);
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);

  Lookup lookup = make_lookup(every_decodable);
  std::string written;
  for (std::size_t at = 0; at < input.size(); at += piece) {
    look_up(lookup, input.substr(at, piece), written);
  }
  finish_look_up(lookup, written);
  std::size_t most_names = 0;
  const std::string whole = annotated_whole(input, every_decodable, most_names);
  if (most_names < kHeldNamesLimit) {
    require(written == whole);
  } else {
    // Names past the bound are written where it is reached, which depends on the pieces; each
    // is there all the same.
    require(count_of(written, " port ") == count_of(whole, " port ") &&
            count_of(written, "(broadcast)") == count_of(whole, "(broadcast)"));
  }

  if (lookup.form == Lookup::Form::kJson && lookup.input.encoding == InputText::Encoding::kBytes &&
      input.find("\"station\": {") == std::string_view::npos) {
    require(without_added_members(written) == input);
  }

  // With a net's list, which holds each row to the list's IP addresses as well: the pieces
  // change nothing of what one whole piece gives.
  static const ListedStations listed = [] {
    ListedStations stations;
    stations.add({0x9c, 0x60, 0x37, 0x2e, 0x5a, 0x58}, 0x2C835B02);  // N0CALL-7 port 2, 44.131.91.2
    stations.add({0x96, 0x62, 0x2c, 0x30, 0x34, 0x00}, 0x2C835B09);  // K1ABC port 1, 44.131.91.9
    stations.add({0x84, 0x84, 0x74, 0x00, 0x00, 0x00}, 0x2C835B0A);  // BBS port 1, 44.131.91.10
    stations.add({0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, 0x2C83FFFF);  // QST, 44.131.255.255
    return stations;
  }();
  Lookup in_pieces = make_lookup(false, &listed);
  std::string listed_written;
  for (std::size_t at = 0; at < input.size(); at += piece) {
    look_up(in_pieces, input.substr(at, piece), listed_written);
  }
  finish_look_up(in_pieces, listed_written);
  Lookup at_once = make_lookup(false, &listed);
  std::string listed_whole;
  look_up(at_once, input, listed_whole);
  finish_look_up(at_once, listed_whole);
  if (most_names < kHeldNamesLimit / 2) {
    require(listed_written == listed_whole);
  }
  return 0;
}
