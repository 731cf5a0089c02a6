// Gradients by finite differences of the criterion: QER for the criterion the
// mode flags select, QERR for the generalized gradient of the gradient
// method, and the analytic-gradient hook QXGXGX.
#include <cmath>

#include "penalty/penalty.h"
#include "penalty/texts.h"
#include "problem/problem.h"
#include "common/shared_state.h"
#include "textio/text.h"

namespace kvam {

namespace {
// 1e-5 as the single-precision constant it was: a component at least this
// large counts as a change of the function.
constexpr double MIN_COMPONENT = 9.999999747378752e-6;

bool some_change(const Point& G, int n) {
  for (int i = 1; i <= n; ++i)
    if (std::fabs(G(i)) >= MIN_COMPONENT) return true;
  return false;
}
}  // namespace

// QER: G = gradient of the criterion at XC, FC being its value there.
// The step is 1/200 of the distance from XREF plus 1/500 of PHI; central
// differences while PHI and the step are within PRED.  When nothing changes
// the step grows tenfold twice, then falls back to PHI/50, then the result
// stands.  Counts the evaluations in NDCALL (not in the gradient method).
// XREF may be XEVAL itself: it is read as it stands at each component.
void Penalty::QER(const Point& XREF, Point& G) {
  double m = 1.0;
  int kk = 0;
  if (s.DERIV_MODE == 1) {
    QXGXGX(XREF, G);
  } else {
    Point plus = s.XC;
    Point minus = s.XC;
    for (;;) {
      for (int i = 1; i <= s.NX; ++i) {
        double h = (std::fabs(s.XC(i) - XREF(i)) / 200.0 + s.PHI / 500.0) * m;
        if (kk == 3 || (h == 0.0 && s.BASE == 5)) h = s.PHI / 50.0;
        plus(i) = s.XC(i) + h;
        // After a stop request QUN leaves the value alone: the quotient is 0.
        double fp = s.FC;
        QUN(plus, fp);
        G(i) = 0.0;
        if (fp != s.FC) G(i) = (fp - s.FC) / h;
        if (s.PHI <= s.PRED && std::fabs(h) <= s.PRED) {
          minus(i) = s.XC(i) - h;
          double fm = s.FC;
          QUN(minus, fm);
          if (fm != s.FC) G(i) = (G(i) + (s.FC - fm) / h) / 2.0;
          minus(i) = s.XC(i);
        }
        plus(i) = s.XC(i);
      }
      if (some_change(G, s.NX)) break;
      kk = kk + 1;
      m = m * 10.0;
      if (s.PRINT_MODE == 1) t.write(s.OUT_UNIT, penalty_text::DER_NO_CHANGE);
      if (kk == 1 || kk == 2) continue;
      if (kk == 3) {
        t.write(s.OUT_UNIT, penalty_text::DER_ERRORS);
        continue;
      }
      QXGXGX(XREF, G);
      kk = 3;
      break;
    }
  }
  if (s.GG_FLAG != 1) s.NDCALL = s.NDCALL + (kk + 1) * s.NX;
}

// QERR: the generalized gradient GG at XC.  FC is the objective there, F2C
// the violation measure.  The objective gradient is one-sided, the violation
// gradient central; both are made unit vectors and added.  MCRIT = 1 makes
// the next iteration work on the objective: first iteration, feasible point,
// or some component of the sum above MG_SWITCH.  Two unpromising directions
// (NBAD = 2) force the constraint side; at a feasible point they end the run
// (MQUIT = 1).
void Penalty::QERR(Point& GG) {
  Point D1, D2, shifted;
  int z = 0;
  double m = 1.0;
  int kk = 0;
  for (int i = 1; i <= s.NX; ++i) {
    D2(i) = 0.0;
    s.XEVAL(i) = s.XC(i);
    shifted(i) = s.XC(i);
  }
  s.PHASE = 1;

  // Objective, one-sided.  Retries as in QER, but five tenfold steps before
  // the fixed PHI/50.
  for (;;) {
    for (int i = 1; i <= s.NX; ++i) {
      double h = (std::fabs(s.XC(i) - s.X0(i)) / 200.0 + s.PHI / 500.0) * m;
      if (kk == 6) h = s.PHI / 50.0;
      shifted(i) = s.XC(i) + h;
      double fp = s.FC;
      QUN(shifted, fp);
      D1(i) = 0.0;
      if (fp != s.FC) D1(i) = (fp - s.FC) / h;
      shifted(i) = s.XC(i);
    }
    if (some_change(D1, s.NX)) break;
    kk = kk + 1;
    m = m * 10.0;
    if (s.PRINT_MODE == 1 && kk >= 1 && kk <= 5) t.write(s.OUT_UNIT, penalty_text::DERR_NO_CHANGE_OBJ);
    if (kk >= 1 && kk <= 5) continue;
    if (kk == 6) {
      t.write(s.OUT_UNIT, penalty_text::DERR_ERRORS_OBJ);
      continue;
    }
    break;
  }

  s.KQ = s.NVERT;
  QUMR();
  s.RVIOL(s.NVERT) = std::sqrt(s.SVIOL);

  if (s.RVIOL(s.NVERT) != 0.0) {
    m = 1.0;
    kk = 0;
    s.PHASE = 2;
    if (s.DERIV_MODE == 1) {
      QER(s.X0, D2);
    } else {
      // Violation measure, central; a side that does not change counts 0.
      for (;;) {
        for (int i = 1; i <= s.NX; ++i) {
          double h = (std::fabs(s.XC(i) - s.X0(i)) / 200.0 + s.PHI / 500.0) * m;
          if (kk == 6) h = s.PHI / 50.0;
          shifted(i) = s.XC(i) + h;
          double fp = s.F2C;
          QUN(shifted, fp);
          s.XEVAL(i) = s.XC(i) - h;
          double fm = s.F2C;
          QUN(s.XEVAL, fm);
          double b = 0.0;
          D2(i) = 0.0;
          if (fm != s.F2C) b = (s.F2C - fm) / h;
          if (fp != s.F2C) D2(i) = (fp - s.F2C) / h;
          D2(i) = (b + D2(i)) / 2.0;
          s.XEVAL(i) = s.XC(i);
          shifted(i) = s.XC(i);
        }
        if (some_change(D2, s.NX)) break;
        kk = kk + 1;
        m = m * 10.0;
        if (s.PRINT_MODE == 1 && kk >= 1 && kk <= 5) t.write(s.OUT_UNIT, penalty_text::DERR_NO_CHANGE_CON);
        if (kk >= 1 && kk <= 5) continue;
        if (kk == 6) {
          t.write(s.OUT_UNIT, penalty_text::DERR_ERRORS_CON);
          continue;
        }
        break;
      }
    }
  }

  double s1 = 0.0, s2 = 0.0;
  for (int i = 1; i <= s.NX; ++i) s1 = s1 + D1(i) * D1(i);
  for (int i = 1; i <= s.NX; ++i) s2 = s2 + D2(i) * D2(i);
  s1 = std::sqrt(s1);
  s2 = std::sqrt(s2);
  s.MCRIT = 0;
  if (s.RVIOL(s.NVERT) == 0.0) z = 1;

  for (int i = 1; i <= s.NX; ++i) {
    // Mend: a function that changes along no coordinate (norm 0) would divide by zero → its unit
    // gradient is zero.
    if (s1 != 0.0) D1(i) = D1(i) / s1;
    if (s2 != 0.0) D2(i) = D2(i) / s2;
    GG(i) = D1(i) + D2(i);
    if (s.NITER == 0 || z == 1 || std::fabs(GG(i)) > s.MG_SWITCH) s.MCRIT = 1;
    if (s.NBAD == 2) s.MCRIT = 0;
    if (s.RVIOL(s.NVERT) == 0.0) s.MCRIT = 1;
    if (s.NBAD == 2 && s.RVIOL(s.NVERT) == 0.0) {
      s.MQUIT = 1;
      return;
    }
    if (z == 1) D2(i) = 0.0;
    GG(i) = D1(i) + D2(i);
  }
  if (s.LINE_MODE == 2 && s.MCRIT == 1)
    for (int i = 1; i <= s.NX; ++i) GG(i) = GG(i) * s1;
  s.NDCALL = s.NDCALL + s.NX;
}

// The hook is handed the reference point XREF, which only sizes the steps;
// the gradient is taken where the criterion is differentiated, at XC.
void Penalty::QXGXGX(const Point&, Point& G) {
  if (s.DERIV_MODE == 1) problem.QXGXGX(s.XC, G, s.NX);
}

}  // namespace kvam
