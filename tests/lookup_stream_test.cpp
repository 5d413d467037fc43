// The lookup in-process: each fixture fed in pieces of every size, so that the streaming (held
// CRs, runs across reads, a byte order mark split, the form decided after blanks) gives
// exactly what the whole-text reading gives.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "lookup/lookup.h"
#include "tests/support/annotated_whole.h"

namespace {

using namespace std::string_literals;

std::string utf16(std::string_view text, bool big_endian) {
  std::string bytes = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char c : text) {
    bytes += big_endian ? '\0' : c;
    bytes += big_endian ? c : '\0';
  }
  return bytes;
}

std::string looked_up(std::string_view input, std::size_t piece, bool every_decodable) {
  Lookup lookup = make_lookup(every_decodable);
  std::string out;
  for (std::size_t at = 0; at < input.size(); at += piece) {
    look_up(lookup, input.substr(at, piece), out);
  }
  finish_look_up(lookup, out);
  return out;
}

const std::string kFixtures[] = {
    "  44.131.91.2    9c-60-37-2e-5a-58     static\r\n  192.168.1.1  00-11-22-33-44-55  "
    "dynamic\r\n",
    "44.131.91.3 dev ax0 lladdr 9c:60:37:2e:5a:58 PERMANENT\n8e:68:2c:30:34:0 9c60.372e.5a58\r\r\n",
    "a 8e682c-303400\r",
    "a\r\nb\n",
    "1.2.3.4.5.9c:60:37:2e:5a:58\n96:62-2c:1:0:0\n96:62:2c:1::0\n62:82:00:00:00:00\n",
    "   \n",
    "x",
    "",
    "\r\n\r\n\t [\n  {\n    \"lladdr\": \"9c:60:37:2e:5a:58\",\n    \"state\": [\"PERMANENT\"]\n  "
    "}\n]\n",
    "\xEF\xBB\xBF{\"a\": \"8e-68-2c-30-34-00\"}",
    "\n\xEF\xBB\xBF \xEF\xBB\xBF"
    "9c:60:37:2e:5a:58\n",
    "\xEF\xBB",
    "{\"a\": \"9c:60:37:2e:5a:58\"",  // not JSON: passes as it came
    utf16("44.131.91.2 9c-60-37-2e-5a-58\r\n", false),
    utf16("44.131.91.2 9c-60-37-2e-5a-58\r\n", true),
    utf16("{\"a\": \"8e-68-2c-30-34-00\"}", true),
    utf16("9c:60:37:2e:5a:58", false) + "A",
    "\xFE\xFF\x00",
    "\xFF"s,
    // JSON: its members placed across every boundary, and its faults.
    "[\n  {\n    \"dst\": \"44.131.91.2\",\n    \"lladdr\": \"9c:60:37:2e:5a:58\",\r\n"
    "    \"state\": [\"PERMANENT\"]\n  },\n  {\"lladdr\": \"8e-68-2c-30-34-00\"}\n]\n",
    "{\"b\":\"9c:60:37:2e:5a:58\"}\n{\"b\":\"8e-68-2c-30-34-00\",\"station\":0}\n[1] x\n",
    "{\"a\": {\"b\": \"9c:60:37:2e:5a:58\", \"c\": {\"d\": \"8e682c-303400\"}}, \"e\": "
    "\"9c:60:37:2e:5a:58\"}",
    "{\"a\": \"x\ty\", \"b\": \"9c:60:37:2e:5a:58\"}\n9c:60:37:2e:5a:58\r\n",
    "{\"st\\u0061tion\": 1, \"b\": \"9c:60:37:2e:5a:58\"} {\"b\": \"9c:60:37:2e:5a:58\"}",
    "[-0.5e+3, true, false, null, \"\\u00e9\\\"\", {}] [{\"b\": \"9c:60:37:2e:5a:58\", \"c\": tru",
    "[NEIGH]44.131.91.3 dev v0 lladdr 9c:60:37:2e:5a:58 PERMANENT\r\n",
    "{\"a\": 01, \"b\": \"9c:60:37:2e:5a:58\"}",
    "{\"b\": \"9c:60:37:2e:5a:58\"",
    "{\n" + std::string(300, ' ') + "\"b\": \"9c:60:37:2e:5a:58\"}",
    "{\n" + std::string(256, '\t') + "\"b\": \"9c:60:37:2e:5a:58\"}",
    "{\"b\": \"9c:60:37:2e:5a:58\", \"c\": \"" + std::string(65530, 'x') + "\"}",
    "{\"b\": \"9c:60:37:2e:5a:58\", \"c\": \"" + std::string(65540, 'x') + "\"}",
    utf16("[{\"b\": \"9c:60:37:2e:5a:58\"}] x 8e-68-2c-30-34-00", true),
};

