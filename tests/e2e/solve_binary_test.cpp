// `kvam solve`: one run of a problem file without the dialogue, its summary
// line, its JSON result, its exit statuses, every method at once, and the
// refusals that come before any run.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/live_program.h"
#include "kvam/kvam.hpp"
#include "support/session.h"

namespace kvam {
namespace {

namespace fs = std::filesystem;

const std::string kProblems = std::string(KVAM_SOURCE_DIR) + "/examples/problems/";

// The settings and start of examples/problems/hs071.answers.
std::vector<std::string> hs071_args() {
  return {"solve", kProblems + "hs071.problem", "--method", "penalty/dfp", "--set", "size=0.4",
          "--set", "conver=1e-12", "--set", "step-mode=standard", "--set", "derivative-accuracy=1000",
          "--set", "line-search=scaled", "--set", "penalty-coefficient=1", "--set", "penalty-stages=10",
          "--start", "0.5,0.5,0.5,0.5"};
}

template <class... A>
std::vector<std::string> with(std::vector<std::string> v, A... more) {
  (v.push_back(more), ...);
  return v;
}

// The text of a JSON member's value: "key": VALUE (up to the comma or line end).
std::string member(const std::string& json, const std::string& key) {
  const std::string k = "\"" + key + "\": ";
  const auto p = json.find(k);
  if (p == std::string::npos) return "";
  const auto from = p + k.size();
  auto to = json.find('\n', from);
  std::string v = json.substr(from, to - from);
  if (!v.empty() && v.back() == ',') v.pop_back();
  return v;
}

std::vector<double> numbers_of(const std::string& array) {
  std::vector<double> out;
  std::string s = array;
  for (char& c : s)
    if (c == '[' || c == ']' || c == ',' || c == '"') c = ' ';
  std::istringstream in(s);
  std::string w;
  while (in >> w) out.push_back(std::strtod(w.c_str(), nullptr));
  return out;
}

TEST(SolveBinary, Hs071WithTheAnswerFilesSettingsEndsFeasibleAtTheOptimum) {
  test::TempDir dir;
  auto r = test::run_binary("", with(hs071_args(), "--json", "-"), dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NEAR(std::strtod(member(r.out, "objective").c_str(), nullptr), 17.0140173, 1e-4);
  EXPECT_EQ(member(r.out, "feasible"), "true");
  EXPECT_LE(std::strtod(member(r.out, "max_violation").c_str(), nullptr), 1e-6);
  EXPECT_EQ(member(r.out, "method"), "\"penalty/dfp\"");
  EXPECT_EQ(member(r.out, "stop"), "\"stage-limit\"");
  // The summary goes to standard error when the JSON takes standard output.
  EXPECT_EQ(r.err.rfind("penalty/dfp: stage-limit, objective 17.014", 0), 0u) << r.err;
  EXPECT_NE(r.err.find(" evaluations, "), std::string::npos);
  // Every parameter the run used is in the result.
  EXPECT_EQ(member(r.out, "penalty-stages"), "\"10\"");
  EXPECT_EQ(member(r.out, "conver"), "\"1e-12\"");
  // Nothing in the working folder.
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(SolveBinary, TheJsonResultHoldsTheRunsNumbersBitForBit) {
  test::TempDir dir;
  auto r = test::run_binary("", with(hs071_args(), "--json", "result.json"), dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  // The summary on standard output, the JSON in its file.
  EXPECT_EQ(r.out.rfind("penalty/dfp: ", 0), 0u);
  const std::string json = dir.read("result.json");
  RunSpec desc;
  desc.problem = ProblemSpec::file(kProblems + "hs071.problem");
  desc.method = "penalty/dfp";
  for (auto [k, v] : std::vector<std::pair<const char*, const char*>>{{"size", "0.4"},
                                                                       {"conver", "1e-12"},
                                                                       {"derivative-accuracy", "1000"},
                                                                       {"penalty-stages", "10"}})
    set_parameter(desc, k, v);
  desc.start = "point";
  desc.start_point = {0.5, 0.5, 0.5, 0.5};
  const RunResult in_process = run(desc);
  const auto x = numbers_of(member(json, "x"));
  ASSERT_EQ(x.size(), in_process.x.size());
  for (std::size_t i = 0; i < x.size(); ++i) EXPECT_EQ(std::memcmp(&x[i], &in_process.x[i], sizeof(double)), 0);
  EXPECT_EQ(std::strtod(member(json, "objective").c_str(), nullptr), in_process.objective);
  EXPECT_EQ(numbers_of(member(json, "constraints")), in_process.constraints);
  EXPECT_EQ(member(json, "evaluations"), std::to_string(in_process.evaluations));
}

TEST(SolveBinary, ReportOnlyWithReportAndTraceOnlyWithTrace) {
  test::TempDir dir;
  auto r = test::run_binary(
      "", {"solve", kProblems + "booth.problem", "--report", "rep.txt", "--trace", "t.csv"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  // The default method of a problem with bounds: the flexible tolerance method.
  EXPECT_EQ(r.out.rfind("flexible-tolerance: converged, ", 0), 0u) << r.out;
  EXPECT_TRUE(dir.exists("rep.txt"));
  const std::string trace = dir.read("t.csv");
  EXPECT_EQ(trace.rfind("run,method,request,kind,objective,violation,x1,x2\r\n1,flexible tolerance,1,", 0), 0u)
      << trace.substr(0, 200);
  std::size_t files = 0;
  for (auto& e : fs::directory_iterator(dir.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 2u);
}

TEST(SolveBinary, ExitStatusFourWhenTheRunEndsOtherwise) {
  test::TempDir dir;
  auto r = test::run_binary("", with(hs071_args(), "--max-evaluations", "30", "--json", "-"), dir.path());
  EXPECT_EQ(r.status, 4) << r.err;
  EXPECT_EQ(member(r.out, "stop"), "\"max-evaluations\"");
  EXPECT_EQ(member(r.out, "success"), "false");
  // A problem without constraints goes to Powell's method by default, which
  // on Trid 10 gives up (no promising direction) at the optimum: status 4.
  auto p = test::run_binary("", {"solve", kProblems + "trid10.problem", "--start", "0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5"},
                            dir.path());
  EXPECT_EQ(p.status, 4) << p.err;
  EXPECT_EQ(p.out.rfind("powell: abandoned, objective -210", 0), 0u) << p.out;
}

TEST(SolveBinary, RefusalsComeBeforeAnyRunInWords) {
  test::TempDir dir;
  {
    std::ofstream f(dir.path() / "wide.problem");
    f << "variables 51\nobjective x1\n";
  }
  {
    std::ofstream f(dir.path() / "square.problem");
    f << "variables 2\nobjective x1 + x2\nequality x1 = 1\nequality x2 = 1\n";
  }
  {
    std::ofstream f(dir.path() / "many.problem");
    f << "variables 2\nobjective x1\n";
    for (int i = 0; i < 101; ++i) f << "inequality x1 + " << i << " >= 0\n";
  }
  const std::string hs071 = kProblems + "hs071.problem";
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"solve", hs071, "--set", "penalty-stagez=3"}, "penalty-stagez"},
      {{"solve", hs071, "--set", "step-mode=fast"}, "standard, standard-settings, gradient, typed"},
      {{"solve", hs071, "--method", "newton"}, "unknown method newton"},
      {{"solve", hs071, "--method", "gradient-random"}, "equality"},
      {{"solve", hs071, "--start", "1,2"}, "--start gives 2 coordinates for 4 variables"},
      {{"solve", "wide.problem"}, "50"},
      {{"solve", "square.problem"}, "fewer equalities than variables"},
      {{"solve", "many.problem"}, "100"},
      {{"solve", "missing.problem"}, "missing.problem"},
      {{"solve"}, "needs a problem"},
      {{"solve", hs071, "--json", "no/such/folder/r.json"}, "no/such/folder/r.json"},
  };
  for (const auto& c : cases) {
    auto r = test::run_binary("", c.args, dir.path());
    EXPECT_EQ(r.status, 2) << c.says << "\n" << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "") << c.says;
  }
}

TEST(SolveBinary, ListMethodsAndHelp) {
  auto r = test::run_binary("", {"solve", "--list-methods"});
  ASSERT_EQ(r.status, 0);
  std::istringstream in(r.out);
  std::string line;
  std::size_t lines = 0;
  while (std::getline(in, line)) {
    ++lines;
    const std::string id = line.substr(0, line.find(' '));
    ASSERT_NE(find_method(id), nullptr) << line;
    EXPECT_NE(line.find(std::string(find_method(id)->name)), std::string::npos) << line;
  }
  EXPECT_EQ(lines, methods().size());
  const auto grs = r.out.find("\ngradient-random ");
  ASSERT_NE(grs, std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" gradient-random search (with constraints, without constraints, no equalities, every "
                       "variable bounded)\n",
                       grs),
            std::string::npos)
      << r.out;
  auto h = test::run_binary("", {"--help"});
  EXPECT_NE(h.out.find("kvam solve PROBLEM"), std::string::npos);
  auto s = test::run_binary("", {"solve", "--help"});
  EXPECT_EQ(s.status, 0);
  EXPECT_NE(s.out.find("Exit status"), std::string::npos);
}

// The table without its last column (the time).
std::string without_times(const std::string& table) {
  std::istringstream in(table);
  std::string line, out;
  while (std::getline(in, line)) out += line.substr(0, line.find_last_not_of(' ', line.rfind(' ')) + 1) + "\n";
  return out;
}

TEST(SolveBinary, EveryMethodAtOnceGivesTheSameTableOnOneThreadOrFour) {
  test::TempDir dir;
  const std::vector<std::string> args = {"solve", kProblems + "rosenbrock_disk.problem", "--method", "all",
                                         "--set", "conver=1e-10"};
  auto one = test::run_binary("", with(args, "--jobs", "1", "--json", "one.json"), dir.path());
  auto four = test::run_binary("", with(args, "--jobs", "4", "--json", "four.json"), dir.path());
  ASSERT_EQ(one.status, four.status) << one.err << four.err;
  EXPECT_EQ(without_times(one.out), without_times(four.out));
  // The general problem's methods without the gradient-random search (the
  // disk leaves the variables unbounded): 16 rows under the heading.
  EXPECT_EQ(std::count(one.out.begin(), one.out.end(), '\n'), 17) << one.out;
  EXPECT_EQ(one.out.find("gradient-random"), std::string::npos);
  // Sorted: feasible first, then by objective.
  std::istringstream in(one.out);
  std::string line;
  std::getline(in, line);
  bool infeasible_seen = false;
  double last = -INFINITY;
  while (std::getline(in, line)) {
    std::istringstream cells(line);
    std::string method, stop, feasible;
    double f;
    cells >> method >> stop >> feasible >> f;
    if (feasible == "no") {
      if (!infeasible_seen) last = -INFINITY;
      infeasible_seen = true;
    } else {
      EXPECT_FALSE(infeasible_seen) << one.out;
    }
    EXPECT_GE(f, last) << one.out;
    last = f;
  }
  // The JSON result is the best run's, with every run after it.
  const std::string j1 = dir.read("one.json"), j4 = dir.read("four.json");
  std::string first = one.out.substr(one.out.find('\n') + 1);
  first = first.substr(0, first.find(' '));
  EXPECT_EQ(member(j1, "method"), "\"" + first + "\"");
  EXPECT_EQ(std::regex_replace(j1, std::regex("\"seconds\": [^,\n]*"), ""),
            std::regex_replace(j4, std::regex("\"seconds\": [^,\n]*"), ""));
}

// The population search is one of the runs exactly when the problem allows
// it: every variable bounded, no equalities.
TEST(SolveBinary, EveryMethodAtOnceRunsThePopulationSearchWhereItApplies) {
  test::TempDir dir;
  const std::vector<std::string> booth = {"solve", kProblems + "booth.problem", "--method", "all"};
  auto one = test::run_binary("", with(booth, "--jobs", "1", "--json", "one.json"), dir.path());
  auto three = test::run_binary("", with(booth, "--jobs", "3", "--json", "three.json"), dir.path());
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_NE(one.out.find("\npopulation "), std::string::npos) << one.out;
  EXPECT_EQ(without_times(one.out), without_times(three.out));
  EXPECT_EQ(std::regex_replace(dir.read("one.json"), std::regex("\"seconds\": [^,\n]*"), ""),
            std::regex_replace(dir.read("three.json"), std::regex("\"seconds\": [^,\n]*"), ""));
  for (const char* problem : {"hs071.problem", "trid10.problem"}) {
    auto r = test::run_binary("", {"solve", kProblems + problem, "--method", "all", "--jobs", "2"}, dir.path());
    EXPECT_NE(r.out.find("\nflexible-tolerance "), std::string::npos) << problem << r.out << r.err;
    EXPECT_EQ(r.out.find("population"), std::string::npos) << problem << r.out;
  }
  auto alone = test::run_binary("", {"solve", kProblems + "hs071.problem", "--method", "population"}, dir.path());
  EXPECT_EQ(alone.status, 2);
  EXPECT_NE(alone.err.find("equalit"), std::string::npos) << alone.err;
  // Nothing but the two JSON files in the folder.
  std::size_t files = 0;
  for (auto& e : fs::directory_iterator(dir.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 2u);
}

// The population search's trace is the dialogue's trace of mode 2: a row per
// generation with the best member.
TEST(SolveBinary, ThePopulationSearchTracesItsGenerationsAsModeTwoDoes) {
  test::TempDir dir;
  const std::string problem = kProblems + "booth.problem";
  auto dialogue = test::run_binary("2\n2\n", {"--problem", problem, "--trace", "mode2.csv"}, dir.path());
  ASSERT_EQ(dialogue.status, EXIT_FINISHED) << dialogue.err;
  auto solve = test::run_binary("", {"solve", problem, "--method", "population", "--trace", "solve.csv"}, dir.path());
  ASSERT_EQ(solve.status, 0) << solve.err;
  const std::string expected = dir.read("mode2.csv");
  EXPECT_GT(std::count(expected.begin(), expected.end(), '\n'), 195000);
  EXPECT_TRUE(dir.read("solve.csv") == expected);
  // Stopped in a generation: the generations completed before it.
  auto cut = test::run_binary("", {"solve", problem, "--method", "population", "--max-evaluations", "505",
                                   "--trace", "cut.csv"}, dir.path());
  const std::string rows = dir.read("cut.csv");
  std::size_t at = 0;
  for (int line = 0; line <= 40; ++line) at = expected.find('\n', at) + 1;
  EXPECT_TRUE(rows == expected.substr(0, at)) << rows.substr(rows.size() > 300 ? rows.size() - 300 : 0);
}

TEST(SolveBinary, EveryMethodAtOnceJoinsTheRunsReportsInTheOrderOfTheMethods) {
  test::TempDir dir;
  const std::string problem = kProblems + "booth.problem";
  auto all = test::run_binary("", {"solve", problem, "--method", "all", "--jobs", "4", "--report", "all.txt"},
                              dir.path());
  ASSERT_EQ(all.status, 0) << all.err;
  auto first = test::run_binary("", {"solve", problem, "--method", "flexible-tolerance", "--report", "ft.txt"},
                                dir.path());
  auto second = test::run_binary("", {"solve", problem, "--method", "gradient-random", "--report", "grs.txt"},
                                 dir.path());
  const std::string joined = dir.read("all.txt"), ft = dir.read("ft.txt"), grs = dir.read("grs.txt");
  ASSERT_FALSE(ft.empty());
  EXPECT_EQ(joined.substr(0, ft.size() + grs.size()), ft + grs);
  std::size_t files = 0;
  for (auto& e : fs::directory_iterator(dir.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 3u);  // no part left behind
  auto fixed = test::run_binary("", {"solve", problem, "--method", "all", "--set", "fixed-files=yes"}, dir.path());
  EXPECT_EQ(fixed.status, 2);
  EXPECT_NE(fixed.err.find("fixed-files"), std::string::npos) << fixed.err;
}

TEST(SolveBinary, ASignalEndsTheRunWith128PlusItsNumber) {
  test::TempDir dir;
  test::LiveProgram p({"solve", kProblems + "ackley2.problem", "--method", "gradient-random", "--set",
                       "trials=2000000000", "--json", "-"},
                      dir.path(), false);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(p.end(SIGTERM), 128 + SIGTERM);
  EXPECT_NE(p.out().find("\"stop\": \"signal\""), std::string::npos) << p.out();
}

// ---- the files of the command line -------------------------------------------

void put_file(const fs::path& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
}

// Every file of the folder by name, with its bytes.
std::vector<std::pair<std::string, std::string>> folder_of(const test::TempDir& dir) {
  std::vector<std::pair<std::string, std::string>> files;
  for (auto& e : fs::directory_iterator(dir.path()))
    files.emplace_back(e.path().filename().string(), dir.read(e.path().filename().string()));
  std::sort(files.begin(), files.end());
  return files;
}

std::string test_library(const std::string& variant) {
  return (fs::path(KVAM_BUILD_DIR) / "tests/problem" / ("libproblem_" + variant + ".so")).string();
}

// A trace, JSON file or report that is the problem, another of the three or
// (for the trace and the JSON file) a file of fixed name is refused before
// any run, naming the option and why; no file of the folder changes.
TEST(SolveFiles, AFileThatIsTheProblemOrAnotherOutputIsRefusedBeforeAnyRun) {
  test::TempDir dir;
  put_file(dir.path() / "p.problem", "variables 2\nobjective (x1 - 1)^2 + x2^2\n");
  put_file(dir.path() / "t.csv", "keep\n");
  fs::create_hard_link(dir.path() / "p.problem", dir.path() / "hard.problem");
  fs::create_symlink(test_library("calls_exit"), dir.path() / "lib.so");
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"p.problem", "--trace", "p.problem"}, "--trace p.problem cannot be used: it is the problem file"},
      {{"p.problem", "--json", "./p.problem"}, "--json ./p.problem cannot be used: it is the problem file"},
      {{"p.problem", "--report", "p.problem"}, "--report p.problem cannot be used: it is the problem file"},
      {{"p.problem", "--trace", "hard.problem"}, "--trace hard.problem cannot be used: it is the problem file"},
      {{test_library("calls_exit"), "--json", "lib.so"}, "--json lib.so cannot be used: it is the problem library"},
      {{"p.problem", "--trace", "t.csv", "--json", "t.csv"}, "--json t.csv cannot be used: it is the file of --trace as well"},
      {{"p.problem", "--trace", "t.csv", "--report", "./t.csv"}, "--report ./t.csv cannot be used: it is the file of --trace"},
      {{"p.problem", "--json", "new.json", "--report", "sub/../new.json"},
       "--report sub/../new.json cannot be used: it is the file of --json"},
      {{"p.problem", "--trace", "DIALOUT2"}, "--trace DIALOUT2 cannot be used: it is the log file DIALOUT2"},
      {{"p.problem", "--json", "PRNN"}, "--json PRNN cannot be used: it is the printer file PRNN"},
  };
  const auto before = folder_of(dir);
  for (const auto& c : cases) {
    std::vector<std::string> args{"solve"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = test::run_binary("", args, dir.path(), 20);
    EXPECT_EQ(r.status, 2) << c.says;
    EXPECT_EQ(r.err.rfind(std::string("kvam solve: ") + c.says, 0), 0u) << r.err;
    EXPECT_EQ(r.out, "") << c.says;
    EXPECT_EQ(folder_of(dir), before) << c.says;
  }
  // Devices may take any of them.
  auto r = test::run_binary("", {"solve", "p.problem", "--trace", "/dev/null", "--json", "/dev/null", "--report", "/dev/null"},
                            dir.path(), 20);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(folder_of(dir), before);
}

// --report appends, for one method and for every method at once; --json
// replaces its file whole; nothing else is left in the folder.
TEST(SolveFiles, TheReportIsAppendedToAndTheJsonFileReplacedWhole) {
  test::TempDir dir;
  const std::string problem = kProblems + "booth.problem";
  put_file(dir.path() / "r.txt", "the user's own line\n");
  put_file(dir.path() / "j.json", "{\"old\": 1}\n");
  auto one = test::run_binary("", {"solve", problem, "--report", "r.txt", "--json", "j.json"}, dir.path(), 30);
  ASSERT_EQ(one.status, 0) << one.err;
  const std::string after_one = dir.read("r.txt");
  EXPECT_EQ(after_one.rfind("the user's own line\n", 0), 0u);
  EXPECT_GT(after_one.size(), 100u);
  const std::string json = dir.read("j.json");
  EXPECT_EQ(json.find("old"), std::string::npos);
  EXPECT_EQ(member(json, "report-file"), "\"r.txt\"");
  EXPECT_EQ(json.substr(json.find_last_not_of("\r\n")), "}\n");

  auto all = test::run_binary("", {"solve", problem, "--method", "all", "--jobs", "2", "--report", "r.txt"}, dir.path(), 60);
  ASSERT_EQ(all.status, 0) << all.err;
  const std::string after_all = dir.read("r.txt");
  EXPECT_EQ(after_all.rfind(after_one, 0), 0u);
  EXPECT_GT(after_all.size(), after_one.size());
  std::vector<std::string> names;
  for (const auto& [name, text] : folder_of(dir)) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"j.json", "r.txt"}));
}

