#include "population/population.h"

#include "common/exit.h"
#include "common/not_built.h"
#include "shell/kvam.h"

namespace kvam {

Population::Population(Kvam& kv) : k(kv), s(kv.s), t(kv.text) {}

void Population::GENET_ALGOR(int&, int&, int&, int&, double&) {
  t.flush_all();
  say_not_built("the population search");
  throw ProgramExit{EXIT_NOT_BUILT};
}

double Population::QND(int A, int B, int INIT, double SEED) {
  constexpr double P35 = 34359738368.0;   // 2^35
  constexpr double P36 = 68719476736.0;   // 2^36
  constexpr double P37 = 137438953472.0;  // 2^37
  double& S = qnd_state_;
  if (INIT != 0) S = SEED;
  S = 5.0 * S;
  if (S >= P37) S = S - P37;
  if (S >= P36) S = S - P36;
  if (S >= P35) S = S - P35;
  return (double(B) - double(A)) * (S / P35) + double(A);
}

}  // namespace kvam
