// Base methods and the stage control that are not built yet.
#include "common/not_built.h"
#include "penalty/penalty.h"
#include "shell/kvam.h"

namespace kvam {

void Penalty::QIPOWE(int&) { say_not_built("Powell's method"); }
void Penalty::QIPRIC() { say_not_built("Goldstein-Price's method"); }
void Penalty::QIFLET() { say_not_built("Fletcher-Reeves' method"); }

// The base methods built so far: 3, the variable-metric group.  Each of the
// others is switched on here when it is built.
bool Penalty::base_built(int BASE) { return BASE == 3; }

}  // namespace kvam
