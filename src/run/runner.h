// The run of one method once its description is in the shared cells: the
// standard settings, the counters and the start step, the start point, the
// derived indices, the start listing, the method (once, or in the penalty
// stages) and the final reports.  The dialogue asks its questions and calls
// it; the C++ interface (kvam/kvam.hpp) fills the cells from a RunSpec and
// calls the same steps.
#pragma once

namespace kvam {

struct SharedState;
class Text;
class Problem;
class Questions;
class Criterion;
class Reports;
class Tolerance;
class Dispatch;
class Stages;

class Runner {
 public:
  Runner(SharedState& s, Text& t, Problem& problem, Questions& questions, Criterion& criterion,
         Reports& reports, Tolerance& tolerance, Dispatch& dispatch, Stages& stages);

  // Before the run's questions: the per-run counts reset, the run's heading
  // in the report, the stop flag cleared.
  void open_run();
  // After the method dialogue: the standard settings of step mode 55, the
  // run's counters and the start step (which may evaluate the inequalities
  // at the origin).
  void settle();
  // The start point of START_MODE 1 (all 0.5), 4 (the problem's) or 3 (the
  // previous result, left in X0); for 2 the caller has filled X0.  XC and
  // XEVAL are set to it.
  void take_start();
  // The derived indices and constants of a run.
  void derived_values();
  // The start listing, the method with its trace, and the final reports.
  void run_method();

  // The feasible-start check of the gradient-random search on the general
  // problem (question 42 comes from the questions' source).
  void feasible_start();

 private:
  void method_start();

  SharedState& s;
  Text& t;
  Problem& problem;
  Questions& questions;
  Criterion& criterion;
  Reports& reports;
  Tolerance& tolerance;
  Dispatch& dispatch;
  Stages& stages;
};

}  // namespace kvam
