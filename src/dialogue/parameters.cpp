// The method dialogues: QDONLP for the general problem, QDNLPB for the
// problem without constraints, and their one-question step routines.  Every
// question follows the one answer-checking pattern of Prompts::ask; the
// answers stay in the shared cells for the dispatch and the methods.
#include <vector>

#include "common/shared_state.h"
#include "dialogue/driver.h"
#include "prompts/prompts.h"
#include "textio/text.h"

namespace kvam {

namespace {
bool in(int v, int lo, int hi) { return v >= lo && v <= hi; }
const auto any = [] { return true; };
}  // namespace

// The method cells both dialogues clear before they ask: no method, no base
// method, no penalty, no weights.
void Driver::reset_method_choice() {
  s.GG_FLAG = 0;
  s.PENALTY_FLAG = 0;
  s.KEEP_WEIGHTS = 0;
  s.PARETO_ON = 0;
  s.METHOD = 0;
  s.BASE = 0;
  s.VM_METHOD = 0;
}

// QDONLP: the general-problem dialogue.  Answer order in an answer file:
// 8, 9, [10], then 17 for the flexible tolerance method and the
// gradient-random search; 11, [16], 22, [27], [19], 18, 17, [13] for the
// penalty method; 16, 22, [27], [19], 17, [12] for the method of gradients.
void Driver::QDONLP() {
  reset_method_choice();

  int& m = general_answer_;
  for (;;) {
    prompts.ask(8, {m}, [&] { return in(m, 1, 4); });
    if (s.NEQ == 0 || m != 2) break;
    // The gradient-random search admits no equality constraints.
    if (s.INPUT_SRC == 2) {
      prompts.QDOSHI(s.DIALOG_MODE);
      s.INPUT_SRC = 1;
    }
    prompts.QVFORT(35);
  }
  prompts.ask(9, {s.PARETO_ON}, [&] { return in(s.PARETO_ON, 0, 1); });
  if (s.PARETO_ON != 0) {
    std::vector<Target> weights;
    append(weights, s.PARETO, 1, s.NCON);
    prompts.ask(10, weights, any, {});
  }
  if (m == 1 || m == 2) {
    s.METHOD = m == 1 ? 1 : 5;
    QDPRIN(s.DIALOG_MODE, s.PRINT_MODE, m);
    return;
  }
  int& b = base_answer_;
  if (m == 3) {
    s.PENALTY_FLAG = 1;
    prompts.ask(11, {b}, [&] { return in(b, 1, 4); });
    if (b == 1) {
      s.BASE = 3;
      QDNETA(s.DIALOG_MODE, s.VM_METHOD);
    }
    if (b == 2) s.BASE = 2;
    if (b == 3) s.BASE = 6;
    if (b == 4) s.BASE = 5;
  }
  if (m == 4) {
    s.GG_FLAG = 1;
    s.BASE = 3;
    s.LINE_MODE = 1;
    QDNETA(s.DIALOG_MODE, s.VM_METHOD);
  }
  QDSEAR(s.DIALOG_MODE, s.STEP_MODE, s.STEP0);
  if (s.STEP_MODE != 55 && s.BASE != 2) QDCHIS(s.DIALOG_MODE, s.DERIV_MODE, s.PRED);
  if (s.GG_FLAG != 1) QDMASH(s.DIALOG_MODE, s.LINE_MODE);
  QDPRIN(s.DIALOG_MODE, s.PRINT_MODE, m);
  // The general dialogue does not ask for Powell's mode: no extrapolation.
  if (b == 2) s.POWELL_MODE = 1;
  if (s.GG_FLAG == 1 && s.STEP_MODE != 55) prompts.ask(12, {s.MG_SWITCH}, any);
  if (s.STEP_MODE != 55 && s.GG_FLAG != 1 && s.PENALTY_FLAG == 1)
    prompts.ask(13, {s.PEN_COEF, s.PEN_STAGES}, any);
}

// QDNLPB: the dialogue of the problem without constraints.  Answer order:
// 14, [16], then 17 for the flexible tolerance method and the
// gradient-random search; otherwise [21], 22, [27], [19], 18, 17, [20].
void Driver::QDNLPB() {
  s.DERIV_MODE = 0;
  reset_method_choice();
  int& m = unconstrained_answer_;
  QDNLP0(s.DIALOG_MODE, s.METHOD, s.BASE, s.VM_METHOD, m);
  if (s.METHOD == 1 || s.METHOD == 5) {
    QDPRIN(s.DIALOG_MODE, s.PRINT_MODE, m);
    return;
  }
  if (s.BASE != 2) QDPROI(s.DIALOG_MODE, s.PROBLEM_TYPE, s.DERIV_AVAIL, s.DERIV_MODE);
  QDSEAR(s.DIALOG_MODE, s.STEP_MODE, s.STEP0);
  if (s.DERIV_MODE != 1 && s.STEP_MODE != 55 && s.BASE != 2)
    QDCHIS(s.DIALOG_MODE, s.DERIV_MODE, s.PRED);
  QDMASH(s.DIALOG_MODE, s.LINE_MODE);
  QDPRIN(s.DIALOG_MODE, s.PRINT_MODE, m);
  if (s.BASE == 2) QDICON(s.DIALOG_MODE, s.POWELL_MODE);
}

// QDNLP0: the method of the problem without constraints (message 14).
void Driver::QDNLP0(int&, int& METHOD, int& BASE, int& VM_METHOD, int& answer) {
  prompts.ask(14, {answer}, [&] { return in(answer, 1, 6); });
  switch (answer) {
    case 1: METHOD = 1; break;
    case 2: METHOD = 5; break;
    case 3: BASE = 2; break;
    case 4:
      BASE = 3;
      QDNETA(s.DIALOG_MODE, VM_METHOD);
      break;
    case 5: BASE = 6; break;
    case 6: BASE = 5; break;
    default: break;
  }
}

// QDNETA: the variable-metric method (message 16).
void Driver::QDNETA(int&, int& VM_METHOD) {
  prompts.ask(16, {VM_METHOD}, [&] { return in(VM_METHOD, 1, 6); });
}

// QDPRIN: the print mode (message 17); the full mode 3 only for the flexible
// tolerance method (method answer 1 in both dialogues).
void Driver::QDPRIN(int&, int& PRINT_MODE, int& method_answer) {
  prompts.ask(17, {PRINT_MODE}, [&] {
    return in(PRINT_MODE, 1, 2) || (PRINT_MODE == 3 && method_answer == 1);
  });
}

// QDMASH: the line-search mode (message 18).
void Driver::QDMASH(int&, int& LINE_MODE) {
  prompts.ask(18, {LINE_MODE}, [&] { return in(LINE_MODE, 1, 2); });
}

// QDICON: Powell's mode (message 20).
void Driver::QDICON(int&, int& POWELL_MODE) {
  prompts.ask(20, {POWELL_MODE}, [&] { return in(POWELL_MODE, 1, 2); });
}

// QDSEAR: how the start step is chosen (message 22), and the step itself
// (message 27) when it is typed.
void Driver::QDSEAR(int&, int& STEP_MODE, double& STEP0) {
  int a = 0;
  prompts.ask(22, {a}, [&] { return in(a, 1, 4); });
  if (a == 1) STEP_MODE = 12345;
  if (a == 2) STEP_MODE = 55;
  if (a == 3) STEP_MODE = 88;
  if (a == 4) {
    prompts.ask(27, {STEP0}, any);
    STEP_MODE = 77;
  }
}

// QDCHIS: the derivative accuracy value (message 19).  The question is shown
// in dialogue mode in any case, but an answer is read only for numerical
// differentiation.
void Driver::QDCHIS(int&, int& DERIV_MODE, double& PRED) {
  if (DERIV_MODE != 2) {
    if (s.DIALOG_MODE == 1) prompts.QVFORT(19);
    return;
  }
  prompts.ask(19, {PRED}, any);
  if (s.OUT_UNIT != DISPLAY) t.write(s.OUT_UNIT, "(1X,'ПPEДEЛЬНОЕ ЗНАЧЕНИE (PRED) =  ',F10.3,/)", {PRED});
}

// QDPROI: numerical or analytical differentiation (message 21, asked only
// when analytical derivatives exist for a problem without constraints).
void Driver::QDPROI(int&, int& PROBLEM_TYPE, int& DERIV_AVAIL, int& DERIV_MODE) {
  int c = 1;
  if (!(PROBLEM_TYPE == 1 || DERIV_AVAIL == 2)) prompts.ask(21, {c}, [&] { return in(c, 1, 2); });
  DERIV_MODE = c == 1 ? 2 : 1;
  if (DERIV_MODE == 2) t.write(s.OUT_UNIT, "(1X,'ЧИCЛEHHOE ДИФФEPEHЦИPOBAHИE')");
  if (DERIV_MODE == 1) t.write(s.OUT_UNIT, "(1X,'AHAЛИTИЧECKOE ДИФФEPEHЦИPOBAHИE')");
}

}  // namespace kvam
