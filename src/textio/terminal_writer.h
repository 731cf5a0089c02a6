// The writer of a terminal's console bytes: a thread of its own that takes
// CP866 bytes from the run, converts them for the display and writes them, so
// that the time the terminal takes over them (kernel time, about a third of a
// population run that prints every generation) is not the run's time.
//
// The run hands bytes over in pieces; the buffer between the two is bounded
// (the run waits when the terminal falls behind by more than kBound bytes),
// and drain() waits until every byte handed over is on the terminal.  The
// thread blocks every signal but SIGTTOU: signals are the run's, and a write
// from the background with `stty tostop` stops the program, as the run's own
// write would.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

namespace kvam {

// Writes every byte to fd (waiting out EINTR and a non-blocking descriptor's
// EAGAIN); false, with errno, when the descriptor refuses them.
bool write_fully(int fd, const char* p, std::size_t n);

class TerminalWriter {
 public:
  // Bytes the run holds before it hands them over unasked.
  static constexpr std::size_t kHandOff = 16 * 1024;
  // Bytes handed over and not yet taken up by the thread, at most.
  static constexpr std::size_t kBound = 128 * 1024;
  // Time after a hand-over at which the run's held bytes are due.
  static constexpr std::chrono::milliseconds kInterval{50};

  // utf8: the bytes are shown in UTF-8 as a DOS display shows them.
  TerminalWriter(int fd, bool utf8);
  ~TerminalWriter();  // writes what is left, then ends the thread
  TerminalWriter(const TerminalWriter&) = delete;
  TerminalWriter& operator=(const TerminalWriter&) = delete;

  // Takes the bytes out of `bytes` (left empty, its capacity kept); waits
  // while the terminal is more than kBound bytes behind.
  void hand(std::string& bytes);
  // Waits until every byte handed over has been written (or refused).
  void drain();
  // True once kInterval has passed since the last hand-over: bytes held by
  // the run now are to be handed over at once.  One load.
  bool due() const { return due_.load(std::memory_order_relaxed); }
  // The errno of the first write the terminal refused; 0 while none was.
  // The bytes after it are dropped.
  int error() const { return error_.load(std::memory_order_acquire); }

 private:
  void run();
  void write_out(const std::string& cp866);

  const int fd_;
  const bool utf8_;
  std::mutex m_;
  std::condition_variable work_;   // bytes handed over, or the end
  std::condition_variable space_;  // the thread took bytes up, or wrote them all
  std::string pending_;            // handed over, not taken up
  bool busy_ = false;              // the thread is writing a piece
  bool quit_ = false;
  bool timing_ = false;            // kInterval runs from `handed_at_`
  std::chrono::steady_clock::time_point handed_at_;
  std::atomic<bool> due_{true};
  std::atomic<int> error_{0};
  std::string shown_;              // the thread's piece in the display's bytes
  std::thread thread_;
};

}  // namespace kvam
