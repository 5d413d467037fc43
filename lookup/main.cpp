// callsign-arp-lookup: ARP table text, written back with the station behind every station
// address named at the end of its line.

#include <string>
#include <string_view>

#include "cli/command_line.h"
#include "cli/inputs.h"
#include "cli/output.h"
#include "lookup/lookup.h"

namespace {

const ProgramInfo kProgram{
    "callsign-arp-lookup",
    "Usage: callsign-arp-lookup [OPTION]... [FILE]...\n"
    "Copy the ARP table text in FILEs to standard output, naming the packet-radio\n"
    "station behind each station address at the end of its line: callsign, -SSID,\n"
    "radio port. Reads the tables of arp -a, arp -n and ip neigh (also JSON, as\n"
    "ip -j neigh writes it), BSD, Cisco, Huawei and HP forms of an address, and\n"
    "UTF-16 text (LE or BE) with a byte order mark.\n"
    "\n"
    "With no FILE, or when FILE is -, read standard input.\n"
    "\n"
    "  -a, --all        name every address the encoding can make, not only those\n"
    "                   whose callsign has the shape of an amateur callsign\n"
    "      --help       display this help and exit\n"
    "      --version    output version information and exit\n"
    "\n"
    "Exit status is 0 if all went well, 1 if a FILE could not be read or the output\n"
    "was lost, and 2 for a wrong command line.\n"};

// Passes one input through; false when it could not be read to its end, with errno set.
bool pass_through(InputFile& file, Lookup& lookup, std::string& out) {
  return read_pieces(file, [&lookup, &out](std::string_view piece, bool filled) {
    out.clear();
    look_up(lookup, piece, out);
    if (!write_output(out.data(), out.size())) {
      return false;  // the loss is reported at the end
    }
    // Nothing more is waiting: what is known so far is shown now, as a live table needs.
    return filled || flush_output();
  });
}

}  // namespace

int main(int argc, char** argv) {
  static const option kLongOptions[] = {
      {"all", no_argument, nullptr, 'a'}, CALLSIGN_ARP_STANDARD_OPTIONS, {nullptr, 0, nullptr, 0}};
  bool every_decodable = false;
  for (int option; (option = next_option(kProgram, argc, argv, "a", kLongOptions)) != -1;) {
    every_decodable = every_decodable || option == 'a';
  }
  Lookup lookup = make_lookup(every_decodable);
  lookup.drain.write = [](void*, std::string& text) {
    write_output(text.data(), text.size());
    text.clear();
  };
  use_binary_output();

  const Operands operands = input_operands(argc, argv);
  std::string out;
  const bool all_read = read_inputs(kProgram.name, operands, [&lookup, &out](InputFile& file) {
    return pass_through(file, lookup, out);
  });
  out.clear();
  finish_look_up(lookup, out);
  write_output(out.data(), out.size());
  const int status = finish_output(kProgram.name);
  return all_read ? status : 1;
}
