// Powell's conjugate-direction method (QIPOWE) and its cycle test (QEST).
#include <cmath>

#include "penalty/penalty.h"
#include "shell/kvam.h"

namespace kvam {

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

}  // namespace kvam
