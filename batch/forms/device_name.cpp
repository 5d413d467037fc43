#include "batch/forms/device_name.h"

#include <cstdint>
#include <cstdio>

#include "batch/forms/name_units.h"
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

// PowerShell's ASCII text for the name's UTF-16 units: quoted runs of ASCII, and [char] terms
// for the rest.
std::string powershell_string(std::u16string_view units) {
  std::string text;
  bool joined = false;     // a [char] term is in
  bool in_quotes = false;  // a quoted run is open
  for (const char16_t unit : units) {
    if (unit < 0x80) {
      if (!in_quotes) {
        text += joined ? " + '" : "'";
        in_quotes = true;
      }
      text += unit == '\'' ? "''" : std::string(1, static_cast<char>(unit));
      continue;
    }
    if (!joined && !in_quotes) {
      text += "''";  // the first term a string, so that + joins text rather than adds numbers
    }
    if (in_quotes) {
      text += '\'';
      in_quotes = false;
    }
    char term[20];
    std::snprintf(term, sizeof term, " + [char]0x%04X", static_cast<unsigned>(unit));
    text += term;
    joined = true;
  }
  if (in_quotes || text.empty()) {
    text += text.empty() ? "''" : "'";
  }
  return joined ? "(" + text + ")" : text;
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
      if (name.find_first_of("\"%!") != std::string_view::npos) {
        return "a netsh interface name has no '\"', '%' or '!'";
      }
      if (name.ends_with('\\')) {
        return "a netsh interface name does not end in '\\'";
      }
      return "";
    case CommandForm::kPowerShell: {
      if (name.empty()) {
        return "an interface name is not empty";
      }
      if (name.find_first_of("*?[]`") != std::string_view::npos) {
        return "a PowerShell interface name has no wildcard (* ? [ ] `), which "
               "Remove-NetNeighbor would match other interfaces with";
      }
      std::u16string units;
      return name_units(name, units) ? "" : "an interface name is text in the system's encoding";
    }
    default:
      return name.empty() ? "an interface name is not empty" : "";
  }
}

std::string written_device_name(CommandForm form, std::string_view name) {
  std::string written;
  if (form == CommandForm::kPowerShell) {
    std::u16string units;
    name_units(name, units);
    return powershell_string(units);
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
