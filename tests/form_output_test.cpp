// The forms' output is handed on in pieces of about kPiece bytes, not a write a station, and
// stops at the first write that is lost.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "batch/forms/form.h"
#include "list/station_entries.h"

namespace {

std::vector<std::string> writes;
bool lose_writes = false;

bool record(const void* data, std::size_t size) {
  writes.emplace_back(static_cast<const char*>(data), size);
  return !lose_writes;
}

TEST(FormOutput, HandsTheTextOnInPiecesOfItsSize) {
  writes.clear();
  lose_writes = false;
  FormOutput out(record);
  std::string whole;
  for (int part = 0; part < 200; ++part) {
    const std::string station(1000, static_cast<char>('a' + part % 26));
    out.text += station;
    whole += station;
    ASSERT_TRUE(out.part_done());
  }
  ASSERT_TRUE(out.finish());
  // 66 parts of 1000 bytes reach the piece's size: three such pieces, then the rest.
  ASSERT_EQ(writes.size(), 4u);
  std::string written;
  for (std::size_t i = 0; i < writes.size(); ++i) {
    if (i + 1 < writes.size()) {
      EXPECT_GE(writes[i].size(), FormOutput::kPiece);
      EXPECT_LT(writes[i].size(), FormOutput::kPiece + 1000);
    }
    written += writes[i];
  }
  EXPECT_EQ(written, whole);
}

TEST(FormOutput, StopsAtTheFirstLostWrite) {
  writes.clear();
  lose_writes = true;
  FormOutput out(record);
  bool done = true;
  for (int part = 0; part < 200 && done; ++part) {
    out.text += std::string(1000, 'x');
    done = out.part_done();
  }
  EXPECT_FALSE(done);
  EXPECT_FALSE(out.finish());
  EXPECT_EQ(writes.size(), 1u);  // finish() wrote nothing more: the output was lost already
}

// Every form hands a long list on in pieces, what goes before and after the stations too:
// its memory stays the same however long the list (a form that gathered every station's name
// onto one line would hold it whole).
TEST(FormOutput, EveryFormHandsALongListOnInPieces) {
  StationEntries entries;
  for (std::uint32_t i = 0; i < 20000; ++i) {
    const auto byte = [i](unsigned shift) { return static_cast<std::uint8_t>(2 * (i >> shift)); };
    // Callsigns of letters and digits (each byte is twice its character), SSID and port in the
    // last byte.
    entries.push_back({0x2C000000u + i,
                       {0x82, 0x84, static_cast<std::uint8_t>(0x60 + byte(8) % 20),
                        static_cast<std::uint8_t>(0x60 + byte(4) % 20),
                        static_cast<std::uint8_t>(0x60 + byte(0) % 20), 0x00},
                       0,
                       {0, i + 1}});
  }
  for (const Form& form : kForms) {
    writes.clear();
    lose_writes = false;
    FormSettings settings;
    settings.form = &form;
    settings.address = form.address;
    settings.device = "radio0";
    FormOutput out(record);
    ASSERT_TRUE(write_form(settings, entries, out)) << form.name;
    ASSERT_GT(writes.size(), 4u) << form.name;
    for (const std::string& written : writes) {
      EXPECT_LT(written.size(), FormOutput::kPiece + 4096) << form.name;
    }
  }
}

}  // namespace
