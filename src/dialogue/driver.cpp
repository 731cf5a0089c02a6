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

void Driver::QDBEGI(int&, int&, Point&, int&, int&, int&, int&, int&) {
  say_not_built("the method dispatch");
}
void Driver::QPT1() {}
void Driver::QPT2(int&) {}
void Driver::QRINGR() {}
void Driver::QRITEX() {}
void Driver::QRITE1() {}
void Driver::QRITE2() {}

}  // namespace kvam
