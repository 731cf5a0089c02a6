// Goldstein-Price's Newton method with the difference Hessian (QIPRIC) and
// the in-place inversion of a symmetric matrix (QYMINV).
#include <cmath>

#include "penalty/penalty.h"
#include "shell/kvam.h"

namespace kvam {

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
