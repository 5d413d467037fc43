#pragma once

#include <string>
#include <string_view>

#include "batch/forms/command_forms.h"

// An interface name given with --device, checked for the form it is written in:
//   ip          1 to 15 bytes, not "." or "..", no blank, '/', ':' or control byte (Linux's
//               own rule); written in single quotes when it holds anything else a shell reads
//   netsh       not empty, no '"', '%', '!' or control byte and no '\' at its end: it stands in
//               double quotes in a batch file, where cmd reads % and ! inside them, and the C
//               runtime takes \" for a quote
//   powershell  not empty, no control byte and no wildcard (* ? [ ] `), which the cmdlets
//               that take an -InterfaceAlias pattern would match other interfaces with; text in
//               its encoding (name_units.h). It is written in ASCII alone, so that PowerShell
//               reads it alike in every code page: a single-quoted string with ' written
//               twice, and each UTF-16 unit beyond ASCII a [char]0xNNNN term joined to it,
//               ('Conexi' + [char]0x00F3 + 'n'), the first term always a string
// Returns what rule the name breaks, or an empty text when it is good.
std::string device_name_fault(CommandForm form, std::string_view name);

// The name as the command line of that form writes it, quotes included.
std::string written_device_name(CommandForm form, std::string_view name);
