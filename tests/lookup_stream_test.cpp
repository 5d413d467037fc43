// The lookup in-process: each fixture fed in pieces of every size, so that the streaming (held
// CRs, runs across reads, a byte order mark split, the form decided after blanks) gives
// exactly what the whole-text reading gives.

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "lookup/address_forms.h"
#include "lookup/byte_classes.h"
#include "lookup/json_stream.h"
#include "lookup/line_annotator.h"
#include "lookup/listed_stations.h"
#include "lookup/lookup.h"
#include "lookup/run_finder.h"
#include "tests/support/annotated_whole.h"
#include "tests/support/count_of.h"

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

// Each piece is given in a buffer of its own size, so that under AddressSanitizer a look
// past a piece's end fails.
std::string looked_up(std::string_view input, std::size_t piece, bool every_decodable) {
  Lookup lookup = make_lookup(every_decodable);
  std::string out;
  for (std::size_t at = 0; at < input.size(); at += piece) {
    const std::string_view part = input.substr(at, piece);
    const std::vector<char> own(part.begin(), part.end());
    look_up(lookup, std::string_view(own.data(), own.size()), out);
  }
  finish_look_up(lookup, out);
  return out;
}

const std::string kFixtures[] = {
    "  44.131.91.2    9c-60-37-2e-5a-58     static\r\n  192.168.1.1  00-11-22-33-44-55  "
    "dynamic\r\n",
    "44.131.91.3 dev ax0 lladdr 9c:60:37:2e:5a:58 PERMANENT\n8e:68:2c:30:34:0 9c60.372e.5a58\r\r\n",
    "a 8e682c-303400\r",
    "8e68.2c30.3400 ab\n8e682c-303400 abc\n",  // as long as the longest form, a blank inside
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
    // A literal that a read may cut, and that is wrong after the cut; a \u escape's wrong digit.
    "{\"a\": trux, \"mac\": \"9c:60:35:2c:58:58\"}\n",
    "{\"n\":\"\\u00g1\",\"lladdr\":\"9c:60:37:2e:5a:58\"}\n",
    // Strings longer than a look at their bytes, with what ends a plain run deep inside.
    "{\"a\": \"abcdefghijklmnopqrstu\\\"vwxyz0123456789\", \"b\": \"9c:60:37:2e:5a:58\"}",
    "{\"a\": \"abcdefghijklmnop\xC3\xA9qrstuvwxyz\x7F\", \"b\": \"9c:60:37:2e:5a:58\"}",
    "{\"a\": \"abcdefghijklmnopqrstu\tv\", \"b\": \"9c:60:37:2e:5a:58\"}",
    "{\"a\": \"abcdefghijklmnopqrstu\x1Fv\", \"b\": \"9c:60:37:2e:5a:58\"}",
    "{\"b\": \"9c:60:37:2e:5a:58\"",
    "{\n" + std::string(300, ' ') + "\"b\": \"9c:60:37:2e:5a:58\"}",
    "{\n" + std::string(256, '\t') + "\"b\": \"9c:60:37:2e:5a:58\"}",
    "{\"b\": \"9c:60:37:2e:5a:58\", \"c\": \"" + std::string(65530, 'x') + "\"}",
    "{\"b\": \"9c:60:37:2e:5a:58\", \"c\": \"" + std::string(65540, 'x') + "\"}",
    utf16("[{\"b\": \"9c:60:37:2e:5a:58\"}] x 8e-68-2c-30-34-00", true),
    // An integer, and a CR, that any read may split; nested objects whose outer address is
    // held past the limit while the inner one's is not.
    "{\"a\": 12, \"mac\": \"9c:60:35:2c:58:58\"}",
    "9c:60:35:2c:58:58\rx    N0CALL port 2\n",
    "{\"mac\":\"9c:60:35:2c:58:58\",\"x\":{\"p\":\"" + std::string(40000, 'x') +
        "\",\"mac\":\"8e:68:88:8d:90:00\",\"q\":\"" + std::string(30000, 'y') + "\"}}",
    // A key whose colon is on a later line; a key after 257 spaces; a CR after the line end.
    "{\n  \"a\"\n: 1,\n    \"mac\": \"9c:60:35:2c:58:58\"\n}\n",
    "{\n" + std::string(257, ' ') + "\"mac\": \"9c:60:35:2c:58:58\"}\n",
    "{\n\r\"mac\": \"9c:60:35:2c:58:58\"\n}\n",
    // A CR LF that a read may split, in CR LF text.
    "{\"a\": 1,\r\n  \"mac\": \"9c:60:35:2c:58:58\"\r\n}\r\n",
    // A blank line before a key's line: its member's line ends in LF alone.
    "{\n\n  \"mac\": \"9c:60:35:2c:58:58\"\n}\n",
    // UTF-16 of odd length, its last byte a NUL, written back as it came.
    utf16("9c:60:37:2e:5a:58\n", false) + std::string(1, '\0'),
    // Runs that mix the forms, or have a group of three digits, are no address.
    "9c60.35:c.5858 x\n9c:60:35:8:8:058 y\n",
    // Nested as deep as the reader goes, and one level deeper: then the text is a table's.
    std::string(kJsonDepthLimit - 1, '[') + "{\"b\": \"9c:60:37:2e:5a:58\"}" +
        std::string(kJsonDepthLimit - 1, ']') + "\n",
    std::string(kJsonDepthLimit, '[') + "{\"b\": \"9c:60:37:2e:5a:58\"}" +
        std::string(kJsonDepthLimit, ']') + "\n",
};

