// The gradient minimizers of the penalty-function method: derivatives, line
// search, convergence test and the base methods.  They measure points by the
// criterion layer's QUN and QUMR; the run and stage control that drives them
// belongs to the dialogue.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string_view>

#include "common/array.h"
#include "textio/item.h"

namespace kvam {

struct SharedState;
class Text;
class Criterion;
class Problem;
class Reports;

class Penalty {
 public:
  Penalty(SharedState& s, Text& t, Problem& problem, Criterion& criterion, Reports& reports);

  // ---- numerical derivatives (derivatives.cpp) ---------------------------
  // QER: gradient G of the current criterion at XC by differences, FC being
  // the criterion there; XREF only sizes the step.
  void QER(const Point& XREF, Point& G);
  // QERR: the generalized gradient GG (unit objective gradient plus unit
  // violation gradient) at XC; sets MCRIT, RVIOL(NVERT), PHASE.
  void QERR(Point& GG);
  // QXGXGX: the problem's analytic gradient at the point being
  // differentiated (XC), when analytic derivatives were chosen and the loaded
  // problem has one; the built-in problem has none, so G is left as it is.
  void QXGXGX(const Point& X, Point& G);

  // ---- one-dimensional search (line_search.cpp) --------------------------
  // QEARCH: minimizes QUN along X0 + alpha*DIR; XC, FC the best point found.
  void QEARCH();
  // Set by the stage control at a stage's start (not for the method of
  // gradients): the next search is the stage's first, from stage_start,
  // where the criterion is stage_start_value.
  bool stage_first_search = false;
  Point stage_start;
  double stage_start_value = 0.0;

  // ---- convergence (convergence.cpp) ------------------------------------
  void QGR();                             // PHI from the window of points
  void QONVRG(const Point& G, int& KEY);  // KEY = 1 converged, 2 not

  // ---- variable-metric group and steepest descent (variable_metric.cpp) ---
  void QIALL(int& MV);
  void QTBROY();  // Broyden
  void QTNEWP();  // projective Newton
  void QTPES2();  // Pearson 2
  void QTPES3();  // Pearson 3
  void QTDAVI();  // Davidon-Fletcher-Powell
  bool window_stalled();  // the gradient method's PHI has stopped changing

  // ---- Powell's, Goldstein-Price's and Fletcher-Reeves' methods ----------
  void QIPOWE(int& MODE);       // Powell
  void QIPRIC();                // Goldstein-Price
  void QIFLET();                // Fletcher-Reeves

  // Cells of the variable-metric iteration, kept between its calls (Powell's
  // method keeps its cycle start in YVEC).
  Point GNEW;       // gradient at the new point
  Point YVEC;       // gradient change
  Point XBASE;      // last accepted point
  Point XSAVE;      // saved base point
  int NSTALL = 0;   // objective steps of the gradient method without progress
  int KEY = 0;      // result of QONVRG
  // The gradient method's watch on a window that no longer narrows.
  double stall_phi_ = 0.0;  // PHI when its last ten digits last changed
  int stall_count_ = 0;     // iterations since
  // The last CYCLE_WINDOW spreads, a ring: a cycle of the alternating steps
  // seen so far was 19 iterations long.
  static constexpr std::size_t CYCLE_WINDOW = 64;
  std::array<double, CYCLE_WINDOW> cycle_phi_{};
  std::size_t cycle_filled_ = 0, cycle_next_ = 0;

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
  // One search of QEARCH (line_search.cpp).
  void search_line(bool give_up_quietly, bool repeated);
  // The criterion layer's routines, under the names the minimizers call.
  void QUMR();
  void QUN(const Point& X, double& F);

  // The title (echoed), the penalty method's two heading lines (echoed) and
  // the legend of these three methods.
  void base_heading(std::string_view title);
  // Powell's iteration line: NITER, NFCALL, F0 and X0, to OUT_UNIT.
  void powell_line();
  // ==== end of Powell's, Fletcher-Reeves' and Goldstein-Price's methods ===

  // A report record by the report layer's echo rule.
  void echo(std::string_view layout, std::initializer_list<Item> items = {});
  // The iteration line with a count, a criterion value and a point.
  void iteration_line(int unit, int n, double f, const Point& x);
  void iteration_line_echo(int n, double f, const Point& x);

  SharedState& s;
  Text& t;
  Problem& problem;
  Criterion& criterion;
  Reports& reports;
};

}  // namespace kvam
