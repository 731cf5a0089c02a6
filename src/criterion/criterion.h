// The criterion every minimizer of the dialogue system measures a point by:
// the violation measure of the constraints (QUMR), the criterion proper
// (QUN: the objective, the penalty function or the violation measure, as the
// method flags select), and the regular start simplex QTART that the penalty
// stages, the flexible tolerance method and FEASBL build around a point.
// It evaluates the problem and writes only the divergence notice.
#pragma once

#include <functional>

#include "common/array.h"

namespace kvam {

struct SharedState;
class Text;
class Problem;

class Criterion {
 public:
  Criterion(SharedState& s, Text& t, Problem& problem);

  // ---- criterion and violation measure (criterion.cpp) --------------------
  void QUMR();                            // violation measure at XEVAL
  void QUN(const Point& X, double& F);    // criterion at X (copied to XEVAL)
  // The value QUN(X) would give under the current flags, computed without
  // evaluating through QROBLM: nothing is counted, polled, traced or stored.
  // With a criterion override there is none to compute: F_known is given back.
  double value_at(const Point& X, double F_known);

  // ---- start simplex (start_simplex.cpp) ----------------------------------
  void QTART();   // regular simplex of NVAR + 1 vertices around XEVAL into XSIMP

  // A criterion that replaces the problem in QUN (counted as an objective
  // evaluation): lets the minimizers be checked on functions of known shape.
  std::function<double(const Point&)> criterion_override;

 private:
  SharedState& s;
  Text& t;
  Problem& problem;

  // QTART's offsets.
  PointTable offset_;
};

}  // namespace kvam
