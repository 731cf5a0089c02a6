// kvam/kvam.hpp: the C++ interface of КВАМ's run layer.
//
// One call of kvam::run() runs one method of the dialogue system once (or in
// its penalty stages) on one problem, exactly as the dialogue would run it
// with the same answers, and returns the result.  Nothing is asked and
// nothing is written to the console; reports go where the RunSpec says, if
// anywhere.  The call never ends the process and installs no signal handler:
// a stop of any kind comes back as RunResult::stop, a description that
// cannot run as a kvam::Error.
//
//     kvam::RunSpec desc;
//     desc.problem = kvam::ProblemSpec::file("hs071.problem");
//     desc.method = "flexible-tolerance";
//     kvam::set_parameter(desc, "conver", "1e-8");
//     kvam::RunResult r = kvam::run(desc);
//
// Runs that share a Session share what the dialogue carries from run to run
// (the random generators, the call totals, the joint-evaluation cache, the
// previous result for start = "previous").  Each Session is used by one
// thread at a time; different sessions may run at once in different threads
// and give exactly the results they give one after another.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kvam {

// A RunSpec that cannot run (an unknown method or parameter, a value the
// method would refuse, a problem that cannot be loaded or does not fit).
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// ---- the problem -------------------------------------------------------------

enum class ProblemSource {
  BuiltIn,    // the built-in Ackley-type objective on the box -30 <= x <= 30
  File,       // a problem file of formulas (compiled for each session)
  Library,    // a shared library with the C interface of kvam/problem.h
  Callables,  // the C++ functions below
};

struct ProblemSpec {
  ProblemSource source = ProblemSource::BuiltIn;
  std::string path;  // File, Library

  // Callables: x holds `variables` values, 0-based.
  std::string name = "callables";
  int variables = 0;
  int inequalities = 0;  // g_j(x) >= 0
  int equalities = 0;    // h_k(x) = 0
  std::function<double(std::span<const double> x)> objective;
  std::function<void(std::span<const double> x, std::span<double> g)> inequality;
  std::function<void(std::span<const double> x, std::span<double> h)> equality;
  // Optional: the objective's analytic gradient (unconstrained problems).
  std::function<void(std::span<const double> x, std::span<double> grad)> gradient;
  // Empty: no bounds / the origin; one value for all variables, or one each.
  // -inf / inf: no bound on that side.
  std::vector<double> lower, upper, start;
  // False: the functions are called under one lock when sessions run at once.
  bool thread_safe = true;

  static ProblemSpec built_in() { return {}; }
  static ProblemSpec file(std::string p) {
    ProblemSpec s;
    s.source = ProblemSource::File;
    s.path = std::move(p);
    return s;
  }
  static ProblemSpec library(std::string p) {
    ProblemSpec s;
    s.source = ProblemSource::Library;
    s.path = std::move(p);
    return s;
  }
};

enum class ProblemType {
  General = 1,        // with its constraints and bounds
  Unconstrained = 2,  // the objective alone
};

// ---- the methods -----------------------------------------------------------

struct MethodInfo {
  std::string_view id;    // "penalty/dfp"
  std::string_view name;  // "penalty/Davidon-Fletcher-Powell", as the trace names it
  bool general;           // runs on the general problem
  bool unconstrained;     // runs on the problem without constraints
  bool equalities;        // takes equality constraints
  bool needs_box;         // needs every variable bounded on both sides
};

// Every method id, in the order of the dialogue's menus: the general
// problem's methods, then those of the problem without constraints; last
// the population search (the program's mode 2).
std::span<const MethodInfo> methods();
// The method of an id, or null.
const MethodInfo* find_method(std::string_view id);

// ---- stop reasons ------------------------------------------------------------

enum class StopReason {
  Converged,        // the method's own end test (accuracy reached, trials all made)
  StageLimit,       // the penalty stages all run
  FeasibleStage,    // a penalty stage ended at a feasible point
  Abandoned,        // the method dropped the task (MQUIT: no promising direction)
  NoProgress,       // a guarded stop: the method would have repeated itself for ever
  FeasibilityFailed,  // FEASBL found no point within the tolerance
  Diverged,         // the objective's magnitude exceeded the single-precision 1e30
  MaxEvaluations,   // RunSpec::max_evaluations objective requests made
  MaxSeconds,       // RunSpec::max_seconds passed
  Cancelled,        // *RunSpec::cancel became true
  Key,              // a stop key (dialogue only)
  Signal,           // SIGINT, SIGTERM or SIGHUP arrived
  WriteFailed,      // a report could not be written
};
std::string_view to_string(StopReason r);

// ---- observers ---------------------------------------------------------------

enum class RequestKind { Objective, Inequalities, Equalities };

// One request of a method at the evaluation gate.
struct Request {
  RequestKind kind;
  long long number;                // objective requests so far in this run (1, 2, ...)
  std::span<const double> x;       // the point
  std::span<const double> values;  // the objective (one value), or the constraint values
  bool computed;                   // false: joint mode handed back the constraint call's value
  int iteration;                   // the method's iteration count so far (a penalty stage counts from 0)
};

class Session;

// ---- a run's description -----------------------------------------------------

