// The dialogue optimization system's driver.
#pragma once

namespace kvam {

struct Kvam;
struct SharedState;
class Text;

class Driver {
 public:
  explicit Driver(Kvam& k);
  // QPTIM: entry of the dialogue system; ends the program itself.
  [[noreturn]] void QPTIM();

 private:
  Kvam& k;
  SharedState& s;
  Text& t;
};

}  // namespace kvam
