// Hot paths of the population search: one generation of the default search
// (after its warm-up; console and files discarded) and one child of 30 genes.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "shell/kvam.h"
#include "quiet_console.h"

namespace {

using namespace kvam;

using bench::QuietConsole;

// A search of the built-in problem set up to its first generation.
struct Search {
  QuietConsole con;
  std::unique_ptr<Kvam> k = std::make_unique<Kvam>(con);
  Population& p = k->population;
  std::filesystem::path dir;
  Search() {
    dir = std::filesystem::temp_directory_path() / "kvam-popbench";
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    k->shell.QODBBD();
    k->s.RUN_MODE = 1;
    k->s.EVAL_JOINT = 1;
    p.settings.GENERATIONS = 1;
    int n = 30, m = 60, u = 60, mn = 1;
    double cp = 1.0;
    p.GENET_ALGOR(n, m, u, mn, cp);
  }
  ~Search() {
    k->text.flush_all();
    std::filesystem::current_path(dir.parent_path());
    std::filesystem::remove_all(dir);
  }
  // One generation as GENET_ALGOR runs it (without the report lines).
  void generation() {
    const int P = p.settings.POP_SIZE;
    p.select(P);
    p.statistics();
    p.sort_members(p.a->INTERIM, P);
    p.offspring();
    p.GEN_SCATTER();
    for (int j = 1; j <= P; ++j)
      for (int i = 1; i <= p.N + 1; ++i) p.a->POP(j, i) = p.a->INTERIM(j, i);
  }
};

void BM_Generation(benchmark::State& state) {
  Search s;
  for (auto _ : state) s.generation();
  benchmark::DoNotOptimize(s.p.a->POP(1, 31));
}
BENCHMARK(BM_Generation);

void BM_GenChild(benchmark::State& state) {
  Search s;
  for (int i = 1; i <= 30; ++i) s.p.PARENT(i) = s.p.a->INTERIM(2, i);
  for (auto _ : state) benchmark::DoNotOptimize(s.p.GEN_CHILD());
}
BENCHMARK(BM_GenChild);

}  // namespace
