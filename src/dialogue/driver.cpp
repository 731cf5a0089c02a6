#include "dialogue/driver.h"

#include "common/exit.h"
#include "common/not_built.h"
#include "shell/kvam.h"

namespace kvam {

Driver::Driver(Kvam& kv) : k(kv), s(kv.s), t(kv.text) {}

void Driver::QPTIM() {
  t.flush_all();
  say_not_built("the dialogue optimization system");
  throw ProgramExit{EXIT_NOT_BUILT};
}

}  // namespace kvam
