#pragma once

#include <string>
#include <string_view>

#include "lookup/json_stream.h"
#include "lookup/line_annotator.h"
#include "text/input_text.h"
#include "text/utf16.h"

// The whole of what the lookup does to its input, read as one stream in pieces of any size:
//   - input that begins with the UTF-16LE byte order mark FF FE, or the UTF-16BE one FE FF, is
//     read as UTF-16 in that byte order and written back so, its mark and the names included;
//   - blanks and UTF-8 byte order marks before the first other byte pass on at once; text whose
//     first other byte is '[' or '{' is JSON, annotated as it streams (json_stream.h), until a
//     byte breaks its grammar: from that byte on the rest is read as a table;
//   - any other text is an ARP table, named line by line as it streams (line_annotator.h).
struct Lookup {
  enum class Form { kUndecided, kTable, kJson };

  InputText input;
  Form form = Form::kUndecided;
  std::string undecided_text;  // the start of a UTF-8 byte order mark, until its end comes
  Utf16Encoder encoder;
  LineAnnotator table;
  JsonStream json;
  // Where look_up may send the output appended so far before it returns, where one piece of
  // input makes a long run of it (many CRs held at a line's end); unset, it all stays in `out`.
  OutputDrain drain;
};

// A lookup that names every decodable address, or only callsign shapes; or, given `listed`,
// the stations of those lists alone.
Lookup make_lookup(bool every_decodable, const ListedStations* listed = nullptr);

// Appends to `out` all of what `input` gives that can be written yet.
void look_up(Lookup& lookup, std::string_view input, std::string& out);

// Appends the rest, at the end of the input.
void finish_look_up(Lookup& lookup, std::string& out);
