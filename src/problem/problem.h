// The built-in problem (an Ackley-type objective with two box constraints per
// variable) or the user's own problem in its place (--problem), the
// evaluation wrapper QROBLM through which every dialogue method evaluates it,
// the key poll and the evaluation counters.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "common/array.h"
#include "problem/user_problem.h"
#include "textio/text.h"

namespace kvam {

struct SharedState;
class Trace;
class RequestObserver;
struct GateWatch;

class Problem {
 public:
  Problem(SharedState& s, Text& t);

  // QROBLM: evaluates at XEVAL: K = 3 the objective into CVAL(IOBJ), K = 2 the
  // inequalities into CVAL(NEQ+1..NEQ+NINEQ), any other K the equalities into
  // CVAL(1..NEQ).  Polls the keyboard first; a key or an objective beyond the
  // single-precision 1e30 raises STOP_FLAG.
  void QROBLM(int K);

  // QROBLH: constraint values of X(1..N) into G(1..2N) (through the
  // relative-mode map), counted in NHCALL.
  void QROBLH(const Point& X, Values& G, int N, int M);
  // QROBLK: objective of X(1..N); in joint mode the value of the last
  // constraint call is reused when the point is the same.
  void QROBLK(const Point& X, double& F, int N);
  // QROBLP: the equality routine of the built-in problem; only counts.
  void QROBLP(const Point& X, Values& G, int N, int NEQ);

  // The built-in objective.
  static void PROG_K(const Point& X, double& F, int N);
  // The constraints: the built-in ones, or the loaded problem's: its own
  // inequalities first (the functional constraints), then for each bounded
  // variable in order upper - x(i) and x(i) - lower (one of them for a
  // half-bounded variable).  In joint mode also the objective into F.
  void PROG_H(const Point& X, Values& G, double& F, int N, int M);

  // QXGXGX: the analytic gradient of the loaded problem's objective at X into
  // G(1..N), when it has one; otherwise (and for the built-in problem) G is
  // left as it is.
  void QXGXGX(const Point& X, Point& G, int N);

  // Puts a loaded problem in place of the built-in one: its bounds and start
  // point go into XLO0, XHI0 and XPROG, the tables the built-in data fill.
  void use(std::unique_ptr<UserProblem> p);
  // The loaded problem, or null for the built-in one.
  const UserProblem* user() const { return user_.get(); }

  // QLSKEY: the key poll: 0, or 1, 8, 9 for those keys; the blank pauses
  // until Enter and gives 0; any other key is consumed and gives 0.  A poll
  // the console knows to find nothing costs a flag and a count, here.
  std::int16_t QLSKEY() { return t.quiet_poll() ? std::int16_t{0} : look_at_keys(); }
  // QODSBS: resets the per-run evaluation counts.
  void QODSBS();

  // The divergence guard on CVAL(IOBJ): beyond the single-precision 1e30 in
  // magnitude, one line by the report echo rule, STOP_FLAG = 1 and (unless
  // the user had already asked to stop) STOP_DIVERGED = 1.
  void check_divergence();

  // The evaluation trace, when `--trace` asked for one: its runs begin and
  // end with the methods' (it sees the requests as one of the observers).
  // Null when off.
  Trace* trace = nullptr;
  // Every request of QROBLM, objective and constraints, is handed to these.
  std::vector<RequestObserver*> observers;
  // Puts a trace in place (null: none): it brackets the runs and observes
  // their requests.
  void attach_trace(Trace* t);
  // The limits and the observer of the current run, when it has any.
  GateWatch* watch = nullptr;
  // The population search reaches the problem through QROBLH and QROBLK,
  // not through the gate.  Set, those two count its requests against the
  // watch and hand them to the observers as the gate does, and a stop the
  // watch raised is the key poll's 1, which ends the search.
  bool watch_direct = false;

  // The objective into f, all inequalities (with the bound constraints) into
  // G and the equalities into H at X, outside the gate: nothing is counted,
  // polled, traced or cached.
  void values_at(const Point& X, int N, double& f, Values& G, Values& H);

 private:
  double mapped(const Point& X, int i) const;
  // QLSKEY beyond its fast path: asks the console.
  [[gnu::noinline, gnu::cold]] std::int16_t look_at_keys();
  void watch_request(int K);
  void observe(int K, std::span<const double> values, bool computed);
  void direct_request(int K, const Point& x, int n, std::span<const double> values, bool computed);
  // PROG_H of a loaded problem.
  [[gnu::noinline]] void user_constraints(const Point& X, Values& G, double& F, int N);

  SharedState& s;
  Text& t;
  std::unique_ptr<UserProblem> user_;
};

}  // namespace kvam
