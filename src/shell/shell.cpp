#include "shell/shell.h"

#include "common/exit.h"
#include "common/shared_state.h"
#include "dialogue/driver.h"
#include "population/population.h"
#include "prompts/prompts.h"
#include "textio/text.h"

namespace kvam {

Shell::Shell(SharedState& st, Text& tx, Prompts& pp, Driver& dr, Population& po)
    : s(st), t(tx), prompts(pp), driver(dr), population(po) {}

void Shell::QODBBD() {
  for (int i = 1; i <= MAXVAR; ++i) {
    s.XLO(i) = s.XLO0(i);
    s.XHI(i) = s.XHI0(i);
    s.XST(i) = s.XPROG(i);
    s.XREL(i) = (s.XPROG(i) - s.XLO0(i)) / (s.XHI0(i) - s.XLO0(i));
  }
}

void Shell::QVFORT_G(int n) {
  if (n == 2)
    t.write(CONSOLE, "(/,A,$)", {" ЦЕЛЬ и ОГРАНИЧЕНИЯ РАССЧИТЫВАЮТСЯ СОВМЕСТНО - 1, ПО ОТДЕЛЬНОСТИ - 2"});
  else
    t.write(CONSOLE, "(/,A,$)", {" ЗАДАТЬ РЕЖИМ РАБОТЫ  : КВАМ - 1, ГЕНЕТИКА - 2"});
}

void Shell::QEGIN() {
  QODBBD();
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
  s.RUN_MODE = 777;
  driver.QPTIM();
  throw ProgramExit{EXIT_FINISHED};  // the driver ends the program itself
}

void Shell::GEN_BEGIN_MIRT_KAS() {
  population.GENET_ALGOR(GEN_NVAR, GEN_NCON, GEN_UNUSED, MINIMIZE, CLOSE_PERCENT);
  t.flush_all();  // the search's files are whole the moment it ends
  throw ProgramExit{EXIT_FINISHED};
}

}  // namespace kvam
