#include "textio/terminal_console.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "common/exit.h"
#include "common/signals.h"
#include "textio/codepage.h"
#include "textio/terminal_writer.h"

namespace kvam {

namespace {

// Process-wide terminal state, reachable from the signal handlers.
volatile sig_atomic_t g_sigio = 0;     // input arrived on the key terminal
// g_key_attention (console.h) is raised with each of the flags the key poll
// acts on (input, a terminating signal, a continue): a poll that finds it
// down and is not a 64th has nothing to look at.
int g_saved_fd = -1;                   // terminal whose mode was changed
struct termios g_saved_mode;
volatile sig_atomic_t g_mode_changed = 0;
struct termios g_keys_mode;            // the mode of a run that polls keys
volatile sig_atomic_t g_keys_mode_on = 0;
volatile sig_atomic_t g_continued = 0; // the program was stopped and continued

volatile sig_atomic_t g_recheck_fg = 0;  // continued: foreground or background may have changed

// Whether this process is the terminal's foreground job (async-signal-safe).
bool in_foreground(int fd) { return tcgetpgrp(fd) == getpgrp(); }

// Mend: a program ending or continued in the background (`kvam < answers &`,
// Ctrl-Z then `bg`) was stopped by SIGTTOU when it gave the terminal its mode
// back, so it never ended, not even on SIGTERM → the found mode is given back
// with SIGTTOU blocked, which the terminal allows.
// Sets the terminal's mode with SIGTTOU blocked: from the background the
// change is made instead of stopping the program (async-signal-safe).
void set_mode_unstopped(int fd, const struct termios& mode) {
  sigset_t ttou, old;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &old);
  tcsetattr(fd, TCSANOW, &mode);
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

void restore_saved_mode() {
  if (g_mode_changed && g_saved_fd >= 0) {
    set_mode_unstopped(g_saved_fd, g_saved_mode);
    g_mode_changed = 0;
  }
}

void on_sigio(int) {
  g_sigio = 1;
  g_key_attention = 1;
}

// Ctrl-Z: the terminal goes back to the mode it was found in while the
// program is stopped, so that the shell gets it as it left it.
void on_sigtstp(int) {
  int saved_errno = errno;
  restore_saved_mode();
  signal(SIGTSTP, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);  // stops here until continued
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = on_sigtstp;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTSTP, &sa, nullptr);
  errno = saved_errno;
}

// Continued (after `fg`, or after a stop by SIGSTOP, whose terminal mode the
// shell may have reset): a run that polls keys gets its mode again, so keys
// still act without Enter.
void on_sigcont(int) {
  int saved_errno = errno;
  g_recheck_fg = 1;
  g_key_attention = 1;
  if (g_keys_mode_on && g_saved_fd >= 0 && in_foreground(g_saved_fd)) {
    tcsetattr(g_saved_fd, TCSANOW, &g_keys_mode);
    g_mode_changed = 1;
    g_sigio = 1;  // look at the terminal once: keys may have come meanwhile
  }
  g_continued = 1;
  errno = saved_errno;
}

void on_terminate(int sig) {
  restore_saved_mode();
  if (g_pending_signal) _exit(128 + sig);  // second signal: no more waiting
  g_pending_signal = sig;
  g_key_attention = 1;
}

std::int64_t now_ns() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace

TerminalConsole::TerminalConsole(Render render) {
  out_tty_ = isatty(STDOUT_FILENO) == 1;
  in_tty_ = isatty(STDIN_FILENO) == 1;
  in_.reset(STDIN_FILENO);
  utf8_ = render == Render::UTF8 || (render == Render::Auto && out_tty_);
  out_.reserve(1 << 16);
}

TerminalConsole::~TerminalConsole() {
  try {
    flush();
  } catch (const ProgramExit&) {
  }
  writer_.reset();
  restore();
  if (tty_ >= 0) close(tty_);
}

void TerminalConsole::install_signal_handlers() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = on_terminate;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no restart: a blocking read returns and sees the signal
  // Mend: a signal ignored when the program started (SIGHUP under nohup,
  // SIGINT for a job started with & by a shell without job control) ended
  // the program all the same → it stays ignored.
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old;
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(sig, &sa, nullptr);
  }
  // Stop and continue; no restart either: a read waiting for an answer
  // returns, so that the question can be shown again.
  sa.sa_handler = on_sigcont;
  sigaction(SIGCONT, &sa, nullptr);
  struct sigaction old_tstp;
  if (sigaction(SIGTSTP, nullptr, &old_tstp) == 0 && old_tstp.sa_handler != SIG_IGN) {
    sa.sa_handler = on_sigtstp;
    sigaction(SIGTSTP, &sa, nullptr);
  }
}

