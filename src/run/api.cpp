// The C++ interface (kvam/kvam.hpp): a session is a run system of its own
// (run/system.h) on a console that shows nothing; a run fills the cells the
// dialogue's questions would fill from the RunSpec, answers the questions a
// method asks in the middle of its run from it, runs the steps of the
// runner and reads the result from the cells.
#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>

#include "common/exit.h"
#include "common/methods.h"
#include "kvam/kvam.hpp"
#include "population/population.h"
#include "problem/gate.h"
#include "run/parameters.h"
#include "run/system.h"

namespace kvam {

namespace {

// ---- problems ----------------------------------------------------------------

// One lock for the routines that are not safe to call at once.
std::mutex& problem_lock() {
  // The mutex is built on the first call and shared by the whole process, so locked problems of
  // different sessions also wait for each other. It is not recursive: a problem routine running
  // under it must not call another locked problem on the same thread.
  static std::mutex m;
  return m;
}

// A problem whose routines are called under the lock.
class LockedProblem final : public UserProblem {
 public:
  // The assignment copies the base part of the wrapped problem (name, sizes, bounds, start point),
  // so code that reads those fields through the wrapper sees the same values. It is a copy taken
  // once: a later change to the inner problem's fields would not show here.
  explicit LockedProblem(std::unique_ptr<UserProblem> p) : p_(std::move(p)) {
    static_cast<UserProblem&>(*this) = static_cast<const UserProblem&>(*p_);
  }
  double objective(const double* x) override {
    std::lock_guard<std::mutex> l(problem_lock());
    return p_->objective(x);
  }
  void inequalities(const double* x, double* g) override {
    std::lock_guard<std::mutex> l(problem_lock());
    p_->inequalities(x, g);
  }
  void equalities(const double* x, double* h) override {
    std::lock_guard<std::mutex> l(problem_lock());
    p_->equalities(x, h);
  }
  // Asks the inner problem without the lock, unlike the routines that evaluate at a point.
  bool has_gradient() const override { return p_->has_gradient(); }
  void gradient(const double* x, double* g) override {
    std::lock_guard<std::mutex> l(problem_lock());
    p_->gradient(x, g);
  }

 private:
  std::unique_ptr<UserProblem> p_;
};

// The problem of C++ callables.
class CallableProblem final : public UserProblem {
 public:
  // The spec is copied, so the caller's ProblemSpec may go away after loading. Whatever the
  // callables capture by reference must still outlive the session that holds this problem.
  explicit CallableProblem(const ProblemSpec& desc) : desc_(desc) {}
  double objective(const double* x) override { return desc_.objective(span(x)); }
  void inequalities(const double* x, double* g) override {
    // With a count of zero the callable may be empty, and calling an empty std::function throws
    // std::bad_function_call; the guard leaves g untouched instead.
    if (n_ineq > 0) desc_.inequality(span(x), {g, static_cast<std::size_t>(n_ineq)});
  }
  void equalities(const double* x, double* h) override {
    if (n_eq > 0) desc_.equality(span(x), {h, static_cast<std::size_t>(n_eq)});
  }
  bool has_gradient() const override { return static_cast<bool>(desc_.gradient); }
  // There is no guard for a missing callable here, so ask has_gradient() first. The span g has n
  // entries, one derivative for each variable.
  void gradient(const double* x, double* g) override {
    desc_.gradient(span(x), {g, static_cast<std::size_t>(n)});
  }
  // This is the caller's own promise. When it is false, load() wraps the problem in a
  // LockedProblem.
  bool thread_safe() const override { return desc_.thread_safe; }

