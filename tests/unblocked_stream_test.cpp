// A stream that never makes its program wait: what the reader has not taken is held and goes
// out as the reader takes it, whole lines beyond what it holds are dropped and noted, and the
// end writes the last line whole. Run on a pipe and a socket whose reader is this test.

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstddef>
#include <string>

#include "cli/owned.h"
#include "cli/unblocked_stream.h"

namespace {

// Reads what waits on `descriptor`, without waiting.
std::string read_waiting(int descriptor) {
  std::string got;
  std::array<char, 65536> piece;
  for (;;) {
    const ssize_t count = recv(descriptor, piece.data(), piece.size(), MSG_DONTWAIT);
    if (count > 0) {
      got.append(piece.data(), static_cast<std::size_t>(count));
      continue;
    }
    if (count < 0 && errno == ENOTSOCK) {
      const ssize_t read_count = read(descriptor, piece.data(), piece.size());
      if (read_count > 0) {
        got.append(piece.data(), static_cast<std::size_t>(read_count));
        continue;
      }
    }
    return got;
  }
}

// Both ends of a pipe or of a socket pair; the reading end does not wait.
struct Channel {
  Descriptor reader;
  Descriptor writer;
};

Channel pipe_channel() {
  int ends[2];
  EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0);
  fcntl(ends[0], F_SETFL, O_NONBLOCK);
  return {Descriptor(ends[0]), Descriptor(ends[1])};
}

Channel socket_channel() {
  int ends[2];
  EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  return {Descriptor(ends[0]), Descriptor(ends[1])};
}

// Lines of 64 bytes each: "line 00042 ...".
constexpr std::size_t kLineBytes = 64;
std::string numbered_lines(int count, int first = 0) {
  std::string lines;
  for (int i = first; i < first + count; ++i) {
    std::string line = "line " + std::to_string(100000 + i).substr(1);
    line.resize(kLineBytes - 1, '.');
    lines += line + '\n';
  }
  return lines;
}

// A pipe of one page, filled by the test: the stream can send nothing until the test reads,
// so that it holds exactly what it can.
Channel full_pipe(std::string& filled) {
  Channel channel = pipe_channel();
  const int size = fcntl(channel.writer.get(), F_SETPIPE_SZ, 4096);
  EXPECT_GT(size, 0);
  fcntl(channel.writer.get(), F_SETFL, O_NONBLOCK);
  const std::string page(static_cast<std::size_t>(size), 'z');
  EXPECT_EQ(write(channel.writer.get(), page.data(), page.size()), size);
  fcntl(channel.writer.get(), F_SETFL, 0);
  filled = page;
  return channel;
}

// A write that waited would hang the test: the alarm ends it instead.
class UnblockedStreamTest : public testing::Test {
 protected:
  void SetUp() override { alarm(20); }
  void TearDown() override { alarm(0); }
};

TEST_F(UnblockedStreamTest, HoldsWhatTheReaderHasNotTakenAndSendsItAsItIsTaken) {
  for (const bool socket : {false, true}) {
    Channel channel = socket ? socket_channel() : pipe_channel();
    // Several times what a pipe or a socket buffer takes, under what the stream holds.
    const std::string lines = numbered_lines(12000);
    ASSERT_LT(lines.size(), UnblockedStream::kHeldBytes);
    std::string got;
    {
      UnblockedStream stream(channel.writer.get(), "line lost", "lines lost");
      stream.write(lines.data(), lines.size());
      stream.flush();
      EXPECT_TRUE(stream.pending()) << socket;
      while (stream.pending()) {
        got += read_waiting(channel.reader.get());
        stream.flush();
      }
      stream.finish();
      EXPECT_EQ(stream.lines_lost(), 0u);
    }
    got += read_waiting(channel.reader.get());
    EXPECT_EQ(got, lines) << socket;
  }
}

TEST_F(UnblockedStreamTest, DropsWholeLinesBeyondWhatItHoldsAndSaysHowMany) {
  constexpr int kHeldLines = static_cast<int>(UnblockedStream::kHeldBytes / kLineBytes);
  const struct {
    int dropped;
    const char* note;
  } cases[] = {{1, "... 1 line lost\n"}, {3000, "... 3000 lines lost\n"}};
  for (const auto& c : cases) {
    std::string expected;
    Channel channel = full_pipe(expected);
    const std::string lines = numbered_lines(kHeldLines + c.dropped);
    const std::string later = numbered_lines(2, kHeldLines + c.dropped);
    UnblockedStream stream(channel.writer.get(), "line lost", "lines lost");
    stream.write(lines.data(), lines.size());
    stream.flush();
    EXPECT_EQ(stream.lines_lost(), static_cast<std::uint64_t>(c.dropped));
    std::string got;
    while (stream.pending()) {
      got += read_waiting(channel.reader.get());
      stream.flush();
    }
    stream.write(later.data(), later.size());
    stream.finish();
    got += read_waiting(channel.reader.get());
    // What it held, whole lines, then the note, before the lines after the loss.
    expected += lines.substr(0, UnblockedStream::kHeldBytes) + c.note + later;
    EXPECT_EQ(got, expected) << c.note;
  }
}

TEST_F(UnblockedStreamTest, ALineNotEndedGoesOutAsItComesAndWholeAtTheEnd) {
  Channel channel = pipe_channel();
  UnblockedStream stream(channel.writer.get(), "line lost", "lines lost");
  // Longer than what is taken at once: it goes out before its end comes.
  const std::string long_part(200000, 'y');
  stream.write(long_part.data(), long_part.size());
  stream.flush();
  std::string got = read_waiting(channel.reader.get());
  EXPECT_GE(got.size(), std::size_t{65536});
  while (stream.pending()) {
    stream.flush();
    got += read_waiting(channel.reader.get());
  }
  stream.write("end", 3);
  stream.finish();
  got += read_waiting(channel.reader.get());
  EXPECT_EQ(got, long_part + "end\n");
}

}  // namespace