void TerminalConsole::check_signal() { leave_on_signal(); }

void TerminalConsole::write(std::string_view cp866) {
  if (out_tty_) {
    // The screen clear of a DOS display also puts the cursor at the top
    // left; a terminal's ESC [ 2 J leaves it where it was, so the cursor is
    // sent home after it.  A pipe gets the system's own bytes.
    for (std::size_t clear; (clear = cp866.find("\x1b[2J")) != std::string_view::npos;) {
      put(cp866.substr(0, clear + 4));
      put("\x1b[H");
      cp866.remove_prefix(clear + 4);
    }
  }
  put(cp866);
}

void TerminalConsole::put(std::string_view cp866) {
  if (out_tty_) {
    keep_last_lines(cp866);
    if (has_writer()) {
      // The writer thread shows the bytes: the run only hands them over, in
      // pieces, and at once when the last hand-over is kInterval old.
      if (out_failed_) return;
      out_.append(cp866);
      if (writer_->due())
        flush();
      else if (out_.size() >= TerminalWriter::kHandOff)
        hand_off();
      return;
    }
  }
  if (utf8_) {
    append_utf8(out_, cp866, CodePage::CP866);
  } else {
    out_.append(cp866);
  }
  if (out_tty_) {
    std::int64_t t = now_ns();
    if (t - last_flush_ns_ >= 50000000) flush();
  } else if (out_.size() >= (1u << 16)) {
    flush();
  }
}

bool TerminalConsole::has_writer() {
  if (writer_) return true;
  if (writer_tried_) return false;
  writer_tried_ = true;
  try {
    writer_ = std::make_unique<TerminalWriter>(STDOUT_FILENO, utf8_);
  } catch (const std::exception&) {
    // No thread to be had: the run writes its bytes itself.
  }
  return writer_ != nullptr;
}

void TerminalConsole::hand_off() {
  writer_->hand(out_);
  if (writer_->error() != 0) write_failed(writer_->error());
}

void TerminalConsole::write_failed(int err) {
  // Mend: a console that could not be written was passed over in silence
  // and the program ended with status 0 → a failed write ends the program
  // with a diagnostic and status 2, its files flushed; later console text
  // is dropped.
  out_failed_ = true;
  out_.clear();
  std::string msg = "kvam: console (standard output): cannot write: ";
  msg += std::strerror(err);
  msg += '\n';
  (void)write_fully(STDERR_FILENO, msg.data(), msg.size());
  throw ProgramExit{EXIT_FATAL};
}

void TerminalConsole::flush() {
  if (writer_) {
    if (out_failed_) {
      out_.clear();
      return;
    }
    writer_->hand(out_);
    writer_->drain();
    if (writer_->error() != 0) write_failed(writer_->error());
    return;
  }
  if (!out_.empty()) {
    if (!out_failed_ && !write_fully(STDOUT_FILENO, out_.data(), out_.size())) write_failed(errno);
    out_.clear();
  }
  if (out_tty_) last_flush_ns_ = now_ns();
}

bool TerminalConsole::read_line(std::string& line) {
  flush();
  leave_keys_mode();
  g_continued = 0;  // a stop during the run before: this question is new
  line.clear();
  // A failed read of standard input is its end.
  auto interrupted = [this] {
    check_signal();
    if (g_continued) show_question_again();
  };
  if (in_.next(line, in_tty_, interrupted) == LineReader::Result::Line) return true;
  // A terminal that has hung up reads as an end of input for ever, and its
  // SIGHUP may have come before the read began: the signal is seen here, or
  // the question would be asked of nobody for ever.
  check_signal();
  // Mend: with SIGHUP ignored (nohup, `trap '' HUP`) a terminal that had hung
  // up was asked the same question again for ever, at full speed → its end
  // is final, as that of piped answers is.
  if (in_tty_) {
    struct pollfd p = {STDIN_FILENO, POLLIN, 0};
    if (::poll(&p, 1, 0) > 0 && (p.revents & POLLHUP)) in_tty_ = false;
  }
  return false;
}

