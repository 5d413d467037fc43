// callsign-arp-lookup: ARP table text, written back with the station behind every station
// address named at the end of its line.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "cli/inputs.h"
#include "cli/output.h"
#include "list/list_file.h"
#include "lookup/listed_stations.h"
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
    "  -l, --list=LIST  name the stations of the net's list LIST, and only them\n"
    "                   (tactical names too); LIST as callsign-arp-batch reads it,\n"
    "                   CALLSIGN[-SSID] PORT IP-ADDRESS a line; may be repeated\n"
    "      --help       display this help and exit\n"
    "      --version    output version information and exit\n"
    "\n"
    "Exit status is 0 if all went well, 1 if a FILE could not be read, a LIST was\n"
    "wrong or could not be read (then nothing is written), or the output was lost,\n"
    "and 2 for a wrong command line.\n"};

void report_wrong_line(void*, const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
}

// Reads every list, as the batch tool reads them, into `listed`; false when any could not be
// read or has a wrong line, each fault said.
bool read_lists(const std::vector<const char*>& names, InputBuffer& buffer,
                ListedStations& listed) {
  StationList list;
  list.report = report_wrong_line;
  const Operands operands{names.data(), static_cast<int>(names.size())};
  const bool all_read =
      read_inputs(kProgram.name, operands, [&](InputFile& file, const char* name) {
        std::uint32_t input = 0;
        return read_list_file(list, file, name, buffer, input);
      });
  for (const StationEntry& entry : list.entries) {
    listed.add(entry.hardware_address, entry.ip_address);
  }
  return all_read && list.wrong_lines == 0;
}

// Passes one input through; false when it could not be read to its end, with errno set.
bool pass_through(InputFile& file, InputBuffer& buffer, Lookup& lookup, std::string& out) {
  return read_pieces(file, buffer, [&lookup, &out](std::string_view piece, bool filled) {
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
  static const option kLongOptions[] = {{"all", no_argument, nullptr, 'a'},
                                        {"list", required_argument, nullptr, 'l'},
                                        CALLSIGN_ARP_STANDARD_OPTIONS,
                                        {nullptr, 0, nullptr, 0}};
  bool every_decodable = false;
  std::vector<const char*> lists;
  for (int option; (option = next_option(kProgram, argc, argv, "al:", kLongOptions)) != -1;) {
    if (option == 'a') {
      every_decodable = true;
    } else if (option == 'l') {
      lists.push_back(optarg);
    }
  }
  if (every_decodable && !lists.empty()) {
    refuse_command_line(kProgram, "--list names the lists' stations alone: it takes no --all");
  }
  InputBuffer buffer;  // every input is read through it, the lists and the tables
  ListedStations listed;
  if (!lists.empty() && !read_lists(lists, buffer, listed)) {
    return 1;
  }
  Lookup lookup = make_lookup(every_decodable, lists.empty() ? nullptr : &listed);
  lookup.drain.write = [](void*, std::string& text) {
    write_output(text.data(), text.size());
    text.clear();
  };
  use_binary_output();

  const Operands operands = input_operands(argc, argv);
  std::string out;
  const bool all_read =
      read_inputs(kProgram.name, operands, [&buffer, &lookup, &out](InputFile& file, const char*) {
        return pass_through(file, buffer, lookup, out);
      });
  out.clear();
  finish_look_up(lookup, out);
  write_output(out.data(), out.size());
  const int status = finish_output(kProgram.name);
  return all_read ? status : 1;
}
