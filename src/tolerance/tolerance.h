// The flexible tolerance method (QID) and the feasibility search FEASBL
// (QEASBL) with its two fallbacks, the coordinate golden-section search and
// the inequality interpolation.
#pragma once

#include <vector>

#include "common/array.h"
#include "common/repeat_watch.h"

namespace kvam {

struct SharedState;
class Text;
class Problem;
class Questions;
class Criterion;
class Reports;

class Tolerance {
 public:
  Tolerance(SharedState& s, Text& t, Problem& problem, Questions& questions, Criterion& criterion,
            Reports& reports);

  void QID();     // one run of the flexible tolerance method
  void QEASBL();  // moves XEVAL inside the tolerance PHI; result in POLY(KF)

  int print_step() const { return print_step_; }

  // The two fallbacks of QEASBL, reachable for tests.
  bool coordinate_search();         // true: a point inside the tolerance
  bool interpolation(int IL);       // B = XSIMP(IL); true: leave by the saving exit

 private:
  // QID
  bool evaluate(int slot);          // false: the run must stop
  void take(int to, int from);      // slot `to` takes point, RVIOL and FPOLY of `from`
  bool coincident(int centroid, int vertices, const PointTable& p) const;
  void final_report(bool finished);
  bool cannot_end();                // a polyhedron stuck for good: see the mend in QID

  // QEASBL
  void evaluate_T(int slot);        // T(slot) of the point in XEVAL into TV(slot)

  SharedState& s;
  Text& t;
  Problem& problem;
  Questions& questions;
  Criterion& criterion;
  Reports& reports;

  // QID's cells, kept between calls.
  double alpha_ = 1.0, beta_ = 0.5, gamma_ = 2.0;
  int print_step_ = 0;
  int print_count_ = 0;
  int r_ = 0;
  int high_ = 0, second_ = 0, low_ = 0;
  double phi_old_ = 0.0;
  bool low_set_ = false;  // LOWX named a vertex ranked in this run
  RepeatWatch poly_watch_;          // the polyhedron's state at each iteration's top
  std::vector<double> poly_state_;
  double phimin_watched_ = 0.0;     // PHIMIN while the watch runs
  double rviol_max_ = 0.0;          // the largest violation measure met since

  // QEASBL's cells, reset on every entry.
  double fa_ = 1.0, fb_ = 0.5, fg_ = 2.0;
  int iter_ = 0, restarts_ = 0;
  int ih_ = 0, is_ = 0, il_ = 0;
  double th_ = 0.0, ts_ = 0.0, tl_ = 0.0;
  RepeatWatch simplex_watch_;     // the simplex and its sums after each iteration
  double best_t_ = 0.0;           // the lowest sum since the (re)start or the last collapse
  int stall_ = 0;                 // iterations since best_t_ last fell
  std::vector<double> simplex_state_;
};

}  // namespace kvam