 private:
  // The length comes from n, which callable_problem() sets after construction; the routines must
  // not be called before that.
  std::span<const double> span(const double* x) const { return {x, static_cast<std::size_t>(n)}; }
  ProblemSpec desc_;
};

// One value for all variables, or one each; `empty` when none is given.
void fill_values(std::array<double, UserProblem::MAX_VARIABLES>& to, const std::vector<double>& v,
                 int n, double empty, const char* what) {
  // With n = 3, the list {5} gives 5, 5, 5, the list {1, 2, 3} is taken as it stands, an empty
  // list gives `empty` three times, and a list of two values is refused. Entries of `to` past n
  // are left as they were.
  if (!v.empty() && v.size() != 1 && v.size() != static_cast<std::size_t>(n))
    throw Error(std::string("problem: ") + what + " holds " + std::to_string(v.size()) +
                " values; give one for all variables or one for each of the " + std::to_string(n));
  for (int i = 0; i < n; ++i)
    to[static_cast<std::size_t>(i)] =
        v.empty() ? empty : v.size() == 1 ? v[0] : v[static_cast<std::size_t>(i)];
}

// Builds a problem from callables and refuses an inconsistent spec before any callable is run. The
// sizes are checked first because the fill and bound loops below index fixed arrays of
// MAX_VARIABLES entries with them.
std::unique_ptr<UserProblem> callable_problem(const ProblemSpec& desc) {
  if (desc.variables < 1 || desc.variables > UserProblem::MAX_VARIABLES)
    throw Error("problem: " + std::to_string(desc.variables) +
                " variables; 1 to 50 are allowed");
  if (desc.inequalities < 0 || desc.equalities < 0)
    throw Error("problem: the numbers of inequalities and equalities must not be negative");
  // Three variables admit at most two equalities; set_sizes() keeps the same rule for the sizes of
  // a run.
  if (desc.equalities >= desc.variables)
    throw Error("problem: " + std::to_string(desc.equalities) + " equalities for " +
                std::to_string(desc.variables) + " variables; there must be fewer equalities than variables");
  if (!desc.objective) throw Error("problem: no objective function");
  // A count without its function is refused here, since CallableProblem would otherwise call an
  // empty function in the middle of a run.
  if (desc.inequalities > 0 && !desc.inequality)
    throw Error("problem: " + std::to_string(desc.inequalities) + " inequalities but no inequality function");
  if (desc.equalities > 0 && !desc.equality)
    throw Error("problem: " + std::to_string(desc.equalities) + " equalities but no equality function");
  auto p = std::make_unique<CallableProblem>(desc);
  p->name = desc.name;
  p->source = "callables";
  p->n = desc.variables;
  p->n_ineq = desc.inequalities;
  p->n_eq = desc.equalities;
  const double inf = std::numeric_limits<double>::infinity();
  // A bound that is not given becomes infinite, which means no bound on that side; a start point
  // that is not given is the origin.
  fill_values(p->lower, desc.lower, p->n, -inf, "lower");
  fill_values(p->upper, desc.upper, p->n, inf, "upper");
  fill_values(p->start, desc.start, p->n, 0.0, "start");
  for (int i = 0; i < p->n; ++i) {
    const std::size_t j = static_cast<std::size_t>(i);
    // NaN needs its own tests because any comparison with it is false, so lower > upper would let
    // it through. Equal bounds such as 2 and 2 are accepted, while a lower bound of +inf or an
    // upper bound of -inf leaves no finite value and is refused.
    if (std::isnan(p->lower[j]) || std::isnan(p->upper[j]) || p->lower[j] > p->upper[j] ||
        p->lower[j] == inf || p->upper[j] == -inf)
      throw Error("problem: the bounds of x" + std::to_string(i + 1) +
                  " are not a range (the lower must not be above the upper, neither may be NaN)");
  }
  // The bounds must be filled in before this sum. For example, 60 inequalities, 5 equalities and
  // 40 bound constraints make 105 and are refused, although the caller's own functions make only
  // 65.
  const int total = p->n_ineq + p->n_eq + p->bound_count();
  if (total > UserProblem::MAX_CONSTRAINTS)
    throw Error("problem: " + std::to_string(total) +
                " constraints counting the bound constraints; at most 100 are allowed");
  return p;
}

// Turns the spec into a problem ready for use. A null result is not a failure: it stands for the
// built-in problem, and run() then installs nothing. Failures are thrown as Error, with the text
// the loader left in `error`.
std::unique_ptr<UserProblem> load(const ProblemSpec& desc) {
  std::unique_ptr<UserProblem> p;
  std::string error;
  switch (desc.source) {
    case ProblemSource::BuiltIn: return nullptr;
    case ProblemSource::File: p = load_problem(desc.path, error); break;
    case ProblemSource::Library: p = load_problem_library(desc.path, error); break;
    case ProblemSource::Callables: p = callable_problem(desc); break;
  }
  if (!p) throw Error(error);
  // The wrapper takes ownership, so from here on the problem can be reached only under the lock.
  if (!p->thread_safe()) return std::make_unique<LockedProblem>(std::move(p));
  return p;
}

// ---- the console of a session ------------------------------------------------

// Shows nothing, reads nothing, has no keys: the console text goes to the
// run's sink, when it has one.
class SinkConsole final : public Console {
 public:
  void write(std::string_view cp866) override {
    // Two things can be missing: the pointer, when no run has set it, and the function behind it,
    // when the caller gave no console callback. In both cases the text is dropped.
    if (sink && *sink) (*sink)(cp866);
  }
  void flush() override {}
  bool read_line(std::string& line) override {
    // The population search's pause after a short initial population is
    // answered with Enter: it goes on with the members it has.
    if (!answer_enter) return false;
    // An empty line with the result true is what pressing Enter alone would give; false reports
    // that there is no input.
    line.clear();
    return true;
  }
  bool input_is_terminal() const override { return false; }
  bool key_waiting() override { return false; }
  int read_key() override { return 0; }
  void wait_enter() override {}

  // Borrowed from the RunSpec of the current run, not owned; it must not be used once that run has
  // returned.
  const std::function<void(std::string_view)>* sink = nullptr;
  // Switched on only while run_population() is searching; otherwise a read finds the end of the
  // input.
  bool answer_enter = false;
};

}  // namespace

// ---- the session -------------------------------------------------------------

class Session {
 public:
  Session() : sys(console) {}

  // Must be declared before sys, which is constructed with it: members are built in this order and
  // destroyed in reverse, so the console exists for the whole life of the run system.
  SinkConsole console;
  RunSystem sys;
  bool started = false;       // the first run has set up the cells and channels
  bool fixed_files = false;   // the first run's choice of the files of fixed name
  bool loaded = false;        // the problem is in place
  ProblemSource source = ProblemSource::BuiltIn;
  std::string path;
  std::string report_file;    // the report file open on channel 3, "" for none
  // Set and cleared by Busy. It is atomic so that two threads starting a run on one session cannot
  // both get in.
  std::atomic<bool> busy{false};
};

// Loads no problem and opens no file itself; run() does both on the session's first run.
std::shared_ptr<Session> make_session() { return std::make_shared<Session>(); }

namespace {

// Stands in for the printer, log and report files when the caller wants none, so the writing code
// needs no special case.
constexpr const char* NULL_DEVICE = "/dev/null";

// The answers a RunSpec gives to the questions a method asks in the middle
// of its run, each at most once.
class SpecAnswers final : public Questions {
 public:
  SpecAnswers(const RunSpec& desc, SharedState& s) : desc_(desc), s_(s) {}

