// callsign-arp-batch: the commands that add (or remove) the neighbour entries of a whole list of
// stations, every line checked first.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "batch/forms/device_name.h"
#include "batch/forms/form.h"
#include "batch/table/apply.h"
#include "batch/table/neighbour_table.h"
#include "batch/table/own_station.h"
#include "batch/table/watch.h"
#include "cli/command_line.h"
#include "cli/diagnostics.h"
#include "cli/inputs.h"
#include "cli/output.h"
#include "cli/streams.h"
#include "encoding/station_text.h"
#include "list/ipv4_address.h"
#include "list/list_file.h"
#include "list/station_list.h"
#include "text/quoted_text.h"

namespace {

// --help, with a line for each form of the table.
std::string help_text() {
  // Assembled at run time, not kept as one literal, because the names and summaries of the forms
  // come from kForms: a form added to that table shows up in the help with no change here.
  std::string help =
      "Usage: callsign-arp-batch [OPTION]... [FILE]...\n"
      "Write the command that adds the neighbour (ARP) entry of each station of the\n"
      "lists in FILEs, one station a line:\n"
      "  CALLSIGN[-SSID] PORT IP-ADDRESS\n"
      "'#' starts a comment. Every line is checked first: if any is wrong, nothing is\n"
      "written. Lists may be UTF-8 or, with a byte order mark, UTF-16.\n"
      "\n"
      "With no FILE, or when FILE is -, read standard input; --apply needs FILE.\n"
      "\n"
      "  -f, --format=FORM        write FORM, one of the forms below (arp by default)\n"
      "  -D, --device=NAME        the interface that gets the entries, by name, for\n"
      "                           the forms that write one\n"
      "  -d, --delete             write the commands that remove the entries instead\n"
      "  -H, --hyphens            arp: join the bytes with '-' (9c-60-37-2e-5a-58)\n"
      "  -i, --interface=ADDRESS  arp: the interface with this IPv4 address gets them\n"
      "      --apply              make the neighbour table of --device match the lists\n"
      "                           (Linux; says each change, then how many of each)\n"
      "      --prune              with --apply: also remove the device's entries that\n"
      "                           --apply made, or PERMANENT ones of stations, that\n"
      "                           the lists do not name\n"
      "      --station='CALLSIGN[-SSID] PORT'\n"
      "                           the device is this station: its lines get no\n"
      "                           entry, and it gets the station's address, with\n"
      "                           --apply and the forms that can set it (--apply\n"
      "                           without it: the station whose line gives one of\n"
      "                           the device's IPv4 addresses)\n"
      "  -n, --dry-run            with --apply: say what would change, change nothing\n"
      "      --watch              with --apply: stay, and keep the table equal to the\n"
      "                           lists as devices and entries come and go; SIGHUP\n"
      "                           reads the lists again (standard input is kept)\n"
      "      --export             write the list of the stations in --device's table\n"
      "      --help               display this help and exit\n"
      "      --version            output version information and exit\n"
      "\n"
      "Forms:\n";
  for (const Form& form : kForms) {
    std::string name = form.name;
    // Padding to 12 columns lines the summaries up. A name of 12 letters or more gets one blank
    // instead, so it never runs into its summary: "arp" takes 12 columns, a name of 14 letters
    // takes 15.
    name.resize(std::max<std::size_t>(name.size() + 1, 12), ' ');
    help += "  " + name + form.summary + "\n";
  }
  return help +
         "\n"
         "Exit status is 0 if all went well, 1 if a list was wrong or could not be read,\n"
         "or the output was lost, and 2 for a wrong command line.\n";
}

// Must stay above kProgram, which keeps a pointer into this string: objects of one source file are
// initialised in the order they are defined.
const std::string kHelp = help_text();
const ProgramInfo kProgram{"callsign-arp-batch", kHelp.c_str()};

// Ends the program, so the checks below need no return after it: code that follows a refused
// condition may rely on the condition being false.
[[noreturn]] void refuse(const std::string& message) {
  refuse_command_line(kProgram, message.c_str());
}

// Looks the name up in the table of forms and returns the table's own entry, so the reference
// stays valid for the whole run. An unknown name ends the program with the list of valid ones.
const Form& read_form(const char* text) {
  if (const Form* form = find_form(text)) {
    return *form;
  }
  std::string names;
  for (std::size_t i = 0; i < kForms.size(); ++i) {
    // Nothing goes before the first name, " and " before the last and a comma before the others:
    // three names read "a, b and c", two read "a and b".
    names += i == 0 ? "" : i + 1 == kForms.size() ? " and " : ", ";
    names += kForms[i].name;
  }
  refuse("--format: unknown form " + quoted_word(text) + "; the forms are " + names);
}

// The options that were given, before they are checked against each other.
struct GivenOptions {
  // Never null: without --format it points at the default form, so the code that reads it needs no
  // check.
  const Form* form = &default_form();
  // Kept apart from the form itself, so that --apply and --export can refuse --format even when it
  // names the default form.
  bool form_given = false;
  bool apply = false;
  bool prune = false;
  bool dry_run = false;
  bool watch = false;
  bool export_table = false;
  // Null means that the option was not given, here and for the other text options.
  const char* device = nullptr;
  const char* interface_address = nullptr;
  bool hyphens = false;
  bool delete_entries = false;
  const char* station = nullptr;
};

// What the command line asks for: commands written in a form, the table itself changed, or
// the table's stations written as a list.
struct Settings {
  // Filled only when neither --apply nor --export is given; otherwise it stays at its defaults and
  // main does not read it.
  FormSettings commands;
  bool apply = false;
  bool export_table = false;
  // Filled in full for --apply; for --export only the device is set.
  ApplySettings table;
};

// For --apply and --export, which work on the table itself and so take names by the Linux rule.
// The written forms check the name by their own rule in form_settings_for.
void refuse_device_name(const char* device) {
  if (const char* fault = device_name_fault(kLinuxShellName, device)) {
    refuse(std::string("--device: ") + fault + ": " + quoted_word(device));
  }
}

// --station's words, checked: a station that can be a device's own.
HardwareAddress station_of(const char* words) {
  HardwareAddress address;
  const char* fault = read_station_words(words, address);
  // Asked only once the words were read without fault, since the address has no meaning before
  // that. The broadcast address is well formed, so it needs this test of its own.
  if (fault == nullptr && is_group_address(address)) {
    fault = "QST is the broadcast, never a device's own address";
  }
  if (fault != nullptr) {
    refuse(std::string("--station: ") + fault + ": " + quoted_word(words));
  }
  return address;
}

// Turns the options into settings for a change of the table, or ends the program at the first
// conflict. The conflicts come before the values are copied, so settings never hold a combination
// refused here.
ApplySettings apply_settings_for(const GivenOptions& given) {
  // Where this text is not null it is itself the reason that the table cannot be used. It is
  // tested first, because no choice of options would help then.
  if (kNeighbourTableMissing != nullptr) {
    refuse(kNeighbourTableMissing);
  }
  if (given.form_given || given.hyphens || given.interface_address != nullptr) {
    refuse("--apply changes the table itself: it takes no --format, --hyphens or --interface");
  }
  if (given.device == nullptr) {
    refuse("--apply needs --device=NAME, the interface whose table it changes");
  }
  // Must follow the null test above, as the name is read here.
  refuse_device_name(given.device);
  if (given.watch && given.dry_run) {
    refuse("--watch keeps the table, and --dry-run changes nothing: they do not go together");
  }
  if (given.watch && given.delete_entries) {
    refuse("--watch keeps the entries, and --delete removes them: they do not go together");
  }
  if (given.prune && given.delete_entries) {
    refuse("--delete and --prune cannot be used together");
  }
  if (given.station != nullptr && given.delete_entries) {
    refuse("--station gives the device its address, which --delete leaves alone");
  }
  ApplySettings settings;
  settings.device = given.device;
  settings.mode = given.delete_entries ? TableMode::kDelete : TableMode::kApply;
  settings.prune = given.prune;
  settings.dry_run = given.dry_run;
  settings.watch = given.watch;
  // Left empty when --station is absent, which is how the later steps know that no station was
  // named.
  if (given.station != nullptr) {
    settings.station = station_of(given.station);
  }
  return settings;
}

// Settings for the commands written in a form. Each form's entry in the table says what the form
// can do: a null no_station or no_delete means that the option is allowed, and any other value is
// the reason printed in the refusal.
FormSettings form_settings_for(const GivenOptions& given) {
  const Form& form = *given.form;
  if (given.prune || given.dry_run || given.watch) {
    // Names just the first of the three that was given, in this order: --watch with --dry-run is
    // reported as --dry-run.
    refuse(std::string(given.prune     ? "--prune"
                       : given.dry_run ? "--dry-run"
                                       : "--watch") +
           " goes with --apply");
  }
  const std::string format = std::string("--format=") + form.name;
  const bool station = given.station != nullptr;
  if (station && form.no_station != nullptr) {
    refuse("--station does not apply to " + format + ": " + form.no_station);
  }
  if (station && given.delete_entries) {
    refuse("--station gives the device its address, which --delete leaves alone");
  }
  // The own address's lines name the interface that gets it.
  const bool device_for_station = station && form.own_address != nullptr &&
                                  (form.device == DeviceUse::kOptional || form.device_with_station);
  // A form with an optional device passes without --device as long as no station is named. With
  // --station its lines for the own address would have no interface to name, so the same form is
  // refused here.
  if (device_for_station && given.device == nullptr) {
    refuse(format + " with --station needs --device=NAME, the interface that gets the address");
  }
  const std::string arp = std::string("--format=") + default_form().name;
  if (given.hyphens && !form.takes_arp_options) {
    refuse("--hyphens applies to " + arp + " only; " + format + " has its own separator");
  }
  if (given.interface_address != nullptr && !form.takes_arp_options) {
    refuse("--interface applies to " + arp + " only; name the interface with --device");
  }
  // The last condition is the exception: a form that otherwise takes no device accepts one when
  // its lines for the station's own address need it.
  if (given.device != nullptr && form.device == DeviceUse::kRefused && !device_for_station) {
    refuse("--device does not apply to " + format);
  }
  if (given.device == nullptr && form.device == DeviceUse::kNeeded) {
    refuse(format + " needs --device=NAME, " + form.device_is + " that gets the entries");
  }
  if (given.delete_entries && form.no_delete != nullptr) {
    refuse("--delete has no meaning for " + format + ", " + form.no_delete);
  }
  FormSettings settings;
  settings.form = &form;
  // --hyphens wins over the form's own style. By this point it can only be set for a form that
  // takes the arp options, since the others were refused above.
  settings.address = given.hyphens ? AddressStyle::kHyphens : form.address;
  settings.interface_address = given.interface_address;
  settings.delete_entries = given.delete_entries;
  if (station) {
    settings.station = station_of(given.station);
  }
  if (given.device != nullptr) {
    // The rule belongs to the form, so a name that one form accepts may be refused for another.
    // The test on the device above matters, because a form may be used without one.
    if (const char* fault = device_name_fault(*form.device_rule, given.device)) {
      refuse(std::string("--device: ") + fault + ": " + quoted_word(given.device));
    }
    // Stores the name as the form's rule writes it, not as it was typed, so this must come after
    // the check of the raw name.
    settings.device = form.device_rule->written(given.device);
  }
  return settings;
}

// Values for the long options that have no letter. They count on from kVersionOption, so each
// differs from it and from the others, and the switch in read_given_options can tell them apart.
enum : int {
  kApplyOption = kVersionOption + 1,
  kPruneOption,
  kWatchOption,
  kExportOption,
  kStationOption
};

// --interface's address, refused with the reason where it is none.
const char* read_interface_address(const char* text) {
  // The reading serves as a check only: the function hands back the text as typed, and that is
  // what the settings carry. Plain non-addresses get a wording of their own here, and other faults
  // get the list reader's.
  const Ipv4Reading reading = read_ipv4(text);
  if (reading.fault != Ipv4Reading::Fault::kNone) {
    const std::string fault = reading.fault == Ipv4Reading::Fault::kNotDottedDecimal
                                  ? "not an IPv4 address in dotted decimal"
                                  : ipv4_fault_text(reading);
    refuse("--interface: " + fault + ": " + quoted_word(text));
  }
  return text;
}

// The options as the command line gives them, each read alone.
GivenOptions read_given_options(int argc, char** argv) {
  // The row of zeros at the end is what stops getopt_long's search and must stay last. A fourth
  // column with a letter makes the long option share that letter's case in the switch.
  static const option kLongOptions[] = {{"format", required_argument, nullptr, 'f'},
                                        {"apply", no_argument, nullptr, kApplyOption},
                                        {"prune", no_argument, nullptr, kPruneOption},
                                        {"watch", no_argument, nullptr, kWatchOption},
                                        {"export", no_argument, nullptr, kExportOption},
                                        {"station", required_argument, nullptr, kStationOption},
                                        {"dry-run", no_argument, nullptr, 'n'},
                                        {"device", required_argument, nullptr, 'D'},
                                        {"delete", no_argument, nullptr, 'd'},
                                        {"hyphens", no_argument, nullptr, 'H'},
                                        {"interface", required_argument, nullptr, 'i'},
                                        CALLSIGN_ARP_STANDARD_OPTIONS,
                                        {nullptr, 0, nullptr, 0}};
  GivenOptions given;
  // A colon after a letter means that it takes a value, which optarg then points to. Options given
  // twice are not refused: the later one overwrites the earlier, so "-D eth0 -D eth1" leaves eth1.
  for (int option; (option = next_option(kProgram, argc, argv, "f:D:dHi:n", kLongOptions)) != -1;) {
    switch (option) {
      case 'f':
        // Checked as it is met, so an unknown form ends the program even if a later --format names
        // a known one.
        given.form = &read_form(optarg);
        given.form_given = true;
        break;
      case kApplyOption:
        given.apply = true;
        break;
      case kPruneOption:
        given.prune = true;
        break;
      case kWatchOption:
        given.watch = true;
        break;
      case kExportOption:
        given.export_table = true;
        break;
      case kStationOption:
        given.station = optarg;
        break;
      case 'n':
        given.dry_run = true;
        break;
      case 'D':
        given.device = optarg;
        break;
      case 'd':
        given.delete_entries = true;
        break;
      case 'H':
        given.hyphens = true;
        break;
      case 'i':
        given.interface_address = read_interface_address(optarg);
        break;
      default:
        break;
    }
  }
  return given;
}

// --export: the device alone, and no FILE.
const char* export_device_for(const GivenOptions& given, bool files_given) {
  if (kNeighbourTableMissing != nullptr) {
    refuse(kNeighbourTableMissing);
  }
  // Every other option is refused, not ignored, so that nobody takes an export for something that
  // changed or filtered the table.
  if (given.apply || given.form_given || given.hyphens || given.interface_address != nullptr ||
      given.delete_entries || given.prune || given.dry_run || given.watch ||
      given.station != nullptr) {
    refuse("--export writes the list of a table: it takes --device alone");
  }
  if (given.device == nullptr) {
    refuse("--export needs --device=NAME, the interface whose table it reads");
  }
  refuse_device_name(given.device);
  if (files_given) {
    refuse("--export reads a table, not a list: it takes no FILE");
  }
  return given.device;
}

Settings read_options(int argc, char** argv) {
  const GivenOptions given = read_given_options(argc, argv);
  // optind is the index of the first operand only after the options have been read, so this line
  // cannot move above the call. A lone "-" counts as an operand and makes this true.
  const bool files_given = optind < argc;
  Settings settings;
  settings.apply = given.apply;
  settings.export_table = given.export_table;
  // Tested before --apply, so that the two given together reach export_device_for, which refuses
  // the pair.
  if (given.export_table) {
    settings.table.device = export_device_for(given, files_given);
  } else if (given.apply) {
    settings.table = apply_settings_for(given);
    // Commands may be written from standard input by default, but a change of the table has to
    // name its list: "--apply -D eth0" is refused, while the same with "-" at the end is taken.
    if (!files_given) {
      refuse("--apply needs the list: give FILE, or - for standard input");
    }
  } else {
    settings.commands = form_settings_for(given);
  }
  return settings;
}

// The callback that load_lists puts into the list. The message goes through "%s", so a percent
// sign quoted from a list is printed as it is.
void report_wrong_line(void*, const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
}

// The lists of the command line, which a watch reads again on SIGHUP. Standard input cannot be
// read again: a watch keeps the stations it gave (as the list holds them: an endless input of
// blanks or NULs keeps nothing), and adds them again in their place.
struct ListSources {
  Operands operands{};
  // Set only for --apply with --watch; a single run reads its input once and has no use for a
  // copy.
  bool keep_standard_input = false;
  // --apply: a list never blocks its reader (a FIFO with no writer, a device): regular files
  // and standard input alone.
  bool regular_files_only = false;
  // False until the first load ends; from then on a load may say that standard input is not read
  // again.
  bool reading_again = false;
  std::vector<std::optional<StationEntries>> kept;  // by operand, for each "-"
  // Lives here so that one buffer serves all files and all later loads.
  InputBuffer buffer;
};

bool is_standard_input(const char* operand) { return std::strcmp(operand, "-") == 0; }

// Reads every list of the command line; false when any could not be read or was wrong, each
// fault said.
bool load_lists(ListSources& sources, StationList& list) {
  const Operands& operands = sources.operands;
  // Starts from an empty list, so a second load does not add to the first. This clears the
  // callback too, which is why it is set again on the next line.
  list = StationList{};
  list.report = report_wrong_line;
  // The first load makes an empty place for each operand. Later loads have the same count, so what
  // was kept stays.
  sources.kept.resize(static_cast<std::size_t>(operands.count));
  bool all_read = true;
  bool kept_used = false;
  for (int i = 0; i < operands.count; ++i) {
    const char* const name = operands.names[i];
    std::optional<StationEntries>& kept = sources.kept[static_cast<std::size_t>(i)];
    // Kept stations go in at their operand's position, so the order of the lists is the same on
    // each load: for "a - b" they come between those of a and b.
    if (kept.has_value()) {
      add_stations_again(list, name, *kept);
      kept_used = true;
      continue;
    }
    const bool keep = sources.keep_standard_input && is_standard_input(name);
    // Receives the number that the list gives this input, by which its stations are picked out
    // again below.
    std::uint32_t input = 0;
    const bool read =
        read_input_named(kProgram.name, name,
                         sources.regular_files_only ? InputKinds::kRegularFiles : InputKinds::kAny,
                         [&](InputFile& file, const char*) {
                           return read_list_file(list, file, name, sources.buffer, input);
                         });
    // A failure does not end the loop: the remaining files are still read, so one run reports the
    // faults of all of them.
    if (!read) {
      // The count covers all lists read so far, so nothing is kept after a wrong line in an
      // earlier file either. That loses nothing, as the first load then fails and no watch starts.
      all_read = false;
    } else if (keep && list.wrong_lines == 0) {
      kept = stations_of_input(list, input);
    }
  }
  if (kept_used && sources.reading_again) {
    // Picks the wording: with "-" alone every operand is kept and the reload changes nothing,
    // while with "- a.txt" the file is read afresh and only the stations from standard input stay.
    const bool only_standard_input = std::all_of(
        sources.kept.begin(), sources.kept.end(),
        [](const std::optional<StationEntries>& stations) { return stations.has_value(); });
    std::fprintf(stderr, "%s: standard input is not read again; %s\n", kProgram.name,
                 only_standard_input ? "the list in force stays" : "its stations stay as read");
  }
  sources.reading_again = true;
  // On false the list may be filled in part, so the caller must not use it.
  return all_read && list.wrong_lines == 0;
}

// The station that --station names is one of the lists': a form written for a station that no
// line has would serve no station of the net. Says so, naming the lists, where it is not.
bool station_is_listed(const FormSettings& settings, const StationList& list,
                       const Operands& operands) {
  if (!settings.station.has_value()) {
    return true;
  }
  for (const StationEntry& entry : list.entries) {
    // Compares the whole address, which includes the port: the same callsign and SSID on another
    // port is no match.
    if (entry.hardware_address == *settings.station) {
      return true;
    }
  }
  std::string lists;
  for (int i = 0; i < operands.count; ++i) {
    lists += (i == 0 ? "" : ", ") + quoted_file_name(operands.names[i]);
  }
  if (operands.count == 0) {
    lists = quoted_file_name("-");
  }
  std::string name;
  // Turns the address back into words, so the message shows the station as it was understood.
  append_station_of(*settings.station, name);
  std::fprintf(stderr, "%s: %s: no line is the station of --station, %s\n", kProgram.name,
               lists.c_str(), name.c_str());
  return false;
}

}  // namespace

