// Every form on arbitrary device names and lists. The first byte picks the form and whether it
// deletes, the bytes up to the first NUL are the device name, the rest the list. A name the
// form's rule takes is read back as that form's reader reads the word it is written as (sh,
// ip -batch, cmd, PowerShell, RouterOS, or the word itself), and gives its bytes again; a
// name the rule refuses is refused with a reason. The form's text of the list is lines alone:
// no byte below a space but the line feeds that end its lines.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "batch/forms/device_name.h"
#include "batch/forms/form.h"
#include "batch/forms/name_units.h"
#include "fuzz/fuzz_support.h"
#include "list/station_list.h"

namespace {

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }
unsigned hex_value(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

// sh: a word of plain bytes, or of '...' runs joined by \' (the quote itself).
std::optional<std::string> read_shell_word(std::string_view word) {
  if (word.empty() || word[0] != '\'') {
    return std::string(word);  // the rule made it plain: nothing in it that sh reads
  }
  std::string text;
  std::size_t at = 0;
  while (at < word.size()) {
    if (word.substr(at, 2) == "\\'") {
      text += '\'';
      at += 2;
    } else if (word[at] == '\'') {
      const std::size_t close = word.find('\'', at + 1);
      if (close == std::string_view::npos) {
        return std::nullopt;
      }
      text.append(word.substr(at + 1, close - at - 1));
      at = close + 1;
    } else {
      return std::nullopt;
    }
  }
  return text;
}

// ip -batch: a word that begins with a quote runs to the next quote alike; any other to a blank.
std::optional<std::string> read_batch_word(std::string_view word) {
  if (word.find('#') != std::string_view::npos) {
    return std::nullopt;  // the line would end there
  }
  if (word[0] == '"' || word[0] == '\'') {
    if (word.size() < 2 || word.back() != word[0] ||
        word.substr(1, word.size() - 2).find(word[0]) != std::string_view::npos) {
      return std::nullopt;
    }
    return std::string(word.substr(1, word.size() - 2));
  }
  if (word.find_first_of(" \t\r\n") != std::string_view::npos) {
    return std::nullopt;
  }
  return std::string(word);
}

// cmd and the C runtime: "..." with no quote, % or ! inside, and no \ before the closing quote.
std::optional<std::string> read_netsh_word(std::string_view word) {
  if (word.size() < 2 || word.front() != '"' || word.back() != '"') {
    return std::nullopt;
  }
  const std::string_view inside = word.substr(1, word.size() - 2);
  if (inside.find_first_of("\"%!") != std::string_view::npos || inside.ends_with('\\')) {
    return std::nullopt;
  }
  return std::string(inside);
}

// PowerShell: 'text' with '' for a quote, or ( TERM + TERM ... ) of such strings and
// [char]0xNNNN; the UTF-16 units it stands for.
std::optional<std::u16string> read_powershell_word(std::string_view word) {
  const bool joined = word.starts_with('(');
  if (joined) {
    if (!word.ends_with(')')) {
      return std::nullopt;
    }
    word = word.substr(1, word.size() - 2);
  }
  std::u16string units;
  for (bool first = true; !word.empty(); first = false) {
    if (!first) {
      if (!joined || !word.starts_with(" + ")) {
        return std::nullopt;
      }
      word.remove_prefix(3);
    }
    if (word.starts_with("[char]0x") && word.size() >= 12 && is_hex(word[8]) && is_hex(word[9]) &&
        is_hex(word[10]) && is_hex(word[11])) {
      units += static_cast<char16_t>(hex_value(word[8]) << 12 | hex_value(word[9]) << 8 |
                                     hex_value(word[10]) << 4 | hex_value(word[11]));
      word.remove_prefix(12);
      continue;
    }
    if (!word.starts_with('\'')) {
      return std::nullopt;
    }
    std::size_t at = 1;
    for (;;) {
      if (at >= word.size()) {
        return std::nullopt;
      }
      if (word[at] == '\'') {
        if (at + 1 < word.size() && word[at + 1] == '\'') {
          units += u'\'';
          at += 2;
          continue;
        }
        break;
      }
      units += static_cast<char16_t>(static_cast<unsigned char>(word[at]));
      ++at;
    }
    word.remove_prefix(at + 1);
  }
  return units;
}

// RouterOS: "..." with \X for X and \HH for the byte HH.
std::optional<std::string> read_routeros_word(std::string_view word) {
  if (word.size() < 2 || word.front() != '"' || word.back() != '"') {
    return std::nullopt;
  }
  std::string text;
  for (std::size_t at = 1; at + 1 < word.size(); ++at) {
    const char c = word[at];
    if (c == '"' || c == '$' || c == '?' || static_cast<unsigned char>(c) >= 0x80) {
      return std::nullopt;  // each of these reads as something else unescaped
    }
    if (c != '\\') {
      text += c;
    } else if (at + 3 < word.size() && is_hex(word[at + 1]) && is_hex(word[at + 2])) {
      text += static_cast<char>(hex_value(word[at + 1]) << 4 | hex_value(word[at + 2]));
      at += 2;
    } else if (at + 2 < word.size()) {
      text += word[++at];
    } else {
      return std::nullopt;
    }
  }
  return text;
}

// The name, as the form's reader reads the word it is written as, is the name.
void check_written(const DeviceRule& rule, std::string_view name) {
  const std::string word = rule.written(name);
  require(!word.empty());
  if (&rule == &kLinuxShellName) {
    require(read_shell_word(word) == std::string(name));
  } else if (&rule == &kLinuxBatchName) {
    require(read_batch_word(word) == std::string(name));
  } else if (&rule == &kNetshName) {
    require(read_netsh_word(word) == std::string(name));
  } else if (&rule == &kPowerShellName) {
    for (const char c : word) {
      require(static_cast<unsigned char>(c) < 0x80);
    }
    std::u16string units;
    require(name_units(name, units));
    require(read_powershell_word(word) == units);
  } else if (&rule == &kRouterOsName) {
    require(read_routeros_word(word) == std::string(name));
  } else if (&rule == &kVyosName || &rule == &kFreeBsdName) {
    // A word that bash (VyOS's shell, FreeBSD's sh) reads as it is: letters, digits, and for
    // VyOS '.', '-' and '_'.
    require(word == name);
    for (const char c : word) {
      const bool letter_or_digit =
          (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
      require(letter_or_digit || (&rule == &kVyosName && (c == '.' || c == '-' || c == '_')));
    }
  } else {
    // Written as it is: one word, with nothing its reader would take apart.
    require(word == name);
    const char* const apart = &rule == &kIosName       ? " \t\"'?!"
                              : &rule == &kOneWordName ? " \t\"';"
                                                       : " \t\"';#-.$?!/:";  // a UCI name
    require(word.find_first_of(apart) == std::string::npos);
  }
}

std::string written_text;

bool collect(const void* data, std::size_t size) {
  written_text.append(static_cast<const char*>(data), size);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) {
    return 0;
  }
  const Form& form = kForms[data[0] % kForms.size()];
  const bool delete_entries = (data[0] / kForms.size()) % 2 == 1;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t nul = rest.find('\0');
  const std::string_view name = rest.substr(0, nul);
  const std::string_view list_text = nul == std::string_view::npos ? "" : rest.substr(nul + 1);

  FormSettings settings;
  settings.form = &form;
  settings.address = form.address;
  settings.delete_entries = delete_entries && form.no_delete == nullptr;
  if (form.device_rule != nullptr) {
    const char* const fault = device_name_fault(*form.device_rule, name);
    if (fault != nullptr) {
      require(*fault != '\0');
      if (form.device == DeviceUse::kNeeded) {
        return 0;
      }
    } else {
      check_written(*form.device_rule, name);
      settings.device = form.device_rule->written(name);
    }
  }

  StationList list;
  ListReader reader = start_list_input(list, "-");
  read_list_piece(list, reader, list_text);
  finish_list_input(list, reader);
  // Written for the list's first station, where the form takes --station.
  const bool for_a_station = (data[0] / (2 * kForms.size())) % 2 == 1;
  if (for_a_station && form.no_station == nullptr && !settings.delete_entries &&
      !list.entries.empty() && (list.entries[0].hardware_address[0] & 1u) == 0) {
    settings.station = list.entries[0].hardware_address;
  }
  written_text.clear();
  FormOutput out(collect);
  require(write_form(settings, list.entries, out));
  require(written_text.empty() || written_text.back() == '\n');
  for (const char c : written_text) {
    require(static_cast<unsigned char>(c) >= 0x20 || c == '\n');
  }
  // A station costs a bounded text whatever the name: no form writes more than a few lines.
  require(written_text.size() <= 512 + list.entries.size() * (700 + 8 * settings.device.size()));
  return 0;
}
