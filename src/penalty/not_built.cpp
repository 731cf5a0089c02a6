// Base methods and the stage control that are not built yet.
#include "common/not_built.h"
#include "penalty/penalty.h"
#include "shell/kvam.h"

namespace kvam {

// The base methods built so far: 3 the variable-metric group, 2 Powell's, 5
// Goldstein-Price's and 6 Fletcher-Reeves' method.
bool Penalty::base_built(int BASE) { return BASE == 3 || BASE == 2 || BASE == 5 || BASE == 6; }

}  // namespace kvam
