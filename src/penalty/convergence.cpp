// The convergence criterion PHI from the window of the last points (QGR) and
// the classical convergence test of one iteration (QONVRG).
#include <cmath>

#include "penalty/penalty.h"
#include "penalty/texts.h"
#include "common/shared_state.h"
#include "textio/text.h"

namespace kvam {

// QGR: PHI = spread of the window rows 1..NVERT around their centroid (row
// NVERT1), times (NEQ+1)/NVERT; PHIMIN = PHI, halved from the 500th
// iteration on.  Ends the gradient method when PHI < CONVER.  After the
// start call (NITER = 0) the window drops its oldest row and takes XC.
void Penalty::QGR() {
  if (s.PENALTY_FLAG == 0 && s.GG_FLAG == 0 && s.PRINT_MODE == 2 && s.DERIV_MODE == 1) return;
  for (int i = 1; i <= s.NX; ++i) {
    double sum = 0.0;
    for (int j = 1; j <= s.NVERT; ++j) sum = sum + s.XSIMP(j, i);
    s.XSIMP(s.NVERT1, i) = sum * (1.0 / s.NVERT);
  }
  double D = 0.0;
  for (int j = 1; j <= s.NVERT; ++j)
    for (int i = 1; i <= s.NX; ++i) {
      double d = s.XSIMP(s.NVERT1, i) - s.XSIMP(j, i);
      D = D + d * d;
    }
  // The weight was a single-precision quotient.
  double w = static_cast<float>(static_cast<double>(s.NEQ + 1) / s.NVERT);
  s.PHI = std::sqrt(D) * w;
  if (s.GG_FLAG == 1 && s.PHI < s.CONVER) {
    t.write(s.OUT_UNIT, penalty_text::QGR_DONE);
    s.GG_GO = 0;
  }
  s.PHIMIN = s.PHI;
  if (s.NITER >= 500) s.PHIMIN = s.PHI * 0.5;
  int shown = s.NITER > 0 ? s.NITER + 1 : s.NITER;
  if (s.PRINT_MODE == 1) t.write(s.OUT_UNIT, penalty_text::QGR_REPORT, {s.PHI, Item::count(shown)});
  if (s.NITER == 0) return;
  for (int j = 1; j <= s.NVERT - 1; ++j)
    for (int i = 1; i <= s.NX; ++i) s.XSIMP(j, i) = s.XSIMP(j + 1, i);
  for (int i = 1; i <= s.NX; ++i) s.XSIMP(s.NVERT, i) = s.XC(i);
}

// QONVRG: KEY = 1 when the criterion (F0 to FC), every coordinate (X0 to XC)
// and every gradient component are small; relative tests except near zero.
// The gradient method never converges here.
void Penalty::QONVRG(const Point& G, int& KEY) {
  // 1e-5 and 1e-4 as the single-precision constants they were.
  constexpr double EPS_F = 9.999999747378752e-6;
  constexpr double EPS_X = 9.999999747378752e-6;
  constexpr double EPS_G = 9.999999747378752e-5;
  KEY = 2;
  if (s.GG_FLAG == 1) return;
  if (std::fabs(s.F0) <= EPS_F) {
    if (!(std::fabs(s.F0 - s.FC) <= EPS_F)) return;
  } else if (!(std::fabs((s.F0 - s.FC) / s.F0) <= EPS_F)) {
    return;
  }
  for (int i = 1; i <= s.NX; ++i) {
    if (std::fabs(s.X0(i)) <= EPS_X) {
      if (!(std::fabs(s.X0(i) - s.XC(i)) <= EPS_X)) return;
    } else if (!(std::fabs((s.X0(i) - s.XC(i)) / s.X0(i)) <= EPS_X)) {
      return;
    }
  }
  for (int i = 1; i <= s.NX; ++i)
    if (!(std::fabs(G(i)) <= EPS_G)) return;
  KEY = 1;
}

}  // namespace kvam