void TerminalConsole::keep_last_lines(std::string_view cp866) {
  std::size_t lf = cp866.rfind('\n');
  if (lf == std::string_view::npos) {
    open_line_.append(cp866);
    return;
  }
  // A line with nothing visible (an empty record ending a prompt) keeps the
  // line before it as the one a question is known by.  (No copy is made per
  // line: the two strings keep their room.)
  auto visible = [](std::string_view t) { return t.find_first_not_of(" \r\n") != std::string_view::npos; };
  std::size_t prev = lf == 0 ? std::string_view::npos : cp866.rfind('\n', lf - 1);
  if (prev == std::string_view::npos) {
    const std::string_view rest = cp866.substr(0, lf + 1);
    if (visible(open_line_) || visible(rest)) {
      last_line_.assign(open_line_);
      last_line_.append(rest);
    }
  } else {
    const std::string_view last = cp866.substr(prev + 1, lf - prev);
    if (visible(last)) last_line_.assign(last);
  }
  open_line_.assign(cp866.substr(lf + 1));
}

void TerminalConsole::show_question_again() {
  g_continued = 0;
  if (!out_tty_) return;
  // The shell has written its own lines meanwhile: the question's line is
  // shown again, with what stands before the answer on it.
  std::string line = open_line_.find_first_not_of(' ') != std::string::npos ? open_line_ : last_line_;
  open_line_.clear();
  write(line);
  flush();
}

bool TerminalConsole::open_tty() {
  tty_tried_ = true;
  int fd = ::open("/dev/tty", O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  if (tcgetattr(fd, &g_saved_mode) != 0) {
    close(fd);
    return false;
  }
  tty_ = fd;
  g_saved_fd = fd;
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = on_sigio;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGIO, &sa, nullptr);
  fcntl(fd, F_SETOWN, getpid());
  int fl = fcntl(fd, F_GETFL);
  if (fl >= 0) fcntl(fd, F_SETFL, fl | O_ASYNC | O_NONBLOCK);
  return true;
}

bool TerminalConsole::enter_keys_mode() {
  if (keys_mode_) return true;
  // Mend: a run in the background set the key mode (and was stopped by
  // SIGTTOU for it) and would read the keys typed to the shell → a run
  // polls keys only while it is the terminal's foreground job.
  if (tty_ < 0 || !in_foreground(tty_)) return false;
  struct termios m = g_saved_mode;
  m.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  m.c_cc[VMIN] = 0;
  m.c_cc[VTIME] = 0;
  g_keys_mode = m;
  g_mode_changed = 1;
  g_keys_mode_on = 1;
  // Sent to the background between the check above and this line, the run
  // would be stopped for good by SIGTTOU; so the mode is set, and the next
  // poll after the continue gives the terminal its mode back.
  set_mode_unstopped(tty_, m);
  keys_mode_ = true;
  g_sigio = 1;  // look once: keys typed before the switch are waiting already
  g_key_attention = 1;
  return true;
}

void TerminalConsole::leave_keys_mode() {
  take_back_grant();  // the next poll looks again
  if (!keys_mode_) return;
  g_keys_mode_on = 0;
  restore_saved_mode();
  keys_mode_ = false;
}

void TerminalConsole::restore() { leave_keys_mode(); restore_saved_mode(); }

void TerminalConsole::drain_tty() {
  if (key_pos_ >= nkeys_) nkeys_ = key_pos_ = 0;
  while (nkeys_ < static_cast<int>(sizeof keys_)) {
    ssize_t n = ::read(tty_, keys_ + nkeys_, sizeof keys_ - static_cast<std::size_t>(nkeys_));
    if (n <= 0) break;
    nkeys_ += static_cast<int>(n);
  }
}