TEST(LookupStream, EveryPieceSizeGivesTheWholeTextReading) {
  for (const std::string& fixture : kFixtures) {
    for (const bool every_decodable : {false, true}) {
      const std::string whole = annotated_whole(fixture, every_decodable);
      // Every size up to 300 bytes, then a few larger ones for the long fixtures.
      for (std::size_t piece = 1; piece <= fixture.size() + 1; piece += piece < 300 ? 1 : 4099) {
        ASSERT_EQ(looked_up(fixture, piece, every_decodable), whole)
            << "pieces of " << piece << " bytes of: " << fixture;
      }
    }
  }
}

// The form is decided at the first byte other than blanks and marks; until then what comes
// passes on at once.
TEST(LookupStream, BlanksBeforeTheFirstOtherBytePassOnAtOnce) {
  Lookup lookup;
  std::string out;
  look_up(lookup, " \r\n\t\xEF\xBB\xBF\n", out);
  EXPECT_EQ(out, " \r\n\t\xEF\xBB\xBF\n");
  out.clear();
  look_up(lookup, "\xEF\xBB", out);
  EXPECT_EQ(out, "");  // the start of a mark waits for its end
  look_up(lookup, "\xBF{\"a\": \"9c:60:37:2e:5a:58\"", out);
  EXPECT_EQ(out, "\xEF\xBB\xBF{\"a\": \"9c:60:37:2e:5a:58\"");  // the rest waits for the '}'
  look_up(lookup, "}\n", out);
  EXPECT_EQ(out,
            "\xEF\xBB\xBF{\"a\": \"9c:60:37:2e:5a:58\", \"station\": {\"callsign\": \"N0CALL\", "
            "\"ssid\": 7, \"port\": 2}}\n");
  finish_look_up(lookup, out);
}

}  // namespace

namespace {

struct Drained {
  std::string all;
  std::size_t largest = 0;
};

// The CRs held at a line's end, however many, go out in bounded pieces.
TEST(LookupStream, HeldCrsAreWrittenInBoundedPieces) {
  const std::string text = "9c:60:37:2e:5a:58" + std::string(1 << 20, '\r') + "\nx\r";
  for (const bool big_endian : {false, true}) {
    for (const std::string& input : {text, utf16(text, big_endian)}) {
      Lookup lookup = make_lookup(false);
      Drained drained;
      lookup.drain = {[](void* context, std::string& out) {
                        Drained& d = *static_cast<Drained*>(context);
                        d.largest = std::max(d.largest, out.size());
                        d.all += out;
                        out.clear();
                      },
                      &drained};
      std::string out;
      for (std::size_t at = 0; at < input.size(); at += 65536) {
        look_up(lookup, std::string_view(input).substr(at, 65536), out);
        drained.largest = std::max(drained.largest, out.size());
        drained.all += out;
        out.clear();
      }
      finish_look_up(lookup, out);
      drained.all += out;
      EXPECT_TRUE(drained.all == annotated_whole(input)) << big_endian;
      EXPECT_LE(drained.largest, std::size_t{3} << 16);
    }
  }
}

}  // namespace
