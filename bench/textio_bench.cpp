// Hot paths of the text layer: the key poll with no key waiting, one random
// draw, one free-form record holding a double, one layout record.
#include <benchmark/benchmark.h>

#include "shell/kvam.h"
#include "textio/format.h"
#include "textio/terminal_console.h"

namespace {

using namespace kvam;

// Polls through the real console: on a terminal this is the SIGIO flag test,
// without one the early return.
void BM_KeyPoll(benchmark::State& state) {
  TerminalConsole con(TerminalConsole::Render::CP866);
  Kvam k(con);
  for (auto _ : state) benchmark::DoNotOptimize(k.text.key_waiting());
  con.restore();
}
BENCHMARK(BM_KeyPoll);

// The same through QLSKEY, as every evaluation polls.
void BM_QLSKEY(benchmark::State& state) {
  TerminalConsole con(TerminalConsole::Render::CP866);
  Kvam k(con);
  for (auto _ : state) benchmark::DoNotOptimize(k.problem.QLSKEY());
  con.restore();
}
BENCHMARK(BM_QLSKEY);

void BM_Random(benchmark::State& state) {
  TerminalConsole con(TerminalConsole::Render::CP866);
  Kvam k(con);
  for (auto _ : state) benchmark::DoNotOptimize(k.text.RANDOM());
}
BENCHMARK(BM_Random);

class NullRecord : public Record {
 public:
  std::size_t bytes = 0;
  void end() override {
    bytes += line.size() + 2;
    line.clear();
    open = false;
  }
};

void BM_FreeFormRecordWithDouble(benchmark::State& state) {
  NullRecord rec;
  double x = 0.123456789012345;
  for (auto _ : state) {
    Item items[] = {Item(x)};
    write_free(rec, items, CodePage::CP866);
    x += 1e-3;
  }
  benchmark::DoNotOptimize(rec.bytes);
}
BENCHMARK(BM_FreeFormRecordWithDouble);

void BM_FreeFormMemberLine(benchmark::State& state) {
  NullRecord rec;
  double x = -0.5;
  for (auto _ : state) {
    Item items[] = {Item(17), Item("значениe целевой функции -"), Item(x)};
    write_free(rec, items, CodePage::CP1251);
    x *= 1.0001;
  }
  benchmark::DoNotOptimize(rec.bytes);
}
BENCHMARK(BM_FreeFormMemberLine);

void BM_LayoutIterationLine(benchmark::State& state) {
  NullRecord rec;
  const Layout& l = layout_of(
      "(' ИТЕР=',I6,2X,'NF=',I6,2X,'ПРОИЗ=',I6,2X,'F=',E14.7,/,' х(i): ',4E17.8,/,(7X,4E17.8))");
  for (auto _ : state) {
    Item items[] = {Item(12), Item(345), Item(67), Item(1.2345678), Item(0.5), Item(-0.25)};
    write_layout(rec, l, items, CodePage::CP866);
  }
  benchmark::DoNotOptimize(rec.bytes);
}
BENCHMARK(BM_LayoutIterationLine);

}  // namespace

BENCHMARK_MAIN();
