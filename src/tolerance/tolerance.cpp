/*
 * QID runs no search here; it only passes the method's name to say_not_built.
 */
#include "tolerance/tolerance.h"

#include "common/not_built.h"
#include "shell/kvam.h"

namespace kvam {

Tolerance::Tolerance(Kvam& kv) : k(kv), s(kv.s), t(kv.text) {}

void Tolerance::QID() { say_not_built("the flexible tolerance method"); }

}  // namespace kvam
