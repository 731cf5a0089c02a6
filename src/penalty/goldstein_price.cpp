// Goldstein-Price's Newton method with the difference Hessian (QIPRIC) and
// the in-place inversion of a symmetric matrix (QYMINV).
#include <cmath>

#include "penalty/penalty.h"
#include "penalty/texts.h"
#include "common/shared_state.h"
#include "textio/text.h"

namespace kvam {

namespace {
// 1e-4 as the single-precision constant it was: the difference step of the
// Hessian relative to the length of the last search direction.
constexpr double HESSIAN_EPS = 9.999999747378752e-05;
}  // namespace

// QIPRIC: Newton's method with the Hessian from forward differences of the
// gradient, from X0 (F0 its criterion; FC the criterion at the shifted point
// XC, where the first gradient is taken).  A gradient step starts the run
// and follows every Newton step without decrease and every Hessian that
// QYMINV cannot invert.
// Out: XC, FC the last point found and its value, NITER; MQUIT = 1 when a
// search abandoned the run.
void Penalty::QIPRIC() {
  const int N = s.NX;
  Point G2;  // the gradient at a point shifted along one axis
  double h = 0.0;
  int key = 0, sing = 0;

  s.MQUIT = 0;
  base_heading("(/,/,17X,'OПTИMИЗАЦИЯ ПO METOДУ ГOЛЬДШTEЙHA-ПPAЙCA')");

  s.NITER = 0;
  if (s.DERIV_MODE == 1 && s.PENALTY_FLAG == 0) s.F0 = s.FC;
  QER(s.X0, s.GRADW);
  iteration_line(s.OUT_UNIT, s.NITER, s.F0, s.X0);

gradient:
  if (s.PRINT_MODE == 1) t.write(s.OUT_UNIT, "(' - - -  ГPAДИEHTHЫЙ ШAГ  - - -')");
  for (int i = 1; i <= N; ++i) s.DIR(i) = -s.GRADW(i);

search:
  QEARCH();
  if (s.MQUIT == 1) return;
  if (s.FC >= s.F0) goto gradient;  // no decrease

  {
    double len2 = 0.0;
    for (int i = 1; i <= N; ++i) len2 = len2 + s.DIR(i) * s.DIR(i);
    h = HESSIAN_EPS * std::sqrt(len2);
  }
  QGR();
  s.NITER = s.NITER + 1;
  QER(s.X0, s.GRADW);
  QONVRG(s.GRADW, key);
  if (key == 1) {
    iteration_line(s.OUT_UNIT, s.NITER, s.FC, s.XC);
    return;
  }
  if (s.PRINT_MODE == 1) iteration_line(s.OUT_UNIT, s.NITER, s.FC, s.XC);

  s.F0 = s.FC;
  for (int i = 1; i <= N; ++i) {
    s.SVEC(i) = s.XC(i) - s.X0(i);
    s.X0(i) = s.XC(i);
  }

  // Mend: a zero difference step would give no difference quotients → a gradient step follows.
  if (h == 0.0) goto gradient;

  {
    const double fc_kept = s.FC;
    for (int j = 1; j <= N; ++j) {
      const double xj = s.XC(j);
      s.XC(j) = s.XC(j) + h;
      if (s.DERIV_MODE != 1) QUN(s.XC, s.FC);
      QER(s.X0, G2);
      for (int i = 1; i <= N; ++i) s.HMAT(i, j) = (G2(i) - s.GRADW(i)) / h;
      s.XC(j) = xj;
    }
    if (s.DERIV_MODE != 1) s.FC = fc_kept;
  }

  QYMINV(s.HMAT, N, sing);
  if (sing == 1) {
    if (s.PRINT_MODE == 1) t.write(s.OUT_UNIT, "(/,' * * * *  HQ-CИHГУЛЯPHA  QIPRIC  * * * *',/)");
    goto gradient;
  }

  // The inverse applied to the gradient, without a change of sign: the line
  // search tries the opposite side itself when the first trial is worse.
  for (int i = 1; i <= N; ++i) {
    double d = 0.0;
    for (int j = 1; j <= N; ++j) d = d + s.HMAT(i, j) * s.GRADW(j);
    s.DIR(i) = d;
  }
  goto search;
}

// QYMINV: inverts the symmetric matrix A(1..n, 1..n) in place by Gauss-Jordan
// elimination, pivoting on the largest free diagonal element.  Only the upper
// triangle is read; the lower one is mirrored from it at the end.
// Out: A (the inverse), sing = 0; or sing = 1 when the free diagonal is all
// exactly 0 (the message in print mode 1; A is left partly transformed).  A
// matrix with a zero diagonal is thus reported singular even when invertible.
void Penalty::QYMINV(Matrix& A, const int& n, int& sing) {
  Point mark, q, r;  // mark: 1.0 while a diagonal position is free, 0.0 once used
  sing = 0;
  for (int j = 1; j <= n; ++j) mark(j) = 1.0;

  for (int step = 1; step <= n; ++step) {
    // A later position replaces the kept one only when strictly larger.
    double big = 0.0;
    int K = 0;
    for (int j = 1; j <= n; ++j) {
      if (mark(j) != 0.0 && std::fabs(A(j, j)) > big) {
        big = std::fabs(A(j, j));
        K = j;
      }
    }
    if (big == 0.0) {
      if (s.PRINT_MODE == 1) t.write(s.OUT_UNIT, "(1X,'MATPИЦA ИHBEPCИИ HE OПPEДEЛEHA  QIMINV')");
      sing = 1;
      return;
    }

    mark(K) = 0.0;
    q(K) = 1.0 / A(K, K);
    r(K) = 1.0;
    A(K, K) = 0.0;
    for (int j = 1; j <= K - 1; ++j) {
      r(j) = A(j, K);
      q(j) = mark(j) == 0.0 ? A(j, K) * q(K) : -A(j, K) * q(K);
      A(j, K) = 0.0;
    }
    for (int j = K + 1; j <= n; ++j) {
      r(j) = mark(j) == 0.0 ? -A(K, j) : A(K, j);
      q(j) = -A(K, j) * q(K);
      A(K, j) = 0.0;
    }
    for (int j = 1; j <= n; ++j)
      for (int l = j; l <= n; ++l) A(j, l) = A(j, l) + r(j) * q(l);
  }

  for (int i = 2; i <= n; ++i)
    for (int l = 1; l < i; ++l) A(i, l) = A(l, i);
}

}  // namespace kvam
