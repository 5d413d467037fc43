#include "text/quoted_text.h"

#include <cstdint>
#include <cstdio>

#include "text/ascii.h"
#include "text/utf8.h"

namespace {

// Characters a shell takes as themselves anywhere in a word. ':' is left out, as quotef does,
// since the name is followed by one in "FILE: REASON" and "FILE:LINE:".
bool is_literal(char c) {
  switch (c) {
    case '%':
    case '+':
    case ',':
    case '-':
    case '.':
    case '/':
    case '@':
    case '_':
    case '^':
    case ']':
      return true;
    default:
      return is_ascii_letter_or_digit(c);
  }
}

// The length of the UTF-8 character of a printable code point beyond ASCII at the front of
// `text`, or 0: bytes that make none, surrogates and C1 controls are escaped.
std::size_t printable_utf8_length(std::string_view text) {
  const Utf8Character character = utf8_character(text);
  const std::uint32_t code_point = character.code_point;
  return is_surrogate(code_point) || code_point < 0xA0 ? 0 : character.length;
}

bool is_control(char c) {
  const auto byte = static_cast<std::uint8_t>(c);
  return byte < 0x20 || byte == 0x7F;
}

void append_escape(std::string& out, char c) {
  switch (c) {
    case '\a':
      out += "\\a";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\v':
      out += "\\v";
      return;
    default: {
      const auto byte = static_cast<std::uint8_t>(c);
      out += '\\';
      out += static_cast<char>('0' + (byte >> 6));
      out += static_cast<char>('0' + (byte >> 3 & 7));
      out += static_cast<char>('0' + (byte & 7));
    }
  }
}

}  // namespace

std::string quoted_text(std::string_view text, std::size_t limit) {
  const bool cut = text.size() > limit;
  if (cut) {
    text = text.substr(0, limit);
  }
  std::string result = "'";
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    if (byte >= 0x20 && byte < 0x7F) {
      result += text[i++];
      continue;
    }
    char escape[16];
    const Utf8Character character =
        byte >= 0x80 ? utf8_character(text.substr(i)) : Utf8Character{0, 0};
    if (character.length > 0) {
      std::snprintf(escape, sizeof escape, character.code_point > 0xFFFF ? "\\U%08X" : "\\u%04X",
                    static_cast<unsigned>(character.code_point));
      i += character.length;
    } else {
      std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(byte));
      ++i;
    }
    result += escape;
  }
  result += '\'';
  if (cut) {
    result += "...";
  }
  return result;
}

std::string quoted_file_name(std::string_view name) {
  bool plain = !name.empty();
  bool single_quote = false;
  bool escapes = false;
  bool special_in_double_quotes = false;
  for (std::size_t i = 0; i < name.size();) {
    const char c = name[i];
    const std::size_t character =
        static_cast<std::uint8_t>(c) >= 0x80 ? printable_utf8_length(name.substr(i)) : 0;
    if (character > 0) {
      i += character;
      continue;
    }
    const bool literal = is_literal(c) || ((c == '#' || c == '~' || c == '=') && i > 0);
    plain = plain && literal;
    single_quote = single_quote || c == '\'';
    escapes = escapes || is_control(c) || static_cast<std::uint8_t>(c) >= 0x80;
    special_in_double_quotes =
        special_in_double_quotes || c == '"' || c == '$' || c == '`' || c == '\\' || c == '!';
    ++i;
  }
  if (plain) {
    return std::string(name);
  }
  if (single_quote && !escapes && !special_in_double_quotes) {
    return "\"" + std::string(name) + "\"";
  }

  std::string out = "'";
  bool in_escape = false;  // inside $'...', after a byte that had to be escaped
  for (std::size_t i = 0; i < name.size();) {
    const char c = name[i];
    const std::size_t character =
        static_cast<std::uint8_t>(c) >= 0x80 ? printable_utf8_length(name.substr(i)) : 0;
    const bool escaped = character == 0 && (is_control(c) || static_cast<std::uint8_t>(c) >= 0x80);
    if (escaped && !in_escape) {
      out += "'$'";
      in_escape = true;
    } else if (!escaped && in_escape) {
      out += "''";
      in_escape = false;
    }
    if (escaped) {
      append_escape(out, c);
      ++i;
    } else if (character > 0) {
      out.append(name.substr(i, character));
      i += character;
    } else {
      out += c == '\'' ? std::string("'\\''") : std::string(1, c);
      ++i;
    }
  }
  out += '\'';
  // A name that begins with an escaped byte begins with its $'...', as ls shows it.
  if (out.starts_with("''$'")) {
    out.erase(0, 2);
  }
  return out;
}

std::string quoted_word(std::string_view word) {
  std::string quoted = quoted_file_name(word);
  if (!word.empty() && quoted.size() == word.size()) {  // it stands bare as a file name
    return "'" + quoted + "'";
  }
  return quoted;
}
