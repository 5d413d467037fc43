#include "text/utf16.h"

namespace {

bool is_high_surrogate(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(std::uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void append_utf8(std::uint32_t code_point, std::string& text) {
  const auto byte = [&text](std::uint32_t value) { text += static_cast<char>(value); };
  if (code_point < 0x80) {
    byte(code_point);
  } else if (code_point < 0x800) {
    byte(0xC0 | code_point >> 6);
    byte(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    byte(0xE0 | code_point >> 12);
    byte(0x80 | (code_point >> 6 & 0x3F));
    byte(0x80 | (code_point & 0x3F));
  } else {
    byte(0xF0 | code_point >> 18);
    byte(0x80 | (code_point >> 12 & 0x3F));
    byte(0x80 | (code_point >> 6 & 0x3F));
    byte(0x80 | (code_point & 0x3F));
  }
}

void append_unit(ByteOrder order, std::uint32_t unit, std::string& bytes) {
  const char low = static_cast<char>(unit & 0xFF);
  const char high = static_cast<char>(unit >> 8);
  bytes += order == ByteOrder::kLittleEndian ? low : high;
  bytes += order == ByteOrder::kLittleEndian ? high : low;
}

void append_utf16(ByteOrder order, std::uint32_t code_point, std::string& bytes) {
  if (code_point < 0x10000) {
    append_unit(order, code_point, bytes);
    return;
  }
  const std::uint32_t offset = code_point - 0x10000;
  append_unit(order, 0xD800 | offset >> 10, bytes);
  append_unit(order, 0xDC00 | (offset & 0x3FF), bytes);
}

void take_unit(Utf16Decoder& decoder, std::uint32_t unit, std::string& text) {
  if (decoder.high_surrogate != 0) {
    if (is_low_surrogate(unit)) {
      append_utf8(0x10000 + ((decoder.high_surrogate - 0xD800) << 10) + (unit - 0xDC00), text);
      decoder.high_surrogate = 0;
      return;
    }
    append_utf8(decoder.high_surrogate, text);  // a lone one
    decoder.high_surrogate = 0;
  }
  if (is_high_surrogate(unit)) {
    decoder.high_surrogate = unit;
  } else {
    append_utf8(unit, text);
  }
}

}  // namespace

void decode_utf16(Utf16Decoder& decoder, std::string_view bytes, std::string& text) {
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (decoder.odd_byte < 0) {
      decoder.odd_byte = byte;
      continue;
    }
    const auto first = static_cast<std::uint32_t>(decoder.odd_byte);
    const std::uint32_t unit = decoder.order == ByteOrder::kLittleEndian
                                   ? (first | std::uint32_t{byte} << 8)
                                   : (first << 8 | std::uint32_t{byte});
    decoder.odd_byte = -1;
    take_unit(decoder, unit, text);
  }
}

int finish_utf16(Utf16Decoder& decoder, std::string& text) {
  if (decoder.high_surrogate != 0) {
    append_utf8(decoder.high_surrogate, text);
    decoder.high_surrogate = 0;
  }
  const int left_over = decoder.odd_byte;
  decoder.odd_byte = -1;
  return left_over;
}

void encode_utf16(Utf16Encoder& encoder, std::string_view text, std::string& bytes) {
  // The text is what decode_utf16le made, with ASCII added, so every sequence is whole.
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (encoder.bytes_missing > 0) {
      encoder.code_point = encoder.code_point << 6 | (byte & 0x3Fu);
      if (--encoder.bytes_missing == 0) {
        append_utf16(encoder.order, encoder.code_point, bytes);
      }
      continue;
    }
    if (byte < 0x80) {
      append_unit(encoder.order, byte, bytes);
    } else if (byte >= 0xF0) {
      encoder.code_point = byte & 0x07u;
      encoder.bytes_missing = 3;
    } else if (byte >= 0xE0) {
      encoder.code_point = byte & 0x0Fu;
      encoder.bytes_missing = 2;
    } else {
      encoder.code_point = byte & 0x1Fu;
      encoder.bytes_missing = 1;
    }
  }
}
