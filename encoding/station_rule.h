#pragma once

#include "encoding/hardware_address.h"

// Whether the lookup names a decoded station. Nearly any address can be decoded as some
// callsign, so by default only the shape of an amateur callsign counts (N0CALL, G4ABC, 2E0ABC,
// K1A): 3 to 6 letters and digits with no space among them, at least one digit, a letter last;
// and the broadcast. With `every_decodable`, every address the encoding can make is named,
// tactical names such as ABCDEF included.
// `station` is one that decode_hardware_address gave: its callsign holds letters, digits and
// spaces alone.
bool is_named_station(const Station& station, bool every_decodable);

// Decodes `address` into `station` and tells whether it is a station the lookup names: the two
// steps that every reader of addresses takes together. Where it is not, `station` is left
// unspecified: most such addresses are told by their callsign's shape, undecoded.
bool decode_named_station(const HardwareAddress& address, bool every_decodable, Station& station);