  // Writes the spec's values straight into the cells the method named, in the order of its
  // targets, and then lets the method judge them through valid().
  void ask(int msg, std::span<const Target> targets, const std::function<bool()>& valid,
           Options) override {
    const char* name = parameter_of(msg);
    // A method repeats a question when it did not accept the answer. The spec can only give the
    // same answer again, so the second request ends the run with an error instead of looping for
    // ever.
    for (int done : asked_)
      if (done == msg) throw Error(std::string("parameter ") + name + ": refused by the method");
    asked_.push_back(msg);
    std::vector<double> v = values(msg);
    // The targets and the list from values() are matched by position only, so a change in the
    // number or order on either side must be made on both.
    if (v.size() != targets.size())
      throw Error(std::string("parameter ") + name + ": " + std::to_string(targets.size()) +
                  " values are needed, " + std::to_string(v.size()) + " given");
    for (std::size_t k = 0; k < targets.size(); ++k) {
      // The answers travel as doubles whatever their target; a whole number in the range of int32
      // comes through this cast unchanged.
      if (targets[k].kind == Target::Kind::Int) *static_cast<std::int32_t*>(targets[k].p) = static_cast<std::int32_t>(v[k]);
      else *static_cast<double*>(targets[k].p) = v[k];
    }
    if (!valid()) throw Error(std::string("parameter ") + name + ": refused by the method");
  }
  void QDOSHI(int&) override {
    // The only answer a method refuses after the fact is the box of the
    // gradient-random search.
    throw Error(
        "parameter box: refused by the gradient-random search: every variable needs a lower bound "
        "below its upper bound, both finite, with the start point between them");
  }

 private:
  // Gives the name used in error messages. Keep it in step with values(), which answers the same
  // message numbers.
  static const char* parameter_of(int msg) {
    switch (msg) {
      case 24: return "trials";
      case 41: return "bounds";
      case 25: return "box";
      case 26: return "sense";
      case 40: return "coordinates";
      case 39: return "level";
      case 28: return "print-step";
      case 42: return "feasible-start";
      default: return "(a question the interface does not answer)";
    }
  }
  // Yes-or-no answers are coded as 1.0 and 0.0, and each list follows the order of the question's
  // targets. An unknown question throws, so a method cannot go on with cells nobody filled.
  std::vector<double> values(int msg) const {
    switch (msg) {
      case 24:
        return {double(desc_.trials), double(desc_.coordinate_print_step),
                double(desc_.function_print_step)};
      case 41: return {desc_.bounds_from_problem ? 1.0 : 0.0};
      case 25: {
        std::vector<double> v;
        for (int i = 0; i < s_.NVAR; ++i) {
          const std::size_t j = static_cast<std::size_t>(i);
          // The bounds alternate, lower then upper: a box of 0 to 1 for x1 and 2 to 3 for x2 gives
          // 0, 1, 2, 3. A missing entry becomes NaN, which keeps the count right for ask() and
          // avoids reading past the end of a short vector.
          v.push_back(j < desc_.box_lower.size() ? desc_.box_lower[j] : NAN);
          v.push_back(j < desc_.box_upper.size() ? desc_.box_upper[j] : NAN);
        }
        return v;
      }
      case 26:
        // Note the reversed coding of the first value: 0 asks for a maximum, 1 for a minimum.
        return {desc_.maximize ? 0.0 : 1.0, double(desc_.scale_rule),
                desc_.gradient_grows ? 1.0 : 0.0, desc_.gradient_coefficient};
      case 40: return {desc_.all_coordinates ? 1.0 : 0.0};
      case 39: return {double(desc_.level)};
      case 28: return {double(desc_.print_step)};
      case 42: return {desc_.feasible_start ? 1.0 : 0.0};
      default:
        throw Error("the method asked question " + std::to_string(msg) +
                    ", which the interface does not answer");
    }
  }

  const RunSpec& desc_;
  SharedState& s_;
  std::vector<int> asked_;
};

// The RunSpec's observer at the gate.
class SpecObserver final : public RequestObserver {
 public:
  // Keeps a pointer to the iteration counter, not its value, so each request reports the count at
  // that moment. The spec, the watch and the state must outlive the observer.
  SpecObserver(const RunSpec& desc, const GateWatch& watch, const SharedState& s)
      : desc_(desc), watch_(watch), iteration_(&s.NITER) {}
  // The count the requests report as their iteration (the population
  // search's generation instead of NITER).
  void count_iterations(const int* n) { iteration_ = n; }
  void request(int K, const Point& x, int n, std::span<const double> values, bool computed) override {
    const RequestKind kind = K == 3 ? RequestKind::Objective : K == 2 ? RequestKind::Inequalities
                                                                      : RequestKind::Equalities;
    // The spans point into the caller's arrays and are not copied; an observer that wants to keep
    // a point or its values must copy them during the call.
    desc_.observer(
        Request{kind, watch_.requests, {x.data(), static_cast<std::size_t>(n)}, values, computed, *iteration_});
  }

