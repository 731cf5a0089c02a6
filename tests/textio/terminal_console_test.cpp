// The real console's output on a terminal (a pseudo-terminal standing in for
// standard output).
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "common/exit.h"
#include "common/signals.h"
#include "textio/codepage.h"
#include "textio/terminal_console.h"

namespace kvam {
namespace {

// Standard output redirected to a pseudo-terminal while the object lives.
class PtyStdout {
 public:
  PtyStdout() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    slave_ = ::open(ptsname(master_), O_RDWR | O_NOCTTY);
    if (slave_ < 0) return;
    struct termios m;
    if (tcgetattr(slave_, &m) == 0) {
      m.c_oflag &= static_cast<tcflag_t>(~OPOST);  // the bytes as written
      tcsetattr(slave_, TCSANOW, &m);
    }
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    dup2(slave_, STDOUT_FILENO);
  }
  ~PtyStdout() {
    if (reader_.joinable()) reader_.join();
    if (saved_ >= 0) {
      dup2(saved_, STDOUT_FILENO);
      ::close(saved_);
    }
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
  }
  bool ok() const { return saved_ >= 0; }
  // The terminal goes away: its writes fail from now on.
  void hang_up() {
    ::close(master_);
    master_ = -1;
  }
  // Reads the terminal in a thread of its own until `n` bytes have come (or
  // nothing has come for 2 s), so that a writer is never held up by a full
  // terminal.
  void collect(std::size_t n) {
    reader_ = std::thread([this, n] {
      char buf[65536];
      for (int silent = 0; collected_.size() < n && silent < 40;) {
        struct pollfd p = {master_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) {
          ++silent;
          continue;
        }
        silent = 0;
        ssize_t got = ::read(master_, buf, sizeof buf);
        if (got <= 0) break;
        collected_.append(buf, static_cast<std::size_t>(got));
      }
    });
  }
  const std::string& collected() {
    if (reader_.joinable()) reader_.join();
    return collected_;
  }
  // What the terminal has received so far.
  std::string shown() {
    std::string s;
    char buf[256];
    for (;;) {
      struct pollfd p = {master_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) break;
      ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) break;
      s.append(buf, static_cast<std::size_t>(n));
    }
    return s;
  }

 private:
  int master_ = -1, slave_ = -1, saved_ = -1;
  std::thread reader_;
  std::string collected_;
};

// A line written just after the previous one is held in the buffer; when the
// run then goes on polling keys without printing, the line is shown within
// the flush interval instead of waiting for the next line.
TEST(TerminalConsole, LineBeforeASilentStretchIsShownWhileTheRunPolls) {
  std::string seen;
  {
    PtyStdout pty;
    if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal here";
    TerminalConsole con(TerminalConsole::Render::CP866);
    con.write("first\r\n");   // the first write is shown at once
    con.write("second\r\n");  // within 50 ms of it: buffered
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    for (int i = 0; i < 256; ++i) con.key_waiting();
    seen = pty.shown();
    con.restore();
  }
  EXPECT_EQ(seen, "first\r\nsecond\r\n");
}

// The run's polls go through the inline fast path first: the polls it
// answers still count towards every 64th, whose look shows the held line.
TEST(TerminalConsole, InlinePollsStillShowTheHeldLine) {
  std::string seen;
  {
    PtyStdout pty;
    if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal here";
    TerminalConsole con(TerminalConsole::Render::CP866);
    con.write("first\r\n");
    con.write("second\r\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    for (int i = 0; i < 256; ++i)
      if (!con.quiet_poll()) con.key_waiting();
    seen = pty.shown();
    con.restore();
  }
  EXPECT_EQ(seen, "first\r\nsecond\r\n");
}

// A terminating signal in the middle of the polls the fast path answers ends
// the program at the very next poll; without a signal the polls go on.
TEST(TerminalConsole, ASignalEndsTheInlinePollsAtTheNextPoll) {
  TerminalConsole con(TerminalConsole::Render::CP866);
  auto poll = [&con] { return con.quiet_poll() || !con.key_waiting(); };
  EXPECT_TRUE(poll());  // the first look: the terminal, if any, is opened
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(poll());
  g_pending_signal = SIGTERM;
  g_key_attention = 1;  // as the handler raises both
  int status = -1;
  try {
    poll();
  } catch (const ProgramExit& e) {
    status = e.status;
  }
  g_pending_signal = 0;
  con.restore();
  EXPECT_EQ(status, 128 + SIGTERM);
}

// Far more text than the terminal and the buffer between run and writer hold
// (about 3 MB, written a record at a time as a population run does, with a
// few flushes and a screen clear among them): the terminal receives every
// byte in order, in the display's UTF-8, and the bytes still held when the
// console goes away (the end of the program) are written before it is gone.
TEST(TerminalConsole, EveryByteOfALongRunReachesTheTerminalInOrder) {
  std::string written;
  for (int i = 0; i < 60000; ++i) {
    written += std::to_string(i) + to_codepage(" итерация", CodePage::CP866) + "\xFF\x0F" +
               std::string(static_cast<std::size_t>(i % 37), 'x') + "\r\n";
    if (i == 30000) written += "\x1b[2J";
  }
  std::string expected = to_utf8(written, CodePage::CP866);
  expected.insert(expected.find("\x1b[2J") + 4, "\x1b[H");
  std::string seen;
  {
    PtyStdout pty;
    if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal here";
    pty.collect(expected.size());
    {
      TerminalConsole con(TerminalConsole::Render::UTF8);
      for (std::size_t at = 0, k = 0; at < written.size(); ++k) {
        const std::size_t end = written.find('\n', at) + 1;
        con.write(std::string_view(written).substr(at, end - at));
        at = end;
        if (k % 20000 == 0) con.flush();
      }
      con.restore();
    }
    seen = pty.collected();
  }
  ASSERT_EQ(seen.size(), expected.size());
  EXPECT_TRUE(seen == expected);
}

// A terminal that has gone away refuses the bytes: the program ends with a
// diagnostic and status 2 at the next flush, and the console drops the rest
// without a second diagnostic.
TEST(TerminalConsole, ATerminalThatRefusesTheBytesEndsTheProgram) {
  PtyStdout pty;
  if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal here";
  TerminalConsole con(TerminalConsole::Render::UTF8);
  con.write("first\r\n");
  con.flush();
  pty.hang_up();
  testing::internal::CaptureStderr();
  int status = -1;
  try {
    con.write("second\r\n");
    con.flush();
  } catch (const ProgramExit& e) {
    status = e.status;
  }
  con.write("third\r\n");
  EXPECT_NO_THROW(con.flush());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, EXIT_FATAL);
  EXPECT_EQ(err.find("kvam: console (standard output): cannot write: "), 0u) << err;
  EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
  con.restore();
}

}  // namespace
}  // namespace kvam
