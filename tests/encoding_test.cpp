#include <gtest/gtest.h>

#include <string>

#include "encoding/ax25_address.h"
#include "encoding/hardware_address.h"
#include "tests/hex.h"

namespace {

std::string encoded(const std::string& callsign_text) {
  Ax25Address field;
  field.fill(0xFF);  // the result must not depend on what the field held
  encode_callsign(callsign_text.c_str(), field);
  return hex_text(field, ' ');
}

std::string mapped(const std::string& callsign_text, std::int32_t port_index) {
  Ax25Address field;
  encode_callsign(callsign_text.c_str(), field);
  HardwareAddress address;
  address.fill(0x5A);
  map_hardware_address(field, port_index, address);
  return hex_text(address, ':');
}

struct FieldCase {
  const char* callsign_text;
  const char* field;
};

void PrintTo(const FieldCase& c, std::ostream* os) { *os << '"' << c.callsign_text << '"'; }

class EncodeCallsign : public testing::TestWithParam<FieldCase> {};

TEST_P(EncodeCallsign, FillsTheAddressField) {
  EXPECT_EQ(encoded(GetParam().callsign_text), GetParam().field) << GetParam().callsign_text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EncodeCallsign,
    testing::Values(
        FieldCase{"", "40 40 40 40 40 40 60"}, FieldCase{"QST", "a2 a6 a8 40 40 40 60"},
        FieldCase{"AB-1", "82 84 40 40 40 40 62"}, FieldCase{"X1Y-7", "b0 62 b2 40 40 40 6e"},
        // A dash right after a full six-character callsign still carries the SSID.
        FieldCase{"ABCDEF-15", "82 84 86 88 8a 8c 7e"},
        FieldCase{"ABCDEF-", "82 84 86 88 8a 8c 60"},
        FieldCase{"ABCDEF-16", "82 84 86 88 8a 8c 60"},
        FieldCase{"ABCDEF-99", "82 84 86 88 8a 8c e6"},
        // Other characters keep their place as spaces; nothing moves up.
        FieldCase{"G/ABC", "8e 40 82 84 86 40 60"}, FieldCase{"A-B", "82 40 40 40 40 40 60"},
        FieldCase{"AB- 7", "82 84 40 40 40 40 6e"}, FieldCase{"AB-+7", "82 84 40 40 40 40 6e"},
        FieldCase{"AB--1", "82 84 40 40 40 40 fe"},
        // Only the first seven positions are scanned: a later dash sets no SSID.
        FieldCase{"ABCDEFG-5", "82 84 86 88 8a 8c 60"},
        FieldCase{"ABCDEFGH", "82 84 86 88 8a 8c 60"}, FieldCase{"ABCDE-7", "82 84 86 88 8a 40 6e"},
        // SSID digits of any length keep their exact low bits.
        FieldCase{"ABCDEF-4294967299", "82 84 86 88 8a 8c 66"},
        FieldCase{"AB-99999999999999999999999999999999999999991", "82 84 40 40 40 40 ee"},
        // Bytes outside 7-bit ASCII and control characters are no letters.
        FieldCase{"\xC1\xE9Z\x7F\x01"
                  "9",
                  "40 40 b4 40 40 72 60"},
        FieldCase{"abc", "c2 c4 c6 40 40 40 60"}));

struct AddressCase {
  const char* callsign_text;
  std::int32_t port_index;
  const char* address;
};

void PrintTo(const AddressCase& c, std::ostream* os) {
  *os << '"' << c.callsign_text << "\" port index " << c.port_index;
}

class MapHardwareAddress : public testing::TestWithParam<AddressCase> {};

TEST_P(MapHardwareAddress, PacksCallsignSsidAndPort) {
  const AddressCase& c = GetParam();
  EXPECT_EQ(mapped(c.callsign_text, c.port_index), c.address)
      << c.callsign_text << " port index " << c.port_index;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MapHardwareAddress,
    testing::Values(
        AddressCase{"QST", 0, "ff:ff:ff:ff:ff:ff"}, AddressCase{"QST-5", 9, "ff:ff:ff:ff:ff:ff"},
        AddressCase{"Q/ST", 0, "a2:40:74:78:00:00"},  // not the broadcast
        AddressCase{"QSTA", 0, "a2:a6:78:2c:00:00"}, AddressCase{"ABCDEF", 0, "82:84:34:38:3c:40"},
        AddressCase{"ABCDEF-15", 15, "82:84:37:3b:3f:43"},
        AddressCase{"X1Y", 1, "b0:62:8d:00:00:00"}, AddressCase{"X1Y-7", 2, "b0:62:8e:03:02:00"},
        AddressCase{"AB-1", 0, "82:84:02:00:00:00"}, AddressCase{"", 0, "40:40:00:00:00:00"},
        AddressCase{"ABCDEF", 16, "82:84:34:38:3c:40"},
        AddressCase{"ABCDEF", -2, "82:84:34:39:3d:41"},
        AddressCase{"ABCDEF", 0x7FFFFFFF, "82:84:35:39:3d:41"},
        AddressCase{"ABCDEF-99", 0, "82:84:36:3a:3c:40"},
        AddressCase{"ABCDEF--1", 0, "82:84:36:3a:3e:42"},
        // Characters 3-6 outside the alphabet take code 37.
        AddressCase{"ABcd", 0, "82:84:94:94:00:00"}, AddressCase{"AB09Z", 0, "82:84:04:28:90:00"}));

}  // namespace
