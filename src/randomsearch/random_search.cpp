#include "randomsearch/random_search.h"

#include "common/not_built.h"
#include "shell/kvam.h"

namespace kvam {

RandomSearch::RandomSearch(Kvam& kv) : k(kv), s(kv.s), t(kv.text) {}

void RandomSearch::QLUTCH(int&, int&, Point&) { say_not_built("the gradient-random search"); }
bool RandomSearch::built() const { return false; }

}  // namespace kvam
