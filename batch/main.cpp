// callsign-arp-batch: the ARP commands for a whole list of stations, checked first.

#include <cstdio>
#include <string>

#include "batch/ipv4_address.h"
#include "batch/station_list.h"
#include "cli/command_line.h"
#include "cli/inputs.h"
#include "cli/output.h"
#include "encoding/address_text.h"

namespace {

const ProgramInfo kProgram{
    "callsign-arp-batch",
    "Usage: callsign-arp-batch [OPTION]... [FILE]...\n"
    "Write an ARP command line for each station of the lists in FILEs, one station a line:\n"
    "  CALLSIGN[-SSID] PORT IP-ADDRESS\n"
    "'#' starts a comment. Every line is checked first: if any is wrong, nothing is written.\n"
    "\n"
    "With no FILE, or when FILE is -, read standard input.\n"
    "\n"
    "  -H, --hyphens              join the address bytes with '-' (9c-60-37-2e-5a-58)\n"
    "  -i, --interface=ADDRESS    add the entries to the interface with this IPv4 address\n"
    "  -d, --delete               write the commands that remove the entries instead\n"
    "      --help                 display this help and exit\n"
    "      --version              output version information and exit\n"
    "\n"
    "Exit status is 0 if all went well, 1 if a list was wrong or could not be read, or the\n"
    "output was lost, and 2 for a wrong command line.\n"};

struct Settings {
  char separator = ':';
  const char* interface_address = nullptr;
  bool delete_entries = false;
};

Settings read_options(int argc, char** argv) {
  static const option kLongOptions[] = {{"hyphens", no_argument, nullptr, 'H'},
                                        {"interface", required_argument, nullptr, 'i'},
                                        {"delete", no_argument, nullptr, 'd'},
                                        CALLSIGN_ARP_STANDARD_OPTIONS,
                                        {nullptr, 0, nullptr, 0}};
  Settings settings;
  for (int option; (option = next_option(kProgram, argc, argv, "Hi:d", kLongOptions)) != -1;) {
    switch (option) {
      case 'H':
        settings.separator = '-';
        break;
      case 'i':
        if (!is_dotted_decimal_ipv4(optarg)) {
          const std::string message =
              "--interface: not an IPv4 address in dotted decimal: '" + std::string(optarg) + "'";
          refuse_command_line(kProgram, message.c_str());
        }
        settings.interface_address = optarg;
        break;
      case 'd':
        settings.delete_entries = true;
        break;
      default:
        break;
    }
  }
  return settings;
}

// Reads the whole of one input; false with the reason in errno when it cannot be read.
bool read_whole(InputFile& file, std::string& text) {
  char chunk[1 << 16];
  long count;
  while ((count = read_input(file, chunk, sizeof chunk)) > 0) {
    text.append(chunk, static_cast<std::size_t>(count));
  }
  return count == 0;
}

void write_commands(const StationList& list, const Settings& settings) {
  std::string line;
  for (const StationEntry& entry : list.entries) {
    line = settings.delete_entries ? "ARP -d " : "ARP -s ";
    line += entry.ip_address;
    if (!settings.delete_entries) {
      line += ' ';
      line += format_hardware_address(entry.hardware_address, settings.separator).data();
    }
    if (settings.interface_address != nullptr) {
      line += ' ';
      line += settings.interface_address;
    }
    line += '\n';
    if (!write_output(line.data(), line.size())) {
      return;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const Settings settings = read_options(argc, argv);
  const Operands operands = input_operands(argc, argv);

  StationList list;
  const bool all_read = read_inputs(kProgram.name, operands, [&list](InputFile& file) {
    std::string text;
    if (!read_whole(file, text)) {
      return false;
    }
    read_station_list(text, file.name, list);
    return true;
  });
  for (const ListError& error : list.errors) {
    std::fprintf(stderr, "%s\n", error.c_str());
  }
  // All or nothing: a half-written batch file is never produced.
  if (!all_read || !list.errors.empty()) {
    return 1;
  }
  write_commands(list, settings);
  return finish_output(kProgram.name);
}
