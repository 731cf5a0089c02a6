// The real console's output on a terminal (a pseudo-terminal standing in for
// standard output).
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include <gtest/gtest.h>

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
    if (saved_ >= 0) {
      dup2(saved_, STDOUT_FILENO);
      ::close(saved_);
    }
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
  }
  bool ok() const { return saved_ >= 0; }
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

}  // namespace
}  // namespace kvam
