#include "text/input_text.h"

#include <algorithm>

#include "text/byte_order_marks.h"

namespace {

// The mark that `start` begins with, where it is whole; empty when it has none or may yet
// have one, which `undecided` tells.
std::string_view mark_at(std::string_view start, bool at_end, bool& undecided) {
  ByteOrder order = ByteOrder::kLittleEndian;
  undecided = false;
  switch (read_utf16_mark(start, at_end, order)) {
    case Utf16Mark::kUndecided:
      undecided = true;
      return {};
    case Utf16Mark::kFound:
      return order == ByteOrder::kLittleEndian ? kUtf16LeByteOrderMark : kUtf16BeByteOrderMark;
    case Utf16Mark::kNone:
      break;
  }
  if (start.starts_with(kUtf8ByteOrderMark)) {
    return kUtf8ByteOrderMark;
  }
  undecided =
      !at_end && start.size() < kUtf8ByteOrderMark.size() && kUtf8ByteOrderMark.starts_with(start);
  return {};
}

// The text of `bytes` in the encoding decided, in `buffer` where it must be decoded.
std::string_view text_of(InputText& input, std::string_view bytes, std::string& buffer) {
  if (input.encoding == InputText::Encoding::kBytes) {
    return bytes;
  }
  buffer.clear();
  decode_utf16(input.decoder, bytes, buffer);
  return buffer;
}

// Decides the encoding once the first bytes show it, or the input has ended.
InputPiece decide(InputText& input, std::string_view bytes, bool at_end, std::string& buffer) {
  // At most three bytes are held, the longest mark.
  const std::size_t taken =
      std::min(kUtf8ByteOrderMark.size() - std::min(kUtf8ByteOrderMark.size(), input.start.size()),
               bytes.size());
  input.start.append(bytes.substr(0, taken));
  bytes.remove_prefix(taken);
  bool undecided = false;
  const std::string_view mark = mark_at(input.start, at_end && bytes.empty(), undecided);
  if (undecided) {
    return {};
  }
  const bool utf16 = mark == kUtf16LeByteOrderMark || mark == kUtf16BeByteOrderMark;
  input.encoding = utf16 ? InputText::Encoding::kUtf16 : InputText::Encoding::kBytes;
  if (utf16) {
    input.decoder.order =
        mark == kUtf16LeByteOrderMark ? ByteOrder::kLittleEndian : ByteOrder::kBigEndian;
  }
  // What the held bytes hold past the mark comes before the rest of the piece.
  std::string joined = input.start.substr(mark.size());
  input.start.clear();
  input.start.shrink_to_fit();
  joined.append(bytes);
  if (!utf16) {
    buffer = std::move(joined);
    return {mark, buffer};
  }
  return {mark, text_of(input, joined, buffer)};
}

}  // namespace

InputPiece read_input_piece(InputText& input, std::string_view bytes, std::string& buffer) {
  if (input.encoding == InputText::Encoding::kUndecided) {
    return decide(input, bytes, false, buffer);
  }
  return {{}, text_of(input, bytes, buffer)};
}

InputEnd finish_input(InputText& input, std::string& buffer) {
  InputEnd end;
  if (input.encoding == InputText::Encoding::kUndecided) {
    end.piece = decide(input, {}, true, buffer);
  }
  if (input.encoding == InputText::Encoding::kUtf16) {
    // A high surrogate still waiting for its low half is passed on alone.
    std::string text(end.piece.text);
    end.odd_byte = finish_utf16(input.decoder, text);
    buffer = std::move(text);
    end.piece.text = buffer;
  }
  return end;
}
