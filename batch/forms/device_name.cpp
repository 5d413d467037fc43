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

bool has_any_of(std::string_view name, std::string_view bytes) {
  return name.find_first_of(bytes) != std::string_view::npos;
}

std::string as_it_is(std::string_view name) { return std::string(name); }

const char* linux_fault(std::string_view name) {
  if (name.empty() || name.size() > kLongestLinuxName) {
    return "a Linux interface name is 1 to 15 bytes";
  }
  if (name == "." || name == "..") {
    return "'.' and '..' are not Linux interface names";
  }
  if (has_any_of(name, " \t/:")) {
    return "a Linux interface name has no blank, '/' or ':'";
  }
  return nullptr;
}

// Characters a shell takes as themselves in a word. The quoting of names in messages
// (text/quoted_text.h) is not used here: it escapes bytes for a terminal, where a script must
// keep every byte of the name as it is.
bool is_shell_literal(char c) {
  return is_ascii_letter_or_digit(c) || c == '%' || c == '+' || c == ',' || c == '-' || c == '.' ||
         c == '@' || c == '_' || c == '=';
}

std::string shell_word(std::string_view name) {
  bool literal = true;
  for (const char c : name) {
    literal = literal && is_shell_literal(c);
  }
  if (literal) {
    return std::string(name);
  }
  // A name may hold ; $ ` and the like: quoted, none of them is read by the shell.
  std::string written = "'";
  for (const char c : name) {
    written += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return written + "'";
}

const char* linux_batch_fault(std::string_view name) {
  if (const char* fault = linux_fault(name)) {
    return fault;
  }
  if (has_any_of(name, "#")) {
    return "ip -batch ends a line at '#': a name for it has none";
  }
  if ((name[0] == '"' || name[0] == '\'') && has_any_of(name, "\"") && has_any_of(name, "'")) {
    return "ip -batch takes no name that begins with a quote and holds both kinds";
  }
  return nullptr;
}

// ip -batch reads a word that begins with a quote up to the next quote alike, and any other
// word as it is.
std::string batch_word(std::string_view name) {
  if (name[0] != '"' && name[0] != '\'') {
    return std::string(name);
  }
  const char quote = has_any_of(name, "\"") ? '\'' : '"';
  return quote + std::string(name) + quote;
}

const char* netsh_fault(std::string_view name) {
  if (name.empty()) {
    return "an interface name is not empty";
  }
  if (has_any_of(name, "\"%!")) {
    return "a netsh interface name has no '\"', '%' or '!'";
  }
  if (name.ends_with('\\')) {
    return "a netsh interface name does not end in '\\'";
  }
  return nullptr;
}

std::string netsh_word(std::string_view name) { return '"' + std::string(name) + '"'; }

const char* powershell_fault(std::string_view name) {
  if (name.empty()) {
    return "an interface name is not empty";
  }
  if (has_any_of(name, "*?[]`")) {
    return "a PowerShell interface name has no wildcard (* ? [ ] `), which "
           "Remove-NetNeighbor would match other interfaces with";
  }
  std::u16string units;
  return name_units(name, units) ? nullptr : "an interface name is text in the system's encoding";
}

// PowerShell's ASCII text for the name's UTF-16 units: quoted runs of ASCII, and [char] terms
// for the rest.
std::string powershell_word(std::string_view name) {
  std::u16string units;
  name_units(name, units);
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

const char* not_empty_fault(std::string_view name) {
  return name.empty() ? "an interface name is not empty" : nullptr;
}

std::string routeros_word(std::string_view name) {
  std::string written = "\"";
  for (const char c : name) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (c == '"' || c == '\\' || c == '$' || c == '?') {
      written += '\\';
      written += c;
    } else if (byte >= 0x80) {
      char escape[4];
      std::snprintf(escape, sizeof escape, "\\%02X", static_cast<unsigned>(byte));
      written += escape;
    } else {
      written += c;
    }
  }
  return written + "\"";
}

const char* uci_fault(std::string_view name) {
  bool identifier = !name.empty();
  for (const char c : name) {
    identifier = identifier && (is_ascii_letter_or_digit(c) || c == '_');
  }
  return identifier ? nullptr : "an OpenWrt network name is letters, digits and '_'";
}

const char* one_word_fault(std::string_view name) {
  if (name.empty()) {
    return "an interface name is not empty";
  }
  return has_any_of(name, " \"';") ? "an interface name here is one word: no blank, quote or ';'"
                                   : nullptr;
}

const char* ios_fault(std::string_view name) {
  if (name.empty()) {
    return "an interface name is not empty";
  }
  return has_any_of(name, " \"'?!")
             ? "an IOS interface name is one word: no blank, quote, '?' or '!'"
             : nullptr;
}

// A letter first, then letters, digits and any of `also`; 15 bytes at most.
bool is_word_of(std::string_view name, std::string_view also) {
  if (name.empty() || name.size() > 15 ||
      !(is_ascii_upper(name.front()) || is_ascii_lower(name.front()))) {
    return false;
  }
  for (const char c : name) {
    if (!is_ascii_letter_or_digit(c) && also.find(c) == std::string_view::npos) {
      return false;
    }
  }
  return true;
}

const char* vyos_fault(std::string_view name) {
  return is_word_of(name, ".-_")
             ? nullptr
             : "a VyOS interface name is 1 to 15 letters, digits, '.', '-' and '_', a letter "
               "first";
}

const char* freebsd_fault(std::string_view name) {
  return is_word_of(name, "")
             ? nullptr
             : "a FreeBSD interface name here is 1 to 15 letters and digits, a letter first";
}

}  // namespace

const char* device_name_fault(const DeviceRule& rule, std::string_view name) {
  return has_control_byte(name) ? "an interface name has no control characters" : rule.fault(name);
}

const DeviceRule kLinuxShellName{linux_fault, shell_word};
const DeviceRule kLinuxBatchName{linux_batch_fault, batch_word};
const DeviceRule kNetshName{netsh_fault, netsh_word};
const DeviceRule kPowerShellName{powershell_fault, powershell_word};
const DeviceRule kRouterOsName{not_empty_fault, routeros_word};
const DeviceRule kUciName{uci_fault, as_it_is};
const DeviceRule kOneWordName{one_word_fault, as_it_is};
const DeviceRule kIosName{ios_fault, as_it_is};
const DeviceRule kVyosName{vyos_fault, as_it_is};
const DeviceRule kFreeBsdName{freebsd_fault, as_it_is};
