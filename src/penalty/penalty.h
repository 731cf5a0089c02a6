// The penalty-function method and the gradient minimizers: the criterion and
// the violation measure, derivatives, line search, convergence test, the
// base methods and the stage control of the penalty method.
#pragma once

#include "common/array.h"

namespace kvam {

struct Kvam;
struct SharedState;
class Text;

class Penalty {
 public:
  explicit Penalty(Kvam& k);

  // ---- criterion and violation measure ----------------------------------
  void QUMR();                            // violation measure at XEVAL
  void QUN(const Point& X, double& F);    // criterion at X (copied to XEVAL)

  // ---- base methods, started by the method dispatch ---------------------
  void QIALL(int& MV);          // variable-metric group and steepest descent
  void QIPOWE(int& MODE);       // Powell
  void QIPRIC();                // Goldstein-Price
  void QIFLET();                // Fletcher-Reeves

  // ---- run and stage control ---------------------------------------------
  // Runs a gradient base method, in penalty stages or once, from X0; ends
  // with the reports.  Returns false when the method is not built yet (then
  // nothing was run and no report is due).
  bool run_stages();

 private:
  Kvam& k;
  SharedState& s;
  Text& t;
};

}  // namespace kvam
