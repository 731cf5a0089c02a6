// An exit() that is not the program's own end: a problem library's routine
// that calls exit() ends the process from inside a run, with the library's
// status (exit(0) would read as success) and the buffered text of every file
// lost.  While an ExitGuard lives, such an exit runs its flush (every
// channel, the trace, the console, the terminal's mode), says on stderr that
// the problem library ended the program, and ends with status 2.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <utility>

#include "common/exit.h"

namespace kvam {

class ExitGuard {
 public:
  explicit ExitGuard(std::function<void()> flush) : flush_(std::move(flush)) {
    static const bool registered = std::atexit(&ExitGuard::on_exit) == 0;
    (void)registered;
    armed() = this;
  }
  ~ExitGuard() {
    if (armed() == this) armed() = nullptr;
  }
  ExitGuard(const ExitGuard&) = delete;
  ExitGuard& operator=(const ExitGuard&) = delete;

 private:
  static ExitGuard*& armed() {
    static ExitGuard* guard = nullptr;
    return guard;
  }
  static void on_exit() {
    ExitGuard* g = armed();
    if (!g) return;  // the program's own end
    armed() = nullptr;
    try {
      g->flush_();
    } catch (...) {
      // A failed write has said so on stderr already; the status is 2 anyway.
    }
    static const char msg[] =
        "kvam: the problem library ended the program (it called exit); every file holds what was written "
        "to it\n";
    ssize_t w = ::write(STDERR_FILENO, msg, sizeof msg - 1);
    (void)w;
    ::_exit(EXIT_FATAL);
  }

  std::function<void()> flush_;
};

}  // namespace kvam
