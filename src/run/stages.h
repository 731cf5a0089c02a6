// The run and stage control of the penalty method: a gradient base method
// run once, or in stages with a growing penalty coefficient.
#pragma once

namespace kvam {

struct SharedState;
class Problem;
class Criterion;
class Reports;
class Penalty;
class Dispatch;

class Stages {
 public:
  Stages(SharedState& s, Problem& problem, Criterion& criterion, Reports& reports,
         Penalty& minimizers, Dispatch& dispatch);

  // Runs a gradient base method, in penalty stages or once, from X0, with the
  // stage lines and the report QPT1; the driver writes the final report QPT2
  // after it.
  void run_stages();

  // The stages in which the base method ran in the last run_stages.
  int stages_run = 0;

 private:
  SharedState& s;
  Problem& problem;
  Criterion& criterion;
  Reports& reports;
  Penalty& minimizers;
  Dispatch& dispatch;
};

}  // namespace kvam
