#include "batch/device_name.h"

#include <cstdint>

#include "batch/powershell_quotes.h"
#include "text/ascii.h"

namespace {

constexpr std::size_t kLongestLinuxName = 15;  // IFNAMSIZ less its terminator

bool has_control_byte(std::string_view name) {
  for (const char c : name) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte < 0x20 || byte == 0x7F) {
      return true;
    }
  }
  return false;
}

// Characters a shell takes as themselves in a word. The quoting of names in messages
// (text/quoted_text.h) is not used here: it escapes bytes for a terminal, where a script must
// keep every byte of the name as it is.
bool is_shell_literal(char c) {
  return is_ascii_letter_or_digit(c) || c == '%' || c == '+' || c == ',' || c == '-' || c == '.' ||
         c == '@' || c == '_' || c == '=';
}

}  // namespace

std::string device_name_fault(CommandForm form, std::string_view name) {
  if (has_control_byte(name)) {
    return "an interface name has no control characters";
  }
  switch (form) {
    case CommandForm::kIp:
      if (name.empty() || name.size() > kLongestLinuxName) {
        return "a Linux interface name is 1 to 15 bytes";
      }
      if (name == "." || name == "..") {
        return "'.' and '..' are not Linux interface names";
      }
      if (name.find_first_of(" \t/:") != std::string_view::npos) {
        return "a Linux interface name has no blank, '/' or ':'";
      }
      return "";
    case CommandForm::kNetsh:
      if (name.empty()) {
        return "an interface name is not empty";
      }
      if (name.find_first_of("\"%") != std::string_view::npos) {
        return "a netsh interface name has no '\"' or '%'";
      }
      return "";
    default:
      return name.empty() ? "an interface name is not empty" : "";
  }
}

std::string written_device_name(CommandForm form, std::string_view name) {
  std::string written;
  if (form == CommandForm::kPowerShell) {
    while (!name.empty()) {
      const std::size_t quote = powershell_quote_length(name);
      const std::size_t length = quote > 0 ? quote : 1;
      written.append(name.substr(0, length));
      if (quote > 0) {
        written.append(name.substr(0, length));
      }
      name.remove_prefix(length);
    }
    return written;
  }
  if (form == CommandForm::kIp) {
    bool literal = true;
    for (const char c : name) {
      literal = literal && is_shell_literal(c);
    }
    if (!literal) {
      // A name may hold ; $ ` and the like: quoted, none of them is read by the shell.
      written = "'";
      for (const char c : name) {
        written += c == '\'' ? std::string("'\\''") : std::string(1, c);
      }
      return written + "'";
    }
  }
  return std::string(name);
}
