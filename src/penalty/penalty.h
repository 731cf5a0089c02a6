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

  // ==== Powell's, Fletcher-Reeves' and Goldstein-Price's methods ==========
  // Helpers of these base methods (powell.cpp, goldstein_price.cpp).
  //
  // QEST: whether a cycle moved the criterion and the point by less than E:
  // R = -2.0 when V2 is within E of V1 (relatively when |V1| > E, else
  // absolutely) and so is every P2(i) of P1(i), for i = 1..N; otherwise 2.0.
  void QEST(const double& V1, const double& V2, const Point& P1, const Point& P2, double& R,
            const int& N, const double& E);
  // QYMINV: inverts the symmetric n x n matrix A in place (Gauss-Jordan with
  // the largest free diagonal element as pivot; only A(i, j), i <= j, is
  // read).  sing = 1 when every free diagonal element is exactly 0: A is then
  // left partly transformed.
  void QYMINV(Matrix& A, const int& n, int& sing);

 private:
  // ==== end of Powell's, Fletcher-Reeves' and Goldstein-Price's methods ===

  Kvam& k;
  SharedState& s;
  Text& t;
};

}  // namespace kvam