 private:
  const RunSpec& desc_;
  const GateWatch& watch_;
  const int* iteration_;
};

// Holds the session for one run.
struct Busy {
  explicit Busy(Session& s) : s_(s) {
    // exchange() tests and sets in one step. If the constructor throws, its destructor does not
    // run, so the flag of the run already under way stays set.
    if (s_.busy.exchange(true)) throw Error("the session is in use by another run");
  }
  ~Busy() { s_.busy.store(false); }
  Session& s_;
};

// Puts the run's own questions and watch in place and takes them out again.
struct Hooks {
  // The order of undoing matters little, but the undoing itself does: the questions, watch and
  // observer are locals of run(), and the session outlives them. The destructor also runs when a
  // method leaves by an exception.
  Hooks(RunSystem& sys, Questions& q, GateWatch& w, RequestObserver* o) : sys_(sys) {
    sys_.questions.use(&q);
    sys_.problem.watch = &w;
    if (o) sys_.problem.observers.push_back(o);
    o_ = o;
  }
  ~Hooks() {
    sys_.questions.use(nullptr);
    sys_.problem.watch = nullptr;
    if (o_) std::erase(sys_.problem.observers, o_);
  }
  RequestObserver* o_ = nullptr;
  RunSystem& sys_;
};

// The sizes of the run, checked as the size question checks them.
void set_sizes(const RunSpec& desc, SharedState& s, const UserProblem* u) {
  const bool general = desc.type == ProblemType::General;
  int n, neq, nineq, nfunc;
  if (u) {
    n = u->n;
    neq = general ? u->n_eq : 0;
    // NINEQ counts the problem's own inequalities and its bound constraints together, and NFUNC
    // only the former. One inequality and four bound constraints give NINEQ = 5 and NFUNC = 1.
    nineq = general ? u->n_ineq + u->bound_count() : 0;
    nfunc = general ? u->n_ineq : 0;
  } else {
    // Without a problem of its own a run uses the built-in one: 2 variables by default, and for
    // the general type 2 * n = 4 inequalities.
    n = desc.variables.value_or(2);
    neq = 0;
    nineq = general ? 2 * n : 0;
    nfunc = 0;
  }
  if (desc.variables) n = *desc.variables;
  if (general) {
    if (desc.equalities) neq = *desc.equalities;
    if (desc.inequalities) nineq = *desc.inequalities;
    if (desc.functional) nfunc = *desc.functional;
  } else if (desc.equalities.value_or(0) != 0 || desc.inequalities.value_or(0) != 0 ||
             desc.functional.value_or(0) != 0) {
    throw Error("sizes: the problem without constraints has no equalities or inequalities");
  }
  if (n < 1 || n > 50)
    throw Error("variables: " + std::to_string(n) + " variables; 1 to 50 are allowed");
  if (neq < 0 || nineq < 0 || nfunc < 0)
    throw Error("sizes: no number of constraints may be negative");
  if (neq >= n)
    throw Error("equalities: " + std::to_string(neq) + " equalities for " + std::to_string(n) +
                " variables; there must be fewer equalities than variables");
  // The sum is taken in 64 bits because the inequality count has no upper limit yet, and a count
  // near the largest int would overflow when neq is added.
  if (std::int64_t{neq} + nineq > 100)
    throw Error("sizes: " + std::to_string(std::int64_t{neq} + nineq) +
                " constraints; at most 100 are allowed");
  if (nfunc > nineq)
    throw Error("functional: " + std::to_string(nfunc) + " functional constraints among " +
                std::to_string(nineq) + " inequalities");
  if (u) {
    // A caller may leave out bound constraints but not the problem's own functions: with one
    // inequality and four bound constraints, NINEQ may be 1 to 5, while NFUNC must be 1.
    const bool fits = general ? n == u->n && neq == u->n_eq && nfunc == u->n_ineq &&
                                    nineq >= u->n_ineq && nineq <= u->n_ineq + u->bound_count()
                              : n == u->n;
    if (!fits)
      throw Error("sizes: the problem " + u->name + " has " + std::to_string(u->n) + " variables, " +
                  std::to_string(u->n_eq) + " equalities and " + std::to_string(u->n_ineq) +
                  " inequalities of its own with " + std::to_string(u->bound_count()) +
                  " bound constraints; the sizes must describe it");
  } else if (nineq > 2 * n) {
    throw Error("inequalities: the built-in problem has " + std::to_string(2 * n) +
                " inequalities for " + std::to_string(n) + " variables");
  }
  s.NVAR = n;
  s.NEQ = neq;
  s.NINEQ = nineq;
  s.NFUNC = nfunc;
}

// The cells the method dialogues write for the method of the RunSpec, with
// the two lines they write into the report.
void set_method(const RunSpec& desc, const MethodRow& row, RunSystem& sys, const UserProblem* u) {
  SharedState& s = sys.s;
  Text& t = sys.text;
  const bool general = desc.type == ProblemType::General;
  if (general) s.DERIV_MODE = 2;
  else s.DERIV_MODE = 0;
  s.GG_FLAG = 0;
  s.PENALTY_FLAG = 0;
  s.KEEP_WEIGHTS = 0;
  s.PARETO_ON = 0;
  s.METHOD = 0;
  s.BASE = 0;
  s.VM_METHOD = 0;
  if (general) {
    if (!desc.pareto.empty()) {
      if (desc.pareto.size() != static_cast<std::size_t>(s.NCON))
        throw Error("pareto: " + std::to_string(desc.pareto.size()) + " multipliers for " +
                    std::to_string(s.NCON) + " constraints");
      s.PARETO_ON = 1;
      // The cells count from 1 and the vector from 0. With equalities present, NCON is NEQ +
      // NINEQ, so the list must cover both kinds.
      for (int i = 1; i <= s.NCON; ++i) s.PARETO(i) = desc.pareto[static_cast<std::size_t>(i - 1)];
    }
  } else if (!desc.pareto.empty()) {
    throw Error("pareto: the problem without constraints has no Pareto multipliers");
  }
  const bool direct = row.method == 1 || row.method == 5;
  if (desc.print_mode < 1 || desc.print_mode > 3 || (desc.print_mode == 3 && row.method != 1))
    throw Error("print-mode: " + std::to_string(desc.print_mode) + " is not allowed for " +
                std::string(row.id) + " (1, 2" + (row.method == 1 ? ", 3" : "") + ")");
  s.METHOD = row.method;
  s.BASE = row.base;
  s.VM_METHOD = row.vm;
  // The direct methods need only the print mode; the step, derivative and penalty settings below
  // are not looked at for them.
  if (direct) {
    s.PRINT_MODE = desc.print_mode;
    return;
  }
  s.PENALTY_FLAG = row.penalty;
  s.GG_FLAG = row.gradients;
  // A method row with gradients set fixes the line mode at 1; for the others desc.scaled_search
  // chooses it further down.
  if (row.gradients == 1) s.LINE_MODE = 1;
  if (!general && s.BASE != 2) {
    // QDPROI: numerical, or analytic where the problem gives its gradient.
    if (desc.analytic_derivatives && !(u && u->has_gradient()))
      throw Error("analytic-derivatives: the problem gives no analytic gradient");
    s.DERIV_MODE = desc.analytic_derivatives ? 1 : 2;
    if (s.DERIV_MODE == 2) t.write(s.OUT_UNIT, "(1X,'ЧИCЛEHHOE ДИФФEPEHЦИPOBAHИE')");
    if (s.DERIV_MODE == 1) t.write(s.OUT_UNIT, "(1X,'AHAЛИTИЧECKOE ДИФФEPEHЦИPOBAHИE')");
  } else if (desc.analytic_derivatives) {
    // Refusing is better than ignoring the wish: for these methods DERIV_MODE keeps its value from
    // the top of the function, and the caller would believe the analytic gradient was in use.
    throw Error("analytic-derivatives: only the base methods of the problem without constraints "
                "other than Powell's take analytic derivatives");
  }
  // The spec's numbers 1 to 4 are mapped to the codes the cells use. Only mode 4 also takes a step
  // from the spec, so start_step has no effect with the others.
  switch (desc.step_mode) {
    case 1: s.STEP_MODE = 12345; break;
    case 2: s.STEP_MODE = 55; break;
    case 3: s.STEP_MODE = 88; break;
    case 4:
      s.STEP0 = desc.start_step;
      s.STEP_MODE = 77;
      break;
    default:
      throw Error("step-mode: " + std::to_string(desc.step_mode) +
                  " is not one of standard, standard-settings, gradient, typed");
  }
  // With STEP_MODE 55 the accuracy, the switching coefficient and the penalty values of the spec
  // are not copied; those cells keep what they held before.
  if (s.STEP_MODE != 55 && s.BASE != 2 && s.DERIV_MODE == 2) {
    // QDCHIS: the derivative accuracy of numerical differentiation.
    s.PRED = desc.derivative_accuracy;
    if (s.OUT_UNIT != DISPLAY)
      t.write(s.OUT_UNIT, "(1X,'ПPEДEЛЬНОЕ ЗНАЧЕНИE (PRED) =  ',F10.3,/)", {s.PRED});
  }
  if (s.GG_FLAG != 1) s.LINE_MODE = desc.scaled_search ? 1 : 2;
  s.PRINT_MODE = desc.print_mode;
  if (s.BASE == 2) s.POWELL_MODE = row.powell_mode;
  if (s.GG_FLAG == 1 && s.STEP_MODE != 55) s.MG_SWITCH = desc.switching_coefficient;
  // Only penalty methods without the gradients flag take the coefficient and the number of stages
  // from here.
  if (s.STEP_MODE != 55 && s.GG_FLAG != 1 && s.PENALTY_FLAG == 1) {
    s.PEN_COEF = desc.penalty_coefficient;
    s.PEN_STAGES = desc.penalty_stages;
  }
}

// The gradient-random search's box, checked before the run: the search
// would refuse it (and ask again) in the middle of the run.
void check_box(const RunSpec& desc, const SharedState& s) {
  for (int i = 1; i <= s.NVAR; ++i) {
    const std::size_t j = static_cast<std::size_t>(i - 1);
    double lo, hi;
    if (desc.bounds_from_problem) {
      lo = s.XLO0(i);
      hi = s.XHI0(i);
    } else {
      if (desc.box_lower.size() != static_cast<std::size_t>(s.NVAR) ||
          desc.box_upper.size() != static_cast<std::size_t>(s.NVAR))
        throw Error("box: give a lower and an upper bound for each of the " +
                    std::to_string(s.NVAR) + " variables");
      lo = desc.box_lower[j];
      hi = desc.box_upper[j];
    }
    const std::string which = desc.bounds_from_problem ? "bounds: the problem's bounds of x" : "box: x";
    // The half width is tested as well as the bounds: from -1e308 to 1e308 both ends are finite,
    // but their difference overflows to infinity, so the box is refused.
    if (!std::isfinite(lo) || !std::isfinite(hi) || !std::isfinite((hi - lo) / 2.0))
      throw Error(which + std::to_string(i) +
                  " are not both finite; the gradient-random search draws its trials in a finite box");
    if (!(lo < hi))
      throw Error(which + std::to_string(i) + ": the lower bound must lie below the upper");
  }
}

// Evaluates the problem once more at the final point X0, so that the objective and the constraints
// in the result belong to the same x. run() calls it after Hooks is gone, so this evaluation is
// not seen by the run's watch or observer.
RunResult collect(const RunSpec& desc, const MethodRow& row, RunSystem& sys, const GateWatch& w,
                  int nk0, int nh0, std::chrono::steady_clock::time_point t0) {
  SharedState& s = sys.s;
  RunResult r;
  r.method = std::string(row.id);
  for (int i = 1; i <= s.NVAR; ++i) r.x.push_back(s.X0(i));
  Values g, h;
  double f = 0.0;
  sys.problem.values_at(s.X0, s.NVAR, f, g, h);
  r.objective = f;
  if (desc.type == ProblemType::General) {
    // Equalities come first in r.constraints, then inequalities. An equality is violated by its
    // absolute value and an inequality g >= 0 by -g: h = -0.02 with g = 0.5 and -0.1 gives a
    // largest violation of 0.1.
    for (int k = 1; k <= s.NEQ; ++k) {
      r.constraints.push_back(h(k));
      r.max_violation = std::fmax(r.max_violation, std::fabs(h(k)));
    }
    for (int k = 1; k <= s.NINEQ; ++k) {
      r.constraints.push_back(g(k));
      r.max_violation = std::fmax(r.max_violation, -g(k));
    }
    // std::fmax ignores a NaN when the other argument is a number, so the loops above would hide
    // one. This pass brings it back, and the comparison below then gives feasible = false.
    for (double c : r.constraints)
      if (std::isnan(c)) r.max_violation = NAN;
  }
  r.feasible = r.max_violation <= desc.feasibility_tolerance;
  RunEnd end = s.RUN_END;
  // No recorded end means that the method returned by itself; the kind of method then decides the
  // reason. A penalty method has used up its stages, otherwise a base method with MQUIT = 1 gave
  // up, and the rest converged.
  if (end == RunEnd::None) {
    if (row.penalty == 1) end = RunEnd::StageLimit;
    else if (row.method == 0 && s.MQUIT == 1) end = RunEnd::Abandoned;
    else end = RunEnd::Converged;
  }
  // RunEnd runs one ahead of StopReason because of None, which has been replaced by now. The two
  // enumerations must keep the same order, or results would report the wrong reason.
  r.stop = static_cast<StopReason>(static_cast<int>(end) - 1);
  r.iterations = s.NITER;
  r.stages = row.penalty == 1 ? sys.stages.stages_run : 0;
  r.evaluations = s.NFCALL;
  r.objective_requests = w.requests;
  // nk0 and nh0 were read before the run, so the differences are this run's share: 140 now and 100
  // before make 40.
  r.objective_evaluations = s.NKCALL - nk0;
  r.constraint_evaluations = (s.NHCALL - nh0) + s.NEQCALL;
  r.derivative_evaluations = s.NDCALL;
  r.wall_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  for (const ParameterInfo& p : parameters()) r.parameters.emplace_back(p.name, get_parameter(desc, p.name));
  return r;
}

// The population search takes its points from the box of the bounds: every
// variable needs both, finite.
void check_population_box(const SharedState& s) {
  for (int i = 1; i <= s.NVAR; ++i) {
    if (!std::isfinite(s.XLO0(i)) || !std::isfinite(s.XHI0(i)) || !(s.XLO0(i) <= s.XHI0(i)))
      throw Error("method: population needs every variable bounded on both sides; x" + std::to_string(i) +
                  " has no finite lower and upper bound");
  }
}

// Mode 2 of the program on the session's problem: the bounds as the start of
// the program sets them, the search with its fixed settings, its requests
// watched at the problem routines.
void run_population(Session& session, Population& pop, GateWatch& watch) {
  RunSystem& sys = session.sys;
  SharedState& s = sys.s;
  for (int i = 1; i <= MAXVAR; ++i) {
    s.XLO(i) = s.XLO0(i);
    s.XHI(i) = s.XHI0(i);
    s.XST(i) = s.XPROG(i);
    s.XREL(i) = (s.XPROG(i) - s.XLO0(i)) / (s.XHI0(i) - s.XLO0(i));
  }
  sys.problem.QODSBS();
  // The population path does not go through open_run(), so the stop flag and the end of an earlier
  // run are cleared here; collect_population() reads RUN_END afterwards.
  s.STOP_FLAG = 0;
  s.RUN_END = RunEnd::None;
  watch.start();
  pop.write_files = session.fixed_files;
  // A local guard, so that the mode, the direct watch and the Enter answer are undone even when
  // the search leaves by ProgramExit. It also closes the search's files, which a later run in the
  // session may open again.
  struct Mode {
    Session& ses;
    explicit Mode(Session& x) : ses(x) {
      ses.sys.s.RUN_MODE = 1;
      ses.sys.problem.watch_direct = true;
      ses.console.answer_enter = true;
    }
    ~Mode() {
      ses.sys.s.RUN_MODE = 777;
      ses.sys.problem.watch_direct = false;
      ses.console.answer_enter = false;
      for (int unit : {WARMUP_UNIT, TARGET_UNIT, INTERIM_BEFORE_UNIT, INTERIM_AFTER_UNIT, RESULT_UNIT})
        ses.sys.text.close(unit);
    }
  } mode(session);
  int n = s.NVAR, m = s.NINEQ, unused = s.NINEQ, minimize = 1;
  double close_percent = 1.0;
  pop.GENET_ALGOR(n, m, unused, minimize, close_percent);
}

// The best member of the search, with the problem's values there.
RunResult collect_population(const RunSpec& desc, const MethodRow& row, RunSystem& sys, const Population& pop,
                             const GateWatch& w, int nk0, int nh0, std::chrono::steady_clock::time_point t0) {
  SharedState& s = sys.s;
  RunResult r;
  r.method = std::string(row.id);
  // Without an accepted member there is no best one to read, and the start point XPROG is reported
  // instead.
  const bool found = pop.ACCEPTED > 0;
  Point x;
  for (int i = 1; i <= s.NVAR; ++i) {
    x(i) = found ? pop.a->INTERIM(1, i) : s.XPROG(i);
    // Members may be stored scaled. With SCALE = 10 and SHIFT = -5, a stored 0.7 becomes 0.7 * 10
    // - 5 = 2, the variable in the problem's own units.
    if (found && s.SCALE_ON == 1) x(i) = x(i) * s.SCALE(i) + s.SHIFT(i);
    r.x.push_back(x(i));
  }
  Values g, h;
  double f = 0.0;
  sys.problem.values_at(x, s.NVAR, f, g, h);
  r.objective = f;
  for (int k = 1; k <= s.NINEQ; ++k) {
    r.constraints.push_back(g(k));
    r.max_violation = std::isnan(g(k)) ? NAN : std::fmax(r.max_violation, -g(k));
  }
  // The loop above can lose a NaN again, because fmax of NaN and a following number gives the
  // number; only this second pass makes one bad constraint mark the whole point.
  for (double c : r.constraints)
    if (std::isnan(c)) r.max_violation = NAN;
  r.feasible = r.max_violation <= desc.feasibility_tolerance;
  RunEnd end = s.RUN_END;
  // Here a search that ended by itself counts as converged only if it accepted a member.
  if (end == RunEnd::None) end = found ? RunEnd::Converged : RunEnd::FeasibilityFailed;
  r.stop = static_cast<StopReason>(static_cast<int>(end) - 1);
  // GENERATION is one ahead of the number reported as iterations; with no accepted member the
  // result is 0.
  r.iterations = found ? pop.GENERATION - 1 : 0;
  r.evaluations = s.NKCALL - nk0;
  r.objective_requests = w.requests;
  r.objective_evaluations = s.NKCALL - nk0;
  r.constraint_evaluations = s.NHCALL - nh0;
  r.wall_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  for (const ParameterInfo& p : parameters()) r.parameters.emplace_back(p.name, get_parameter(desc, p.name));
  return r;
}

}  // namespace

// Checks the spec, prepares the session, runs the method and collects the result. Bad input is
// thrown as Error, while a signal or a failed write ends the run with a result and a stop reason.
// The clock starts first, so wall_seconds includes loading or compiling the problem.
RunResult run(const RunSpec& desc) {
  const auto t0 = std::chrono::steady_clock::now();
  const MethodRow* row = method_row(desc.method);
  if (!row) throw Error("method: unknown id \"" + desc.method + "\" (" + method_ids() + ")");
  const bool general = desc.type == ProblemType::General;
  if (general ? !row->general : !row->unconstrained)
    throw Error("method: " + std::string(row->id) + " does not run on the " +
                (general ? "general problem" : "problem without constraints"));

  std::shared_ptr<Session> session = desc.session ? desc.session : make_session();
  // Declared after the session pointer and therefore destroyed before it, so the flag is cleared
  // while the session still exists. From here on the cells belong to this run alone.
  Busy busy(*session);
  RunSystem& sys = session->sys;
  SharedState& s = sys.s;
  Text& t = sys.text;

  // The problem is the session's: loaded (and a problem file compiled) at
  // its first run.
  if (!session->loaded) {
    if (auto u = load(desc.problem)) sys.problem.use(std::move(u));
    // Set only after load() has succeeded, so a failed load can be tried again. Once it is set,
    // desc.problem is no longer looked at: another problem needs another session.
    session->loaded = true;
    session->source = desc.problem.source;
    session->path = desc.problem.path;
  }
  const UserProblem* u = sys.problem.user();
  set_sizes(desc, s, u);
  if (general && s.NEQ > 0 && !row->equalities)
    throw Error("method: " + std::string(row->id) + " takes no equality constraints");
  // The box check needs NVAR from set_sizes() and, when the problem's bounds are used, the bound
  // cells of the loaded problem.
  if (row->method == 5) check_box(desc, s);
  const bool population = row->method == POPULATION_METHOD;
  if (population) check_population_box(s);
  if (general && (desc.size < desc.conver || desc.size <= 0.0 || desc.conver < 0.0))
    throw Error("size, conver: the initial approximation must be positive and not below the accuracy");
  if (desc.max_evaluations < 0) throw Error("max-evaluations: must not be negative");
  if (desc.max_seconds < 0 || std::isnan(desc.max_seconds)) throw Error("max-seconds: must not be negative");
  static const char* const starts[] = {"half", "point", "previous", "problem"};
  int start_mode = 0;
  // The place in the list is the mode number: half is 1, point 2, previous 3 and problem 4.
  // Reordering the list would change what START_MODE means to the runner.
  for (int k = 0; k < 4; ++k)
    if (desc.start == starts[k]) start_mode = k + 1;
  if (start_mode == 0)
    throw Error("start: \"" + desc.start + "\" is not one of problem, half, point, previous");
  if (start_mode == 2 && desc.start_point.size() != static_cast<std::size_t>(s.NVAR))
    throw Error("start-point: " + std::to_string(desc.start_point.size()) + " coordinates for " +
                std::to_string(s.NVAR) + " variables");

  session->console.sink = &desc.console;
  GateWatch watch;
  watch.max_requests = desc.max_evaluations;
  watch.seconds = desc.max_seconds;  // from the run's start
  watch.cancel = desc.cancel;
  watch.stop_on_signal = true;
  SpecObserver observer(desc, watch, s);
  SpecAnswers answers(desc, s);
  const int nk0 = s.NKCALL, nh0 = s.NHCALL;
  std::unique_ptr<Population> pop;
  if (population) {
    pop = std::make_unique<Population>(s, t, sys.problem);
    // The generation counter lives in the Population, which is declared outside the try block so
    // that it is still there when the result is collected.
    observer.count_iterations(&pop->GENERATION);
  }

  try {
    // Done once per session, so fixed_files counts only in the first run; later runs keep its
    // choice. The flag is set last: if an open fails on the way, the next run repeats the set-up.
    if (!session->started) {
      // What the start of the program and of the dialogue set once.
      s.RUN_MODE = 777;
      s.MODE_ANS = 1;
      s.EVAL_JOINT = desc.joint ? 1 : 2;
      s.BATCH_UNIT = ANSWER_FILE;
      s.CON_UNIT = DISPLAY;
      s.STOP_FLAG = 0;
      s.INPUT_SRC = 1;
      s.DIALOG_MODE = 1;
      t.open(DISPLAY, "CON", OpenMode::Replace, CodePage::CP866);
      t.open(PRINTER, desc.fixed_files ? "PRNN" : NULL_DEVICE, OpenMode::Replace, CodePage::CP866);
      t.open(LOG, desc.fixed_files ? "DIALOUT2" : NULL_DEVICE, OpenMode::Replace, CodePage::CP866);
      sys.dispatch.write_debug_file(desc.fixed_files);
      session->fixed_files = desc.fixed_files;
      s.CONT_ANS = 123;
      s.SVIOL = 0.0;
      s.PEN_COEF = 1.0;
      s.START_MODE = 2;
      s.PEN_OFFSET = 0.0;
      s.PASS_MARK = 123;
      session->started = true;
    }
    // The problem description the dialogue asks once.
    s.EVAL_JOINT = desc.joint ? 1 : 2;
    s.PROBLEM_TYPE = general ? 1 : 2;
    if (!general) {
      const bool analytic = desc.analytic_derivatives && u && u->has_gradient();
      s.DERIV_AVAIL = analytic ? 1 : 2;
    }
    // Starting values for both problem types; for the general problem the spec's size and conver
    // replace them after open_run().
    s.SIZE = 1.0;
    s.CONVER = 1.0000000180025095e-35;
    s.FINAL_RUN = desc.final_run ? 1 : 0;
    // set_method() compares the number of Pareto multipliers with this sum, so it must be formed
    // first.
    s.NCON = s.NEQ + s.NINEQ;

    // The run: the report device is the report file (or nothing), batch mode.
    s.INPUT_SRC = 2;
    s.GG_GO = 1;
    s.PASS_MARK = 1234;
    s.DIALOG_MODE = 0;
    s.OUT_UNIT = REPORT_FILE;
    const std::string report = desc.report_file.empty() ? NULL_DEVICE : desc.report_file;
    // An unchanged report name keeps the file open, so further runs of the session write on after
    // the earlier text. A new name closes the old file and opens the other with Replace, which
    // discards its former content.
    if (!t.is_open(REPORT_FILE) || session->report_file != report) {
      if (t.is_open(REPORT_FILE)) t.close(REPORT_FILE);
      std::string why;
      if (!t.try_open(REPORT_FILE, report, OpenMode::Replace, CodePage::CP866, why))
        throw Error("report-file: \"" + report + "\" cannot be written: " + why);
      // Recorded only after a successful open. After a failure the channel is closed, and the
      // is_open test above makes the next run try again.
      session->report_file = report;
    }

    // Lives to the end of the try block, so the hooks are out before the handler below runs and
    // before the result is collected.
    Hooks hooks(sys, answers, watch, desc.observer ? &observer : nullptr);
    if (population) {
      run_population(*session, *pop, watch);
    } else {
      // The order is fixed: the sizes and NCON stand before set_method(), the method's cells
      // before settle(), and a given start point is in X0 before take_start() and run_method().
      sys.runner.open_run();
      if (general) {
        s.SIZE = desc.size;
        s.CONVER = desc.conver;
      }
      set_method(desc, *row, sys, u);
      sys.runner.settle();
      s.START_MODE = start_mode;
      if (start_mode == 2)
        for (int i = 1; i <= s.NVAR; ++i) s.X0(i) = desc.start_point[static_cast<std::size_t>(i - 1)];
      sys.runner.take_start();
      sys.runner.run_method();
    }
    t.flush_all();
  } catch (const ProgramExit& e) {
    // A failed write (status 2) or a signal seen in a loop that evaluates
    // nothing: the run ends where it is.
    if (e.status == EXIT_END_OF_INPUT)
      throw Error("method: it asked a question that the interface does not answer");
    // A status from 128 up follows the shell's custom of 128 plus the signal number, so 130 stands
    // for an interrupt (signal 2).
    note_end(s.RUN_END, e.status >= 128 ? RunEnd::Signal : RunEnd::WriteFailed);
  }
  RunResult r = population ? collect_population(desc, *row, sys, *pop, watch, nk0, nh0, t0)
                           : collect(desc, *row, sys, watch, nk0, nh0, t0);
  session->console.sink = nullptr;
  // Passing this session in the next RunSpec reuses the loaded problem, the open files and the
  // cells.
  r.session = session;
  return r;
}

std::string_view to_string(StopReason r) {
  // There is no default branch, so a compiler that checks switches over enumerations can point out
  // a new StopReason without a name. A value outside the enumeration falls through to "unknown".
  switch (r) {
    case StopReason::Converged: return "converged";
    case StopReason::StageLimit: return "stage-limit";
    case StopReason::FeasibleStage: return "feasible-stage";
    case StopReason::Abandoned: return "abandoned";
    case StopReason::NoProgress: return "no-progress";
    case StopReason::FeasibilityFailed: return "feasibility-failed";
    case StopReason::Diverged: return "diverged";
    case StopReason::MaxEvaluations: return "max-evaluations";
    case StopReason::MaxSeconds: return "max-seconds";
    case StopReason::Cancelled: return "cancelled";
    case StopReason::Key: return "key";
    case StopReason::Signal: return "signal";
    case StopReason::WriteFailed: return "write-failed";
  }
  return "unknown";
}

std::span<const MethodInfo> methods() {
  // Built on the first call, which the language makes safe between threads, and not changed
  // afterwards. The span therefore stays valid until the program ends.
  static const std::vector<MethodInfo> all = [] {
    std::vector<MethodInfo> v;
    for (const MethodRow& r : method_rows())
      v.push_back({r.id, r.name, r.general, r.unconstrained, r.equalities, r.needs_box});
    return v;
  }();
  return all;
}

// Exact match, case included; nullptr means that the id is unknown. The pointer leads into the
// static table of methods(), so the caller must not free it and may keep it.
const MethodInfo* find_method(std::string_view id) {
  for (const MethodInfo& m : methods())
    if (m.id == id) return &m;
  return nullptr;
}

}  // namespace kvam
