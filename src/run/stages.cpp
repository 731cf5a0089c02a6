// The run of a gradient base method: once, or in stages of the penalty
// method with a coefficient that starts by balancing the gradients of the
// objective and of the violation measure and grows fourfold per stage.
#include "run/stages.h"

#include <cmath>
#include <vector>

#include "common/shared_state.h"
#include "criterion/criterion.h"
#include "run/dispatch.h"
#include "penalty/penalty.h"
#include "penalty/texts.h"
#include "problem/problem.h"
#include "report/reports.h"
#include "textio/text.h"

namespace kvam {

namespace pt = penalty_text;

namespace {
constexpr int RUNNING = 12;   // stage mark while the base method runs
constexpr int FINISHED = 123; // stage mark after a normal end

}  // namespace

Stages::Stages(SharedState& st, Problem& pr, Criterion& cr, Reports& rp, Penalty& pe, Dispatch& di)
    : s(st), problem(pr), criterion(cr), reports(rp), minimizers(pe), dispatch(di) {}

// In: X0 the start point, PHI = 2(NEQ+1)SIZE, NVERT, NVERT1, KQ, the method
// flags.  Out: XC, FC the result (X0 the last stage's start), the stage
// lines and QPT1 written; the driver writes QPT2 after it.
void Stages::run_stages() {
  int mark = 0;
  int stage_iterations = 0;  // NITER of the stage just finished
  bool feasible_end = false;  // a stage ended at a feasible point: the loop ends
  double v = 0.0;

  // A: start
  stages_run = 0;
  s.NITER = 0;
  s.STEP = s.SIZE;
  s.XEVAL = s.X0;
  if (s.STOP_FLAG == 1) goto STOPPED_AT_START;
  if (s.PRINT_MODE == 2 && s.PENALTY_FLAG == 0 && s.DERIV_MODE == 1 && s.GG_FLAG == 0) goto P5;
  criterion.QTART();
  minimizers.QGR();
  s.PHASE = 0;
  if (s.PENALTY_FLAG != 1) goto P4;
  s.PEN_R = 0.25;
  s.PEN_STAGE = 1;

P2: {  // coefficient start: r balances the two gradients at the start
  const int gg = s.GG_FLAG, phase = s.PHASE, penalty = s.PENALTY_FLAG;
  for (int i = 1; i <= s.NX; ++i) s.XC(i) = s.X0(i) + s.PHI / 10.0;
  s.GG_FLAG = 1;
  s.PHASE = 1;
  s.PENALTY_FLAG = 0;
  // Mend: after a stop request QUN no longer evaluates, and the derivatives listed would be none →
  // the balance ends there, unlisted.
  auto stopped = [&] {
    if (s.STOP_FLAG != 1) return false;
    s.GG_FLAG = gg;
    s.PHASE = phase;
    s.PENALTY_FLAG = penalty;
    return true;
  };
  criterion.QUN(s.XC, s.FC);
  minimizers.QER(s.XEVAL, s.GRADW);
  if (stopped()) goto STOPPED_AT_START;
  auto norm_and_list = [&](std::string_view layout) {
    double sum = 0.0;
    for (int i = 1; i <= s.NX; ++i) sum = sum + s.GRADW(i) * s.GRADW(i);
    double g = std::sqrt(sum);
    std::vector<Item> items;
    append(items, s.GRADW, 1, s.NX);
    items.emplace_back(g);
    reports.echo(layout, items);
    return g;
  };
  const double g1 = norm_and_list(pt::START_GRAD_OBJ);
  s.PHASE = 2;
  for (int pass = 1; pass <= 2; ++pass) {
    criterion.QUN(s.XC, s.FC);
    minimizers.QER(s.XEVAL, s.GRADW);
    if (stopped()) goto STOPPED_AT_START;
    const double g2 = norm_and_list(pt::START_GRAD_CON);
    if (g2 != 0.0) {
      s.PEN_R = g1 / g2;
      break;
    }
    reports.echo(pt::START_GRAD_ZERO);
    s.PENALTY_FLAG = 321;  // every inequality counts, satisfied or not
  }
  s.GG_FLAG = gg;
  s.PHASE = phase;
  s.PENALTY_FLAG = penalty;
}

P3:
  s.PEN_R = s.PEN_R * 4.0;

P4:
  if (s.GG_FLAG == 1) s.PHASE = 1;
  // Mend: the criterion taken at XEVAL would be that of the coefficient
  // start's last trial point, shown as the start point's → taken at X0.
  criterion.QUN(s.X0, s.F0);
  for (int i = 1; i <= s.NX; ++i) s.XC(i) = s.X0(i) + s.PHI / 10.0;
  criterion.QUN(s.XC, s.FC);
  if (s.GG_FLAG == 1) {
    s.PHASE = 2;
    criterion.QUN(s.XC, s.F2C);
  }
  // The base method's first search starts at X0 with the entry value of
  // another point, FC: the search may try once more with F0.
  minimizers.stage_first_search = s.GG_FLAG == 0;
  minimizers.stage_start = s.X0;
  minimizers.stage_start_value = s.F0;

P5:
  if (s.PENALTY_FLAG == 0 && s.GG_FLAG == 0 && s.DERIV_MODE == 1) criterion.QUN(s.XEVAL, s.FC);
  mark = RUNNING;
  if (s.STOP_FLAG != 1) ++stages_run;
  dispatch.QDBEGI(s.NVAR, s.NFUNC, s.X0, s.CONT_ANS, s.METHOD, s.BASE, s.POWELL_MODE, s.VM_METHOD);
  if (s.MQUIT != 1 && s.STOP_FLAG != 1) {
    mark = FINISHED;
    if (s.GG_FLAG == 1) goto R;
    if (s.PENALTY_FLAG == 1) goto S;
    goto R;
  }
  if (s.BASE == 2 || s.METHOD == 1 || s.METHOD == 5) goto R;
  if (s.GG_FLAG == 1 && s.PHI < s.CONVER) goto R;
  s.FC = s.F0;  // abandoned or stopped: back to the stage's base point
  s.XC = s.X0;

  goto R;

STOPPED_AT_START:
  // Mend: stopped before the stage evaluated its start, the report would show a value of an earlier
  // run → the start point's own (one evaluation, the stop request held aside).
  {
    const int stop = s.STOP_FLAG, diverged = s.STOP_DIVERGED;
    s.STOP_FLAG = 0;
    if (s.GG_FLAG == 1) s.PHASE = 1;
    criterion.QUN(s.X0, s.F0);
    s.STOP_FLAG = stop;
    s.STOP_DIVERGED = diverged;
  }
  s.FC = s.F0;
  s.XC = s.X0;

R:
  reports.QPT1();
  if (s.STOP_FLAG == 1 && s.PENALTY_FLAG == 1 && s.GG_FLAG == 0) {
    // Mend: a stopped run's final report would give the last trial's objective → the result's.
    s.XEVAL = s.BASE == 2 ? s.X0 : s.XC;
    problem.QROBLM(3);
  }
  if (s.STOP_FLAG == 1 || s.PEN_STAGE > s.PEN_STAGES || feasible_end || s.PENALTY_FLAG != 1 ||
      s.GG_FLAG != 0)
    return;

S:  // next stage from the result of this one
  stage_iterations = s.NITER;
  s.NITER = 0;
  if (s.BASE == 2) {
    s.XC = s.X0;
    s.XEVAL = s.X0;
  } else {
    s.X0 = s.XC;
    s.XEVAL = s.XC;
  }
  s.PEN_STAGE = s.PEN_STAGE + 1;
  s.KQ = s.NVERT;
  criterion.QUMR();
  v = std::sqrt(s.SVIOL);
  reports.echo(pt::STAGE_LINE, {Item::count(s.PEN_STAGE - 1), v});
  // Mend: a feasible result that ends the stages early would leave the final
  // report the objective of the method's last trial point → evaluated at the
  // result then too, as after the last stage.
  if (s.PEN_STAGE >= s.PEN_STAGES + 1 || v == 0.0) problem.QROBLM(3);
  if (v == 0.0) note_end(s.RUN_END, RunEnd::FeasibleStage);
  else if (s.PEN_STAGE >= s.PEN_STAGES + 1) note_end(s.RUN_END, RunEnd::StageLimit);
  if (v == 0.0 && mark == RUNNING) return;
  if (v == 0.0) {
    // The count jumps past the last stage.
    // Mend: a number of stages beyond the integers could not be passed → the end is also a flag.
    const double past = s.PEN_STAGES + 2.0;
    s.PEN_STAGE = past >= 2147483647.0 ? 2147483647 : past <= -2147483648.0 ? -2147483647 - 1
                                                                            : static_cast<int>(past);
    feasible_end = true;
  }
  if (s.PEN_STAGE >= s.PEN_STAGES + 1 || feasible_end) {
    // Mend: the report after the last stage would count the iterations reset
    // for a next stage (0, or 1 for Powell's method) → those of the stage.
    s.NITER = stage_iterations;
    goto R;
  }
  if (s.BASE == 2) goto P2;
  goto P3;
}

}  // namespace kvam
