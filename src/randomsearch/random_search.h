// The gradient-random search (МГСП): random trial points around a base point
// inside the variables' box, a search scale driven by success and failure
// under one of four difficulty levels, and an optional gradient component
// estimated from the trials themselves.
//
// QLUTCH is one run: the method's dialogue (QBNIKO), the step-control
// constants of the chosen level, the search loop (QB70).  The numerical
// operators are GEN_TRIAL (trial point), QRM (bell-shaped components), QNIKOL
// (evaluation against the functional constraints and the objective), QM
// (scale change), GRAD_UPDATE with the solver Q126 (gradient component).
//
// The cells below are the search's own; they keep their values between runs
// (the method parameters are asked again each run) and are public so that
// tests can set up a state and look at it.
#pragma once

#include "common/array.h"

namespace kvam {

struct SharedState;
class Text;
class Problem;
class Questions;
class Reports;

class RandomSearch {
 public:
  RandomSearch(SharedState& s, Text& t, Problem& problem, Questions& questions, Reports& reports);

  // QLUTCH: one run of the search from X (N variables, M functional
  // constraints; M = 0 is taken as 1 and written back).  Results: X (the base
  // point of the last cycle), FRESULT and the report lines.
  void QLUTCH(int& N, int& M, Point& X);

  // ---- Part of the run -----------------------------------------------------
  // QBNIKO: heading, questions 24, 41, 25, 26, 40, 39, bounds check, CNORM.
  void QBNIKO(int N, int M, Point& X);
  // The step-control constants of a difficulty level, and ACC at its start.
  void set_level(int level);
  // QB70: the search loop with its reports; X is the start point and receives
  // the result.
  void QB70(int N, int M, Point& X);

  // ---- numerical operators ---------------------------------------------------
  // GEN_TRIAL: builds the trial point x from XBASE.  Returns false, with no
  // trial, when it finds STOP_FLAG set.
  bool GEN_TRIAL(Point& x);
  // QRM: half the sum of n draws of QND(-1, 1); the first two arguments are
  // not read.
  double QRM(int unused1, int unused2, int n);
  // QNIKOL: evaluates x: the M functional constraints into V (1.0 each when
  // the problem has no inequalities) and VIOL_LIST; INFEAS = 1 when one is
  // violated, else the objective into F.  F is left alone for an infeasible x.
  void QNIKOL(const Point& x, Values& V, int& INFEAS, int unused, double& F, int M, int N);
  // QM: changes STEP (the search scale) after a success (ISUCC = 1) or a
  // failure (0) by rule MODE.
  void QM(int ISUCC, int MODE, double& STEP);
  // GRAD_UPDATE: takes a feasible trial x with objective value f and
  // constraint values V(1..M) into the difference set; false when the trial
  // is rejected (a coordinate unchanged, or a difference vector proportional
  // to one in the set), true when it goes on to judgement.  Recomputes GDIR
  // once the set is complete.
  bool GRAD_UPDATE(const Point& x, double f, const Values& V);

  // The augmented matrix of Q126: N rows of N coefficients and the right side.
  using Augmented = Table<double, MAXVAR, MAXVAR + 1>;
  // Q126: solves the N x N system of the augmented matrix A (N rows, C = N + 1
  // columns) in place, into X.  Returns false when it is singular (a column
  // with no nonzero entry at or below the diagonal); X is then not set.
  bool Q126(int N, int C, Augmented& A, Point& X);

  // The systems of one difference set: the N x N coefficients and up to
  // M + 1 right sides; solutions one per row.
  using ManySides = Table<double, MAXVAR, MAXVAR + MAXVAL + 1>;
  using Solutions = Table<double, MAXVAL + 1, MAXVAR>;
  // Q126 for R right sides at once (columns N+1..N+R of A): every operation
  // of Q126 is done once on the coefficients and on each right side as Q126
  // would do it on that system alone, so each solution X(q, 1..N) is Q126's
  // to the last bit.  The coefficients are eliminated once instead of R
  // times.  Returns false when the system is singular.
  bool solve_sides(int N, int R, ManySides& A, Solutions& X);

  // ---- method parameters (asked by QBNIKO) -----------------------------------
  int NREAL = 0;       // trials of a run
  int PRCOORD = 0;     // coordinate print step, in successful trials
  int PRFUNC = 0;      // function print step, in successful trials
  int MINMAX = 0;      // 1 minimize, 0 maximize
  int SCALE_RULE = 0;  // rule of QM, 1 to 4
  int GRAD_GROWS = 0;  // 1 the gradient component's weight grows during the run
  double GCOEF = 0.0;  // coefficient of the gradient component; 0 pure random search
  int MULTI = 0;       // 1 all coordinates move in a trial, 0 one at a time
  int LEVEL = 0;       // difficulty of the global search, 1 to 4
  Point XL, XU, HALF;  // the box and its half ranges
  double SEARCH_SCALE = 1.0;  // МП of the reports
  Values CNORM;        // typical size of each functional constraint

  // ---- search state of QB70 -------------------------------------------------
  // Sizes of the current run (N variables, M functional constraints).
  int n_ = 0, m_ = 0;
  // Coordinates, objective value and M constraint values of a point.
  using Extended = Vec<double, MAXVAR + 1 + MAXVAL>;
  Point XBEST, XBASE;
  double FBEST = 0.0, FBASE = 0.0;
  Extended VBASE, VTRIAL;
  Values VLAST;        // constraint values of the last QNIKOL
  int NTRIAL = 0;      // П: trials made
  int NSUCC = 0;       // ПУ: successful trials
  int NEVAL = 0;       // trials evaluated
  double DELTAF = 0.0;
  int ISUCC = 0;       // outcome of the last judged trial
  double RWEIGHT = 1.0, GWEIGHT = 0.0;
  int NEXTF = 0, NEXTC = 0;  // print thresholds
  Vec<int, MAXVAL> VIOL_LIST;

  // ---- trials and gradient component ----------------------------------------
  Point RDIR;          // random components of the current trial
  Point GDIR;          // gradient-component direction
  int COORD = 1;       // coordinate moved in coordinate-wise trials
  int COORD_LEFT = 10; // trials left on it
  Table<double, MAXVAR, MAXVAR> DXSET;       // coordinate differences, slot first
  Table<double, MAXVAR, MAXVAL + 1> DQSET;   // objective (q = 1) and constraint differences
  int ISLOT = 1;       // next slot of the difference set
  bool GRAD_READY = false;  // the set has been complete once: every acceptance recomputes
  double S = 1.0;      // scale of the sideways components
  // Gradient computations skipped because the difference system was singular.
  int singular_skips = 0;
  ManySides sides_;    // work space of the gradient systems
  Solutions grads_;    // their solutions: the estimated gradients

  // ---- step control ---------------------------------------------------------
  double C_INC = 0.0, C_DEC = 0.0, D_ADD = 0.0, D_MUL = 0.0;
  double P_SUCC = 0.0, P_FAIL = 0.0, ACC_LIM = 0.0;
  double ACC = 0.0;

 private:
  // Function and coordinate lines, the scale change and the end test of a
  // cycle start; true when the search is to end.
  bool cycle_reports(int N);
  // The draw of one trial component into RDIR(i) and x(i), repeated until it
  // lies in the box; false when STOP_FLAG is found set.
  bool draw_component(int i, int n, Point& x);
  double component_draw(int n);

  SharedState& s;
  Text& t;
  Problem& problem;
  Questions& questions;
  Reports& reports;
};

}  // namespace kvam
