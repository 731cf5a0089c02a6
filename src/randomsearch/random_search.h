// The gradient-random search.
#pragma once

#include "common/array.h"

namespace kvam {

struct Kvam;
struct SharedState;
class Text;

class RandomSearch {
 public:
  explicit RandomSearch(Kvam& k);

  // QLUTCH: one run of the search from X (N variables, M functional
  // constraints).
  void QLUTCH(int& N, int& M, Point& X);
  // Whether the search is built: until it is, the driver says so and goes on
  // to the continue-or-finish question without a report.
  bool built() const;

 private:
  Kvam& k;
  SharedState& s;
  Text& t;
};

}  // namespace kvam
