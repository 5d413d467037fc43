#pragma once

#include <string>
#include <string_view>

// How a form takes the name given with --device: the rule it must keep, and how it is written
// so that the system that reads the form takes it as one word, every byte as it is. No name
// has a control byte, whatever the form ("an interface name has no control characters").
struct DeviceRule {
  // The rule `name` breaks, or nullptr when it is good; the control bytes are checked before.
  const char* (*fault)(std::string_view name);
  // The name as the form writes it, quotes included.
  std::string (*written)(std::string_view name);
};

// What rule of `rule` the name breaks, or nullptr.
const char* device_name_fault(const DeviceRule& rule, std::string_view name);

// Linux's own rule: 1 to 15 bytes, not "." or "..", no blank, '/' or ':'.
//   for sh: in single quotes when it holds anything else a shell reads
extern const DeviceRule kLinuxShellName;
//   for ip -batch, which cuts a line at its first '#' and takes a word that begins with a quote
//   as quoted to the next one alike: no '#'; in the other quote where it begins with one
extern const DeviceRule kLinuxBatchName;
// netsh: not empty, no '"', '%' or '!' and no '\' at its end: it stands in double quotes in a
// batch file, where cmd reads % and ! inside them, and the C runtime takes \" for a quote.
extern const DeviceRule kNetshName;
// PowerShell: not empty, no wildcard (* ? [ ] `), which the cmdlets that take an
// -InterfaceAlias pattern would match other interfaces with; text in its encoding
// (name_units.h). Written in ASCII alone, so that PowerShell reads it alike in every code
// page: a single-quoted string with ' written twice, and each UTF-16 unit beyond ASCII a
// [char]0xNNNN term joined to it, ('Conexi' + [char]0x00F3 + 'n'), the first term a string.
extern const DeviceRule kPowerShellName;
// RouterOS: not empty; in double quotes with its escapes: \" \\ \$ \? and \HH for each byte
// beyond ASCII, so that any name can be written.
extern const DeviceRule kRouterOsName;
// OpenWrt: the logical network, a UCI identifier: letters, digits and '_'.
extern const DeviceRule kUciName;
// JNOS and VyOS: one word, without blanks, quotes or ';'.
extern const DeviceRule kOneWordName;
// Cisco IOS: one word, without blanks, quotes, '?' (which asks the console for help) or '!'.
extern const DeviceRule kIosName;
// VyOS: an interface's name as VyOS makes them (eth0, eth0.100, br1, wg01): a letter, then
// letters, digits, '.', '-' and '_', 15 bytes at most; a word its shell takes as it is.
extern const DeviceRule kVyosName;
// FreeBSD: a name that an rc.conf variable can carry (ifconfig_em0): letters and digits, a
// letter first, 15 bytes at most.
extern const DeviceRule kFreeBsdName;
