// The Fletcher-Reeves conjugate-gradient method (QIFLET).
#include "penalty/penalty.h"
#include "penalty/texts.h"
#include "common/shared_state.h"
#include "textio/text.h"

namespace kvam {

// QIFLET: conjugate gradients with the Fletcher-Reeves coefficient from X0
// (F0 its criterion; FC the criterion at the shifted point XC, where the
// first gradient is taken).  Restarts along the anti-gradient every NX + 1
// iterations and after every search without improvement.
// Out: X0/XC and FC the best point and value, NITER; MQUIT = 1 when a search
// abandoned the run.  A stop request is noticed after the gradient of each
// new point.
void Penalty::QIFLET() {
  const int N = s.NX;
  double gamma = 0.0, gamma_prev = 0.0;  // squared gradient norms, now and before
  int since_restart = 0;
  int key = 0;

  s.MQUIT = 0;
  base_heading("(/,/,20X,'OПTИMИЗАЦИЯ ПO METOДУ ФЛETЧEPA-PИBCA')");

  s.NITER = 0;
  since_restart = N + 1;
  if (s.PENALTY_FLAG == 0 && s.DERIV_MODE == 1) s.F0 = s.FC;

  QER(s.X0, s.GRADW);
  iteration_line(s.OUT_UNIT, s.NITER, s.F0, s.X0);

  for (;;) {
    gamma = 0.0;
    for (int i = 1; i <= N; ++i) gamma = gamma + s.GRADW(i) * s.GRADW(i);
    // Mend: a zero gradient norm at the previous point would divide by zero → the step restarts
    // along the anti-gradient.
    bool restart = since_restart == N + 1 || gamma_prev == 0.0;
    if (!restart)
      for (int i = 1; i <= N; ++i) s.DIR(i) = gamma * s.DIR(i) / gamma_prev - s.GRADW(i);

    for (;;) {
      if (restart) {
        if (s.PRINT_MODE == 1) t.write(s.OUT_UNIT, "(' - - - -  ГPAДИEHTHЫЙ ШAГ  - - - -')");
        since_restart = 0;
        for (int i = 1; i <= N; ++i) s.DIR(i) = -s.GRADW(i);
      }
      QEARCH();
      if (s.MQUIT == 1) return;
      if (s.FC < s.F0) break;
      restart = true;
    }

    QER(s.X0, s.GRADW);
    since_restart = since_restart + 1;
    if (s.STOP_FLAG == 1) return;
    QGR();
    s.NITER = s.NITER + 1;

    QONVRG(s.GRADW, key);
    if (key == 1) {
      iteration_line(s.OUT_UNIT, s.NITER, s.FC, s.XC);
      return;
    }
    if (s.PRINT_MODE == 1) iteration_line(s.OUT_UNIT, s.NITER, s.FC, s.XC);

    gamma_prev = gamma;
    s.F0 = s.FC;
    for (int i = 1; i <= N; ++i) {
      s.SVEC(i) = s.XC(i) - s.X0(i);
      s.X0(i) = s.XC(i);
    }
  }
}

}  // namespace kvam
