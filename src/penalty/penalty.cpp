#include "penalty/penalty.h"

#include "shell/kvam.h"

namespace kvam {

Penalty::Penalty(Kvam& kv) : k(kv), s(kv.s), t(kv.text) {}

}  // namespace kvam
