// The steps of a run after its questions: the standard settings and the
// start step, the start point, the derived indices, the start listing, the
// method start and the reports.
#include "run/runner.h"

#include <cmath>
#include <vector>

#include "common/shared_state.h"
#include "criterion/criterion.h"
#include "problem/gate.h"
#include "problem/problem.h"
#include "problem/trace.h"
#include "prompts/prompts.h"
#include "report/reports.h"
#include "run/dispatch.h"
#include "run/stages.h"
#include "textio/text.h"
#include "tolerance/tolerance.h"

namespace kvam {

namespace {
// The golden ratio as the original stores it (single precision); the three
// powers of its inverse are the golden-section fractions of the methods.
constexpr double GOLDEN = 1.6180340051651;
// 0.05 and 1e-19 as the single-precision constants they were.
constexpr double FIVE_PERCENT = 0.05000000074505806;
constexpr double FEASBL_FAILED = 9.999999682655225e-20;
}  // namespace

Runner::Runner(SharedState& st, Text& tx, Problem& pr, Questions& qu, Criterion& cr, Reports& rp,
               Tolerance& to, Dispatch& di, Stages& sg)
    : s(st), t(tx), problem(pr), questions(qu), criterion(cr), reports(rp), tolerance(to),
      dispatch(di), stages(sg) {}

// Steps 4.1 to 4.3 of a run.
void Runner::open_run() {
  problem.QODSBS();
  if (s.OUT_UNIT != DISPLAY) t.write(s.OUT_UNIT, "(1X,2(/),35X,5('* '),/)");
  else t.write(LOG, "(1X,2(/),35X,5('* '),/)");
  s.FINAL_REPORT = 0;
  s.STOP_FLAG = 0;
  s.RUN_END = RunEnd::None;
  s.PEN_R = 0.0;
  if (problem.watch != nullptr) problem.watch->start();
}

// Steps 4.6 to 4.9 of a run.
void Runner::settle() {
  if (s.PENALTY_FLAG != 1) s.KEEP_WEIGHTS = 0;
  if (s.STEP_MODE == 55) {
    s.KEEP_WEIGHTS = 0;
    s.PARETO_ON = 0;
    s.PEN_OFFSET = 0.0;
    s.PEN_COEF = 1.0;
    s.PEN_STAGES = 3.0;
    s.PRED = 10000.0;
    s.MG_SWITCH = 0.20000000298023224;  // the single-precision 0.2
    s.STEP0 = s.SIZE * 1000;
  }
  s.NFCALL = 0;
  s.NDCALL = 0;
  s.NX = s.NVAR;
  s.NITER = 0;
  bool fixed_step = s.STEP_MODE == 55 || s.STEP_MODE == 88 || s.STEP_MODE == 77;
  if (!fixed_step && s.METHOD != 1 && s.METHOD != 5) {
    if (s.NFUNC == s.NINEQ) {
      s.STEP0 = s.SIZE * 1000;
    } else {
      // Twice the largest non-functional inequality at the origin.
      for (int i = 1; i <= s.NVAR; ++i) s.XEVAL(i) = 0.0;
      problem.QROBLM(2);
      double big = 0.0;
      for (int i = s.NEQ + s.NFUNC + 1; i <= s.NEQ + s.NINEQ; ++i)
        big = std::fmax(big, std::fabs(s.CVAL(i)));
      s.STEP0 = 2 * big;
      if (s.STEP0 == 0.0) s.STEP0 = s.SIZE * 1000;
    }
  }
}

// Steps 5.2 and 5.4: the start point.
void Runner::take_start() {
  if (s.START_MODE == 4)
    for (int i = 1; i <= s.NVAR; ++i) s.X0(i) = s.XPROG(i);
  if (s.START_MODE == 1)
    for (int i = 1; i <= s.NVAR; ++i) s.X0(i) = 0.5;
  for (int i = 1; i <= s.NVAR; ++i) {
    s.XC(i) = s.X0(i);
    s.XEVAL(i) = s.X0(i);
  }
}

// Step 6: the derived indices and constants.
void Runner::derived_values() {
  s.N1 = s.NVAR + 1;
  s.N2 = s.NVAR + 2;
  s.N3 = s.NVAR + 3;
  s.N4 = s.NVAR + 4;
  s.N5 = s.NVAR + 5;
  s.MP = s.NEQ + s.NINEQ;
  s.IQ_FIRST = s.NEQ + 1;
  s.IQ_LAST = s.NEQ + s.NINEQ;
  s.IOBJ = s.NEQ + s.NINEQ + 1;
  s.GR1 = 1 / GOLDEN;
  s.GR2 = s.GR1 * s.GR1;
  s.GR3 = s.GR2 * s.GR1;
  s.C5 = s.NVAR + 5;
  s.C6 = s.NVAR + 6;
  s.C7 = s.NVAR + 7;
  s.C8 = s.NVAR + 8;
  s.C9 = s.NVAR + 9;
  s.NVERT = s.NVAR - s.NEQ + 1;
  int m = s.NVAR - s.NEQ;
  if (s.NVERT < 3) {
    s.NVERT = 3;
    m = 2;
  }
  s.NVERT1 = m + 2;
  s.DIMF = m;
}

// Steps 6 to 9: derived values, start listing, method and reports.
void Runner::run_method() {
  derived_values();

  // Start listing: on the display, or only in the log when the display is
  // the report device.
  int saved = s.OUT_UNIT;
  s.OUT_UNIT = saved == DISPLAY ? LOG : DISPLAY;
  reports.QRITEX();
  s.OUT_UNIT = saved;

  // The trace covers the method from its start to the end of its reports;
  // a run that its start listing stopped (a key, or an objective beyond
  // 1e30) begins with the listing's request, which its report counts.
  if (Trace* trace = problem.trace) {
    trace->set_constraints(s.NEQ, s.NINEQ);
    trace->begin_run(method_name(s), s.NVAR, s.STOP_FLAG == 1);
  }
  method_start();
  if (Trace* trace = problem.trace) trace->end_run();
}

// Step 8: the method start and step 9, the reports.
void Runner::method_start() {
  if (s.METHOD == 1) {
    if (s.STOP_FLAG == 1) {
      // Mend: after a stop key during the start listing the report would name a vertex of an
      // earlier run, or no slot → the start point with the objective the listing computed.
      s.LOWX = 1;
      for (int i = 1; i <= s.NVAR; ++i) s.POLY(1, i) = s.X0(i);
      s.FPOLY(1) = s.CVAL(s.IOBJ);
    }
    dispatch.QDBEGI(s.NVAR, s.NFUNC, s.X0, s.CONT_ANS, s.METHOD, s.BASE, s.POWELL_MODE, s.VM_METHOD);
    reports.QPT1();
    reports.QPT2(s.POWELL_MODE);
    return;
  }
  s.KQ = s.NVERT;
  s.PHI = 2 * (s.NEQ + 1) * s.SIZE;
  s.PHIMIN = s.PHI;
  if (s.METHOD == 5) {
    if (s.PROBLEM_TYPE == 1) feasible_start();
    // Mend: after a stop key before the search its summary would give a stale objective for X0 →
    // X0's own.
    if (s.STOP_FLAG == 1) problem.QROBLK(s.X0, s.FRESULT, s.NVAR);
    dispatch.QDBEGI(s.NVAR, s.NFUNC, s.X0, s.CONT_ANS, s.METHOD, s.BASE, s.POWELL_MODE, s.VM_METHOD);
    reports.QPT1();
    reports.QPT2(s.POWELL_MODE);
    return;
  }
  // The penalty stages call QPT1 themselves.
  stages.run_stages();
  reports.QPT2(s.POWELL_MODE);
}

// Step 8.3: the start point of the gradient-random search is checked against
// the tolerance criterion and, when the user switches the search on, moved
// inside by the feasibility search.
void Runner::feasible_start() {
  criterion.QUMR();
  s.RVIOL(s.NVERT) = std::sqrt(s.SVIOL);
  reports.echo("(/,/,' HAЧAЛЬHOE ЗHAЧEHИE KPИTEPИЯ CXOДИMOCTИ - ',E12.5,/,' CУMMA HAPУШEHHЫX OГPAHИЧEHИЙ           - ',E12.5)",
       {s.PHI, s.RVIOL(s.NVERT)});
  s.DIALOG_MODE = 1;
  s.INPUT_SRC = 1;
  questions.ask(42, {s.FEAS_ON}, [&] { return s.FEAS_ON == 0 || s.FEAS_ON == 1; },
                {.console_only = true});
  if (s.RVIOL(s.NVERT) >= s.PHI) {
    reports.QRITEX();
    reports.echo("(' HAЧAЛЬHЫЙ BEKTOP HE УДOBЛETBOPЯET KPИTEPИЮ CXOДИMOCТИ! ! !')");
    s.KF = s.NVERT;
    s.STEP = FIVE_PERCENT * s.PHI;
    // With the search switched off X0 stays the point the user gave: the
    // slot KF of the polyhedron holds nothing of this run then.
    if (s.FEAS_ON == 1) {
      const double start_violation = s.RVIOL(s.KF);
      tolerance.QEASBL();
      // Mend: at coordinates near the largest doubles the search's
      // reflections overflow, and it could hand back a point with a
      // coordinate that is no number; as the base of the gradient-random
      // search such a coordinate was drawn again for ever, since no trial
      // around it lies in the box → a point with a coordinate that is no
      // number counts as not found, and X0 stays the point the user gave.
      bool defined = true;
      for (int i = 1; i <= s.NVAR; ++i) defined = defined && !std::isnan(s.POLY(s.KF, i));
      if (s.PHIMIN < FEASBL_FAILED || !defined)
        reports.echo("(/,'*** FEASBL HE HAXOДИT TOЧKУ ЛУЧШУЮ ЧEM BXOДHAЯ ***')");
      if (defined)
        for (int i = 1; i <= s.NVAR; ++i) s.X0(i) = s.POLY(s.KF, i);
      else
        s.RVIOL(s.KF) = start_violation;
      if (s.PHIMIN > FEASBL_FAILED && defined)
        reports.echo("(/,' BEKTOP HAЙДEHHЫЙ ПPOГPAMMOЙ И УДOBЛETBOPЯЮЩИЙ KPИTEPИЮ ДOПУCKA:')");
      std::vector<Item> x0;
      append(x0, s.X0, 1, s.NVAR);
      reports.echo("(1X,8E16.8)", x0);
      reports.echo("(' CУMMA HAPУШEHHЫX OГPAHИЧEHИЙ   - ',E10.3)", {s.RVIOL(s.KF)});
    }
  }
}

}  // namespace kvam
