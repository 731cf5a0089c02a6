// The dialogue optimization system's driver.
#pragma once

#include "common/array.h"

namespace kvam {

struct Kvam;
struct SharedState;
class Text;

class Driver {
 public:
  explicit Driver(Kvam& k);
  // QPTIM: entry of the dialogue system; ends the program itself.
  [[noreturn]] void QPTIM();

  // ---- method dispatch ---------------------------------------------------
  void QDBEGI(int& NVAR, int& NFUNC, Point& X0, int& CONT_ANS, int& METHOD, int& BASE,
              int& POWELL_MODE, int& VM_METHOD);

  // ---- result reports ----------------------------------------------------
  void QPT1();
  void QPT2(int& POWELL_MODE);
  void QRINGR();
  void QRITEX();  // objective evaluated and listed, then the point
  void QRITE1();  // the point only
  void QRITE2();  // objective as it stands, then the point

 private:
  Kvam& k;
  SharedState& s;
  Text& t;
};

}  // namespace kvam