struct RunSpec {
  ProblemSpec problem;
  ProblemType type = ProblemType::General;
  // Sizes (the dialogue's size question).  Unset: the loaded problem's own
  // (all inequalities with the bounds); for the built-in problem 2 variables
  // and their 2N box inequalities.
  std::optional<int> variables, equalities, inequalities, functional;
  // Objective and constraints computed together (joint mode) or apart.
  bool joint = false;
  // The accuracy values: the initial approximation and the accuracy of the
  // parameters (general problem only).
  double size = 1.0;
  double conver = 1e-8;
  // Run the model once more at the result after the reports (question 37).
  bool final_run = false;

  std::string method = "flexible-tolerance";  // an id of methods()

  // The method dialogues' answers (set_parameter names them).
  std::vector<double> pareto;          // Pareto multipliers; empty: none
  int print_mode = 2;                  // 1 detailed, 2 start and end, 3 full (flexible tolerance)
  int step_mode = 1;                   // 1 standard, 2 standard settings, 3 the gradient, 4 typed
  double start_step = 1.0;             // step_mode 4
  double derivative_accuracy = 1000;   // PRED
  bool scaled_search = true;           // one-dimensional search scaled (false: unscaled)
  bool analytic_derivatives = false;   // problem without constraints
  double penalty_coefficient = 1.0;
  double penalty_stages = 10.0;
  double switching_coefficient = 0.2;  // method of gradients
  int print_step = 10;                 // flexible tolerance, print modes 1 and 3
  // Gradient-random search.
  int trials = 2000;
  int coordinate_print_step = 2000;
  int function_print_step = 2000;
  bool bounds_from_problem = true;     // false: box_lower / box_upper
  std::vector<double> box_lower, box_upper;
  bool maximize = false;
  int scale_rule = 3;
  bool gradient_grows = false;
  double gradient_coefficient = 0.0;
  bool all_coordinates = true;
  int level = 1;
  bool feasible_start = true;

  // The start point: "problem" (the problem's own), "half" (every coordinate
  // 0.5), "point" (start_point), "previous" (the session's last result).
  std::string start = "problem";
  std::vector<double> start_point;

  // Reports: none, or into a file (CP866 text, as the dialogue writes its
  // report file), replaced when the session first opens it; later runs of the
  // session that name the same file write on after it.  The console text of
  // the run, which the dialogue shows, goes to `console` when set (CP866
  // bytes).
  std::string report_file;
  std::function<void(std::string_view cp866)> console;
  // The files of fixed name in the current folder (PRNN, DIALOUT2 and the
  // debug file z_KVAM_OTLADKA.txt), written as the dialogue writes them.  The
  // session's first run decides, for all its runs; so it does for the problem.
  bool fixed_files = false;

  // Limits: each ends the run at the next objective request, with its
  // reports and its stop reason.  0: none.
  long long max_evaluations = 0;
  double max_seconds = 0.0;
  std::atomic<bool>* cancel = nullptr;
  // Called at every request of the method, objective and constraints.
  std::function<void(const Request&)> observer;

  // A point counts as feasible when no inequality is below -tolerance and no
  // equality exceeds it in magnitude.
  double feasibility_tolerance = 1e-6;

  // The session to run in; null: a fresh one.
  std::shared_ptr<Session> session;
};

// ---- parameters by name ------------------------------------------------------

struct ParameterInfo {
  std::string_view name;
  std::string_view meaning;
  std::string_view default_value;
  std::string_view allowed;
};
std::span<const ParameterInfo> parameters();
// Sets a parameter of `desc` from its text ("penalty-stages", "3").  Throws
// kvam::Error naming the parameter and its allowed values for an unknown
// name or a value that is not allowed.
void set_parameter(RunSpec& desc, std::string_view name, std::string_view value);
// A parameter's value in `desc`, as set_parameter reads it.
std::string get_parameter(const RunSpec& desc, std::string_view name);

// ---- a run's result ----------------------------------------------------------

struct RunResult {
  std::string method;                   // the id
  std::vector<double> x;                // the final point (the one the report gives)
  double objective = 0.0;               // the objective at x
  std::vector<double> constraints;      // equalities, then inequalities, at x
  double max_violation = 0.0;           // largest |h| and -g over them (0 when none)
  bool feasible = true;
  StopReason stop = StopReason::Converged;
  int iterations = 0;
  int stages = 0;                       // penalty stages run (0 for the other methods)
  long long evaluations = 0;            // the count the method's report gives
  long long objective_requests = 0;     // objective requests at the gate
  long long objective_evaluations = 0;  // objective computations (joint mode reuses some)
  long long constraint_evaluations = 0;
  long long derivative_evaluations = 0;
  double wall_seconds = 0.0;
  // Every parameter with the value the run used, by set_parameter's names.
  std::vector<std::pair<std::string, std::string>> parameters;
  std::shared_ptr<Session> session;     // the session the run went in
};

// Runs one method once.  Throws kvam::Error for a description that cannot run.
RunResult run(const RunSpec& desc);

// A fresh session (what a RunSpec without one gets).
std::shared_ptr<Session> make_session();

}  // namespace kvam
