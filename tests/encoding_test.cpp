/*
 * Checks the path from callsign text to a seven-byte address field, on to a six-byte hardware
 * address, and back to a station. Tables of worked cases pin down the exact bytes in each
 * direction, with results compared as hex text so that a failure can be read. Generated callsigns
 * then check that decoding undoes the mapping, and that the shortcut which judges a station by
 * shape agrees with full decoding. The generators start from fixed seeds, so a failure comes back
 * on every run. The last test ties the typed callsign entry to the text form.
 */
#include <gtest/gtest.h>

#include <string>

#include "encoding/ax25_address.h"
#include "encoding/hardware_address.h"
#include "encoding/station_rule.h"
#include "tests/hex.h"

namespace {

std::string encoded(const std::string& callsign_text) {
  Ax25Address field;
  field.fill(0xFF);  // the result must not depend on what the field held
  encode_callsign(callsign_text.c_str(), field);
  return hex_text(field, ' ');
}

// Runs both steps, text to field and field to address. The address starts as 0x5A throughout, so a
// byte the mapping fails to write shows up in the result.
std::string mapped(const std::string& callsign_text, std::int32_t port_index) {
  Ax25Address field;
  encode_callsign(callsign_text.c_str(), field);
  HardwareAddress address;
  address.fill(0x5A);
  map_hardware_address(field, port_index, address);
  return hex_text(address, ':');
}

// The expected field is hex text: six character bytes, then the byte that carries the SSID.
struct FieldCase {
  const char* callsign_text;
  const char* field;
};

void PrintTo(const FieldCase& c, std::ostream* os) { *os << '"' << c.callsign_text << '"'; }

class EncodeCallsign : public testing::TestWithParam<FieldCase> {};

TEST_P(EncodeCallsign, FillsTheAddressField) {
  EXPECT_EQ(encoded(GetParam().callsign_text), GetParam().field) << GetParam().callsign_text;
}

// A character is stored shifted left by one, so 'A' (0x41) becomes 82 and a missing one, a space,
// 40. The last byte is 0x60 combined with the doubled SSID: 15 gives 1e and so 7e, 99 gives c6 and
// so e6, while 16 gives 20, a bit already set, and so 60. "-1" after the dash reads as all ones,
// hence fe. The literal with \x01 is split because the "9" would otherwise be taken into the hex
// escape.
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

// The port index counts from 0, one less than the port a user types, and may be negative or large:
// only its low four bits reach the address.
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

// Bytes 0 and 1 are copied from the field. Each later byte is a character code times four, with
// space 0, digits 1 to 10 and letters 11 to 36, plus one SSID bit (value 2) and one port bit
// (value 1), lowest bits first. For X1Y-7 with index 2, Y is 35, so 8c plus SSID bit 0 gives 8e;
// byte 3 takes a bit of each, 03; byte 4 the last SSID bit, 02. QST alone ignores SSID and port
// and becomes all ff.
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

namespace {

// Turns a decoded station into one line of text, so that a table can state the outcome as a
// string. The station is read only after decoding succeeded, and a broadcast is reported without
// SSID or port.
std::string decoded(const HardwareAddress& address) {
  Station station;
  if (!decode_hardware_address(address, station)) {
    return "not a station";
  }
  // The length says where the callsign ends; no terminator is relied on.
  std::string text(station.callsign, station.callsign_length);
  if (station.is_broadcast) {
    return text + " broadcast";
  }
  return text + " ssid " + std::to_string(station.ssid) + " port index " +
         std::to_string(station.port_index);
}

struct DecodeCase {
  HardwareAddress address;
  const char* station;
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << hex_text(c.address, ':'); }

class DecodeHardwareAddress : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeHardwareAddress, NamesTheStationOrNone) {
  EXPECT_EQ(decoded(GetParam().address), GetParam().station);
}

// Refusals have several causes: an odd byte 0, a character that is neither capital, digit nor
// space, a code above 36 (0xfc is 63), or a callsign of spaces only, even with SSID and port bits
// set. One bit short of the broadcast is refused too, since ff is odd.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeHardwareAddress,
    testing::Values(
        DecodeCase{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "QST broadcast"},
        DecodeCase{{0x82, 0x84, 0x34, 0x38, 0x3C, 0x40}, "ABCDEF ssid 0 port index 0"},
        DecodeCase{{0x82, 0x84, 0x37, 0x3B, 0x3F, 0x43}, "ABCDEF ssid 15 port index 15"},
        DecodeCase{{0xB0, 0x62, 0x8E, 0x03, 0x02, 0x00}, "X1Y ssid 7 port index 2"},
        // SSID and port bits stand in bytes whose character is a space.
        DecodeCase{{0x82, 0x84, 0x02, 0x00, 0x00, 0x00}, "AB ssid 1 port index 0"},
        DecodeCase{{0x82, 0x40, 0x00, 0x00, 0x00, 0x01}, "A ssid 0 port index 8"},
        // Inner spaces stay; only trailing ones go.
        DecodeCase{{0x8E, 0x40, 0x2C, 0x30, 0x34, 0x00}, "G ABC ssid 0 port index 0"},
        DecodeCase{{0x40, 0x40, 0x00, 0x00, 0x00, 0x00}, "not a station"},
        DecodeCase{{0x40, 0x40, 0x03, 0x03, 0x03, 0x03}, "not a station"},
        DecodeCase{{0x00, 0x11, 0x22, 0x33, 0x44, 0x55}, "not a station"},
        DecodeCase{{0x83, 0x84, 0x34, 0x38, 0x3C, 0x40}, "not a station"},  // odd byte 0
        DecodeCase{{0xC2, 0x84, 0x34, 0x38, 0x3C, 0x40}, "not a station"},  // lower case
        DecodeCase{{0x82, 0x84, 0x94, 0x38, 0x3C, 0x40}, "not a station"},  // code 37
        DecodeCase{{0x82, 0x84, 0x34, 0x38, 0x3C, 0xFC}, "not a station"},
        DecodeCase{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}, "not a station"}));