// A problem library that calls exit(0) in a run (at its third objective
// call) or while it loads: one line on stderr, status 2, the trace whole as
// far as the run went, the report appended, the JSON file as it was; no
// file is left beside them.
TEST(SolveFiles, ALibraryThatCallsExitEndsWithStatus2AndNoHalfWrittenJson) {
  const std::string line =
      "kvam: the problem library ended the program (it called exit); every file holds what was written to it\n";
  const struct {
    const char* variant;
    std::vector<std::string> more;
  } cases[] = {
      {"calls_exit", {}},
      {"calls_exit", {"--method", "all", "--jobs", "1"}},
      {"calls_exit", {"--method", "all", "--jobs", "4"}},
      {"exit_at_load", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.variant) + (c.more.empty() ? "" : " " + c.more[1] + " " + c.more[3]));
    test::TempDir dir;
    put_file(dir.path() / "j.json", "{\"old\": 1}\n");
    put_file(dir.path() / "r.txt", "mine\n");
    std::vector<std::string> args{"solve", test_library(c.variant), "--json", "j.json", "--trace", "t.csv",
                                  "--report", "r.txt"};
    args.insert(args.end(), c.more.begin(), c.more.end());
    auto r = test::run_binary("", args, dir.path(), 30);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, line);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(dir.read("j.json"), "{\"old\": 1}\n");
    EXPECT_EQ(dir.read("r.txt").rfind("mine\n", 0), 0u);
    std::vector<std::string> names;
    for (const auto& [name, text] : folder_of(dir)) names.push_back(name);
    if (std::string(c.variant) == "exit_at_load") {
      EXPECT_EQ(names, (std::vector<std::string>{"j.json", "r.txt"}));
      continue;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"j.json", "r.txt", "t.csv"}));
    const std::string trace = dir.read("t.csv");
    EXPECT_EQ(trace.rfind("run,method,request,kind,objective,violation,x1,x2\r\n", 0), 0u) << trace;
    // The one run's two requests before the exit are rows of the trace (with
    // --method all the population search goes first, and it had finished no
    // generation).
    if (c.more.empty()) {
      EXPECT_NE(trace.find(",2,computed,"), std::string::npos) << trace;
    }
  }
  // The JSON to standard output: nothing of it.
  test::TempDir dir;
  auto r = test::run_binary("", {"solve", test_library("calls_exit"), "--json", "-"}, dir.path(), 30);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, line);
  EXPECT_EQ(r.out, "");
}

