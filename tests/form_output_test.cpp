// The forms' output is handed on in pieces of about kPiece bytes, not a write a station, and
// stops at the first write that is lost.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "batch/forms/form.h"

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

}  // namespace
