// Runs that could never end, as the built program meets them: console
// answers piped in, no terminal, so no stop key can help.  Each must end by
// itself with its reports; a long run must obey SIGINT, SIGTERM and SIGHUP
// and leave through the path that flushes every file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <string>
#include <thread>
#include <vector>

#include "e2e/dialogue_texts.h"
#include "e2e/live_program.h"
#include "support/session.h"

namespace kvam {
namespace {

using test::cp866;

// Console answers, one per ';', as lines.
std::string answers(std::string s) {
  for (char& c : s)
    if (c == ';') c = '\n';
  return s + "\n";
}

int occurrences(const std::string& hay, const std::string& needle) {
  int n = 0;
  for (auto p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + needle.size())) ++n;
  return n;
}

// The coincidence notice of the flexible tolerance method, printed in every
// iteration in which the polyhedron agrees to 13 digits with BETA at 0.8.
const std::string COINCIDENCE = cp866(" ECTЬ CMЫCЛ ПPEKPATИTЬ PEШEHИE\r\n");

// The session ends in its closing banner and farewell, with status 0.
void expect_whole_session(const test::BinaryResult& r) {
  ASSERT_FALSE(r.timed_out) << "the program did not end";
  EXPECT_EQ(r.status, EXIT_FINISHED) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find(test::closing_banner()), std::string::npos);
  const std::string tail = test::goodbye();
  ASSERT_GE(r.out.size(), tail.size());
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
}

// A polyhedron that has coincided as far as the numbers allow waits for the
// halving of its tolerance at the print step.  With a print step of 2^31 - 1
// that halving could not come before the count overflows: the run stops
// unfinished, after the coincidence notices of the iterations it made.
TEST(Hangs, FlexibleToleranceWithAPrintStepBeyondReachEndsUnfinished) {
  test::TempDir dir;
  auto r = test::run_binary(answers("1;1;2;1;2;0;1;1;1;1;1;2147483647;0"), {}, dir.path(), 60);
  expect_whole_session(r);
  EXPECT_EQ(occurrences(r.out, test::unfinished()), 1);
  EXPECT_EQ(occurrences(r.out, test::finished()), 0);
  EXPECT_GE(occurrences(r.out, COINCIDENCE), 1);
  EXPECT_LT(r.out.size(), 1u << 20);
}

// The same search with a print step of 200 can end: its tolerance is halved
// every 200 iterations from the 1500th on, and the run ends finished as
// before, with a notice in each iteration the polyhedron coincides.
TEST(Hangs, FlexibleToleranceWithAPrintStepWithinReachStillEndsByTheHalving) {
  test::TempDir dir;
  auto r = test::run_binary(answers("1;1;2;1;2;0;1;1;1;1;1;200;0"), {}, dir.path(), 60);
  expect_whole_session(r);
  EXPECT_EQ(occurrences(r.out, test::finished()), 1);
  EXPECT_EQ(occurrences(r.out, test::unfinished()), 0);
  EXPECT_GT(occurrences(r.out, COINCIDENCE), 1500);
}

// Print mode 2 keeps the print step of the run before: the second run is
// silent and would run for ever; it ends unfinished.
TEST(Hangs, SilentRunWithTheKeptPrintStepEnds) {
  test::TempDir dir;
  auto r = test::run_binary(
      answers("1;1;1;2 0 4 0;0;1;1;1.0 1e-6;1;0;1;1;2147483647;1;1;1;1.0 0;1;0;2;1;0"), {}, dir.path(), 60);
  expect_whole_session(r);
  const auto first = r.out.find(test::finished());
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(r.out.find(test::unfinished(), first), std::string::npos);
}

// The remaining streams of the faults found: each ends with its reports.
struct Stream {
  const char* name;
  const char* answers;
  const char* report;  // a line of the method's final report (UTF-8)
  // A problem file, one statement per '/', for --problem; none: the built-in
  // problem.
  const char* problem = nullptr;
};

class HangStreams : public ::testing::TestWithParam<Stream> {};

