// Standard output as the programs write it, through a sink (a watch's): once a write is lost,
// nothing more reaches the sink, so that what the reader gets never goes on past a loss that
// was said. A process of its own: the loss is the process's, once.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <string>

#include "cli/output.h"

namespace {

std::string written;
int flushes = 0;

TEST(Output, NothingReachesTheSinkAfterALoss) {
  const OutputSink sink{[](void*, const void* bytes, std::size_t size) {
                          written.append(static_cast<const char*>(bytes), size);
                        },
                        [](void*) { ++flushes; }, nullptr};
  send_output_to(&sink);
  EXPECT_TRUE(write_output("before\n", 7));
  EXPECT_TRUE(flush_output());
  note_output_error(ENOSPC);
  EXPECT_FALSE(write_output("after\n", 6));
  EXPECT_FALSE(flush_output());
  send_output_to(nullptr);
  EXPECT_EQ(written, "before\n");
  EXPECT_EQ(flushes, 1);
}

}  // namespace
