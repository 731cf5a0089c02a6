// Decimal scaling shared by the coincidence test of the polyhedron and the
// coordinate search: a value is divided by the same powers of ten that move
// a reference value to its decimal magnitude.
#pragma once

#include <cmath>

namespace kvam {

inline constexpr double TENTH = 0.10000000149011612;  // 0.1 in single precision

// References up to 1 in magnitude are moved up into [0.1, 1) by repeated
// division by TENTH; larger ones are divided by the power of ten above their
// integer part.  The same divisions are applied to v, which is returned.
inline double decimal_scale(double ref, double v) {
  double a = std::fabs(ref);
  if (a <= 1.0) {
    while (a < TENTH) {
      v = v / TENTH;
      a = a / TENTH;
    }
  } else {
    double whole = std::trunc(a);
    double power = 1.0;
    // Mend: an infinite reference has no power of ten above it, so the
    // literal loop never ends → the powers stop at infinity (v / infinity).
    while (whole >= power && power != INFINITY) power = power * 10.0;
    v = v / power;
  }
  return v;
}

}  // namespace kvam
