// The result reports of the dialogue system and the one rule by which a
// report record is echoed: QPT1 (iteration summary of the base methods),
// QPT2 (final summary of every run, and the final point), QRINGR (violation
// sum of the method of gradients) and QRITET with its entries QRITEX, QRITE1,
// QRITE2 (a listing of the current point with its values).
#pragma once

#include <initializer_list>
#include <span>
#include <string_view>

#include "common/array.h"
#include "textio/item.h"

namespace kvam {

struct SharedState;
class Text;
class Problem;
class Criterion;

class Reports {
 public:
  Reports(SharedState& s, Text& t, Problem& problem, Criterion& criterion);

  // The report echo rule: the record goes to OUT_UNIT, also to the console
  // when OUT_UNIT is not the display, and also to the log when it is.
  void echo(std::string_view layout, std::initializer_list<Item> items = {});
  void echo(std::string_view layout, std::span<const Item> items);

  void QPT1();
  void QPT2(int& POWELL_MODE);
  void QRINGR();
  void QRITEX();  // objective evaluated and listed, then the point
  void QRITE1();  // the point only
  void QRITE2();  // objective as it stands, then the point

 private:
  void QRITET(int sel);
  // Makes f the run's criterion at x, evaluating x when it is not.
  void settle(const Point& x, double& f);

  SharedState& s;
  Text& t;
  Problem& problem;
  Criterion& criterion;
};

}  // namespace kvam
