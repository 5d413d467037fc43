#include "lookup/lookup.h"

#include <cstddef>
#include <string>

namespace {

// Where the 8-bit text goes on its way out.
void put_text(Lookup& lookup, std::string_view text, std::string& out) {
  if (lookup.encoding == Lookup::Encoding::kUtf16) {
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
  if (lookup.encoding != Lookup::Encoding::kUtf16) {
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

void take_bytes(Lookup& lookup, std::string_view bytes, std::string& out, bool at_end) {
  if (lookup.encoding == Lookup::Encoding::kUndecided) {
    lookup.undecided_bytes.append(bytes);
    ByteOrder order = ByteOrder::kLittleEndian;
    const Utf16Mark mark = read_utf16_mark(lookup.undecided_bytes, at_end, order);
    if (mark == Utf16Mark::kUndecided) {
      return;
    }
    std::string held = std::move(lookup.undecided_bytes);
    lookup.undecided_bytes.clear();
    if (mark == Utf16Mark::kFound) {
      lookup.encoding = Lookup::Encoding::kUtf16;
      lookup.decoder.order = order;
      lookup.encoder.order = order;
      out.append(held, 0, kUtf16LeByteOrderMark.size());
      held.erase(0, kUtf16LeByteOrderMark.size());
    } else {
      lookup.encoding = Lookup::Encoding::kBytes;
    }
    take_bytes(lookup, held, out, at_end);
    return;
  }
  if (lookup.encoding == Lookup::Encoding::kBytes) {
    take_text(lookup, bytes, out, at_end);
    return;
  }
  std::string decoded;
  decode_utf16(lookup.decoder, bytes, decoded);
  take_text(lookup, decoded, out, at_end);
}

}  // namespace

Lookup make_lookup(bool every_decodable) {
  Lookup lookup;
  lookup.table.every_decodable = every_decodable;
  lookup.json.every_decodable = every_decodable;
  return lookup;
}

void look_up(Lookup& lookup, std::string_view input, std::string& out) {
  take_bytes(lookup, input, out, false);
}

void finish_look_up(Lookup& lookup, std::string& out) {
  take_bytes(lookup, "", out, true);
  int left_over = -1;
  std::string text;
  if (lookup.encoding == Lookup::Encoding::kUtf16) {
    left_over = finish_utf16(lookup.decoder, text);
    take_text(lookup, text, out, true);
  }
  text.clear();
  if (lookup.form == Lookup::Form::kJson) {
    finish_json(lookup.json, text);
  } else {
    with_table_drain(lookup, out, [&] { finish_lines(lookup.table, text); });
  }
  put_text(lookup, text, out);
  if (left_over >= 0) {
    out += static_cast<char>(left_over);
  }
}
