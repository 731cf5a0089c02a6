// QPTIM/QPTIMT: the driver of the dialogue optimization system.  It asks the
// fixed problem description once, then loops over runs: per-run questions,
// accuracy values, the method dialogue, the start point, the derived indices,
// the start listing, the method, the reports and the continue-or-finish
// question.  The program ends here when the user answers 0 (finish).
#include <cmath>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "common/exit.h"
#include "common/shared_state.h"
#include "criterion/criterion.h"
#include "dialogue/dispatch.h"
#include "dialogue/driver.h"
#include "dialogue/stages.h"
#include "problem/problem.h"
#include "prompts/prompts.h"
#include "report/reports.h"
#include "textio/text.h"
#include "tolerance/tolerance.h"
#include "problem/trace.h"

namespace kvam {

namespace {
// The golden ratio as the original stores it (single precision); the three
// powers of its inverse are the golden-section fractions of the methods.
constexpr double GOLDEN = 1.6180340051651;
// 0.05 and 1e-19 as the single-precision constants they were.
constexpr double FIVE_PERCENT = 0.05000000074505806;
constexpr double FEASBL_FAILED = 9.999999682655225e-20;

bool in(int v, int lo, int hi) { return v >= lo && v <= hi; }
}  // namespace

Driver::Driver(SharedState& st, Text& tx, Problem& pr, Prompts& pp, Criterion& cr, Reports& rp,
               Tolerance& to, Dispatch& di, Stages& sg)
    : s(st), t(tx), problem(pr), prompts(pp), criterion(cr), reports(rp), tolerance(to),
      dispatch(di), stages(sg) {}

// Whether the size answer describes the loaded problem: NVAR = N, NEQ its
// equalities, NFUNC its own inequalities and NINEQ from NFUNC up to NFUNC plus
// its bound constraints (the first NINEQ are taken); for the problem without
// constraints NVAR = N alone.
bool Driver::fits(const UserProblem& u) const {
  if (s.PROBLEM_TYPE == 2) return s.NVAR == u.n;
  return s.NVAR == u.n && s.NEQ == u.n_eq && s.NFUNC == u.n_ineq && s.NINEQ >= u.n_ineq &&
         s.NINEQ <= u.n_ineq + u.bound_count();
}

void Driver::QPTIM() {
  startup();
  for (;;) run_pass();
}

// Step 1: once per program.
void Driver::startup() {
  s.BATCH_UNIT = ANSWER_FILE;
  s.CON_UNIT = DISPLAY;
  s.STOP_FLAG = 0;
  s.INPUT_SRC = 1;
  s.DIALOG_MODE = 1;
  t.open(DISPLAY, "CON", OpenMode::Replace, CodePage::CP866);
  t.open(PRINTER, "PRNN", OpenMode::Replace, CodePage::CP866);
  t.open(LOG, "DIALOUT2", OpenMode::Replace, CodePage::CP866);
  t.write(CONSOLE, "(/,/,/,'--***   К В А М  (КВАМ)  ***--',/,/)");
  prompts.QVFORT(1);

  const Prompts::Options console{.always_show = true, .console_only = true};
  prompts.ask(2, {s.PROBLEM_TYPE}, [&] { return in(s.PROBLEM_TYPE, 1, 2); }, console);
  if (s.PROBLEM_TYPE == 2) {
    int a = 0;
    // Analytic derivatives (answer 2) need a loaded problem that gives its
    // gradient; the built-in problem keeps its answer.
    const UserProblem* u = problem.user();
    prompts.ask(3, {a}, [&] { return in(a, 1, 2) && !(a == 2 && u && !u->has_gradient()); }, console);
    s.DERIV_AVAIL = a == 1 ? 2 : 1;
    s.DERIV_MODE = 1;
  }
  if (s.PROBLEM_TYPE == 1) s.DERIV_MODE = 2;
  s.NEQ = 0;
  s.NINEQ = 0;
  s.NFUNC = 0;
  s.SIZE = 1.0;
  s.CONVER = 1.0000000180025095e-35;

  for (;;) {
    if (s.PROBLEM_TYPE == 1)
      prompts.ask(5, {s.NVAR, s.NEQ, s.NINEQ, s.NFUNC}, [] { return true; }, console);
    else
      prompts.ask(36, {s.NVAR}, [] { return true; }, console);
    prompts.ask(37, {s.FINAL_RUN}, [&] { return in(s.FINAL_RUN, 0, 1); }, console);
    // Mend: the sum of two counts near the 4-byte limit would wrap past the check → 8 bytes.
    const std::int64_t sum = std::int64_t{s.NEQ} + s.NINEQ;
    bool wrong = s.NVAR <= s.NEQ || s.NINEQ < s.NFUNC || s.NFUNC < 0 || sum > 100 || sum < 0 ||
                 s.NINEQ < 0 || s.NINEQ > 100 || s.NEQ < 0 || s.NEQ > 100 || s.NVAR > 50 ||
                 s.NVAR < 1;
    // A loaded problem: the answer must describe it.
    if (const UserProblem* u = problem.user()) wrong = wrong || !fits(*u);
    if (!wrong) break;
    prompts.QDOSHI(s.DIALOG_MODE);
  }

  s.NCON = s.NEQ + s.NINEQ;
  s.CONT_ANS = 123;
  s.SVIOL = 0.0;
  s.PEN_COEF = 1.0;
  s.START_MODE = 2;
  s.PEN_OFFSET = 0.0;
  s.PASS_MARK = 123;
  t.write(CONSOLE, "(/,' --------------   BBОД ПОСТОЯННЫХ ПАРАМЕТРОВ ЗАВЕРШЕН   -----------',/)");
}

// Opens the report file or the answer file on the name just typed.  With
// answers from a terminal, a name that cannot be opened (a report file that
// exists, an answer file that does not) is one line on standard error and
// the same question again: a typing mistake must not end the session and
// lose its results.  Piped answers end with the diagnostic, as scripts expect.
// Mend: on a terminal one typing mistake in a file name would end the session and lose its
// answers and results → the name is asked again there; piped answers still end the program.
bool Driver::open_named_file(int unit, const std::string& name, bool report) {
  const OpenMode mode = report ? OpenMode::New : OpenMode::Existing;
  if (!t.console().input_is_terminal()) {
    t.open(unit, name, mode, CodePage::CP866);
    return true;
  }
  std::string why;
  if (t.try_open(unit, name, mode, CodePage::CP866, why)) return true;
  t.flush_all();
  std::cerr << "kvam: \"" << name << "\": " << why << "; type another name\n";
  t.console().take_back_answer();
  return false;
}

// QDPROD: the continue-or-finish question, always shown and answered on the
// console.
void Driver::QDPROD(int&, int& CONT_ANS) {
  prompts.ask(15, {CONT_ANS}, [&] { return in(CONT_ANS, 0, 1); },
                {.always_show = true, .console_only = true});
}

void Driver::finish() {
  t.write(CONSOLE, "(1X)");
  reports.echo("(1X,3(/),18X,' * * * *  К В А М  ЗABEPШИЛA PAБOTУ  * * * *',/,/)");
  t.write(CONSOLE, "(34X,'ДО СВИДАНИЯ  !')");
  for (int unit : {PRINTER, DISPLAY, REPORT_FILE, LOG}) t.close(unit);
  t.flush_all();
  throw ProgramExit{EXIT_FINISHED};
}

// Steps 2 to 9: one run.
void Driver::run_pass() {
  s.INPUT_SRC = 1;
  s.GG_GO = 1;
  if (s.PASS_MARK != 123) {
    QDPROD(s.DIALOG_MODE, s.CONT_ANS);
    t.write(CONSOLE, "(A)", {" \x1b[2J"});
  }
  s.PASS_MARK = 1234;
  if (s.CONT_ANS == 0) finish();

  // Per-run questions, always shown and answered on the console.
  const Prompts::Options console{.always_show = true, .console_only = true};
  prompts.ask(4, {s.DIALOG_MODE}, [&] { return in(s.DIALOG_MODE, 0, 1); }, console);
  int d = 0;
  prompts.ask(31, {d}, [&] { return in(d, 1, 3); }, console);
  s.OUT_UNIT = d == 1 ? DISPLAY : d == 2 ? REPORT_FILE : PRINTER;
  if (s.OUT_UNIT == REPORT_FILE) {
    // Mend: at the end of input the name would be asked again forever → a failed read ends the
    // program, as a name that cannot be opened does.
    // Mend: a name cut to its first 12 characters would create another file than the one named →
    // the whole name as typed (without trailing blanks), here and for the answer file.
    std::string name;
    do {
      prompts.QVFORT(33);
      if (t.read_line(CONSOLE, name) != 0) t.fatal(CONSOLE, "the report file name cannot be read");
    } while (!open_named_file(REPORT_FILE, trim_right(name), true));
  }
  if (s.DIALOG_MODE != 1) {
    int b = 0;
    prompts.ask(32, {b}, [&] { return in(b, 1, 2); }, console);
    if (b == 1) {
      std::string name;
      do {
        do prompts.QVFORT(34);
        while (t.read_line(CONSOLE, name) != 0);
      } while (!open_named_file(ANSWER_FILE, trim_right(name), false));
      s.BATCH_UNIT = ANSWER_FILE;
      s.INPUT_SRC = 2;
    }
  }

  // Run set-up.
  problem.QODSBS();
  if (s.OUT_UNIT != DISPLAY) t.write(s.OUT_UNIT, "(1X,2(/),35X,5('* '),/)");
  else t.write(LOG, "(1X,2(/),35X,5('* '),/)");
  s.FINAL_REPORT = 0;
  s.STOP_FLAG = 0;
  s.PEN_R = 0.0;
  if (s.PROBLEM_TYPE != 2) {
    prompts.ask(38, {s.SIZE, s.CONVER},
                  [&] { return !(s.SIZE < s.CONVER || s.SIZE <= 0.0 || s.CONVER < 0.0); });
  }
  if (s.PROBLEM_TYPE == 2) QDNLPB();
  else QDONLP();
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

  start_point();
  derived_values();

  // Start listing: on the display, or only in the log when the display is
  // the report device.
  int saved = s.OUT_UNIT;
  s.OUT_UNIT = saved == DISPLAY ? LOG : DISPLAY;
  reports.QRITEX();
  s.OUT_UNIT = saved;

  // The trace covers the method from its start to the end of its reports.
  if (Trace* trace = problem.trace) {
    trace->set_constraints(s.NEQ, s.NINEQ);
    trace->begin_run(method_name(s), s.NVAR);
  }
  method_start();
  if (Trace* trace = problem.trace) trace->end_run();
}

// Step 5: the start point.
void Driver::start_point() {
  prompts.ask(6, {s.START_MODE}, [&] { return in(s.START_MODE, 1, 4); });
  if (s.START_MODE == 4)
    for (int i = 1; i <= s.NVAR; ++i) s.X0(i) = s.XPROG(i);
  if (s.START_MODE == 1)
    for (int i = 1; i <= s.NVAR; ++i) s.X0(i) = 0.5;
  if (s.START_MODE == 2) {
    // Typed coordinates always come from the console, which ends batch mode
    // for this run.
    s.DIALOG_MODE = 1;
    s.INPUT_SRC = 1;
    std::vector<Target> coords;
    append(coords, s.X0, 1, s.NVAR);
    prompts.ask(7, coords, [] { return true; }, {});
  }
  for (int i = 1; i <= s.NVAR; ++i) {
    s.XC(i) = s.X0(i);
    s.XEVAL(i) = s.X0(i);
  }
}

// Step 6: the derived indices and constants.
void Driver::derived_values() {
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

// Step 8: the method start and step 9, the reports.
void Driver::method_start() {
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
void Driver::feasible_start() {
  criterion.QUMR();
  s.RVIOL(s.NVERT) = std::sqrt(s.SVIOL);
  reports.echo("(/,/,' HAЧAЛЬHOE ЗHAЧEHИE KPИTEPИЯ CXOДИMOCTИ - ',E12.5,/,' CУMMA HAPУШEHHЫX OГPAHИЧEHИЙ           - ',E12.5)",
       {s.PHI, s.RVIOL(s.NVERT)});
  s.DIALOG_MODE = 1;
  s.INPUT_SRC = 1;
  prompts.ask(42, {s.FEAS_ON}, [&] { return in(s.FEAS_ON, 0, 1); }, {.console_only = true});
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
