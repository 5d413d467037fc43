// The JSON grammar alone, with a visitor that writes down what it is told: the same events,
// at the same places of the input, wherever the reads end.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lookup/json_grammar.h"

namespace {

// Writes each event down with its place in the whole input, as far as the grammar promises the
// same wherever the reads end: a token after blanks where blanks came before it (at a piece's
// first byte the grammar tells it whatever came before); a string to its 18th byte, as far as
// one carried from piece to piece is kept.
struct Recorder {
  std::vector<std::string> events;
  std::uint64_t offset = 0;  // of the piece at hand
  std::size_t spaces = 0;    // a run of spaces may come in two pieces: counted here
  bool after_blank = true;

  std::string place(std::size_t at) const { return "@" + std::to_string(offset + at); }
  void say(std::string event) {
    if (spaces > 0) {
      events.push_back("spaces " + std::to_string(spaces));
      spaces = 0;
    }
    events.push_back(std::move(event));
    after_blank = false;
  }
  static std::string text_of(std::string_view text, bool cut) {
    constexpr std::size_t kKept = 18;
    return "'" + std::string(text.substr(0, kKept)) + (cut || text.size() > kKept ? "'..." : "'");
  }

  void on_spaces(std::string_view, std::size_t start, std::size_t end) {
    spaces += end - start;
    after_blank = true;
  }
  // Where a CR and its LF come in two pieces, the CR is told, then the LF alone.
  void on_line_feed(std::string_view, bool after_cr, bool between) {
    if (spaces == 0 && !events.empty() && events.back() == "cr") {
      events.pop_back();
      after_cr = true;
    }
    say(std::string(after_cr ? "crlf" : "lf") + (between ? " between" : ""));
    after_blank = true;
  }
  void on_carriage_return() {
    say("cr");
    after_blank = true;
  }
  void on_token_after_blanks(std::string_view, std::size_t at) {
    if (after_blank) {
      say("token " + place(at));
    }
  }
  void on_open(bool object) { say(object ? "{" : "["); }
  void on_close(std::size_t at, bool object) { say((object ? "}" : "]") + place(at)); }
  void on_key_start(std::size_t at) { say("key start " + place(at)); }
  void on_key(std::size_t after, std::string_view key, bool cut) {
    say("key " + text_of(key, cut) + place(after));
  }
  void on_member_string(std::size_t after, std::string_view value, bool cut) {
    say("member " + text_of(value, cut) + place(after));
  }
  void on_other_string(std::size_t after, std::string_view value, bool cut) {
    say("string " + text_of(value, cut) + place(after));
  }
};

struct Reading {
  std::vector<std::string> events;
  std::size_t refused;  // the input offset of the byte that broke the grammar, or npos
  bool complete;
};

Reading read_grammar(std::string_view text, std::vector<std::size_t> cuts) {
  JsonGrammar grammar;
  Recorder recorder;
  Reading reading{{}, std::string_view::npos, false};
  cuts.push_back(text.size());
  std::size_t start = 0;
  for (const std::size_t cut : cuts) {
    const Stop stop = read_json_grammar(grammar, recorder, text.substr(start, cut - start));
    if (stop.refused) {
      reading.refused = start + stop.at;
      break;
    }
    EXPECT_EQ(stop.at, cut - start);
    recorder.offset += cut - start;
    start = cut;
  }
  finish_json_grammar(grammar);
  recorder.say("end");
  reading.events = recorder.events;
  reading.complete = is_complete_json_grammar(grammar);
  return reading;
}

TEST(JsonGrammar, TellsEachEventAtItsPlace) {
  const std::string text =
      "{\"dst\": \"44.0.0.1\",\r\n  \"st\\u0061tion\"\n : [\"a\\tb\", 12, -1.5e3, true],"
      "\"mac\":\"9c:60:35:2c:58:58\", \"long key of more than eighteen bytes\": null}\n"
      "[]";
  const Reading reading = read_grammar(text, {});
  const std::vector<std::string> expected = {
      "token @0",
      "{",
      "key start @1",
      "key 'dst'@6",
      "member '44.0.0.1'@18",
      "crlf",
      "spaces 2",
      "token @23",
      "key start @23",
      "key 'station'@37",  // its escape decoded
      "lf between",
      "spaces 1",
      "token @39",
      "[",                  // the space right after the colon is not told
      "string 'a\\tb'@48",  // as written
      "spaces 1",
      "token @50",
      "spaces 1",
      "token @54",
      "spaces 1",
      "token @62",
      "]@66",
      "key start @68",
      "key 'mac'@73",
      "member '9c:60:35:2c:58:58'@93",
      "spaces 1",
      "token @95",
      "key start @95",
      "key 'long key of more t'...@133",
      "}@139",
      "lf",
      "token @141",
      "[",
      "]@142",
      "end",
  };

  EXPECT_EQ(reading.events, expected);
  EXPECT_EQ(reading.refused, std::string_view::npos);
  EXPECT_TRUE(reading.complete);
}

// Every place where a read may end, and every two, give the same events as the whole text:
// tokens carried from one piece into the next, a CR and its LF apart, a key's fast path cut.
TEST(JsonGrammar, TellsTheSameWhereverTheReadsEnd) {
  const std::string texts[] = {
      "{\"dst\": \"44.0.0.1\",\r\n  \"st\\u0061tion\"\n : [\"a\\tb\", 12, -1.5e3, true],"
      "\"mac\":\"9c:60:35:2c:58:58\", \"k\": null, \"e\": {}, \"f\": false}\r\n\t[ ] {}",
      "[1, 2.5, -0, 1e-5, \"x\", [], [[]], {\"a\": [1, {\"b\": \"c\"}]}]",
      "{\"a\": 1}{\"b\": 2}",              // no blank between documents: refused at the second
      "{\"a\": -01}",                      // a leading zero: refused
      "{\"a\": \"\\q\"}",                  // no such escape: refused
      "{\"a\": \"x\ny\"}",                 // a control byte in a string: refused
      "[tru]",                             // a word cut short: refused
      "{\"mac\": \"9c:60:35:2c:58:58\"]",  // the wrong bracket: refused
      "12",                                // a number at the top, ended by the input's end
      // Spaces right after a colon are told to no one, wherever a read ends among them, but
      // those between a key and its colon are, and those on the lines after the colon.
      "{\"a\" \t:  \t\"b\", \"c\":   \r\n   \"d\", \"e\":  \r \t7, \"f\":\n\n  [ 1 ]}",
  };
  for (const std::string& text : texts) {
    const Reading whole = read_grammar(text, {});
    for (std::size_t first = 1; first < text.size(); ++first) {
      for (std::size_t second = first; second < text.size(); ++second) {
        const Reading pieces =
            read_grammar(text, second == first ? std::vector<std::size_t>{first}
                                               : std::vector<std::size_t>{first, second});
        for (std::size_t i = 0; i < pieces.events.size() && i < whole.events.size(); ++i) {
          ASSERT_EQ(pieces.events[i], whole.events[i])
              << "event " << i << " of " << text << " cut at " << first << ", " << second;
        }
        ASSERT_EQ(pieces.events, whole.events) << text << " cut at " << first << ", " << second;
        ASSERT_EQ(pieces.refused, whole.refused) << text << " cut at " << first << ", " << second;
        ASSERT_EQ(pieces.complete, whole.complete) << text;
      }
    }
  }
  EXPECT_EQ(read_grammar(texts[2], {}).refused, 8u);
  EXPECT_EQ(read_grammar(texts[3], {}).refused, 8u);
  EXPECT_FALSE(read_grammar(texts[3], {}).complete);
  EXPECT_TRUE(read_grammar(texts[8], {}).complete);
}

// A document is whole only where its last token may end there: a number at the top level is
// ended by the input's end, unless it stops short of a digit.
TEST(JsonGrammar, IsWholeOnlyWhereTheLastTokenMayEnd) {
  const struct {
    const char* text;
    bool complete;
  } cases[] = {
      {"1", true},    {"-0", true},   {"1.5", true},  {"1e5", true}, {"-", false},
      {"1.", false},  {"1e", false},  {"1e+", false}, {"[-", false}, {"[1", false},
      {"tru", false}, {"\"a", false}, {" ", false},   {"{}", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_grammar(c.text, {}).complete, c.complete) << c.text;
  }
}

// The lexer's looks, sixteen bytes at a time where SSE2 is there: every byte in every lane of
// the first looks and the bytes after them, beside a plain reading of each byte.
TEST(JsonScan, EachLookStopsWhereTheBytesSay) {
  constexpr std::size_t npos = std::string_view::npos;
  constexpr std::size_t kLength = 40;
  const auto first_stop = [](std::string_view text, std::size_t at) {
    while (at < text.size() &&
           !(static_cast<unsigned char>(text[at]) < 0x20 || text[at] == '"' || text[at] == '\\')) {
      ++at;
    }
    return at;
  };
  for (std::size_t lane = 0; lane < kLength; ++lane) {
    for (int c = 0; c < 256; ++c) {
      std::string string_text(kLength, 'a');
      string_text[lane] = static_cast<char>(c);
      ASSERT_EQ(plain_run_end(string_text, 0), first_stop(string_text, 0)) << c << " at " << lane;
      const std::string closed = string_text + "\"";
      const std::size_t stop = first_stop(closed, 0);
      ASSERT_EQ(plain_string_end(closed, 0), closed[stop] == '"' ? stop : npos)
          << c << " at " << lane;
      ASSERT_EQ(plain_string_end(string_text, 0), c == '"' ? lane : npos) << c << " at " << lane;

      std::string blank_text(kLength, ' ');
      blank_text[lane] = static_cast<char>(c);
      const std::size_t blanks = c == ' ' || c == '\t' ? kLength : lane;
      ASSERT_EQ(spaces_end(blank_text, 0), blanks) << c << " at " << lane;
      ASSERT_EQ(spaces_end(blank_text, lane), c == ' ' || c == '\t' ? kLength : lane)
          << c << " at " << lane;
    }
  }
}

}  // namespace
