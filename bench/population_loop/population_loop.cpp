// The bare loop of the default population run, for the timing script
// bench/population_run.sh: the same number of constraint and objective
// evaluations and of RANDOM and QND draws as the whole default run, through
// the same routines, without any output, key poll or bookkeeping.
//
//   kvam_population_loop count [joint]   runs the whole default search
//       in-process (console and files discarded in a temporary folder) and
//       prints the counts: RANDOM draws, QND draws, constraint calls,
//       objective calls, key polls.  joint is the answer to the second
//       start-up question (1 objective with the constraints, 2 apart).
//   kvam_population_loop loop D Q NH NK [joint]   the bare loop.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "common/exit.h"
#include "shell/kvam.h"

namespace {

using namespace kvam;

class NullConsole : public Console {
 public:
  long polls = 0;
  void write(std::string_view) override {}
  void flush() override {}
  bool read_line(std::string&) override { return false; }
  bool input_is_terminal() const override { return false; }
  bool key_waiting() override {
    ++polls;
    return false;
  }
  int read_key() override { return 0; }
  void wait_enter() override {}
};

// Draws of the minimal standard generator from state 1 up to `to`.
long random_draws(std::int32_t to) {
  std::int64_t s = 1;
  long n = 0;
  while (s != to) {
    s = s * 48271 % 2147483647;
    ++n;
  }
  return n;
}

int count(int joint) {
  char tmpl[] = "/tmp/kvam-popcount-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(tmpl);
  NullConsole con;
  auto k = std::make_unique<Kvam>(con);
  k->shell.QODBBD();
  k->s.EVAL_JOINT = joint;
  k->s.RUN_MODE = 1;
  try {
    k->shell.GEN_BEGIN_MIRT_KAS();
  } catch (const ProgramExit&) {
  }
  k->text.flush_all();
  std::printf("%ld %ld %d %d %ld\n", random_draws(k->text.random_state), k->text.qnd_draws - 1, k->s.NHCALL,
              k->s.NKCALL, con.polls);
  std::filesystem::current_path(old);
  std::filesystem::remove_all(tmpl);
  return 0;
}

int loop(long D, long Q, long NH, long NK, int joint) {
  NullConsole con;
  auto k = std::make_unique<Kvam>(con);
  k->s.EVAL_JOINT = joint;
  k->s.RUN_MODE = 1;
  Text& t = k->text;
  t.QND(-1, 1, 1, 28395403264.0);
  const int N = 30;
  Point x;
  Values g;
  for (int i = 1; i <= N; ++i) x(i) = 0.5;
  double sink = 0.0;
  long d = 0, q = 0;
  for (long e = 0; e < NH; ++e) {
    // The draws of this evaluation, spread evenly over the run.
    const long d_end = (e + 1) * D / NH;
    for (int i = 1; d < d_end; ++d, i = i == N ? 1 : i + 1) x(i) = 60.0 * double(t.RANDOM()) - 30.0;
    const long q_end = (e + 1) * Q / NH;
    for (; q < q_end; ++q) sink += t.QND(0, 1, 0, 0.0);
    k->problem.QROBLH(x, g, N, 2 * N);
    sink += g(1);
    // Objective calls: every one in joint mode (the value of the constraint
    // call is taken), otherwise as many as the run made.
    if (joint == 1 || e < NK) {
      double f;
      k->problem.QROBLK(x, f, N);
      sink += f;
    }
  }
  std::printf("%ld %ld %d %d %.6g\n", d, q, k->s.NHCALL, k->s.NKCALL, sink);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "count") return count(argc > 2 ? std::atoi(argv[2]) : 1);
  if (mode == "loop" && argc >= 6)
    return loop(std::atol(argv[2]), std::atol(argv[3]), std::atol(argv[4]), std::atol(argv[5]),
                argc > 6 ? std::atoi(argv[6]) : 1);
  std::fprintf(stderr, "usage: kvam_population_loop count [joint] | loop D Q NH NK [joint]\n");
  return 64;
}
