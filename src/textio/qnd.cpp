// QND, the second generator of the system, beside RANDOM.
#include "textio/text.h"

namespace kvam {

double Text::QND(int A, int B, int INIT, double SEED) {
  constexpr double P35 = 34359738368.0;   // 2^35
  constexpr double P36 = 68719476736.0;   // 2^36
  constexpr double P37 = 137438953472.0;  // 2^37
  double& S = qnd_state;
  ++qnd_draws;
  if (INIT != 0) S = SEED;
  S = 5.0 * S;
  if (S >= P37) S = S - P37;
  if (S >= P36) S = S - P36;
  if (S >= P35) S = S - P35;
  return (double(B) - double(A)) * (S / P35) + double(A);
}

}  // namespace kvam
