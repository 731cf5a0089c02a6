// QDBEGI: starts the one method the dialogue chose and appends the two
// evaluation counts of the run to the debug file.
#include "run/dispatch.h"

#include "common/shared_state.h"
#include "penalty/penalty.h"
#include "randomsearch/random_search.h"
#include "textio/text.h"
#include "tolerance/tolerance.h"

namespace kvam {

Dispatch::Dispatch(SharedState& st, Text& tx, Penalty& pe, Tolerance& to, RandomSearch& rs)
    : s(st), t(tx), penalty(pe), tolerance(to), random_search(rs) {}

// In: METHOD, BASE, POWELL_MODE, VM_METHOD, STOP_FLAG, NINCALL, NEQCALL.
// CONT_ANS is passed through unused.  With STOP_FLAG already set nothing at
// all happens.
void Dispatch::QDBEGI(int& NVAR, int& NFUNC, Point& X0, int&, int& METHOD, int& BASE,
                      int& POWELL_MODE, int& VM_METHOD) {
  if (s.STOP_FLAG == 1) return;
  if (METHOD == 1) tolerance.QID();
  else if (METHOD == 5) random_search.QLUTCH(NVAR, NFUNC, X0);
  else if (BASE == 2) penalty.QIPOWE(POWELL_MODE);
  else if (BASE == 3) penalty.QIALL(VM_METHOD);
  else if (BASE == 5) penalty.QIPRIC();
  else if (BASE == 6) penalty.QIFLET();
  if (debug_on_ == 1) {
    // Created at the first method start of the program and written from its
    // start; later opens find it connected and keep the position.
    t.open(DEBUG_UNIT, "z_KVAM_OTLADKA.txt", OpenMode::Replace, CodePage::CP1251);
    t.write_free(DEBUG_UNIT, {"количество обращений к ограничениям-неравенствам =", s.NINCALL});
    t.write_free(DEBUG_UNIT, {"количество обращений к ограничениям-равенствам =", s.NEQCALL});
  }
}

}  // namespace kvam