TEST_P(HangStreams, EndsWithItsReports) {
  test::TempDir dir;
  std::vector<std::string> args;
  if (GetParam().problem) {
    std::string text = GetParam().problem;
    for (char& c : text)
      if (c == '/') c = '\n';
    std::ofstream(dir.path() / "p.problem") << text << "\n";
    args = {"--problem", "p.problem"};
  }
  auto r = test::run_binary(answers(GetParam().answers), args, dir.path(), 60);
  expect_whole_session(r);
  EXPECT_NE(r.out.find(cp866(GetParam().report)), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, HangStreams,
    ::testing::Values(
        // The method of gradients with a switching coefficient of 10: the
        // objective and constraint steps alternate between two points.
        Stream{"GradientsAlternatingBetweenTwoPoints",
               "1;1;1;4 0 8 0;0;1;1;1.0 1e-6;4;0;5;1;1000;2;10;2;10 30 29.9 30;0",
               " ПO METОДУ OБOБЩEHHOГО ГРАДИЕНТА РАВНА   0.00000E+00"},
        // A start coordinate of 1e15: the feasibility search's simplex, too
        // small for numbers that large, reflected one vertex back and forth.
        Stream{"FeasibilitySearchFarOut", "1;1;1;3 0 6 0;0;1;1;1.0 1e-6;1;0;2;2;0 1e15 0;0",
               "OБЩEE KOЛИЧECTBO PACЧETOB ="},
        // A box up to 1e308: the objective is no number (the cosine of an
        // infinite argument); such a trial is a failure, not a success.
        Stream{"RandomSearchWithAnUndefinedObjective",
               "1;1;1;2 0 0 0;0;1;1;1.0 1e-6;2;0;1;1;0;200 1 1;0;-30 1e308 -30 1e308;1 1 1 1.0;1;1;0",
               " ЧИCЛO PEAЛИЗAЦИЙ   -    200"},
        // An infinite coordinate: the decimal scaling of the coincidence
        // test ends at infinity.
        Stream{"FlexibleToleranceAtInfinity", "1;1;2;1;1;0;1;1;1;2;2;1e308;0",
               "OБЩEE KOЛИЧECTBO PACЧETOB ="},
        // The feasible-start search of the gradient-random search from
        // coordinates near the largest doubles, in a box reaching them: its
        // reflections overflow, and the point it gave up at has a coordinate
        // that is no number.  The search keeps the start the user gave
        // instead, and the trials around it lie in the box.
        Stream{"RandomSearchFeasibleStartFarOut",
               "1;1;1;38 0 32 0;0;1;1;1e-10 1e-30;2;0;1;2;"
               "1e15 -0.53 -1.57 1.075 0.72 2.54 40 30 1e-30 4.49 -0.955 4.01 4.37 2.83 -2.495 1.035 -4.88 2.98 1e38 -4.505 4.145 0.64 -1e300 1e15 -3.645 -1e308 4.1 -4.82 -1.525 -1.46 3.16 4.105 -2.53 -0.49 -2.15 0.07 -1.945 -4.175;"
               "1;1000 45 35;1;"
               "-1e308 1e300 -1e308 1e300 -1e308 1e300 -1e308 1e300 -1e308 1e300 -1e308 1e300 -1e308 1e300 -1e308 1e300 -1e308 1e300 -1e308 1e300 -1e308 1e300 -1e308 1e300 -1e308 1e300 -1e308 1e300 -1e308 1e300 -1e308 1e300 -1e308 1e300 -1e308 1e300 -1e308 1e300 -1e308 1e300 -1e308 1e300 -1e308 1e300 -1e308 1e300 -1e308 1e300 -1e308 1e300 -1e308 1e300 -1e308 1e300 -1e308 1e300 -1e308 1e300 -1e308 1e300 -1e308 1e300 -1e308 1e300 -1e308 1e300 -1e308 1e300 -1e308 1e300 -1e308 1e300 -1e308 1e300 -1e308 1e300;"
               "1 2 1 -30;1;2;0",
               " ЧИCЛO PEAЛИЗAЦИЙ   -   1000"},
        // The flexible tolerance method with a Pareto multiplier of -1: the
        // weighted sum of the feasibility search falls without a bound, and
        // its coordinate search stepped on for ever.
        Stream{"FeasibilitySearchWithANegativeParetoMultiplier", "1;1;1;2 1 0 0;0;1;1;1.0 1e-6;1;1;-1;2;1;0",
               "  ЭTO HEOKOHЧATEЛЬHЫE OTBETЫ", "variables 2/objective 0/equality max(x2, 413)"},
        // The method of gradients on an equality that is never met: F stands
        // while the spread of the window alternates between two values.
        Stream{"GradientsWithAStandingValueAndAnAlternatingSpread", "1;1;1;3 2 0 0;0;1;1;1.0 1e-6;4;0;6;1;1000;2;0.2;1;0",
               " ЧИСЛО ИТЕРАЦИЙ                 -  1502",
               "variables 3/objective x1/equality x3 - 3/equality 1"},
        // The method of gradients round a corner of its region, with a
        // switching coefficient of 1: F goes between -17.25 and 0, the spread
        // round a cycle of 19 iterations.
        Stream{"GradientsRoundACycle", "1;1;1;6 0 7 1;0;1;1;2.5 1e-8;4;0;6;1;1000;2;1;1;0",
               " ЧИСЛО ИТЕРАЦИЙ                 -  1545",
               "variables 6/lower -24.68 -inf -inf -27.64 -8.04 -2.48/upper 9.21 inf inf inf 13.93 1.64/"
               "objective x5 - x1/inequality min(x1, -4.9) - x2"}),
    [](const auto& info) { return std::string(info.param.name); });

// /dev/zero as the console input: its one line without an end is read to the
// bound and skipped to the next bound, where the input ends (status 3).
TEST(Hangs, AConsoleInputWithoutLineEndsEnds) {
  test::TempDir dir;
  test::BinaryOptions opt;
  opt.dir = dir.path();
  opt.timeout_s = 10;
  opt.in_child = [] {
    int fd = open("/dev/zero", O_RDONLY);
    if (fd >= 0) dup2(fd, 0);
  };
  auto r = test::run_binary("", opt);
  ASSERT_FALSE(r.timed_out) << "the program did not end";
  EXPECT_EQ(r.status, EXIT_END_OF_INPUT) << r.err;
}

// /dev/zero as the answer file, named in two runs: in each its line is
// refused and the run goes on at the console (in the second the skip of the
// rest of that line reaches its bound: the file has ended).
TEST(Hangs, AnAnswerFileWithoutLineEndsIsRefusedInEveryRun) {
  test::TempDir dir;
  std::filesystem::create_symlink("/dev/zero", dir.path() / "zero");
  const std::string run = "0;1;1;zero;1.0 1e-6;1;0;2;1;10";
  auto r = test::run_binary(answers("1;1;1;2 0 4 0;0;" + run + ";1;" + run + ";0"), {}, dir.path(), 10);
  expect_whole_session(r);
  EXPECT_EQ(occurrences(r.out, test::finished()), 2);
}

// A long silent run (print mode 2, a print step of 10^6 kept from the run
// before, an accuracy of 1e-300: billions of iterations) into a report file.
// Each terminating signal ends it with status 128 + n, and the report file
// holds everything written before the signal: the run's opening mark, the
// method's title, its parameter block and set-up report.
class SignalDuringLongRun : public ::testing::TestWithParam<int> {};

TEST_P(SignalDuringLongRun, EndsTheProgramWithTheFilesFlushed) {
  const int sig = GetParam();
  test::TempDir dir;
  test::LiveProgram p({}, dir.path(), false);
  p.send(answers("1;1;1;2 0 4 0;0;1;1;1.0 1e-6;1;0;1;1;1000000;1;1;2;rep.txt;1.0 1e-300;1;0;2;1"));
  // The start question of the second run is the last one before the run.
  ASSERT_TRUE(p.wait_for(cp866("стартовая точка определена программно"), 2)) << p.out();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(p.end(sig, 20), 128 + sig);
  // The console's buffered text came out too: the second run's title, which
  // the echo rule sends to the console as well.
  EXPECT_EQ(occurrences(p.out(), test::msd_title()), 2);
  const std::string rep = dir.read("rep.txt");
  EXPECT_EQ(rep.rfind(test::run_mark(), 0), 0u);
  EXPECT_NE(rep.find(test::msd_title()), std::string::npos);
  EXPECT_NE(rep.find(cp866(" ЧИCЛO BЫЧИCЛEHHЫX ФУHKЦИЙ=    1\r\n")), std::string::npos);
  EXPECT_EQ(rep.find(test::unfinished()), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringLongRun, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) {
                           return std::string(info.param == SIGINT    ? "SIGINT"
                                              : info.param == SIGTERM ? "SIGTERM"
                                                                      : "SIGHUP");
                         });

}  // namespace
}  // namespace kvam
