#include "lookup/lookup.h"

#include <cstddef>
#include <string>

namespace {

// Where the 8-bit text goes on its way out.
void put_text(Lookup& lookup, std::string_view text, std::string& out) {
  if (lookup.input.encoding == InputText::Encoding::kUtf16) {
    encode_utf16(lookup.encoder, text, out);
  } else {
    out.append(text);
  }
}

// JSON as long as it lasts, then table text.
void annotate(Lookup& lookup, std::string_view text, std::string& annotated) {
  if (lookup.form == Lookup::Form::kJson) {
    const std::size_t json = read_json(lookup.json, text, annotated);
    if (json == text.size()) {
      return;
    }
    lookup.form = Lookup::Form::kTable;
    text.remove_prefix(json);
  }
  annotate_lines(lookup.table, text, annotated);
}

// The 8-bit text that the table appends to, on its way to `out`: drained through the encoding
// where there is one.
struct TextDrain {
  Lookup& lookup;
  std::string& out;
};

void drain_text(void* context, std::string& text) {
  TextDrain& drain = *static_cast<TextDrain*>(context);
  if (&text != &drain.out) {
    put_text(drain.lookup, text, drain.out);
    text.clear();
  }
  drain.lookup.drain.write(drain.lookup.drain.context, drain.out);
}

// Runs `body` with the table's held output drained into `out` as it grows, where the caller
// asked for that.
template <typename Body>
void with_table_drain(Lookup& lookup, std::string& out, Body body) {
  TextDrain drain{lookup, out};
  if (lookup.drain.write != nullptr) {
    lookup.table.drain = {drain_text, &drain};
  }
  body();
  lookup.table.drain = {};
}

void annotate_text(Lookup& lookup, std::string_view text, std::string& out) {
  if (lookup.input.encoding != InputText::Encoding::kUtf16) {
    with_table_drain(lookup, out, [&] { annotate(lookup, text, out); });
    return;
  }
  std::string annotated;
  with_table_drain(lookup, out, [&] { annotate(lookup, text, annotated); });
  put_text(lookup, annotated, out);
}

// Until the form is known, blanks and byte order marks pass on at once: they are the same in
// either form. The form is decided at the first other byte, so each byte is looked at once.
void take_text(Lookup& lookup, std::string_view text, std::string& out, bool at_end) {
  if (lookup.form != Lookup::Form::kUndecided) {
    annotate_text(lookup, text, out);
    return;
  }
  std::string joined;
  if (!lookup.undecided_text.empty()) {
    joined = std::move(lookup.undecided_text) + std::string(text);
    lookup.undecided_text.clear();
    text = joined;
  }
  std::size_t blanks = 0;
  for (;;) {
    while (blanks < text.size() && is_json_blank(text[blanks])) {
      ++blanks;
    }
    if (!text.substr(blanks).starts_with(kUtf8ByteOrderMark)) {
      break;
    }
    blanks += kUtf8ByteOrderMark.size();
  }
  put_text(lookup, text.substr(0, blanks), out);
  text.remove_prefix(blanks);
  if (text.empty()) {
    return;
  }
  if (!at_end && kUtf8ByteOrderMark.starts_with(text)) {
    lookup.undecided_text = text;  // the start of a mark, two bytes at the most
    return;
  }
  const bool json = text.front() == '[' || text.front() == '{';
  lookup.form = json ? Lookup::Form::kJson : Lookup::Form::kTable;
  annotate_text(lookup, text, out);
}

// The mark, where the piece gives one, is written back as it came; UTF-16 goes back in the
// byte order it came in.
void take_piece(Lookup& lookup, const InputPiece& piece, std::string& out, bool at_end) {
  out.append(piece.mark);
  lookup.encoder.order = lookup.input.decoder.order;
  take_text(lookup, piece.text, out, at_end);
}

}  // namespace

Lookup make_lookup(bool every_decodable, const ListedStations* listed) {
  Lookup lookup;
  lookup.table.stations = {every_decodable, listed};
  lookup.json.naming.stations = {every_decodable, listed};
  return lookup;
}

void look_up(Lookup& lookup, std::string_view input, std::string& out) {
  std::string decoded;
  take_piece(lookup, read_input_piece(lookup.input, input, decoded), out, false);
}

void finish_look_up(Lookup& lookup, std::string& out) {
  std::string decoded;
  const InputEnd end = finish_input(lookup.input, decoded);
  take_piece(lookup, end.piece, out, true);
  std::string text;
  if (lookup.form == Lookup::Form::kJson) {
    finish_json(lookup.json, text);
  } else {
    with_table_drain(lookup, out, [&] { finish_lines(lookup.table, text); });
  }
  put_text(lookup, text, out);
  if (end.odd_byte >= 0) {
    out += static_cast<char>(end.odd_byte);
  }
}
