#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "batch/forms/device_name.h"
#include "encoding/address_text.h"
#include "encoding/hardware_address.h"
#include "list/station_entries.h"

// The forms in which the batch tool writes a list's entries, for each system that keeps a
// table of stations: each form is one row of kForms (forms.cpp), with what it takes and how it
// writes a station.

enum class DeviceUse : unsigned char { kNeeded, kOptional, kRefused };

struct Form;
class StationPorts;

// What the command line asks of the form.
struct FormSettings {
  const Form* form = nullptr;
  AddressStyle address = AddressStyle::kColons;  // the form's, or --hyphens's
  const char* interface_address = nullptr;       // --interface, for arp
  std::string device;                            // as the form writes it (device_name.h)
  bool delete_entries = false;
  // --station: the station the form is written for. Its lines get no entry, and a form that can
  // set the device's own hardware address writes that first.
  std::optional<HardwareAddress> station;
  const StationPorts* ports = nullptr;  // for the names form, set as it is written
};

// Where a form's text goes: each part is appended to `text`, which is handed on in pieces of
// about kPiece bytes, so that a list of any length costs bounded memory.
class FormOutput {
 public:
  using Write = bool (*)(const void* data, std::size_t size);
  static constexpr std::size_t kPiece = std::size_t{1} << 16;

  explicit FormOutput(Write write) : write_(write) { text.reserve(kPiece + 512); }
  std::string text;
  // Hands the text on once it is a piece long; false once the output is lost.
  bool part_done() { return text.size() < kPiece || hand_on(); }
  bool finish() { return hand_on(); }

 private:
  bool hand_on();
  Write write_;
  bool lost_ = false;
};

using StationWriter = void (*)(const FormSettings& settings, const StationEntry& entry,
                               std::string& out);
// A text before the first station or after the last, which may name every station.
using ListWriter = void (*)(const FormSettings& settings, const StationEntries& entries,
                            FormOutput& out);

// The lines that give the device the station's own hardware address, before any entry.
using OwnAddressWriter = void (*)(const FormSettings& settings, const HardwareAddress& own,
                                  std::string& out);

struct Form {
  const char* name;     // as --format names it
  const char* summary;  // its line in --help
  DeviceUse device = DeviceUse::kRefused;
  const DeviceRule* device_rule = nullptr;  // how --device is taken, where it is
  const char* device_is = "the interface";  // what --device names: "the network"
  bool takes_arp_options = false;           // --hyphens and --interface
  const char* no_delete = nullptr;          // why --delete has no meaning for it, or nullptr
  AddressStyle address = AddressStyle::kColons;
  ListWriter before_first = nullptr;
  StationWriter station = nullptr;
  ListWriter after_last = nullptr;
  // --station: the lines that set the device's own address, or nullptr where the system's
  // own address is set elsewhere and the form only leaves the station's lines out; where
  // `no_station` says why, --station is refused.
  OwnAddressWriter own_address = nullptr;
  const char* no_station = nullptr;
  // --device is taken (by `device_rule`) with --station alone, for the own address's lines.
  bool device_with_station = false;
  bool needs_ports = false;  // its names tell a station's ports apart (StationPorts)
};

extern const std::span<const Form> kForms;
const Form& default_form();  // arp
const Form* find_form(std::string_view name);

// Writes the form of every entry, with what goes before and after them.
bool write_form(const FormSettings& settings, const StationEntries& entries, FormOutput& out);
