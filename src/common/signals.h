// The terminating signal (SIGINT, SIGTERM or SIGHUP) that has arrived, 0 while
// none has.  The console's handler raises it; every poll of the keys and every
// loop that may run long without evaluating anything looks at it, and the
// first look after a signal ends the program through ProgramExit, the one path
// that flushes every channel and restores the terminal.
#pragma once

#include <csignal>

#include "common/exit.h"

namespace kvam {

inline volatile std::sig_atomic_t g_pending_signal = 0;

// Ends the program with status 128 + the signal number once a terminating
// signal has arrived; one load otherwise, cheap enough for any inner loop.
inline void leave_on_signal() {
  if (g_pending_signal) throw ProgramExit{128 + g_pending_signal};
}

}  // namespace kvam