// Runs one of four jobs: export a table, watch it, change it once, or write commands. The options
// are settled first, then the lists are read whole, and only then is anything changed or written;
// each job's result is the exit status.
int main(int argc, char** argv) {
  // Before any socket or file is opened, so that none takes a standard stream's number.
  hold_standard_descriptors();
  const Settings settings = read_options(argc, argv);
  // Leaves before the operands are looked at, because an export reads no list.
  if (settings.export_table) {
    return export_table(kProgram.name, settings.table.device);
  }
  ListSources sources;
  sources.operands = input_operands(argc, argv);
  sources.keep_standard_input = settings.apply && settings.table.watch;
  sources.regular_files_only = settings.apply;

  StationList list;
  // All or nothing: a half-written batch file is never produced.
  if (!load_lists(sources, list)) {
    // The faults were already reported while loading, so the status is all that is left to give.
    return 1;
  }
  // Comes before the plain --apply below, which would also match a watch.
  if (settings.apply && settings.table.watch) {
    std::vector<std::string> files;
    for (int i = 0; i < sources.operands.count; ++i) {
      // Standard input has no file name to hand over; its stations come back through the loader.
      if (!is_standard_input(sources.operands.names[i])) {
        files.emplace_back(sources.operands.names[i]);
      }
    }
    // Holds sources by reference, so that what the first load kept is there for later ones. This
    // is sound because sources lives in main until watch_table returns. Each reload fills the list
    // passed to it, as the first one has been moved away.
    const ListLoader load = [&sources](StationList& again) { return load_lists(sources, again); };
    return watch_table(kProgram.name, settings.table, std::move(list), load, files);
  }
  if (settings.apply) {
    return apply_to_table(kProgram.name, settings.table, std::move(list));
  }
  // Must precede the writing below, so that a station that is not listed leaves the output empty.
  if (!station_is_listed(settings.commands, list, sources.operands)) {
    return 1;
  }
  FormOutput out(write_output);
  write_form(settings.commands, list.entries, out);
  // Called last, so that output lost on the way, such as on a full disk, still shows in the exit
  // status.
  return finish_output(kProgram.name);
}
