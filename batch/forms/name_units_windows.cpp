#include <windows.h>

#include "batch/forms/name_units.h"

// The C runtime made the command line's ANSI text from the system's UTF-16; this takes it back.
bool name_units(std::string_view name, std::u16string& units) {
  units.clear();
  if (name.empty()) {
    return true;
  }
  const int size = static_cast<int>(name.size());
  const int count =
      MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, name.data(), size, nullptr, 0);
  if (count <= 0) {
    return false;
  }
  std::wstring wide(static_cast<std::size_t>(count), L'\0');
  MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, name.data(), size, wide.data(), count);
  units.assign(wide.begin(), wide.end());
  return true;
}
