// The two fallbacks of FEASBL: the coordinate golden-section search on the
// violation sum (after the second collapse of the simplex) and the
// interpolation between the point found and the best simplex vertex (after
// a success on a problem with inequality constraints only).
#include <cmath>
#include <vector>

#include "common/shared_state.h"
#include "criterion/criterion.h"
#include "problem/problem.h"
#include "textio/text.h"
#include "tolerance/tolerance.h"
#include "tolerance/decimal_scale.h"

namespace kvam {

namespace {
constexpr double ONE_PERCENT = 0.009999999776482582;  // 0.01 in single precision
constexpr double FIVE_PERCENT = 0.05000000074505806;  // 0.05 in single precision
constexpr double RESOLUTION = 9.9999998245167e-15;    // 1e-14 in single precision
constexpr int BACK_OFF_STEPS = 20;
// Bracket steps on one coordinate: the steps grow by s each, so a million of
// them reach 5e11 s (s = 20 PHI; a walk of 1 from a bound at PHI = 1e-9 takes
// ten thousand), in well under a second of evaluations.
constexpr int BRACKET_STEPS = 1000000;

// A bracket end scaled to its decimal mantissa: values up to 1 are moved up
// into [0.1, 1), larger ones divided by the power of ten above their integer
// part.
double mantissa(double v) { return decimal_scale(v, v); }
}  // namespace

// The coordinate search.  Slot N+1 of XSIMP is the base point, N+5 and N+9
// the bracket ends, N+6, N+7, N+8 the interior points; during the search on
// coordinate I only coordinate I of these slots changes, and the trial
// points differ from XEVAL in coordinate I only.  True on success: the point
// is in POLY(KF) and XEVAL, RVIOL(KF) < PHI, STEP = 0.05 PHI.
bool Tolerance::coordinate_search() {
  const int N = s.NVAR;
  const int B = N + 1, LO = N + 5, G1 = N + 6, G2 = N + 7, G3 = N + 8, HI = N + 9;
  auto& X = s.XSIMP;
  auto& T = s.TV;

  // 1. The base point.
  s.KQ = B;
  s.STEP = 20 * s.PHI;
  criterion.QUMR();
  s.RVIOL(s.KF) = std::sqrt(T(B));
  for (int i = 1; i <= N; ++i) X(B, i) = s.XEVAL(i);
  const double st = s.STEP;

  bool success = false;
  for (int I = 1; I <= N && !success; ++I) {
    auto trial = [&](int slot, double value) {
      X(slot, I) = value;
      s.XEVAL(I) = value;
      evaluate_T(slot);
    };
    auto move = [&](int to, int from) {
      X(to, I) = X(from, I);
      T(to) = T(from);
    };

    // 2.1 Bracket: steps of s, 2s, 3s ... in the improving direction, the
    // forward one first.
    double c = 1;
    trial(HI, X(B, I) + c * st);
    trial(LO, X(B, I) - c * st);
    // Mend: a sum without a lower bound (a negative Pareto multiplier) falls
    // with every step, and the bracket grew for ever without a word → after
    // BRACKET_STEPS steps the golden section takes the bracket reached.
    for (int steps = 0; steps < BRACKET_STEPS; ++steps) {
      if (T(HI) < T(B)) {
        move(LO, B);
        move(B, HI);
        c = c + 1;
        trial(HI, X(B, I) + c * st);
      } else if (T(LO) < T(B)) {
        move(HI, B);
        move(B, LO);
        c = c + 1;
        trial(LO, X(B, I) - c * st);
      } else {
        break;
      }
    }

    // 2.2 Golden section.
    double width = INFINITY;
    for (;;) {
      double d = X(HI, I) - X(LO, I);
      trial(G1, X(LO, I) + s.GR1 * d);
      if (X(HI, I) != 0.0 && X(LO, I) != 0.0 &&
          std::fabs(mantissa(X(HI, I)) - mantissa(X(LO, I))) < RESOLUTION) {
        // The ends agree to the resolution of the numbers: this coordinate
        // is done, the base point unchanged (XEVAL keeps the first point).
        if (s.PRINT_MODE == 3) t.write(s.OUT_UNIT, "(1X,'PAЗPЯДHOCTЬ (tholot sech - FEASBL)')");
        break;
      }
      s.RVIOL(s.KF) = std::sqrt(T(G1));
      if (s.RVIOL(s.KF) < s.PHI) {
        move(B, G1);
        success = true;
        break;
      }
      trial(G2, X(LO, I) + s.GR2 * d);
      if (T(G1) > T(G2)) {
        X(HI, I) = X(G1, I);
        trial(G3, X(LO, I) + s.GR3 * d);
        if (T(G2) > T(G3)) X(HI, I) = X(G2, I);
        else X(LO, I) = X(G3, I);
      } else {
        double lower = X(LO, I);
        X(G3, I) = lower + (1 - s.GR3) * d;
        X(LO, I) = X(G2, I);
        s.XEVAL(I) = X(G3, I);
        evaluate_T(G3);
        if (T(G3) > T(G1)) X(HI, I) = X(G3, I);
        else X(LO, I) = X(G1, I);
      }
      // The stopping test is relative to the point at GR2; at a coordinate
      // of exactly 0 it is made on the width itself.
      // Mend: a bracket of neighbouring numbers would be searched forever → it ends the search.
      double w = X(HI, I) - X(LO, I);
      double rel = X(G2, I) != 0.0 ? std::fabs(w / X(G2, I)) : std::fabs(w);
      bool narrowing = std::fabs(w) < width;
      width = std::fabs(w);
      if (rel <= ONE_PERCENT * s.PHI || !narrowing) {
        move(B, G2);
        s.XEVAL(I) = X(G2, I);
        s.RVIOL(s.KF) = std::sqrt(T(B));
        if (s.PRINT_MODE == 3) t.write(s.OUT_UNIT, "(1X,3E25.16)", {s.XEVAL(I), T(B)});
        if (s.RVIOL(s.KF) < s.PHI) {
          success = true;
        } else if (s.PRINT_MODE == 3) {
          t.write(s.OUT_UNIT, "(1X,'OДHOMEPHЫЙ ПOИCK ПO COOTBETCTBУЮЩEЙ KOOPДИHATE HE УMEHЬШИЛ',/,' ФУНКЦИЮ OГPАНИЧЕНИЙ ДO KPИTEPИЯ ДOПУCKA')");
        }
        break;
      }
    }
  }
  if (!success) return false;

  // 3. Success.
  for (int i = 1; i <= N; ++i) {
    s.POLY(s.KF, i) = X(B, i);
    s.XEVAL(i) = X(B, i);
  }
  s.STEP = FIVE_PERCENT * s.PHI;
  return true;
}

// The inequality interpolation between A = POLY(KF) (the point found) and
// B = XSIMP(IL) (the vertex with the lowest violation sum at the last
// ranking): the minimum of the parabola through the unweighted sums of the
// inequalities violated at B.
// True: leave by the saving exit (the new point in XEVAL is taken).
bool Tolerance::interpolation(int IL) {
  const int N = s.NVAR;
  if (s.PRINT_MODE == 3)
    t.write(s.OUT_UNIT, "(1X,'ИHTEPПOЛЯЦИЯ MEЖДУ BHУTPEHHИMИ И BHEШHИMИ TOЧKAMИ ДЛЯ',/,' OГPAHИЧEHИЙ TOЛЬKO TИПA HEPABEHCTB ')");
  problem.QROBLM(3);
  const double f0 = s.CVAL(s.IOBJ);

  Values gA, gB;
  Point D;
  for (int i = 1; i <= N; ++i) s.XEVAL(i) = s.POLY(s.KF, i);
  problem.QROBLM(2);
  for (int j = s.IQ_FIRST; j <= s.IQ_LAST; ++j) gA(j) = s.CVAL(j);
  for (int i = 1; i <= N; ++i) s.XEVAL(i) = s.XSIMP(IL, i);
  problem.QROBLM(2);
  for (int j = s.IQ_FIRST; j <= s.IQ_LAST; ++j) gB(j) = s.CVAL(j);
  for (int i = 1; i <= N; ++i) {
    D(i) = s.XSIMP(IL, i) - s.POLY(s.KF, i);
    s.XEVAL(i) = s.POLY(s.KF, i) + 0.5 * D(i);
  }
  problem.QROBLM(2);

  double SA = 0.0, SC = 0.0, SB = 0.0;
  for (int j = s.IQ_FIRST; j <= s.IQ_LAST; ++j) {
    if (gB(j) < 0.0) {
      SA = SA + gA(j) * gA(j);
      SC = SC + s.CVAL(j) * s.CVAL(j);
      SB = SB + gB(j) * gB(j);
    }
  }
  s.RVIOL(s.KF) = std::sqrt(SA);
  if (s.RVIOL(s.KF) < s.PHI) return false;

  double Qa = SA - 2 * SC + SB;
  double Qb = 3 * SA - 4 * SC + SB;
  if (Qa == 0.0) {
    // Three collinear sums: the parabola has no minimum; A is kept, as when
    // the proposed point is not better.
    s.RVIOL(s.KF) = 0.0;
    return false;
  }
  double tau = Qb / (4 * Qa);

  for (int i = 1; i <= N; ++i) s.XEVAL(i) = s.POLY(s.KF, i) + tau * D(i);
  s.KQ = s.KF;
  criterion.QUMR();
  s.RVIOL(s.KF) = std::sqrt(s.SVIOL);
  for (int step = 1; step <= BACK_OFF_STEPS && s.RVIOL(s.KF) >= s.PHI; ++step) {
    for (int i = 1; i <= N; ++i) s.XEVAL(i) = s.XEVAL(i) - FIVE_PERCENT * D(i);
    criterion.QUMR();
    s.RVIOL(s.KF) = std::sqrt(s.SVIOL);
  }

  problem.QROBLM(3);
  if (f0 > s.CVAL(s.IOBJ)) return true;
  s.RVIOL(s.KF) = 0.0;
  return false;
}

}  // namespace kvam
