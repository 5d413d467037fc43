#pragma once

#include <string>
#include <string_view>

#include "batch/command_forms.h"

// An interface name given with --device, checked for the form it is written in:
//   ip          1 to 15 bytes, not "." or "..", no blank, '/', ':' or control byte (Linux's
//               own rule); written in single quotes when it holds anything else a shell reads
//   netsh       not empty, no '"', no '%' and no control byte: it stands in double quotes
//   powershell  not empty, no control byte; every single quote (also PowerShell's typographic
//               ones) written twice inside the single quotes
// Returns what rule the name breaks, or an empty text when it is good.
std::string device_name_fault(CommandForm form, std::string_view name);

// The name as the command line of that form writes it.
std::string written_device_name(CommandForm form, std::string_view name);