// Mend: a run stopped by Ctrl-Z between its foreground check and its look
// at the keys, then continued by `bg`, read the terminal from the background
// and was stopped for good by SIGTTIN → the key poll looks with SIGTTIN
// blocked, so that such a read only fails (EIO) and the run goes on.
void TerminalConsole::poll_tty() {
  sigset_t ttin, old;
  sigemptyset(&ttin);
  sigaddset(&ttin, SIGTTIN);
  sigprocmask(SIG_BLOCK, &ttin, &old);
  drain_tty();
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

void TerminalConsole::take_back_grant() {
  polls_ += granted_ - quiet_;  // the polls quiet_poll() answered
  granted_ = quiet_ = 0;
}

bool TerminalConsole::key_waiting() {
  take_back_grant();
  if (key_pos_ < nkeys_) return true;
  // The poll of a run that takes keys, or of a program without a terminal:
  // one flag and a count, the rest at every 64th poll.
  const bool idle = keys_mode_ || (tty_tried_ && tty_ < 0);
  const bool found = ((++polls_ & 63u) != 0 && !g_key_attention && idle) ? false : look_for_key();
  // The polls up to the next 64th are answered inline while the flag stays
  // down, as the test above would answer them.
  if (!found && key_pos_ >= nkeys_ && (keys_mode_ || (tty_tried_ && tty_ < 0)))
    granted_ = quiet_ = 63u - (polls_ & 63u);
  return found;
}

bool TerminalConsole::look_for_key() {
  g_key_attention = 0;  // before the flags it stands for: one raised from here on raises it again
  if (g_pending_signal) check_signal();
  // Every 64th poll: text that a run printed just before a long stretch
  // without output would otherwise stay unseen until its next line.
  if ((polls_ & 63u) == 0 && out_tty_ && !out_.empty() &&
      (writer_ ? writer_->due() : now_ns() - last_flush_ns_ >= 50000000))
    flush();
  if (tty_ < 0) {
    if (tty_tried_ || !open_tty()) return false;
  }
  if (g_recheck_fg) {
    // Continued: in the background the keys are the shell's, and the
    // terminal is left alone; brought to the foreground, a run takes them.
    g_recheck_fg = 0;
    if (keys_mode_ && !in_foreground(tty_)) leave_keys_mode();
    background_ = false;
  }
  if (!keys_mode_) {
    if (background_) {
      // A job may be brought to the foreground without being continued:
      // looked at again every 100 ms.
      if ((polls_ & 63u) != 0) return false;
      std::int64_t t = now_ns();
      if (t - last_look_ns_ < 100000000) return false;
      last_look_ns_ = t;
    }
    background_ = !enter_keys_mode();
    if (background_) return false;
  }
  if (g_sigio) {
    g_sigio = 0;
    poll_tty();
    return key_pos_ < nkeys_;
  }
  if ((polls_ & 63u) != 0) return false;
  std::int64_t t = now_ns();
  if (t - last_look_ns_ < 1000000) return false;
  last_look_ns_ = t;
  poll_tty();
  return key_pos_ < nkeys_;
}

int TerminalConsole::read_key() {
  flush();
  if (key_pos_ >= nkeys_ && !key_waiting()) return 0;
  if (key_pos_ >= nkeys_) return 0;
  unsigned char c = keys_[key_pos_++];
  if (c == 0x1B) {
    // An escape sequence (a function or cursor key): one key, reported as
    // the DOS two-code form would begin; its remaining bytes are dropped so
    // that a digit inside the sequence is not taken for a key of its own.
    if (key_pos_ < nkeys_ && (keys_[key_pos_] == '[' || keys_[key_pos_] == 'O')) {
      ++key_pos_;
      while (key_pos_ < nkeys_ && ((keys_[key_pos_] >= '0' && keys_[key_pos_] <= '9') ||
                                   keys_[key_pos_] == ';'))
        ++key_pos_;
      if (key_pos_ < nkeys_) ++key_pos_;  // the final byte
    }
    return 224;
  }
  return c;
}

void TerminalConsole::wait_enter() {
  flush();
  if (tty_ < 0) return;
  leave_keys_mode();
  // Keys already typed after the blank count towards the line.
  for (;;) {
    while (key_pos_ < nkeys_) {
      if (keys_[key_pos_++] == '\n') return;
    }
    nkeys_ = key_pos_ = 0;
    struct pollfd p = {tty_, POLLIN, 0};
    int r = ::poll(&p, 1, -1);
    if (r < 0) {
      if (errno == EINTR) {
        check_signal();
        continue;
      }
      return;
    }
    drain_tty();
    if (nkeys_ == 0 && (p.revents & (POLLHUP | POLLERR))) return;
  }
}

}  // namespace kvam
