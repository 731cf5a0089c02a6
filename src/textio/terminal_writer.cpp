/*
 * Moves console bytes from the run to a descriptor on a second thread. hand() adds to pending_
 * under m_, run() swaps that buffer out and writes it with the lock released, and drain() waits on
 * the state both leave behind. If nothing new arrives within kInterval of a piece being taken up,
 * run() raises due_, which the next non-empty hand() lowers.
 */
#include "textio/terminal_writer.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "textio/codepage.h"

namespace kvam {

bool write_fully(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        // Standard output shared in non-blocking mode: wait until it drains.
        struct pollfd pf = {fd, POLLOUT, 0};
        ::poll(&pf, 1, -1);
        continue;
      }
      return false;
    }
    // A write may take only part: if 4 of 10 bytes go out, the loop resumes at p + 4 with n = 6.
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

TerminalWriter::TerminalWriter(int fd, bool utf8) : fd_(fd), utf8_(utf8) {
  // The thread starts with every signal blocked but SIGTTOU (and the faults,
  // which are the thread's own).
  sigset_t blocked, old;
  sigfillset(&blocked);
  for (int sig : {SIGTTOU, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) sigdelset(&blocked, sig);
  // A new thread inherits its creator's mask, so the mask is set before the thread exists and put
  // back on both paths.
  pthread_sigmask(SIG_BLOCK, &blocked, &old);
  try {
    thread_ = std::thread([this] { run(); });
  } catch (...) {
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    throw;
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

TerminalWriter::~TerminalWriter() {
  {
    std::lock_guard<std::mutex> lk(m_);
    quit_ = true;
  }
  work_.notify_one();
  thread_.join();
}

void TerminalWriter::hand(std::string& bytes) {
  if (bytes.empty()) return;
  {
    std::unique_lock<std::mutex> lk(m_);
    space_.wait(lk, [this] { return pending_.size() < kBound; });
    if (pending_.empty())
      pending_.swap(bytes);  // `bytes` gets the empty buffer, with its capacity
    else
      pending_.append(bytes);
    bytes.clear();
    due_.store(false, std::memory_order_relaxed);
  }
  work_.notify_one();
}

void TerminalWriter::drain() {
  std::unique_lock<std::mutex> lk(m_);
  space_.wait(lk, [this] { return pending_.empty() && !busy_; });
}

void TerminalWriter::run() {
  std::string piece;
  std::unique_lock<std::mutex> lk(m_);
  for (;;) {
    if (!pending_.empty()) {
      piece.swap(pending_);
      // Set before the lock is released; otherwise drain() would see pending_ empty and return
      // while the piece is still being written.
      busy_ = true;
      timing_ = true;
      handed_at_ = std::chrono::steady_clock::now();
      space_.notify_all();
      lk.unlock();
      write_out(piece);
      piece.clear();
      lk.lock();
      busy_ = false;
      if (pending_.empty()) space_.notify_all();
      continue;
    }
    // Tested only once pending_ is empty, so bytes left at destruction are still written.
    if (quit_) return;
    if (!timing_) {
      work_.wait(lk);
      continue;
    }
    // Idle after a hand-over: the run's next bytes are due kInterval after it.
    const auto at = handed_at_ + kInterval;
    // A timeout alone is not enough: hand() may have added bytes before the lock was retaken.
    if (work_.wait_until(lk, at) == std::cv_status::timeout && pending_.empty() &&
        std::chrono::steady_clock::now() >= at) {
      timing_ = false;
      due_.store(true, std::memory_order_relaxed);
    }
  }
}

void TerminalWriter::write_out(const std::string& cp866) {
  // Pieces are still taken up after a failure, so hand() and drain() do not block forever.
  if (error_.load(std::memory_order_relaxed) != 0) return;  // the terminal refused: dropped
  const std::string* bytes = &cp866;
  if (utf8_) {
    shown_.clear();
    append_utf8(shown_, cp866, CodePage::CP866);
    bytes = &shown_;
  }
  if (!write_fully(fd_, bytes->data(), bytes->size())) {
    const int err = errno != 0 ? errno : EIO;
    error_.store(err, std::memory_order_release);
  }
}

}  // namespace kvam
