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
#include "dialogue/driver.h"
#include "problem/problem.h"
#include "prompts/prompts.h"
#include "report/reports.h"
#include "run/runner.h"
#include "textio/text.h"

namespace kvam {

namespace {
bool in(int v, int lo, int hi) { return v >= lo && v <= hi; }
}  // namespace

Driver::Driver(SharedState& st, Text& tx, Problem& pr, Prompts& pp, Reports& rp, Runner& ru)
    : s(st), t(tx), problem(pr), prompts(pp), reports(rp), runner(ru) {}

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

  runner.open_run();
  if (s.PROBLEM_TYPE != 2) {
    prompts.ask(38, {s.SIZE, s.CONVER},
                  [&] { return !(s.SIZE < s.CONVER || s.SIZE <= 0.0 || s.CONVER < 0.0); });
  }
  if (s.PROBLEM_TYPE == 2) QDNLPB();
  else QDONLP();
  runner.settle();
  start_point();
  runner.run_method();
}

// Step 5: the start point.
void Driver::start_point() {
  prompts.ask(6, {s.START_MODE}, [&] { return in(s.START_MODE, 1, 4); });
  if (s.START_MODE == 2) {
    // Typed coordinates always come from the console, which ends batch mode
    // for this run.
    s.DIALOG_MODE = 1;
    s.INPUT_SRC = 1;
    std::vector<Target> coords;
    append(coords, s.X0, 1, s.NVAR);
    prompts.ask(7, coords, [] { return true; }, {});
  }
  runner.take_start();
}

}  // namespace kvam
