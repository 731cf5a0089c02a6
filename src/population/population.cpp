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

}  // namespace kvam