// Every callsign of letters and digits, with every SSID and port, comes back from its address.
TEST(DecodeHardwareAddress, UndoesTheMappingForEveryStation) {
  const std::string characters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // A fixed seed gives the same callsigns on every run.
  std::uint32_t state = 7;
  for (int n = 0; n < 600; ++n) {
    std::string callsign;
    // Runs through lengths 1 to 6 in turn, so each gets 100 of the 600 rounds.
    const std::size_t length = 1 + n % 6;
    for (std::size_t i = 0; i < length; ++i) {
      // Unsigned arithmetic wraps at 2^32, which this generator relies on. The low bits of such a
      // sequence repeat after a short period, so the next line shifts eight of them away.
      state = state * 1664525u + 1013904223u;
      callsign += characters[(state >> 8) % characters.size()];
    }
    // QST maps to the broadcast address whatever its SSID and port, so these cannot be recovered
    // from it.
    if (callsign.starts_with("QST") && callsign.size() == 3) {
      continue;
    }
    for (int ssid = 0; ssid < 16; ++ssid) {
      for (std::int32_t port_index = 0; port_index < 16; ++port_index) {
        const std::string text = callsign + "-" + std::to_string(ssid);
        Ax25Address field;
        encode_callsign(text.c_str(), field);
        HardwareAddress address;
        map_hardware_address(field, port_index, address);
        ASSERT_EQ(decoded(address), callsign + " ssid " + std::to_string(ssid) + " port index " +
                                        std::to_string(port_index))
            << text;
      }
    }
  }
}

