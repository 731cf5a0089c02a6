// Sessions share nothing: eight different runs over the six example
// problems, each in a session of its own, give in eight threads at once
// exactly the results they give one after another.  CI runs this test also
// built with ThreadSanitizer (make tsan).
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "kvam/kvam.hpp"

namespace kvam {
namespace {

std::string example(const std::string& name) {
  return (std::filesystem::path(KVAM_SOURCE_DIR) / "examples" / "problems" / name).string();
}

RunSpec desc(const char* problem, const char* method, ProblemType type = ProblemType::General) {
  RunSpec s;
  s.problem = ProblemSpec::file(example(problem));
  s.method = method;
  s.type = type;
  return s;
}

// The order matters to the last check of the first test, which wants each run to end at a
// different point from the one before it. Two neighbours with the same result would fail there.
std::vector<RunSpec> eight_runs() {
  std::vector<RunSpec> v;
  v.push_back(desc("hs071.problem", "flexible-tolerance"));
  v.push_back(desc("hs071.problem", "penalty/dfp"));
  v.push_back(desc("hs028.problem", "penalty/powell"));
  v.back().penalty_stages = 40;
  v.push_back(desc("rosenbrock_disk.problem", "gradients/broyden"));
  v.push_back(desc("booth.problem", "gradient-random"));
  v.back().trials = 3000;
  v.push_back(desc("trid10.problem", "powell-extrapolation", ProblemType::Unconstrained));
  v.push_back(desc("ackley2.problem", "flexible-tolerance"));
  v.back().joint = true;
  v.back().print_mode = 1;
  v.push_back(desc("booth.problem", "variable-metric/dfp", ProblemType::Unconstrained));
  return v;
}

// Compares the bytes and not the values: 0.0 and -0.0 count as different, although == calls them
// equal, and a NaN equals a copy of itself, although == says it does not.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  // The sizes come first, because the loop indexes b by the length of a.
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k)
    if (!same_bits(a[k], b[k])) return false;
  return true;
}

// Every field but the wall time and the session.
void expect_same(const RunResult& a, const RunResult& b, const std::string& what) {
  EXPECT_EQ(a.method, b.method) << what;
  EXPECT_TRUE(same_bits(a.x, b.x)) << what;
  EXPECT_TRUE(same_bits(a.objective, b.objective)) << what;
  EXPECT_TRUE(same_bits(a.constraints, b.constraints)) << what;
  EXPECT_TRUE(same_bits(a.max_violation, b.max_violation)) << what;
  EXPECT_EQ(a.feasible, b.feasible) << what;
  EXPECT_EQ(a.stop, b.stop) << what;
  EXPECT_EQ(a.iterations, b.iterations) << what;
  EXPECT_EQ(a.stages, b.stages) << what;
  EXPECT_EQ(a.evaluations, b.evaluations) << what;
  EXPECT_EQ(a.objective_requests, b.objective_requests) << what;
  EXPECT_EQ(a.objective_evaluations, b.objective_evaluations) << what;
  EXPECT_EQ(a.constraint_evaluations, b.constraint_evaluations) << what;
  EXPECT_EQ(a.derivative_evaluations, b.derivative_evaluations) << what;
  EXPECT_EQ(a.parameters, b.parameters) << what;
}

TEST(Threads, EightSessionsAtOnceGiveTheResultsOfEightInTurn) {
  // The threads below read this one vector at the same time; it is const and stays unchanged until
  // they are joined.
  const std::vector<RunSpec> runs = eight_runs();
  std::vector<RunResult> in_turn;
  for (const RunSpec& s : runs) in_turn.push_back(run(s));

  // Full size from the start: each thread writes to its own element, and no growth moves the
  // elements while others are being written. `errors` follows the same rule.
  std::vector<RunResult> at_once(runs.size());
  std::vector<std::string> errors(runs.size());
  std::vector<std::thread> threads;
  for (std::size_t k = 0; k < runs.size(); ++k)
    threads.emplace_back([&, k] {
      // An exception that leaves a thread's function ends the whole program through
      // std::terminate. Its text is kept instead and compared after the join, on the main thread.
      try {
        at_once[k] = run(runs[k]);
      } catch (const std::exception& e) {
        errors[k] = e.what();
      }
    });
  for (std::thread& t : threads) t.join();

  for (std::size_t k = 0; k < runs.size(); ++k) {
    const std::string what = runs[k].problem.path + " " + runs[k].method;
    EXPECT_EQ(errors[k], "") << what;
    expect_same(in_turn[k], at_once[k], what);
    // Compares the session handles, to show that the two runs did not share one.
    EXPECT_NE(in_turn[k].session, at_once[k].session);
  }
  // The runs are different runs.
  for (std::size_t k = 1; k < runs.size(); ++k) EXPECT_FALSE(same_bits(in_turn[k].x, in_turn[k - 1].x));
}

// Functions that are not safe to call at once are called under one lock:
// sessions in eight threads never enter them together.
TEST(Threads, FunctionsNotSafeToCallAtOnceAreCalledOneAtATime) {
  std::atomic<int> inside{0}, most{0};
  auto enter = [&] {
    const int now = ++inside;
    int seen = most.load();
    // Raises `most` to `now` unless it is already as high. A failed exchange loads the current
    // value into `seen`: with now = 2 and seen = 1, another thread may have stored 3 meanwhile,
    // then seen becomes 3 and the loop ends without lowering it.
    while (now > seen && !most.compare_exchange_weak(seen, now)) {
    }
  };
  RunSpec desc;
  desc.problem.source = ProblemSource::Callables;
  desc.problem.variables = 2;
  desc.problem.inequalities = 1;
  // Asks for the lock that this test is about. The objective and the inequality share one counter,
  // so a call of one during a call of the other is noticed as well.
  desc.problem.thread_safe = false;
  desc.problem.objective = [&](std::span<const double> x) {
    enter();
    const double f = (x[0] - 1) * (x[0] - 1) + (x[1] - 2) * (x[1] - 2);
    --inside;
    return f;
  };
  desc.problem.inequality = [&](std::span<const double> x, std::span<double> g) {
    enter();
    g[0] = 4 - x[0] * x[0] - x[1] * x[1];
    --inside;
  };
  desc.method = "flexible-tolerance";
  std::vector<std::thread> threads;
  std::vector<RunResult> results(8);
  for (std::size_t k = 0; k < results.size(); ++k)
    threads.emplace_back([&, k] { results[k] = run(desc); });
  for (std::thread& t : threads) t.join();
  // Exactly 1: two calls at once would give 2 or more, and 0 would mean that the functions were
  // not called at all.
  EXPECT_EQ(most.load(), 1);
  for (const RunResult& r : results) expect_same(results[0], r, "callables");
}

}  // namespace
}  // namespace kvam
