#include "lookup/lookup.h"

#include <cstddef>

#include "lookup/json_annotator.h"

namespace {

// Where the 8-bit text goes on its way out.
void put_text(Lookup& lookup, std::string_view text, std::string& out) {
  if (lookup.encoding == Lookup::Encoding::kUtf16Le) {
    encode_utf16(lookup.encoder, text, out);
  } else {
    out.append(text);
  }
}

void annotate_text(Lookup& lookup, std::string_view text, std::string& out) {
  if (lookup.form == Lookup::Form::kJson) {
    lookup.json.append(text);
    return;
  }
  if (lookup.encoding != Lookup::Encoding::kUtf16Le) {
    annotate_lines(lookup.table, text, out);
    return;
  }
  std::string annotated;
  annotate_lines(lookup.table, text, annotated);
  put_text(lookup, annotated, out);
}

// The form is known once a byte other than blanks and a byte order mark has come.
bool decide_form(Lookup& lookup, bool at_end) {
  std::string_view held = lookup.undecided_text;
  for (;;) {
    while (!held.empty() && is_json_blank(held.front())) {
      held.remove_prefix(1);
    }
    if (!held.starts_with(kUtf8ByteOrderMark)) {
      break;
    }
    held.remove_prefix(kUtf8ByteOrderMark.size());
  }
  const bool maybe_mark = !held.empty() && kUtf8ByteOrderMark.starts_with(held);
  if ((held.empty() || maybe_mark) && !at_end) {
    return false;
  }
  const bool json = !held.empty() && (held.front() == '[' || held.front() == '{');
  lookup.form = json ? Lookup::Form::kJson : Lookup::Form::kTable;
  return true;
}

void take_text(Lookup& lookup, std::string_view text, std::string& out, bool at_end) {
  if (lookup.form != Lookup::Form::kUndecided) {
    annotate_text(lookup, text, out);
    return;
  }
  lookup.undecided_text.append(text);
  if (decide_form(lookup, at_end)) {
    const std::string held = std::move(lookup.undecided_text);
    lookup.undecided_text.clear();
    annotate_text(lookup, held, out);
  }
}

void take_bytes(Lookup& lookup, std::string_view bytes, std::string& out, bool at_end) {
  if (lookup.encoding == Lookup::Encoding::kUndecided) {
    lookup.undecided_bytes.append(bytes);
    if (lookup.undecided_bytes.size() < kUtf16LeByteOrderMark.size() && !at_end) {
      return;
    }
    std::string held = std::move(lookup.undecided_bytes);
    lookup.undecided_bytes.clear();
    if (std::string_view(held).starts_with(kUtf16LeByteOrderMark)) {
      lookup.encoding = Lookup::Encoding::kUtf16Le;
      out.append(kUtf16LeByteOrderMark);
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

void look_up(Lookup& lookup, std::string_view input, std::string& out) {
  take_bytes(lookup, input, out, false);
}

void finish_look_up(Lookup& lookup, std::string& out) {
  take_bytes(lookup, "", out, true);
  int left_over = -1;
  std::string text;
  if (lookup.encoding == Lookup::Encoding::kUtf16Le) {
    left_over = finish_utf16(lookup.decoder, text);
    take_text(lookup, text, out, true);
  }
  text.clear();
  if (lookup.form == Lookup::Form::kJson) {
    text = annotate_json(lookup.json, lookup.table.every_decodable);
    lookup.json.clear();
  } else {
    finish_lines(lookup.table, text);
  }
  put_text(lookup, text, out);
  if (left_over >= 0) {
    out += static_cast<char>(left_over);
  }
}
