// The command line of `kvam solve`: one problem, one method (or all of them),
// parameters by name, limits, and where the result goes.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kvam {

struct SolveOptions {
  enum class Action { Solve, ListMethods, Help, Usage };
  Action action = Action::Solve;
  std::string error;  // Usage: what is wrong, in words

  std::string problem;  // a problem file or a problem library
  std::string method;   // an id, "all", or empty: the problem's default
  std::vector<std::pair<std::string, std::string>> sets;  // --set NAME=VALUE, in order
  std::optional<std::vector<double>> start;
  long long max_evaluations = 0;  // 0: no limit
  double max_seconds = 0.0;       // 0: no limit
  std::optional<std::string> json;  // "-": standard output
  std::string trace, report;
  long long trace_every = 0;  // --trace-every K: 0 when not given
  int jobs = 0;  // --method all: threads; 0: one per core
};

// Reads the words after "solve".
SolveOptions parse_solve_options(const std::vector<std::string>& args);

// `kvam solve --help`.
std::string solve_help_text();

}  // namespace kvam