// At every fill around a growth, and empty, an address or an IP address not in the sets is
// told absent at once: neither is ever full (a look for an absent one would go round for
// ever, which the alarm ends).
TEST(ListedStations, AnAbsentAddressIsFoundAbsentAtEveryFill) {
  alarm(20);
  for (const std::uint32_t count : {0u, 1u, 511u, 512u, 513u, 1023u, 1024u, 1025u, 2048u}) {
    ListedStations listed;
    for (std::uint32_t i = 0; i < count; ++i) {
      listed.add(
          {0x9C, 0x60, 0x37, static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i), 0x58},
          0x2C000001u + i);
    }
    const HardwareAddress absent = {0x8E, 0x68, 0x88, 0x8D, 0x90, 0x00};
    EXPECT_FALSE(listed.contains(absent)) << count;
    EXPECT_FALSE(listed.disagreement(0x0A000001u, absent).has_value()) << count;
  }
  alarm(0);
}

// The lists' set holds exactly the addresses added, past several growths: each one, and none
// of the addresses one bit away from one (where a key that dropped a bit would meet another).
TEST(ListedStations, HoldsExactlyTheAddressesAdded) {
  ListedStations listed;
  std::vector<HardwareAddress> added = {{0, 0, 0, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
  std::uint32_t state = 44;
  while (added.size() < 3000) {
    HardwareAddress address;
    for (std::uint8_t& byte : address) {
      state = state * 1664525u + 1013904223u;
      byte = static_cast<std::uint8_t>(state >> 24);
    }
    added.push_back(address);
  }
  for (std::size_t i = 0; i < added.size(); ++i) {
    listed.add(added[i], 0x2C000001u + static_cast<std::uint32_t>(i));
  }
  std::vector<HardwareAddress> sorted = added;
  std::sort(sorted.begin(), sorted.end());
  for (const HardwareAddress& address : added) {
    ASSERT_TRUE(listed.contains(address));
    for (std::size_t bit = 0; bit < 48; ++bit) {
      HardwareAddress near = address;
      near[bit / 8] = static_cast<std::uint8_t>(near[bit / 8] ^ (1u << (bit % 8)));
      ASSERT_EQ(listed.contains(near), std::binary_search(sorted.begin(), sorted.end(), near))
          << "bit " << bit;
    }
  }
}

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

// What is held stays bounded as it streams: once the outer object's member is given up, what
// came before the inner object's address is written at once, and only what follows it is held.
TEST(LookupJson, AMemberGivenUpWritesWhatCameBeforeTheNextOne) {
  const std::string text = "{\"mac\":\"9c:60:35:2c:58:58\",\"x\":{\"p\":\"" +
                           std::string(40000, 'x') + "\",\"mac\":\"8e:68:88:8d:90:00\",\"q\":\"" +
                           std::string(30000, 'y') + "\"}}";
  const std::string inner_value = "\"8e:68:88:8d:90:00\"";
  const std::size_t inner_end = text.find(inner_value) + inner_value.size();
  Lookup lookup = make_lookup(false);
  std::string out;
  look_up(lookup, std::string_view(text).substr(0, 66000), out);
  EXPECT_EQ(out, text.substr(0, inner_end));
  look_up(lookup, std::string_view(text).substr(66000), out);
  finish_look_up(lookup, out);
  EXPECT_EQ(out, annotated_whole(text, false));
}

// The JSON grammar at the places where a reader most easily errs, and the "station" key told
// by its decoded text.
TEST(LookupJson, TellsJsonByItsGrammar) {
  const std::string a = "\"9c:60:35:2c:58:58\"";
  const struct {
    std::string text;
    bool json;
    bool named;  // a station member is added
  } cases[] = {
      {"{\"a\": -01, \"mac\": " + a + "}", false, false},
      {"1.e5", false, false},
      {"1e-5", true, false},
      {"[1.5e+3, -0, 0.25E-1]", true, false},
      {"{\"a\": 1}{\"mac\": " + a + "}", false, false},
      {"{\"mac\": " + a + "]", false, false},
      {"{\"a\": \"x\\ty\", \"mac\": " + a + "}", true, true},
      {"{\"statio\\n\": 1, \"mac\": " + a + "}", true, true},
      {"{\"\\u0173tation\": 1, \"mac\": " + a + "}", true, true},
      {"{\"statio\\u006e\": 1, \"mac\": " + a + "}", true, false},
      {"{\"a\": trux, \"mac\": " + a + "}", false, false},
      {"{\"a\": nul, \"mac\": " + a + "}", false, false},
      {"{\"n\": \"\\u00g1\", \"mac\": " + a + "}", false, false},
      {"{\"n\": \"\\u00G1\", \"mac\": " + a + "}", false, false},
      {"{\"n\": \"\\u00fF\", \"mac\": " + a + "}", true, true},
  };
  for (const auto& c : cases) {
    JsonStream json;
    std::string out;
    const std::size_t read = read_json(json, c.text, out);
    finish_json(json, out);
    EXPECT_EQ(is_complete_json(json), c.json) << c.text;
    EXPECT_EQ(read == c.text.size(), c.json) << c.text;
    const std::string looked = looked_up(c.text, c.text.size(), false);
    EXPECT_EQ(looked.find("\"station\": {") != std::string::npos, c.named) << c.text;
  }
}

// An object that closes exactly as far from its address as is held still gets its member,
// also when its "}" begins a read.
TEST(LookupJson, AnObjectClosingAtTheHoldLimitGetsItsMember) {
  const std::string start = "{\"mac\": \"9c:60:35:2c:58:58\"";
  const std::string filler_start = ", \"x\": \"";
  const std::string filler_end = "\"";
  const std::string text =
      start + filler_start +
      std::string(kJsonHoldLimit - filler_start.size() - filler_end.size(), 'y') + filler_end + "}";
  const std::size_t close = text.size() - 1;
  ASSERT_EQ(close - start.size(), kJsonHoldLimit);
  for (const std::size_t piece : {std::size_t{4096}, close}) {
    Lookup lookup = make_lookup(false);
    std::string out;
    look_up(lookup, std::string_view(text).substr(0, piece), out);
    look_up(lookup, std::string_view(text).substr(piece), out);
    finish_look_up(lookup, out);
    EXPECT_NE(out.find("\"station\": {\"callsign\": \"N0CALL\""), std::string::npos) << piece;
  }
  // One byte further, it is given up.
  const std::string further = text.substr(0, close) + " }";
  EXPECT_EQ(looked_up(further, 4096, false).find("\"station\""), std::string::npos);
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

// A line that does not end holds its names up to a bound; past it they are written where the
// bound is reached, and none is lost.
TEST(LookupStream, ALineThatDoesNotEndHoldsBoundedNames) {
  const std::string address = "9c:60:37:2e:5a:58 ";
  const std::string name = "N0CALL-7 port 2";
  std::string line;
  while (line.size() < 3 * kHeldNamesLimit) {
    line += address;
  }
  const std::size_t addresses = line.size() / address.size();
  // The most names the bound holds: each takes its text and ", ".
  const std::size_t most_held = kHeldNamesLimit / (name.size() + 2) + 1;
  for (const std::size_t piece : {std::size_t{1000}, std::size_t{65536}}) {
    Lookup lookup = make_lookup(false);
    std::string out;
    for (std::size_t at = 0; at < line.size(); at += piece) {
      look_up(lookup, std::string_view(line).substr(at, piece), out);
    }
    EXPECT_GE(count_of(out, name) + most_held, addresses) << "pieces of " << piece;
    finish_look_up(lookup, out);
    EXPECT_EQ(count_of(out, name), addresses) << "pieces of " << piece;
    // The line's own text once, around the names written early.
    EXPECT_EQ(count_of(out, address.substr(0, 17)), addresses) << "pieces of " << piece;
    // Each bound's worth of names is written right after the address that reached it.
    EXPECT_GE(count_of(out, "5a:58    " + name), 2u) << "pieces of " << piece;
  }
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

namespace {

struct ScannedRun {
  std::size_t start;
  std::size_t end;
  bool ruled_out;
  bool reaches_end;
  bool operator==(const ScannedRun&) const = default;
};

bool naive_run_byte(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' ||
         c == '-' || c == '.';
}

// Every maximal run that may be an address (long enough, its first bytes no IPv4 address's),
// or that reaches the end, byte by byte.
std::vector<ScannedRun> naive_runs(std::string_view text) {
  std::vector<ScannedRun> runs;
  for (std::size_t i = 0; i < text.size();) {
    if (!naive_run_byte(text[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < text.size() && naive_run_byte(text[j])) {
      ++j;
    }
    const bool ruled_out =
        i + 3 < text.size() && (text[i + 1] == '.' || text[i + 2] == '.' || text[i + 3] == '.');
    if ((j - i >= kShortestAddressRun && !ruled_out) || j == text.size()) {
      runs.push_back({i, j, ruled_out, j == text.size()});
    }
    i = j;
  }
  return runs;
}

std::vector<ScannedRun> found_runs(std::string_view text) {
  std::vector<ScannedRun> runs;
  for (std::size_t at = 0;;) {
    FoundRun run = find_run(text, at);
    settle_run_end(text, run);
    if (run.start == text.size()) {
      return runs;
    }
    // A look may meet a shorter run too: it must be whole, and it is no address.
    const bool whole = (run.start == 0 || !naive_run_byte(text[run.start - 1])) &&
                       (run.end == text.size() || !naive_run_byte(text[run.end]));
    if (!whole) {
      runs.push_back({run.start, run.end, true, true});  // differs from every scanned run
      return runs;
    }
    if (run.end - run.start >= kShortestAddressRun || run.reaches_end) {
      runs.push_back({run.start, run.end, run.ruled_out, run.reaches_end});
    }
    if (run.reaches_end) {
      return runs;
    }
    at = run.end + 1;
  }
}

// The run finder's looks at every eleventh byte find every run a byte-by-byte scan finds
// long enough to be an address, or reaching the end, each whole.
TEST(RunFinder, FindsWhatANaiveScanFinds) {
  const char* const pieces[] = {"9c:60:37:2e:5a:58", "44.131.91.2", "9c60.372e.5a58", "8:6:2:3:3:0",
                                "abcdef0123", "1.2.3.4.5.9c:60:37:2e:5a:58", " ", "x", "\r\n", ":",
                                "-", ".", "fe80::1", "0", "9C-60-37-2E-5A-58",
                                // the bytes right beside those that runs are made of
                                ",", "/", ";", "@", "G", "`", "g"};
  std::uint32_t state = 5;
  for (int n = 0; n < 3000; ++n) {
    std::string text;
    const int count = n % 12;
    for (int i = 0; i < count; ++i) {
      state = state * 1664525u + 1013904223u;
      text += pieces[(state >> 8) % (sizeof pieces / sizeof pieces[0])];
    }
    const std::vector<ScannedRun> found = found_runs(text);
    const std::vector<ScannedRun> naive = naive_runs(text);
    std::string told;
    for (const std::vector<ScannedRun>* runs : {&found, &naive}) {
      told += "\n";
      for (const ScannedRun& run : *runs) {
        told += " [" + std::to_string(run.start) + ", " + std::to_string(run.end) +
                (run.ruled_out ? " ruled out" : "") + (run.reaches_end ? " to the end" : "") + "]";
      }
    }
    ASSERT_TRUE(found == naive) << text << told;
  }
}

}  // namespace

namespace {

int naive_hex_value(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) {
    return (c | 0x20) - 'a' + 10;
  }
  return -1;
}

// The longest form read byte by byte: six pairs of hex digits and five separators, all ':'
// or all '-'.
bool naive_six_pairs(std::string_view run, HardwareAddress& address) {
  const char separator = run[2];
  if (separator != ':' && separator != '-') {
    return false;
  }
  for (std::size_t byte = 0; byte < 6; ++byte) {
    const int high = naive_hex_value(run[3 * byte]);
    const int low = naive_hex_value(run[3 * byte + 1]);
    if (high < 0 || low < 0 || (byte < 5 && run[3 * byte + 2] != separator)) {
      return false;
    }
    address[byte] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return true;
}

// Every byte of the longest form, in turn, made each of the 256 bytes: read as a byte-by-byte
// reading reads it, the values too.
TEST(AddressForms, SixPairsReadAsEachByteSays) {
  std::uint32_t state = 11;
  for (int n = 0; n < 40; ++n) {
    std::string run;
    for (int byte = 0; byte < 6; ++byte) {
      state = state * 1664525u + 1013904223u;
      const char* const digits = (state >> 20) % 2 == 0 ? "0123456789abcdef" : "0123456789ABCDEF";
      run += digits[(state >> 8) % 16];
      run += digits[(state >> 12) % 16];
      if (byte < 5) {
        run += n % 2 == 0 ? ':' : '-';
      }
    }
    for (std::size_t at = 0; at < run.size(); ++at) {
      for (int c = 0; c < 256; ++c) {
        std::string changed = run;
        changed[at] = static_cast<char>(c);
        HardwareAddress read{};
        HardwareAddress expected{};
        const bool is_address = naive_six_pairs(changed, expected);
        const std::vector<char> own(changed.begin(), changed.end());  // no byte after it
        ASSERT_EQ(parse_address_run(std::string_view(own.data(), own.size()), read), is_address)
            << changed;
        if (is_address) {
          ASSERT_EQ(read, expected) << changed;
        }
      }
    }
  }
}

// Each class's table is its ranges, and its SSE2 mask is its table: every byte in every lane,
// among bytes of the class and among bytes outside it.
template <std::size_t kRanges>
void check_byte_class(const char* name, const ByteClass<kRanges>& byte_class,
                      const std::array<bool, 256>& table) {
  char inside = 0;
  char outside = 0;
  for (int c = 255; c >= 0; --c) {
    bool in = false;
    for (const ByteRange& range : byte_class) {
      const int folded = range.either_case ? (c | 0x20) : c;
      in = in || (folded >= range.first && folded <= range.last);
    }
    ASSERT_EQ(table[static_cast<std::size_t>(c)], in) << name << " " << c;
    (in ? inside : outside) = static_cast<char>(c);
  }
  for (const char background : {inside, outside}) {
    for (unsigned lane = 0; lane < 16; ++lane) {
      for (int c = 0; c < 256; ++c) {
        char bytes[16];
        std::fill(std::begin(bytes), std::end(bytes), background);
        bytes[lane] = static_cast<char>(c);
        const unsigned others =
            table[static_cast<unsigned char>(background)] ? 0xFFFFu & ~(1u << lane) : 0u;
        const unsigned expected = others | (table[static_cast<std::size_t>(c)] ? 1u << lane : 0u);
        ASSERT_EQ(class_bits_from_table(table, bytes), expected) << name << " " << c;
#if CALLSIGN_ARP_SSE2
        ASSERT_EQ(sse2_class_bits(bytes, byte_class), expected)
            << name << ": byte " << c << " in lane " << lane;
#endif
      }
    }
  }
}

TEST(ByteClasses, EachMaskIsItsTableInEveryLane) {
  check_byte_class("address run", kAddressRunClass, kAddressRunByte);
  check_byte_class("string stop", kStringStopClass, kStringStopByte);
  check_byte_class("indent", kIndentClass, kIndentByte);
  check_byte_class("line feed", kLineFeedClass, kLineFeedByte);
}

}  // namespace
