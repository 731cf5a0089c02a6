// What a run may ask of the evaluation gate QROBLM besides the key poll:
// limits on its objective requests and its wall time, a cancel flag that
// another thread sets, the terminating signal, and an observer of every
// request.  Each limit raises STOP_FLAG at the request that reaches it, as a
// stop key does (the evaluation still takes place), and notes its cause.
#pragma once

#include <atomic>
#include <chrono>
#include <span>

#include "common/array.h"

namespace kvam {

// Sees every request at the evaluation gate: K as QROBLM's (3 the objective,
// one value; 2 the inequalities; else the equalities), the point x(1..n),
// the values handed back and whether they were computed (false: joint mode
// handed back the constraint call's objective).  The trace of --trace is
// one; the C++ interface's observer another.
class RequestObserver {
 public:
  virtual ~RequestObserver() = default;
  virtual void request(int K, const Point& x, int n, std::span<const double> values, bool computed) = 0;
};

struct GateWatch {
  long long max_requests = 0;  // objective requests; 0: no limit
  double seconds = 0.0;        // wall time of a run; 0: no limit
  bool timed = false;
  std::chrono::steady_clock::time_point deadline;
  const std::atomic<bool>* cancel = nullptr;
  // The API's runs stop at a terminating signal (the dialogue's console ends
  // the program at it before the gate sees it).
  bool stop_on_signal = false;
  long long requests = 0;  // objective requests of the run so far

  // At the start of a run: no requests yet, the clock starts.
  void start() {
    requests = 0;
    timed = seconds > 0.0;
    if (timed)
      deadline = std::chrono::steady_clock::now() +
                 std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                     std::chrono::duration<double>(seconds));
  }
};

}  // namespace kvam
