// Powell's conjugate-direction method (QIPOWE) and its cycle test (QEST).
#include <cmath>
#include <vector>

#include "penalty/penalty.h"
#include "penalty/texts.h"
#include "common/shared_state.h"
#include "textio/text.h"

namespace kvam {

namespace {
// 1e-5 as the single-precision constant it was: the tolerance of the cycle
// test.  Ten times it, 1e-4 in single precision, is the shift of the point
// between the two convergences of the extrapolation.
constexpr double POWELL_EPS = 9.999999747378752e-6;
// 0.4 in single precision: the step factor is 0.4 times the root of the
// last cycle's decrease.
constexpr double STEP_SHRINK = 0.4000000059604645;
}  // namespace

// QEST: R = -2.0 when the change from (V1, P1) to (V2, P2) is below E in the
// criterion and in every coordinate, 2.0 at the first change that is not.
// Values above E in magnitude are compared relatively, the others absolutely.
void Penalty::QEST(const double& V1, const double& V2, const Point& P1, const Point& P2,
                   double& R, const int& N, const double& E) {
  R = 2.0;
  if (std::fabs(V1) > E) {
    if (!(std::fabs((V1 - V2) / V1) <= E)) return;
  } else {
    if (!(std::fabs(V1 - V2) <= E)) return;
  }
  for (int i = 1; i <= N; ++i) {
    if (std::fabs(P1(i)) > E) {
      if (!(std::fabs((P1(i) - P2(i)) / P1(i)) <= E)) return;
    } else {
      if (!(std::fabs(P1(i) - P2(i)) <= E)) return;
    }
  }
  R = -2.0;
}

// The heading of Goldstein-Price's, Fletcher-Reeves' and Powell's methods:
// the title and, in the penalty method, its two lines, by the echo rule; the
// legend to the report device only.
void Penalty::base_heading(std::string_view title) {
  echo(title);
  if (s.PENALTY_FLAG == 1) {
    echo("(17X,'OБЩEЙ ЗAДAЧИ HEЛИHEЙHOГO ПPOГPAMMИPOBAHИЯ')");
    echo("(23X,'*** METOД ШTPAФHЫX ФУHKЦИЙ ***',/)");
  }
  t.write(s.OUT_UNIT, penalty_text::LEGEND);
}

// Powell's iteration line: the cycle count, NF, F0 and X0, to OUT_UNIT.
void Penalty::powell_line() {
  std::vector<Item> items{Item::count(s.NITER), Item::count(s.NFCALL), Item(s.F0)};
  append(items, s.X0, 1, s.NX);
  t.write(s.OUT_UNIT, layout_of("(' ИТЕР=',I6,2X,'NF=',I6,2X,'F=',E14.7,/,' х(i): ',4E17.8,/,(7X,4E17.8))"), items);
}

// QIPOWE: Powell's method from X0 (F0 its criterion; FC the criterion at the
// shifted point XC).  Each cycle searches along the NX directions of the set
// U (columns of HMAT, the axes at the start), then tests the point reflected
// through the cycle's end and may replace the most productive direction by
// the cycle's displacement.  MODE 2 adds the extrapolation through two limit
// points.  Z (the cycle start) is kept in YVEC, the first limit point XA in
// GRADW.
// Out: X0, F0 the result; NITER the cycles; MQUIT = 1 when a search abandoned
// the run (X0 keeps the last accepted point).  A stop request is noticed
// between cycles.
void Penalty::QIPOWE(int& MODE) {
  const int N = s.NX;
  Matrix& U = s.HMAT;
  Point& Z = YVEC;
  Point& XA = s.GRADW;
  Point XR, XB;
  double fz = 0.0, fy = 0.0, delta = 0.0, FR = 0.0, FA = 0.0, FB = 0.0, R = 0.0;
  int kmax = 0;

  // Accepts the point of the last search as the new X0.
  auto accept = [&] {
    s.F0 = s.FC;
    for (int i = 1; i <= N; ++i) {
      s.SVEC(i) = s.XC(i) - s.X0(i);
      s.X0(i) = s.XC(i);
    }
  };

  s.MQUIT = 0;
  base_heading("(/,/,25X,'OПTИMИЗАЦИЯ ПO METOДУ ПAУЭЛЛA')");

  double tf = 1.0;  // the step factor t
  s.NITER = 0;
  int phase = 1;
  for (int i = 1; i <= N; ++i)
    for (int j = 1; j <= N; ++j) U(i, j) = i == j ? 1.0 : 0.0;

top:
  if (phase == 1 && s.DERIV_MODE == 1 && s.PENALTY_FLAG == 0) s.F0 = s.FC;
  powell_line();

cycle:
  fz = s.F0;
  for (int i = 1; i <= N; ++i) Z(i) = s.X0(i);
  delta = 0.0;
  kmax = 0;
  for (int kk = 1; kk <= N; ++kk) {
    for (int i = 1; i <= N; ++i) s.DIR(i) = tf * U(i, kk);
    QEARCH();
    if (s.MQUIT == 1) return;
    if (s.F0 - s.FC > delta) {
      delta = s.F0 - s.FC;
      kmax = kk;
    }
    accept();
  }

  fy = s.F0;
  for (int i = 1; i <= N; ++i) XR(i) = 2.0 * s.X0(i) - Z(i);
  QUN(XR, FR);

  // Powell's exchange test.  When no search of the cycle reduced the
  // criterion there is no most productive direction to drop (kmax unset):
  // the set stays as it is.
  if (kmax != 0 && FR < fz) {
    double q = (fz - fy - delta) / (FR - fz);
    if (2.0 * (fz - 2.0 * fy + FR) * (q * q) < delta) {
      double len2 = 0.0;
      for (int i = 1; i <= N; ++i) len2 = len2 + (s.X0(i) - Z(i)) * (s.X0(i) - Z(i));
      // A cycle that came back to its start has no displacement to take.
      if (len2 > 0.0) {
        for (int kk = kmax; kk <= N - 1; ++kk)
          for (int i = 1; i <= N; ++i) U(i, kk) = U(i, kk + 1);
        double len = std::sqrt(len2);
        for (int i = 1; i <= N; ++i) U(i, N) = (s.X0(i) - Z(i)) / len;
        for (int i = 1; i <= N; ++i) s.DIR(i) = tf * U(i, N);
        QEARCH();
        if (s.MQUIT == 1) return;
        accept();
      }
    }
  }

  QEST(fz, s.F0, Z, s.X0, R, N, POWELL_EPS);
  if (R > 0.0) {
    // Mend: a criterion that is infinite after a cycle (an overflow, or a
    // value that is no number, which QUN turns into +infinity) makes the
    // next step factor sqrt(inf - inf), no number, and the cycles go on for
    // ever → the run ends.
    if (!std::isfinite(s.F0)) {
      s.MQUIT = 1;
      note_end(s.RUN_END, RunEnd::NoProgress);
      return;
    }
    if (fz >= s.F0)
      tf = STEP_SHRINK * std::sqrt(fz - s.F0);
    else
      tf = -STEP_SHRINK * std::sqrt(std::fabs(fz - s.F0));
    if (tf > 1.0) tf = 1.0;
    goto next;
  }

  // Converged.
  if (MODE == 1) return;
  if (MODE != 2) {
    powell_line();
    return;
  }
  if (phase == 1) {
    // First convergence: restart from a point shifted by 1e-4.
    phase = 2;
    FA = s.F0;
    for (int i = 1; i <= N; ++i) XA(i) = s.X0(i);
    for (int i = 1; i <= N; ++i) s.X0(i) = s.X0(i) + 10.0 * POWELL_EPS;
    QUN(s.X0, s.F0);
    // The next search takes FC as the value of its base point: it must be
    // the value of the shifted point, not of the point before the shift.
    s.FC = s.F0;
    goto top;
  }

  {
    // Second convergence: search along the line through the two limit points.
    FB = s.F0;
    for (int i = 1; i <= N; ++i) XB(i) = s.X0(i);
    double d2 = 0.0;
    for (int i = 1; i <= N; ++i) d2 = d2 + (XA(i) - XB(i)) * (XA(i) - XB(i));
    if (d2 <= 0.0) return;
    double d = std::sqrt(d2);
    for (int i = 1; i <= N; ++i) s.DIR(i) = (XA(i) - XB(i)) * (tf / d);
    QEARCH();
    if (s.MQUIT == 1) return;
    double R2 = 0.0;
    QEST(FA, s.FC, XA, s.XC, R, N, POWELL_EPS);
    if (R > 0.0) QEST(FB, s.FC, XB, s.XC, R2, N, POWELL_EPS);
    if (R > 0.0 && R2 > 0.0) {
      for (int i = 1; i <= N; ++i) U(i, 1) = (XA(i) - XB(i)) / d;
      for (int i = 1; i <= N; ++i) XA(i) = XB(i);
      goto next;
    }
    s.F0 = s.FC;
    for (int i = 1; i <= N; ++i) s.X0(i) = s.XC(i);
    powell_line();
    return;
  }

next:
  if (s.STOP_FLAG == 1) return;
  if (s.NITER > 0) QGR();
  s.NITER = s.NITER + 1;
  if (s.PRINT_MODE == 1) powell_line();
  goto cycle;
}

}  // namespace kvam
