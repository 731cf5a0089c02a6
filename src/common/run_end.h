// How a run of the dialogue system ended, as far as the places that end it
// know: a stop (key, divergence, limit, signal, a guarded stop of a method)
// or the end of the penalty stages.  The first cause noted in a run stays;
// a run that ends with none noted ended by its method's own test.  The order
// is that of kvam::StopReason (kvam/kvam.hpp), which it is handed out as.
#pragma once

namespace kvam {

enum class RunEnd : int {
  None = 0,
  Converged,
  StageLimit,
  FeasibleStage,
  Abandoned,
  NoProgress,
  FeasibilityFailed,
  Diverged,
  MaxEvaluations,
  MaxSeconds,
  Cancelled,
  Key,
  Signal,
  WriteFailed,
};

// Notes a cause unless one is noted already.
inline void note_end(RunEnd& cell, RunEnd why) {
  if (cell == RunEnd::None) cell = why;
}

}  // namespace kvam
