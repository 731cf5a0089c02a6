// The user's own problem through the built program: piped sessions on the
// example problems reach their known optima; the C and Fortran libraries of
// HS071 give the report of its problem file; the size answer must describe
// the loaded problem; the searches that need a box refuse an unbounded one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/dialogue_texts.h"
#include "problem/user_problem.h"
#include "support/session.h"

namespace kvam {
namespace {

using namespace test;
namespace fs = std::filesystem;

std::string example(const std::string& name) {
  return (fs::path(KVAM_SOURCE_DIR) / "examples/problems" / name).string();
}
std::string library(const std::string& name) {
  return (fs::path(KVAM_BUILD_DIR) / "examples/problems" / name).string();
}
std::string read(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// A dialogue session: the start-up answers, dialogue mode on the display,
// the lines of an answer file of examples/problems/, then finish.
std::string session(const std::string& startup, const std::string& answers) {
  return startup + "1\n1\n" + read(example(answers)) + "0\n";
}

// The final objective value and point of the last result report.
struct Result {
  double f = NAN;
  std::vector<double> x;
};
Result final_result(const std::string& utf8, int n) {
  Result r;
  const std::string label = "ЗНАЧЕНИЕ ФУНКЦИИ КАЧЕСТВА      -";
  std::size_t at = utf8.rfind(label);
  if (at == std::string::npos) return r;
  std::string rest = utf8.substr(at + label.size());
  std::replace(rest.begin(), rest.end(), 'D', 'E');
  std::istringstream in(rest);
  in >> r.f;
  std::string word;
  while (in >> word && word != ":") {}
  for (int i = 0; i < n; ++i) {
    double v;
    if (!(in >> v)) break;
    r.x.push_back(v);
  }
  return r;
}

// The largest violation of the problem's constraints and bounds at x.
double violation(const UserProblem& p, const std::vector<double>& x) {
  double g[100], h[100], worst = 0.0;
  p.n_ineq > 0 ? const_cast<UserProblem&>(p).inequalities(x.data(), g) : void();
  p.n_eq > 0 ? const_cast<UserProblem&>(p).equalities(x.data(), h) : void();
  for (int j = 0; j < p.n_ineq; ++j) worst = std::max(worst, -g[j]);
  for (int j = 0; j < p.n_eq; ++j) worst = std::max(worst, std::fabs(h[j]));
  for (int i = 0; i < p.n; ++i) {
    worst = std::max(worst, p.lower[static_cast<std::size_t>(i)] - x[static_cast<std::size_t>(i)]);
    worst = std::max(worst, x[static_cast<std::size_t>(i)] - p.upper[static_cast<std::size_t>(i)]);
  }
  return worst;
}

struct ExampleRun {
  const char* problem;   // the problem file of examples/problems/
  const char* startup;   // the start-up answers: engine, joint mode, type, sizes, model run
  const char* answers;   // its answer file
  double accuracy;       // of the value and the point
  friend void PrintTo(const ExampleRun& r, std::ostream* os) { *os << r.problem << " with " << r.answers; }
};

class ExampleRuns : public ::testing::TestWithParam<ExampleRun> {};

TEST_P(ExampleRuns, ReachTheKnownOptimum) {
  const ExampleRun& run = GetParam();
  TempDir dir;
  std::string error;
  auto p = load_problem(example(run.problem), error);
  ASSERT_NE(p, nullptr) << error;
  auto r = run_binary(session(run.startup, run.answers), {"--utf8", "--problem", example(run.problem)});
  ASSERT_EQ(r.status, EXIT_FINISHED) << r.err;
  Result res = final_result(r.out, p->n);
  ASSERT_EQ(res.x.size(), static_cast<std::size_t>(p->n)) << r.out.substr(r.out.size() - 2000);
  EXPECT_NEAR(res.f, p->optimum_value, run.accuracy);
  for (int i = 0; i < p->n; ++i)
    EXPECT_NEAR(res.x[static_cast<std::size_t>(i)], p->optimum_point[static_cast<std::size_t>(i)], 1000 * run.accuracy) << i;
  EXPECT_LE(violation(*p, res.x), run.accuracy);
}

INSTANTIATE_TEST_SUITE_P(
    Problems, ExampleRuns,
    ::testing::Values(
        // The penalty method with the variable-metric base (Davidon-Fletcher-Powell).
        ExampleRun{"hs071.problem", "1\n2\n1\n4 1 9 1\n0\n", "hs071.answers", 1e-4},
        // The penalty method with Powell's base on equalities only.
        ExampleRun{"hs028.problem", "1\n2\n1\n3 1 0 0\n0\n", "hs028.answers", 1e-6},
        // The flexible tolerance method in a disk, on a box, on the Ackley-type function.
        ExampleRun{"rosenbrock_disk.problem", "1\n2\n1\n2 0 1 1\n0\n", "rosenbrock_disk.answers", 1e-8},
        ExampleRun{"booth.problem", "1\n2\n1\n2 0 4 0\n0\n", "booth.answers", 1e-8},
        ExampleRun{"ackley2.problem", "1\n2\n1\n2 0 4 0\n0\n", "ackley2.answers", 1e-5},
        // Powell's method on the problem without constraints in 10 variables.
        ExampleRun{"trid10.problem", "1\n2\n2\n1\n10\n0\n", "trid10.answers", 1e-6}),
    [](const auto& info) {
      std::string n = info.param.problem;
      return n.substr(0, n.find('.'));
    });

// Everything the program wrote after its first line (which names the problem
// and its source) and the files it left.
std::string report_of(const BinaryResult& r, const fs::path& dir) {
  return r.out.substr(r.out.find('\n') + 1) + read((dir / "DIALOUT2").string());
}

TEST(ProblemLibraries, CAndFortranGiveTheReportOfTheProblemFile) {
  const std::string input = session("1\n2\n1\n4 1 9 1\n0\n", "hs071.answers");
  std::string want;
  {
    TempDir dir;
    auto r = run_binary(input, {"--problem", example("hs071.problem")});
    ASSERT_EQ(r.status, EXIT_FINISHED) << r.err;
    want = report_of(r, dir.path());
  }
  for (const char* lib : {"libhs071_c.so", "libhs071_f.so"}) {
    if (!fs::exists(library(lib))) {
      ADD_FAILURE() << lib << " was not built (no Fortran compiler?)";
      continue;
    }
    TempDir dir;
    auto r = run_binary(input, {"--problem", library(lib)});
    ASSERT_EQ(r.status, EXIT_FINISHED) << lib << ": " << r.err;
    EXPECT_EQ(report_of(r, dir.path()), want) << lib;
  }
}

TEST(ProblemLibraries, ANameWithoutAFolderIsTakenFromTheCurrentFolderOnly) {
  TempDir dir;
  // Not in the current folder: the loader's search path is not asked.
  auto r = run_binary("", {"--problem", "libhs071_c.so"});
  EXPECT_EQ(r.status, EXIT_FATAL);
  EXPECT_NE(r.err.find("libhs071_c.so"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
  fs::copy_file(library("libhs071_c.so"), "libhs071_c.so");
  r = run_binary("", {"--utf8", "--problem", "libhs071_c.so"});
  EXPECT_EQ(r.status, EXIT_END_OF_INPUT) << r.err;
  EXPECT_EQ(r.out.rfind(" ЗАДАЧА HS071 (libhs071_c.so): РАЗМЕРНОСТЬ - 4,1,9,1 (НЕРАВЕНСТВ ОТ 1 ДО 9), "
                        "БЕЗ ОГРАНИЧЕНИЙ - 4\r\n\r\n ЗАДАТЬ РЕЖИМ РАБОТЫ",
                        0),
            0u)
      << r.out;
}

std::string test_library(const std::string& variant) {
  return (fs::path(KVAM_BUILD_DIR) / "tests/problem" / ("libproblem_" + variant + ".so")).string();
}

// A library's name of screen controls (a clear, a window title, a bell, a
// tab, DEL and the C1 control CSI) and 100 letters: each control is one '?',
// and the name ends after its 64th character.
TEST(ProblemLibraries, ANamesControlsAreShownAsQuestionMarksAndItIsCut) {
  TempDir dir;
  const std::string lib = test_library("control_name");
  auto r = run_binary("", {"--utf8", "--problem", lib});
  EXPECT_EQ(r.status, EXIT_END_OF_INPUT) << r.err;
  EXPECT_EQ(r.out.rfind(" ЗАДАЧА ?[2J?]0;owned?Quadratic???abcdefghijklmnopqrstuvwxyzabcdefghijkl (" + lib + "): ", 0),
            0u)
      << r.out;
  for (char c : {'\x1b', '\x07', '\t', '\x7f'}) EXPECT_EQ(r.out.find(c), std::string::npos) << int(c);
}

// A library whose objective calls exit(0) at its third call, in the start
// listing of a run into a report file: every file holds what was written,
// one line says what happened, and the status is 2, not the library's 0.
TEST(ProblemLibraries, ALibraryThatCallsExitEndsWithStatus2AndItsFilesWhole) {
  TempDir dir;
  auto r = run_binary("1\n2\n1\n2 0 1 1\n0\n1\n2\nrep.txt\n1.0 1e-6\n1\n0\n1\n1\n10\n0\n",
                      {"--problem", test_library("calls_exit"), "--trace", "t.csv"}, dir.path(), 10);
  EXPECT_EQ(r.status, EXIT_FATAL);
  EXPECT_EQ(r.err,
            "kvam: the problem library ended the program (it called exit); every file holds what was written to it\n");
  const std::string rep = dir.read("rep.txt");
  EXPECT_NE(rep.find(msd_title()), std::string::npos) << rep.size();
  EXPECT_NE(rep.find(cp866(" HAЧAЛЬHЫЙ BEKTOP BЫБPAHHЫЙ ПOЛЬЗОВАТЕЛЕМ\r\n")), std::string::npos) << rep.size();
  // The console's text up to the run came out too.
  EXPECT_NE(r.out.find(cp866("УКАЖИТЕ ИМЯ ВЫХОДНОГО ФАЙЛА")), std::string::npos);
  EXPECT_EQ(dir.read("t.csv").rfind("run,method,request,kind,objective,violation,x1,x2\r\n", 0), 0u);
}

// ... and one that calls exit(0) while it is loaded, before the first
// question: the same line, status 2.
TEST(ProblemLibraries, ALibraryThatCallsExitWhileItLoadsEndsWithStatus2) {
  TempDir dir;
  auto r = run_binary("1\n", {"--problem", test_library("exit_at_load")}, dir.path(), 10);
  EXPECT_EQ(r.status, EXIT_FATAL);
  EXPECT_EQ(r.err,
            "kvam: the problem library ended the program (it called exit); every file holds what was written to it\n");
  EXPECT_EQ(r.out, "");
}

// Bounds and start points a library may not give end the program before its
// first question with status 2 and a message naming the library; a variable
// with equal bounds is a bounded variable like any other.
TEST(ProblemLibraries, BadBoundsOrStartsEndTheProgramEqualBoundsLoad) {
  for (const char* variant : {"nan_start", "infinite_start", "nan_bound", "crossed_bounds", "infinite_lower"}) {
    TempDir dir;
    const std::string lib = test_library(variant);
    auto r = run_binary("1\n", {"--problem", lib}, dir.path(), 10);
    EXPECT_EQ(r.status, EXIT_FATAL) << variant;
    EXPECT_EQ(r.err.rfind("kvam: problem library \"" + lib + "\": gives the ", 0), 0u) << r.err;
    EXPECT_EQ(r.out, "") << variant;
  }
  TempDir dir;
  auto r = run_binary("", {"--utf8", "--problem", test_library("equal_bounds")}, dir.path(), 10);
  EXPECT_EQ(r.status, EXIT_END_OF_INPUT) << r.err;
  EXPECT_NE(r.out.find("РАЗМЕРНОСТЬ - 2,0,5,1 (НЕРАВЕНСТВ ОТ 1 ДО 5)"), std::string::npos) << r.out;
}

TEST(ProblemOption, AFileThatCannotBeReadOrHasAMistakeEndsBeforeTheFirstQuestion) {
  TempDir dir;
  auto r = run_binary("1\n", {"--problem", "nosuchfile"});
  EXPECT_EQ(r.status, EXIT_FATAL);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "kvam: cannot read the problem file \"nosuchfile\": No such file or directory\n");

  write_file("bad.problem", "variables 2\nobjective x1 + x3\n");
  r = run_binary("1\n", {"--problem", "bad.problem"});
  EXPECT_EQ(r.status, EXIT_FATAL);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "bad.problem:2:16: 'x3' is beyond the 2 variables (x1..x2)\n");
}

// The start-up of the dialogue up to the size question (piped answers are
// not echoed).
std::string up_to_sizes() { return startup_questions() + title() + msg(1) + msg(2); }

TEST(ProblemOption, TheSizeAnswerMustDescribeTheLoadedProblem) {
  // HS071: 4 variables, 1 equality, 1 own inequality and 8 bound constraints.
  const char* wrong[] = {"3 1 9 1", "4 0 9 1", "4 1 9 0", "4 1 10 1", "4 1 0 0", "4 2 9 1"};
  const char* right[] = {"4 1 9 1", "4 1 1 1", "4 1 5 1"};
  TempDir dir;
  for (const char* w : wrong) {
    auto r = run_binary(std::string("1\n2\n1\n") + w + "\n0\n", {"--problem", example("hs071.problem")});
    EXPECT_EQ(r.status, EXIT_END_OF_INPUT);
    std::string after = r.out.substr(r.out.find('\n') + 1);
    // Message 23 and the size question again.
    EXPECT_EQ(after, up_to_sizes() + msg(5) + msg(37) + ERR() + msg(5)) << w;
  }
  for (const char* a : right) {
    auto r = run_binary(std::string("1\n2\n1\n") + a + "\n0\n", {"--problem", example("hs071.problem")});
    EXPECT_EQ(r.status, EXIT_END_OF_INPUT);
    EXPECT_NE(r.out.find(constants_done()), std::string::npos) << a;
  }
  // The problem without constraints: the number of variables alone.
  auto r = run_binary("1\n2\n2\n1\n3\n0\n4\n0\n", {"--problem", example("hs071.problem")});
  EXPECT_EQ(r.status, EXIT_END_OF_INPUT);
  std::string after = r.out.substr(r.out.find('\n') + 1);
  EXPECT_EQ(after, up_to_sizes() + msg(3) + msg(36) + msg(37) + ERR() + msg(36) + msg(37) + constants_done() +
                       msg(4));
}

TEST(ProblemOption, AnalyticDerivativesNeedALoadedProblemWithAGradient) {
  TempDir dir;
  // A problem file has no gradient: answer 2 gets message 23 and the question again.
  auto r = run_binary("1\n2\n2\n2\n1\n", {"--problem", example("hs071.problem")});
  EXPECT_EQ(r.status, EXIT_END_OF_INPUT);
  std::string ask = msg(3);
  std::size_t first = r.out.find(ask);
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(r.out.substr(first), ask + ERR() + ask + msg(36));
  // The C library gives one.
  r = run_binary("1\n2\n2\n2\n", {"--problem", library("libhs071_c.so")});
  EXPECT_EQ(r.status, EXIT_END_OF_INPUT);
  EXPECT_EQ(r.out.substr(r.out.find(ask)), ask + msg(36));
  // The built-in problem keeps its answer.
  r = run_binary("1\n2\n2\n2\n");
  EXPECT_EQ(r.out.substr(r.out.find(ask)), ask + msg(36));
}

TEST(ProblemOption, TheAckleyTypeProblemFileRunsAsTheBuiltInProblem) {
  const std::string input = session("1\n2\n1\n2 0 4 0\n0\n", "ackley2.answers");
  TempDir builtin_dir;
  auto builtin = run_binary(input);
  ASSERT_EQ(builtin.status, EXIT_FINISHED);
  TempDir file_dir;
  auto file = run_binary(input, {"--problem", example("ackley2.problem")});
  ASSERT_EQ(file.status, EXIT_FINISHED);
  EXPECT_EQ(file.out.substr(file.out.find('\n') + 1), builtin.out);
  for (const char* f : {"DIALOUT2", "z_KVAM_OTLADKA.txt", "PRNN"})
    EXPECT_EQ(file_dir.read(f), builtin_dir.read(f)) << f;
}

TEST(ProblemOption, ThePopulationSearchRunsOnABoundedProblem) {
  TempDir dir;
  auto r = run_binary("2\n2\n", {"--utf8", "--problem", example("booth.problem")});
  ASSERT_EQ(r.status, EXIT_FINISHED) << r.err;
  // The last generation's line: its number, "итерация", the best value.
  std::size_t at = r.out.rfind("195000итерация");
  ASSERT_NE(at, std::string::npos);
  at = r.out.find('-', at);
  ASSERT_NE(at, std::string::npos);
  double best = std::stod(r.out.substr(at + 1));
  EXPECT_LT(best, 1e-10);
  EXPECT_GE(best, 0.0);
}

TEST(ProblemOption, ThePopulationSearchRefusesEqualitiesAndAnOpenBox) {
  TempDir dir;
  auto r = run_binary("2\n2\n", {"--problem", example("hs071.problem")});
  EXPECT_EQ(r.status, EXIT_FATAL);
  EXPECT_NE(r.err.find("equalities"), std::string::npos) << r.err;
  r = run_binary("2\n2\n", {"--problem", example("trid10.problem")});
  EXPECT_EQ(r.status, EXIT_FATAL);
  EXPECT_NE(r.err.find("x1 has no finite lower and upper bound"), std::string::npos) << r.err;
  EXPECT_FALSE(dir.exists("Z_MIRT_KASL"));
}

TEST(ProblemOption, TheGradientRandomSearchRefusesAnOpenBoxAndEqualities) {
  TempDir dir;
  // Trid 10 has no bounds: the program's bounds are refused, typed ones are asked.
  auto r = run_binary("1\n2\n1\n10 0 0 0\n0\n1\n1\n1 1e-6\n2\n0\n2\n1\n0\n10 1 1\n1\n", {"--problem", example("trid10.problem")});
  EXPECT_EQ(r.status, EXIT_END_OF_INPUT);
  EXPECT_NE(r.out.find(msg(41) + ERR() + msg(25)), std::string::npos);
  // HS071 has an equality: message 35 and the method question again.
  r = run_binary("1\n2\n1\n4 1 9 1\n0\n1\n1\n1 1e-6\n2\n", {"--problem", example("hs071.problem")});
  EXPECT_EQ(r.status, EXIT_END_OF_INPUT);
  EXPECT_NE(r.out.find(msg(8) + msg(35) + msg(8)), std::string::npos);
}

TEST(ProblemOption, TheGradientRandomSearchEndsOnAFlatObjective) {
  // Every trial of a constant objective succeeds and widens the search scale
  // until no draw falls inside the box; the run must still end.
  TempDir dir;
  write_file("flat.problem", "variables 2\nlower -1\nupper 1\nobjective 3.25\n");
  auto r = run_binary("1\n2\n1\n2 0 4 0\n0\n1\n1\n1 1e-6\n2\n0\n2\n1\n0\n2000 50 50\n1\n1 4 0 0\n1\n1\n0\n",
                      {"--utf8", "--problem", "flat.problem"}, dir.path(), 30);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, EXIT_FINISHED);
  EXPECT_NE(r.out.find("ЧИCЛO PEAЛИЗAЦИЙ   -   2000"), std::string::npos);
}

}  // namespace
}  // namespace kvam
