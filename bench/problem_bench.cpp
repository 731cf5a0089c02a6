// One evaluation of HS071's objective, inequality and equality: through the
// problem file (three formulas compiled by muParser), through its C library,
// and, for scale, the built-in problem's objective and box constraints at
// N = 4 through the routines the population search calls.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "problem/user_problem.h"
#include "shell/kvam.h"
#include "quiet_console.h"

namespace {

using namespace kvam;

std::unique_ptr<UserProblem> load(const std::filesystem::path& path) {
  std::string error;
  auto p = load_problem(path.string(), error);
  if (!p) throw std::runtime_error(error);
  return p;
}

// Near the optimum, a point the methods spend their time around.
const double X[4] = {1.0, 4.7429994, 3.8211503, 1.3794082};

void hs071(benchmark::State& state, UserProblem& p) {
  double x[4] = {X[0], X[1], X[2], X[3]};
  double g[1], h[1];
  for (auto _ : state) {
    benchmark::DoNotOptimize(x);
    double f = p.objective(x);
    p.inequalities(x, g);
    p.equalities(x, h);
    benchmark::DoNotOptimize(f);
    benchmark::DoNotOptimize(g);
    benchmark::DoNotOptimize(h);
  }
}

void BM_HS071_ProblemFile(benchmark::State& state) {
  auto p = load(std::filesystem::path(KVAM_SOURCE_DIR) / "examples/problems/hs071.problem");
  hs071(state, *p);
}
BENCHMARK(BM_HS071_ProblemFile);

void BM_HS071_CLibrary(benchmark::State& state) {
  auto p = load(std::filesystem::path(KVAM_BUILD_DIR) / "examples/problems/libhs071_c.so");
  hs071(state, *p);
}
BENCHMARK(BM_HS071_CLibrary);

using bench::QuietConsole;

// The built-in problem at N = 4: QROBLH (8 box constraints) and QROBLK, as
// the population search calls them (separate evaluation, so no reuse).
void BM_Builtin_N4(benchmark::State& state) {
  QuietConsole con;
  auto k = std::make_unique<Kvam>(con);
  k->s.RUN_MODE = 1;
  k->s.EVAL_JOINT = 2;
  Point x;
  for (int i = 1; i <= 4; ++i) x(i) = X[i - 1];
  Values g;
  double f = 0.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(x);
    k->problem.QROBLH(x, g, 4, 8);
    k->problem.QROBLK(x, f, 4);
    benchmark::DoNotOptimize(f);
    benchmark::DoNotOptimize(g);
  }
}
BENCHMARK(BM_Builtin_N4);

}  // namespace