// The verdict from a callsign's shape, taken before the address is decoded, is the rule's on
// the decoded station: for callsigns of every shape (spaces anywhere, any length), with a byte
// now and then that stands for no character, by default and with every decodable name.
TEST(DecodeNamedStation, IsTheRuleOnTheDecodedStation) {
  // The repeated spaces make a blank likelier than any one letter, so that leading, inner and
  // trailing gaps all turn up.
  const std::string characters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789      ";
  std::uint32_t state = 11;
  // Captures the state by reference, so each call moves the one shared sequence on.
  const auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  for (int n = 0; n < 200000; ++n) {
    Callsign callsign{};
    for (char& c : callsign.characters) {
      c = characters[next() % characters.size()];
    }
    callsign.ssid = next() % 16;
    Ax25Address field;
    encode_callsign_entry(callsign, field);
    HardwareAddress address;
    map_hardware_address(field, static_cast<std::int32_t>(next() % 16), address);
    // Every fourth address gets one byte replaced by an arbitrary value, which may or may not
    // still decode; both verdicts have to agree either way.
    if (n % 4 == 0) {
      address[next() % address.size()] = static_cast<std::uint8_t>(next());
    }
    // Random callsigns would hardly ever hit the broadcast address, so the first round sets it
    // outright. This has to follow the replacement above, which also applies to round 0.
    if (n == 0) {
      address.fill(0xFF);
    }
    for (const bool every_decodable : {false, true}) {
      // Each way fills its own station, so a field that one of them leaves unset cannot borrow the
      // other's value.
      Station by_shape{};
      Station decoded_first{};
      const bool named = decode_named_station(address, every_decodable, by_shape);
      // The rule is asked only once decoding has succeeded; a refused address gives it no station
      // to judge.
      const bool expected = decode_hardware_address(address, decoded_first) &&
                            is_named_station(decoded_first, every_decodable);
      ASSERT_EQ(named, expected) << hex_text(address, ':') << (every_decodable ? " --all" : "");
      // After a refusal the contents of the stations are not compared: only the verdict counts.
      if (named) {
        ASSERT_EQ(std::string(by_shape.callsign, by_shape.callsign_length),
                  std::string(decoded_first.callsign, decoded_first.callsign_length));
        ASSERT_EQ(by_shape.ssid, decoded_first.ssid);
        ASSERT_EQ(by_shape.port_index, decoded_first.port_index);
        ASSERT_EQ(by_shape.is_broadcast, decoded_first.is_broadcast);
      }
    }
  }
}

// The typed entry is what a text reads as: positions kept, any other byte a space, the SSID's
// number to its low bits.
TEST(CallsignEntry, IsWhatTheTextReadsAs) {
  // The entry keeps what was typed: '/' stays in its place and 99 stays whole. Both are reduced
  // only on encoding, to a space and to the low bits. A seventh character is dropped, and a
  // missing one is a space.
  const struct {
    const char* text;
    Callsign callsign;
  } cases[] = {
      {"ABCDEF-15", {{'A', 'B', 'C', 'D', 'E', 'F'}, 15}},
      {"G/ABC", {{'G', '/', 'A', 'B', 'C', ' '}, 0}},
      {"AB- 7", {{'A', 'B', ' ', ' ', ' ', ' '}, 7}},
      {"ABCDEF-99", {{'A', 'B', 'C', 'D', 'E', 'F'}, 99}},
      {"X1Y--1", {{'X', '1', 'Y', ' ', ' ', ' '}, 0xFFFFFFFFu}},
      {"ABCDEFG", {{'A', 'B', 'C', 'D', 'E', 'F'}, 0}},
      {"", {{' ', ' ', ' ', ' ', ' ', ' '}, 0}},
  };
  for (const auto& c : cases) {
    const Callsign read = read_callsign_text(c.text);
    EXPECT_EQ(read.characters, c.callsign.characters) << c.text;
    EXPECT_EQ(read.ssid, c.callsign.ssid) << c.text;
    Ax25Address from_text;
    Ax25Address from_entry;
    encode_callsign(c.text, from_text);
    // Encodes the expected entry, not the one just read, so the two routes to the field stay
    // independent of each other.
    encode_callsign_entry(c.callsign, from_entry);
    EXPECT_EQ(hex_text(from_entry, ' '), hex_text(from_text, ' ')) << c.text;
  }
}

}  // namespace
