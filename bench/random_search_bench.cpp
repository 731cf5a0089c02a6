// Hot path of the gradient-random search: one gradient update with a complete
// difference set, the largest size (50 variables, 100 functional
// constraints: 101 systems of 50 equations), and one multi-coordinate trial.
#include <benchmark/benchmark.h>

#include <memory>

#include "shell/kvam.h"
#include "quiet_console.h"

namespace {

using namespace kvam;

using bench::QuietConsole;

struct Search {
  QuietConsole con;
  std::unique_ptr<Kvam> k = std::make_unique<Kvam>(con);
  RandomSearch& rs = k->random_search;
  Search(int N, int M) {
    rs.n_ = N;
    rs.m_ = M;
    rs.GCOEF = 1.0;
    rs.MINMAX = 1;
    rs.MULTI = 1;
    rs.SEARCH_SCALE = 0.1;
    for (int i = 1; i <= N; ++i) {
      rs.XL(i) = -30.0;
      rs.XU(i) = 30.0;
      rs.HALF(i) = 30.0;
      rs.XBASE(i) = 0.5;
    }
    for (int kk = 1; kk <= M; ++kk) rs.CNORM(kk) = 3.0;
    k->text.QND(-1, 1, 1, 28395403264.0);
    k->s.FEAS_ON = 1;
  }
  // A random trial around the base with random values: almost always accepted.
  void offer() {
    Point x;
    rs.GEN_TRIAL(x);
    Values V;
    for (int kk = 1; kk <= rs.m_; ++kk) V(kk) = rs.QRM(0, 0, 2);
    benchmark::DoNotOptimize(rs.GRAD_UPDATE(x, rs.QRM(0, 0, 2), V));
  }
};

void BM_GradUpdateLargest(benchmark::State& state) {
  Search sr(50, 100);
  for (int j = 0; j < 50; ++j) sr.offer();  // fill the set
  for (auto _ : state) sr.offer();
}
BENCHMARK(BM_GradUpdateLargest)->Unit(benchmark::kMicrosecond);

void BM_TrialOfFiftyCoordinates(benchmark::State& state) {
  Search sr(50, 1);
  Point x;
  for (auto _ : state) benchmark::DoNotOptimize(sr.rs.GEN_TRIAL(x));
}
BENCHMARK(BM_TrialOfFiftyCoordinates);

}  // namespace
