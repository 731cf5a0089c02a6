// The line reader: line ends, the one line bound and what follows a cut line.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <csignal>

#include <string>
#include <thread>
#include <vector>

#include "common/signals.h"
#include "textio/line_reader.h"

namespace kvam {
namespace {

constexpr std::size_t MAX = LineReader::MAX_LINE;

// Every line of `input`, written into a pipe by a second thread (so that
// the reader sees it in the pieces a pipe delivers).
std::vector<std::string> lines_of(const std::string& input) {
  int p[2];
  EXPECT_EQ(pipe(p), 0);
  std::thread writer([&] {
    std::size_t done = 0;
    while (done < input.size()) {
      ssize_t w = write(p[1], input.data() + done, input.size() - done);
      if (w <= 0) break;
      done += static_cast<std::size_t>(w);
    }
    close(p[1]);
  });
  LineReader r(p[0]);
  std::vector<std::string> out;
  std::string line;
  while (r.next(line) == LineReader::Result::Line) out.push_back(line);
  writer.join();
  close(p[0]);
  return out;
}

TEST(LineReader, LineEnds) {
  using V = std::vector<std::string>;
  EXPECT_EQ(lines_of("a\nbc\n"), (V{"a", "bc"}));
  EXPECT_EQ(lines_of("a\r\nbc\r\n"), (V{"a", "bc"}));
  EXPECT_EQ(lines_of("a\r\n\r\n\nlast"), (V{"a", "", "", "last"}));
  EXPECT_EQ(lines_of("cr\rinside\r\n"), (V{"cr\rinside"}));
  EXPECT_EQ(lines_of(""), V{});
}

TEST(LineReader, LinesUpToTheBoundAreWhole) {
  auto L = lines_of(std::string(MAX, 'x') + "\n" + std::string(MAX - 1, 'y') + "\r\nz\n");
  ASSERT_EQ(L.size(), 3u);
  EXPECT_EQ(L[0], std::string(MAX, 'x'));
  EXPECT_EQ(L[1], std::string(MAX - 1, 'y'));
  EXPECT_EQ(L[2], "z");
}

TEST(LineReader, ALongerLineKeepsItsFirstMegabyteAndTheNextLineFollows) {
  // 1 MiB of 'a', then 5 MB of 'b' that are skipped, then the next line.
  std::string in = std::string(MAX, 'a') + std::string(5000000, 'b') + "\r\nnext\n";
  in += std::string(MAX + 1, 'c');  // a last line beyond the bound, without a line end
  auto L = lines_of(in);
  ASSERT_EQ(L.size(), 3u);
  EXPECT_EQ(L[0], std::string(MAX, 'a'));
  EXPECT_EQ(L[1], "next");
  EXPECT_EQ(L[2], std::string(MAX, 'c'));
}

// A line that has not ended after MAX_UNENDED bytes is the input's end, for
// good: /dev/zero gives one line and then nothing; a line that ends one byte
// short of the limit is followed by the next.
TEST(LineReader, ALineWithoutAnEndEndsTheInput) {
  constexpr std::size_t UNENDED = LineReader::MAX_UNENDED;
  int fd = open("/dev/zero", O_RDONLY);
  ASSERT_GE(fd, 0);
  LineReader r(fd);
  std::string line;
  ASSERT_EQ(r.next(line), LineReader::Result::Line);
  EXPECT_EQ(line, std::string(MAX, '\0'));
  EXPECT_EQ(r.next(line), LineReader::Result::End);
  EXPECT_EQ(r.next(line), LineReader::Result::End);
  close(fd);

  using V = std::vector<std::string>;
  EXPECT_EQ(lines_of(std::string(UNENDED - 1, 'a') + "\nnext\n"), (V{std::string(MAX, 'a'), "next"}));
  EXPECT_EQ(lines_of(std::string(UNENDED, 'a') + "\nnext\n"), (V{std::string(MAX, 'a')}));
}

// A terminating signal ends a read between its blocks, also one that would
// go on for a long time.
TEST(LineReader, ATerminatingSignalEndsTheRead) {
  int fd = open("/dev/zero", O_RDONLY);
  ASSERT_GE(fd, 0);
  LineReader r(fd);
  std::string line;
  g_pending_signal = SIGTERM;
  int status = -1;
  try {
    r.next(line);
  } catch (const ProgramExit& e) {
    status = e.status;
  }
  g_pending_signal = 0;
  close(fd);
  EXPECT_EQ(status, 128 + SIGTERM);
}

TEST(LineReader, ResetReadsFromTheDescriptorsPositionAgain) {
  char name[] = "/tmp/kvam-lines-XXXXXX";
  int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  unlink(name);
  ASSERT_EQ(write(fd, "one\ntwo\n", 8), 8);
  lseek(fd, 0, SEEK_SET);
  LineReader r(fd);
  std::string line;
  ASSERT_EQ(r.next(line), LineReader::Result::Line);
  EXPECT_EQ(line, "one");
  lseek(fd, 0, SEEK_SET);
  r.reset(fd);
  ASSERT_EQ(r.next(line), LineReader::Result::Line);
  EXPECT_EQ(line, "one");
  ASSERT_EQ(r.next(line), LineReader::Result::Line);
  EXPECT_EQ(line, "two");
  EXPECT_EQ(r.next(line), LineReader::Result::End);
  close(fd);
}

TEST(LineReader, AFailedReadIsAnError) {
  LineReader r(-1);
  std::string line;
  EXPECT_EQ(r.next(line), LineReader::Result::Error);
  EXPECT_NE(r.error(), 0);
}

}  // namespace
}  // namespace kvam
