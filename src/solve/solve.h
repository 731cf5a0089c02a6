// `kvam solve`: one problem, one method or all of them, no dialogue; a summary
// line per run, the result as JSON.  Also what the Python module shares with
// it: the problem's facts, the method choice, every method at once, the order
// of the table and the JSON result.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "kvam/kvam.hpp"

namespace kvam {

// What the method choice needs to know of a problem.
struct ProblemFacts {
  std::string name;  // as the problem names itself
  int variables = 0;
  int equalities = 0;
  int inequalities = 0;  // the problem's own, without the bounds
  int bounds = 0;        // finite bounds
  bool boxed = false;    // every variable bounded on both sides
  int constraints() const { return equalities + inequalities + bounds; }
};

// The problem of a path, as `kvam --problem` takes it: a problem library
// (told by its ELF header) or a problem file.
ProblemSpec problem_at(const std::string& path);

// The facts of the description's problem (a file or a library is loaded for it).  Throws
// kvam::Error, in words, for a problem that cannot be loaded or that the
// methods cannot take: more than 50 variables, more than 100 constraints,
// as many equalities as variables.
ProblemFacts problem_facts(const ProblemSpec& problem);

// The method of a problem without --method: the flexible tolerance method
// with constraints, Powell's method without extrapolation without.
std::string default_method(const ProblemFacts& f);
// Every method that takes the problem, in the order of methods().
std::vector<std::string> methods_for(const ProblemFacts& f);
// The problem type a method runs the problem as.
ProblemType type_for(const ProblemFacts& f, const std::string& method);

// Runs `base` once with each method of `ids` (each in a session of its own,
// as the problem type the method takes it), on `jobs` threads (0: one per
// core); `prepare`, when given, may change the description of run i first.  The
// results come back in the order of `ids`; when a run cannot start, the
// others still run and its kvam::Error is thrown after them all.
std::vector<RunResult> run_each(const RunSpec& base, const ProblemFacts& facts, const std::vector<std::string>& ids,
                                int jobs, const std::function<void(std::size_t, RunSpec&)>& prepare = {});
// Feasible first, then by objective, then by evaluations; runs that compare
// equal keep their order.
void sort_results(std::vector<RunResult>& results);

// The run ended by the method's own test or its stage limit, feasible.
bool succeeded(const RunResult& r, double feasibility_tolerance);

// One English line: method, stop reason, objective, largest violation,
// evaluations, time.
std::string summary_line(const RunResult& r);
// The results of `kvam solve --method all`, best first, one line each, under
// a heading.
std::string results_table(const std::vector<RunResult>& sorted);
// The whole result as a JSON object; the problem's name and sizes when
// `problem` is given, and `runs` (for --method all: every run, in the
// table's order) when not empty.
std::string result_json(const RunResult& r, double feasibility_tolerance,
                        const std::vector<RunResult>& runs = {}, const ProblemFacts* problem = nullptr);

// `kvam solve ARGS…`: the exit status.
int solve_main(const std::vector<std::string>& args);

}  // namespace kvam
