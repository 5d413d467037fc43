/*
 * Decodes a UTF-8 name character by character into UTF-16 units, failing at the first bytes that
 * are no character.
 */
#include "batch/forms/name_units.h"

#include "text/utf8.h"

bool name_units(std::string_view name, std::u16string& units) {
  units.clear();
  while (!name.empty()) {
    const Utf8Character character = utf8_character(name);
    if (character.length == 0 || is_surrogate(character.code_point)) {
      return false;
    }
    if (character.code_point > 0xFFFF) {
      // U+1F4E1 leaves 0xF4E1: its upper bits give 0xD83D, its low ten 0xDCE1.
      const std::uint32_t beyond = character.code_point - 0x10000;
      units += static_cast<char16_t>(0xD800 | beyond >> 10);
      units += static_cast<char16_t>(0xDC00 | (beyond & 0x3FF));
    } else {
      units += static_cast<char16_t>(character.code_point);
    }
    name.remove_prefix(character.length);
  }
  return true;
}
