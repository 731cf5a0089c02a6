/*
 * Starts the dialogue program: it fills the starting tables, announces a loaded problem, asks the
 * two start-up questions and hands over to the population search or the dialogue driver. The
 * answers stay in the shared state. Both paths end by throwing ProgramExit, so control never
 * returns to the caller of QEGIN.
 */
#include "shell/shell.h"

#include <cmath>
#include <iostream>
#include <string>

#include "common/exit.h"
#include "common/shared_state.h"
#include "dialogue/driver.h"
#include "population/population.h"
#include "problem/problem.h"
#include "prompts/prompts.h"
#include "textio/text.h"

namespace kvam {

Shell::Shell(SharedState& st, Text& tx, Problem& pb, Prompts& pp, Driver& dr, Population& po)
    : s(st), t(tx), problem(pb), prompts(pp), driver(dr), population(po) {}

void Shell::QODBBD() {
  for (int i = 1; i <= MAXVAR; ++i) {
    s.XLO(i) = s.XLO0(i);
    s.XHI(i) = s.XHI0(i);
    s.XST(i) = s.XPROG(i);
    // The start value's place within its bounds: with bounds 0 and 10, a start of 2.5 gives 0.25.
    // The bounds must differ, or this divides by zero.
    s.XREL(i) = (s.XPROG(i) - s.XLO0(i)) / (s.XHI0(i) - s.XLO0(i));
  }
}

// For 2 it asks whether objective and constraints are computed jointly (1) or separately (2);
// otherwise it asks for the mode, KVAM (1) or genetics (2).
void Shell::QVFORT_G(int n) {
  if (n == 2)
    t.write(CONSOLE, "(/,A,$)", {" ЦЕЛЬ и ОГРАНИЧЕНИЯ РАССЧИТЫВАЮТСЯ СОВМЕСТНО - 1, ПО ОТДЕЛЬНОСТИ - 2"});
  else
    t.write(CONSOLE, "(/,A,$)", {" ЗАДАТЬ РЕЖИМ РАБОТЫ  : КВАМ - 1, ГЕНЕТИКА - 2"});
}

void Shell::announce_problem() {
  const UserProblem& u = *problem.user();
  const int bounds = u.bound_count();
  auto num = [](int v) { return std::to_string(v); };
  // Put together from its pieces in the session's language.
  auto tr = [&](std::string_view piece) { return std::string(t.tr(piece)); };
  // The third size counts bounds as inequalities: 3 variables, 1 equality, 2 inequalities and 4
  // bounds give 3,1,6,2. Needs a loaded problem, as user() is dereferenced above.
  std::string line = tr(" ЗАДАЧА ") + u.name + " (" + u.source + tr("): РАЗМЕРНОСТЬ - ") + num(u.n) + "," +
                     num(u.n_eq) + "," + num(u.n_ineq + bounds) + "," + num(u.n_ineq);
  if (bounds > 0)
    line += tr(" (НЕРАВЕНСТВ ОТ ") + num(u.n_ineq) + tr(" ДО ") + num(u.n_ineq + bounds) + ")";
  line += tr(", БЕЗ ОГРАНИЧЕНИЙ - ") + num(u.n);
  t.write(CONSOLE, "(A)", {line});
}

void Shell::QEGIN() {
  QODBBD();
  if (problem.user()) announce_problem();
  for (;;) {
    QVFORT_G(1);
    t.write_free(CONSOLE);
    if (t.read_free(CONSOLE, {s.MODE_ANS}) != 0) continue;
    if (s.MODE_ANS != 1 && s.MODE_ANS != 2) {
      prompts.QDOSHI(s.ERR_QEGIN);
      continue;
    }
    QVFORT_G(2);
    t.write_free(CONSOLE);
    // A failed read or a wrong answer here goes back to the first question, not just to this one.
    if (t.read_free(CONSOLE, {s.EVAL_JOINT}) != 0) continue;
    if (s.EVAL_JOINT != 1 && s.EVAL_JOINT != 2) {
      prompts.QDOSHI(s.ERR_QEGIN);
      continue;
    }
    break;
  }
  if (s.MODE_ANS == 2) {
    s.RUN_MODE = 1;
    GEN_BEGIN_MIRT_KAS();
  }
  // Reached only for answer 1, since the population search does not return.
  s.RUN_MODE = 777;
  driver.QPTIM();
  throw ProgramExit{EXIT_FINISHED};  // the driver ends the program itself
}

void Shell::GEN_BEGIN_MIRT_KAS() {
  // A loaded problem: the search takes its sizes, and needs a finite box and
  // no equalities.
  if (const UserProblem* u = problem.user()) {
    std::string why;
    if (u->n_eq > 0) why = "it has equalities, which the population search does not take";
    // Stops at the first reason found, so equalities are reported before a missing bound.
    for (int i = 0; i < u->n && why.empty(); ++i)
      if (!std::isfinite(u->lower[static_cast<std::size_t>(i)]) || !std::isfinite(u->upper[static_cast<std::size_t>(i)]))
        why = "x" + std::to_string(i + 1) + " has no finite lower and upper bound; the population search draws its points in a finite box";
    if (!why.empty()) {
      t.flush_all();
      std::cerr << "kvam: the population search cannot run on the problem " << u->name << " (" << u->source
                << "): " << why << "\n";
      throw ProgramExit{EXIT_FATAL};
    }
    GEN_NVAR = u->n;
    // Bounds count as constraints here: 3 variables bounded on both sides and 2 inequalities give
    // 2 + 6 = 8.
    GEN_NCON = u->n_ineq + u->bound_count();
    GEN_UNUSED = GEN_NCON;
  }
  population.GENET_ALGOR(GEN_NVAR, GEN_NCON, GEN_UNUSED, MINIMIZE, CLOSE_PERCENT);
  t.flush_all();  // the search's files are whole the moment it ends
  throw ProgramExit{EXIT_FINISHED};
}

}  // namespace kvam
