// QTART: the regular simplex around a point, the start figure of the flexible
// tolerance method, of FEASBL and of the penalty stages' convergence window.
#include <cmath>

#include "criterion/criterion.h"
#include "common/shared_state.h"

namespace kvam {

namespace {
// The single-precision square root of 2, as the double it widens to.
constexpr double SQRT2 = 1.4142135381698608;
}  // namespace

// QTART: XSIMP(1..N+1) = XEVAL + the offsets of a regular simplex of edge
// STEP in dimension DIMF.  Evaluates nothing.
void Criterion::QTART() {
  const int N = s.NVAR;
  double n = s.DIMF;
  double q = s.STEP / (n * SQRT2);
  double d1 = (std::sqrt(n + 1) + n - 1) * q;
  double d2 = (std::sqrt(n + 1) - 1) * q;
  for (int i = 1; i <= N; ++i) offset_(1, i) = 0.0;
  for (int kk = 2; kk <= N + 1; ++kk) {
    for (int i = 1; i <= N; ++i) offset_(kk, i) = d2;
    offset_(kk, kk - 1) = d1;
  }
  for (int kk = 1; kk <= N + 1; ++kk)
    for (int i = 1; i <= N; ++i) s.XSIMP(kk, i) = s.XEVAL(i) + offset_(kk, i);
}

}  // namespace kvam