// The request numbers of a trace's rows.
std::vector<long long> requests_of(const std::string& trace) {
  std::vector<long long> out;
  std::istringstream in(trace);
  std::string row;
  std::getline(in, row);  // the header
  while (std::getline(in, row)) {
    // run,method,request,...: the method's name has no comma.
    const auto a = row.find(','), b = row.find(',', a + 1), c = row.find(',', b + 1);
    out.push_back(std::stoll(row.substr(b + 1, c - b - 1)));
  }
  return out;
}

// --trace-every K keeps requests 1, K + 1 ..., every new best feasible point
// and the last request, each as the full trace has it; it bounds the trace
// of a run of millions of requests.
TEST(SolveFiles, TraceEveryKeepsEveryKthRequestTheNewBestAndTheLast) {
  test::TempDir dir;
  const std::vector<std::string> run{"solve", kProblems + "hs071.problem", "--method", "penalty/dfp"};
  auto full = test::run_binary("", with(run, "--trace", "full.csv"), dir.path(), 60);
  auto every = test::run_binary("", with(run, "--trace", "k.csv", "--trace-every", "50"), dir.path(), 60);
  ASSERT_EQ(full.status, every.status) << every.err;
  const std::string f = dir.read("full.csv"), k = dir.read("k.csv");
  std::istringstream fin(f), kin(k);
  std::vector<std::string> frows, krows;
  for (std::string row; std::getline(fin, row);) frows.push_back(row);
  for (std::string row; std::getline(kin, row);) krows.push_back(row);
  const auto fr = requests_of(f), kr = requests_of(k);
  ASSERT_GT(fr.size(), 500u);
  EXPECT_LT(kr.size(), fr.size() / 5);
  // Each kept row is the full trace's row of that request.
  for (std::size_t i = 1; i < krows.size(); ++i)
    EXPECT_NE(std::find(frows.begin(), frows.end(), krows[i]), frows.end()) << krows[i];
  EXPECT_EQ(krows.front(), frows.front());
  EXPECT_EQ(krows.back(), frows.back());
  for (long long q = 1; q <= fr.back(); q += 50) EXPECT_NE(std::find(kr.begin(), kr.end(), q), kr.end()) << q;

  // Every method at once: each run's part of the trace is written by its own
  // thread and the parts joined in method order, the same on one thread or
  // four; with K each kept row is the full trace's.
  const std::vector<std::string> all{"solve", kProblems + "hs071.problem", "--method", "all"};
  auto all_full = test::run_binary("", with(all, "--trace", "all.csv", "--jobs", "1"), dir.path(), 60);
  auto all_one = test::run_binary("", with(all, "--trace", "all1.csv", "--trace-every", "50", "--jobs", "1"), dir.path(), 60);
  auto all_four = test::run_binary("", with(all, "--trace", "all4.csv", "--trace-every", "50", "--jobs", "4"), dir.path(), 60);
  ASSERT_EQ(all_four.status, all_one.status) << all_four.err;
  const std::string a1 = dir.read("all1.csv"), afull = dir.read("all.csv");
  EXPECT_EQ(dir.read("all4.csv"), a1);
  std::istringstream ain(a1);
  std::size_t kept = 0;
  for (std::string row; std::getline(ain, row); ++kept) EXPECT_NE(afull.find(row + "\n"), std::string::npos) << row;
  EXPECT_LT(kept * 3, static_cast<std::size_t>(std::count(afull.begin(), afull.end(), '\n')));
  EXPECT_NE(a1.find("\r\n16,"), std::string::npos);

  // The method of gradients on this problem makes tens of millions of
  // requests (a trace of gigabytes); of its first million K = 1000 keeps
  // about 12,500 rows.
  const std::string mixed = std::string(KVAM_SOURCE_DIR) + "/tests/tools/data/mixed_point.problem";
  auto big = test::run_binary("", {"solve", mixed, "--method", "gradients/broyden", "--max-evaluations", "1000000",
                                   "--trace", "g.csv", "--trace-every", "1000"},
                              dir.path(), 60);
  EXPECT_EQ(big.status, 4) << big.err;
  EXPECT_LT(fs::file_size(dir.path() / "g.csv"), 4u << 20);
  EXPECT_GT(requests_of(dir.read("g.csv")).size(), 1000u);
}

}  // namespace
}  // namespace kvam
