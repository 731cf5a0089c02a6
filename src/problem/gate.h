// What a run may ask of the evaluation gate QROBLM besides the key poll:
// limits on its objective requests and its wall time, a cancel flag that
// another thread sets, the terminating signal, and an observer of every
// request.  Each limit raises STOP_FLAG at the request that reaches it, as a
// stop key does (the evaluation still takes place), and notes its cause.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>

namespace kvam {

struct GateWatch {
  long long max_requests = 0;  // objective requests; 0: no limit
  double seconds = 0.0;        // wall time of a run; 0: no limit
  bool timed = false;
  std::chrono::steady_clock::time_point deadline;
  const std::atomic<bool>* cancel = nullptr;
  // The API's runs stop at a terminating signal (the dialogue's console ends
  // the program at it before the gate sees it).
  bool stop_on_signal = false;
  // K as QROBLM's (3 objective, 2 inequalities, else equalities), the point
  // of n coordinates, the values, whether they were computed (false: joint
  // mode handed back the constraint call's objective), the objective
  // requests so far.
  std::function<void(int K, const double* x, int n, const double* v, int count, bool computed,
                     long long requests)>
      observer;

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
