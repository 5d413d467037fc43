#include "text/utf16.h"

#include <bit>
#include <cstring>

#include "text/sse2.h"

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

#if CALLSIGN_ARP_SSE2
// Sixteen units at a look, where SSE2 is there (every x86-64): how many of the ASCII units at
// the front of `bytes` it packed into `out`, a multiple of sixteen.
std::size_t decode_ascii_sixteens(ByteOrder order, std::string_view bytes, char* out) {
  const bool little = order == ByteOrder::kLittleEndian;
  // Per unit as loaded: the bits that make it no ASCII, the high byte and bit 7 of the low.
  const __m128i not_ascii = _mm_set1_epi16(static_cast<short>(little ? 0xFF80 : 0x80FF));
  std::size_t units = 0;
  for (; 2 * units + 32 <= bytes.size(); units += 16) {
    __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + 2 * units));
    __m128i second =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + 2 * units + 16));
    const __m128i faults = _mm_and_si128(_mm_or_si128(first, second), not_ascii);
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(faults, _mm_setzero_si128())) != 0xFFFF) {
      break;
    }
    if (!little) {
      first = _mm_srli_epi16(first, 8);
      second = _mm_srli_epi16(second, 8);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + units), _mm_packus_epi16(first, second));
  }
  return units;
}

// Sixteen bytes at a look: how many of the ASCII bytes at the front of `text` it spread into
// units at `out`, a multiple of sixteen.
std::size_t encode_ascii_sixteens(ByteOrder order, std::string_view text, char* out) {
  const bool little = order == ByteOrder::kLittleEndian;
  const __m128i zero = _mm_setzero_si128();
  std::size_t count = 0;
  for (; count + 16 <= text.size(); count += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + count));
    if (_mm_movemask_epi8(bytes) != 0) {
      break;
    }
    auto* const to = reinterpret_cast<__m128i*>(out + 2 * count);
    _mm_storeu_si128(to, little ? _mm_unpacklo_epi8(bytes, zero) : _mm_unpacklo_epi8(zero, bytes));
    _mm_storeu_si128(to + 1,
                     little ? _mm_unpackhi_epi8(bytes, zero) : _mm_unpackhi_epi8(zero, bytes));
  }
  return count;
}
#endif

// The ASCII code units at the front of `bytes`, whole, in one pass: most of a table is ASCII.
// Four units are looked at and packed at a time where they are all ASCII. Returns how many
// bytes it took; `text` gets one byte a unit.
std::size_t decode_ascii_run(ByteOrder order, std::string_view bytes, std::string& text) {
  static_assert(std::endian::native == std::endian::little, "the packing below reads words so");
  const bool little = order == ByteOrder::kLittleEndian;
  const std::uint64_t not_ascii = little ? 0xFF80FF80FF80FF80u : 0x80FF80FF80FF80FFu;
  const std::size_t start = text.size();
  text.resize(start + bytes.size() / 2);
  char* const out = text.data() + start;
  std::size_t units = 0;
#if CALLSIGN_ARP_SSE2
  units = decode_ascii_sixteens(order, bytes, out);
#endif
  for (; 2 * units + 8 <= bytes.size(); units += 4) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + 2 * units, sizeof word);
    if ((word & not_ascii) != 0) {
      break;
    }
    if (!little) {
      word >>= 8;
    }
    const auto packed = static_cast<std::uint32_t>(
        (word & 0xFF) | (word >> 8 & 0xFF00) | (word >> 16 & 0xFF0000) | (word >> 24 & 0xFF000000));
    std::memcpy(out + units, &packed, sizeof packed);
  }
  const std::size_t low = little ? 0 : 1;
  for (; 2 * units + 1 < bytes.size() && bytes[2 * units + 1 - low] == '\0' &&
         static_cast<unsigned char>(bytes[2 * units + low]) < 0x80;
       ++units) {
    out[units] = bytes[2 * units + low];
  }
  text.resize(start + units);
  return 2 * units;
}

// The ASCII bytes at the front of `text` as code units, four at a time where it can. Returns
// how many it took.
std::size_t encode_ascii_run(ByteOrder order, std::string_view text, std::string& bytes) {
  const bool little = order == ByteOrder::kLittleEndian;
  const std::size_t start = bytes.size();
  bytes.resize(start + 2 * text.size());
  char* const out = bytes.data() + start;
  std::size_t count = 0;
#if CALLSIGN_ARP_SSE2
  count = encode_ascii_sixteens(order, text, out);
#endif
  for (; count + 4 <= text.size(); count += 4) {
    std::uint32_t four;
    std::memcpy(&four, text.data() + count, sizeof four);
    if ((four & 0x80808080u) != 0) {
      break;
    }
    std::uint64_t word = (four & 0xFFu) | (std::uint64_t{four} << 8 & 0xFF0000u) |
                         (std::uint64_t{four} << 16 & 0xFF00000000u) |
                         (std::uint64_t{four} << 24 & 0xFF000000000000u);
    if (!little) {
      word <<= 8;
    }
    std::memcpy(out + 2 * count, &word, sizeof word);
  }
  for (; count < text.size() && static_cast<unsigned char>(text[count]) < 0x80; ++count) {
    out[2 * count + (little ? 0 : 1)] = text[count];
    out[2 * count + (little ? 1 : 0)] = '\0';
  }
  bytes.resize(start + 2 * count);
  return count;
}

}  // namespace

void decode_utf16(Utf16Decoder& decoder, std::string_view bytes, std::string& text) {
  while (!bytes.empty()) {
    if (decoder.odd_byte < 0 && decoder.high_surrogate == 0) {
      bytes.remove_prefix(decode_ascii_run(decoder.order, bytes, text));
      if (bytes.empty()) {
        break;
      }
    }
    const auto byte = static_cast<unsigned char>(bytes.front());
    bytes.remove_prefix(1);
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
  // The text is what decode_utf16 made, with ASCII added, so every sequence is whole.
  while (!text.empty()) {
    if (encoder.bytes_missing == 0) {
      text.remove_prefix(encode_ascii_run(encoder.order, text, bytes));
      if (text.empty()) {
        break;
      }
    }
    const auto byte = static_cast<unsigned char>(text.front());
    text.remove_prefix(1);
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
