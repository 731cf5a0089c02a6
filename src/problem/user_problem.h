// The user's own problem: a problem file of formulas or a problem library,
// behind one interface that the problem routines call in place of the
// built-in objective and constraints.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace kvam {

class UserProblem {
 public:
  static constexpr int MAX_VARIABLES = 50;
  static constexpr int MAX_CONSTRAINTS = 100;

  virtual ~UserProblem() = default;

  // Every routine may be called at any point, outside the bounds too; x holds
  // n values, 0-based.
  virtual double objective(const double* x) = 0;
  // g[0..n_ineq-1], each satisfied when >= 0.
  virtual void inequalities(const double* x, double* g) = 0;
  // h[0..n_eq-1], each satisfied when = 0.
  virtual void equalities(const double* x, double* h) = 0;
  virtual bool has_gradient() const { return false; }
  // grad[0..n-1]: the objective's analytic gradient (only when has_gradient).
  virtual void gradient(const double*, double*) {}

  // Whether the routines may be called from several threads at once (a
  // problem library says so by kvam_problem_thread_safe); otherwise
  // sessions in different threads call them under one lock.
  virtual bool thread_safe() const { return true; }

  // The number of bound constraints: one for each finite bound.
  int bound_count() const;

  std::string name;    // shown when the problem is loaded
  std::string source;  // the path it was loaded from
  int n = 0;           // variables
  int n_ineq = 0;      // the problem's own inequalities (the functional constraints)
  int n_eq = 0;        // equalities
  std::array<double, MAX_VARIABLES> lower{};  // -inf: no lower bound
  std::array<double, MAX_VARIABLES> upper{};  // +inf: no upper bound
  std::array<double, MAX_VARIABLES> start{};
  bool has_optimum = false;  // a known optimum, for tools that compare results
  double optimum_value = 0.0;
  std::vector<double> optimum_point;  // empty or n values
};

// Loads the problem named on the command line: a shared library (told by its
// ELF header) or a problem file of formulas.  On failure returns null and
// sets `error` to a message for stderr: "FILE:LINE:COLUMN: what is wrong" for
// a mistake in a problem file, otherwise one naming the file and the reason.
std::unique_ptr<UserProblem> load_problem(const std::string& path, std::string& error);

// Reads a problem file's text; `file` names it in the messages.
std::unique_ptr<UserProblem> parse_problem_file(const std::string& text, const std::string& file,
                                                std::string& error);

// Loads a problem library by its path (a name without a folder is taken from
// the current folder, never through the loader's search path).
std::unique_ptr<UserProblem> load_problem_library(const std::string& path, std::string& error);

}  // namespace kvam
