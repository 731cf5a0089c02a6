// The method dispatch of the dialogue system: starts the one method the
// dialogue chose and keeps the debug file of the evaluation counts.
#pragma once

#include "common/array.h"

namespace kvam {

struct SharedState;
class Text;
class Penalty;
class Tolerance;
class RandomSearch;

class Dispatch {
 public:
  Dispatch(SharedState& s, Text& t, Penalty& penalty, Tolerance& tolerance,
           RandomSearch& random_search);

  // The debug file is written (the dialogue) or not (a run that did not ask
  // for the files of fixed name).
  void write_debug_file(bool on) { debug_on_ = on ? 1 : 0; }

  void QDBEGI(int& NVAR, int& NFUNC, Point& X0, int& CONT_ANS, int& METHOD, int& BASE,
              int& POWELL_MODE, int& VM_METHOD);

 private:
  SharedState& s;
  Text& t;
  Penalty& penalty;
  Tolerance& tolerance;
  RandomSearch& random_search;

  // The debug file is written from program start; nothing switches it off.
  int debug_on_ = 1;
};

}  // namespace kvam
