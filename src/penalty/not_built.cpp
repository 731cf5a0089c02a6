// Base methods and the stage control that are not built yet.
#include "common/not_built.h"
#include "penalty/penalty.h"
#include "shell/kvam.h"

namespace kvam {

void Penalty::QIALL(int&) { say_not_built("the variable-metric method"); }
void Penalty::QIPOWE(int&) { say_not_built("Powell's method"); }
void Penalty::QIPRIC() { say_not_built("Goldstein-Price's method"); }
void Penalty::QIFLET() { say_not_built("Fletcher-Reeves' method"); }

bool Penalty::run_stages() {
  say_not_built("the penalty-function method");
  return false;
}

}  // namespace kvam
