// An objective beyond 1e30 in magnitude stops a run: the system's own line
// says so on the console and the report device, the notice of a stop the
// user asked for is not given, and the trace holds the request that
// diverged (also when it was the start listing's).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "support/csv.h"
#include "support/session.h"

namespace kvam {
namespace {

using test::cp866;
using test::CsvRow;
using test::parse_csv;

const std::string DIVERGED = cp866(" AБCOЛЮTHOE ЗHAЧEHИЕ ФУНКЦИИ KAЧЕСТВА ПPEBЫШAET 10**30 -  ");
const std::string USER_STOP = cp866("OПTИMИЗAЦИЯ ПPEKPAЩEHA ПO TPEБOBAHИЮ ПOЛЬЗOBATEЛЯ");

std::size_t count(const std::string& hay, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
  return n;
}

struct Case {
  const char* name;
  const char* objective;
  std::vector<std::string> answers;  // from the start-up questions to the finish
  bool report_file;                  // the report device is rep.txt
};

// General problem (separately computed) with the box -5 <= x <= 5, on the
// display, from the problem's start (0, 0), where 1/x1 is infinite: the
// start listing diverges.
std::vector<std::string> general(std::vector<std::string> method) {
  std::vector<std::string> a{"1", "2", "1", "2 0 4 0", "0", "1", "1", "1.0 1e-6"};
  a.insert(a.end(), method.begin(), method.end());
  a.push_back("0");
  return a;
}

class Divergence : public ::testing::TestWithParam<Case> {};

TEST_P(Divergence, StopsTheRunWithItsOwnLineAndATracedRow) {
  const Case& c = GetParam();
  test::TempDir dir;
  {
    std::ofstream f(dir.path() / "div.problem");
    f << "variables 2\nstart 0 0\nlower -5\nupper 5\nobjective " << c.objective << "\n";
  }
  std::string input;
  for (const std::string& l : c.answers) input += l + "\n";
  auto r = test::run_binary(input, {"--problem", "div.problem", "--trace", "t.csv"}, dir.path(), 60);
  ASSERT_FALSE(r.timed_out);
  ASSERT_EQ(r.status, EXIT_FINISHED) << r.err;
  EXPECT_GE(count(r.out, DIVERGED), 1u) << r.out;
  EXPECT_EQ(count(r.out, USER_STOP), 0u) << r.out;
  if (c.report_file) {
    const std::string report = dir.read("rep.txt");
    EXPECT_GE(count(report, DIVERGED), 1u);
    EXPECT_EQ(count(report, USER_STOP), 0u);
  }
  // The request that went beyond the bound is a row of the run.
  std::vector<CsvRow> rows = parse_csv(dir.read("t.csv"));
  ASSERT_GE(rows.size(), 2u);
  bool traced = false;
  for (std::size_t i = 1; i < rows.size(); ++i)
    traced = traced || std::fabs(std::stod(rows[i][4])) > 1e30;
  EXPECT_TRUE(traced);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, Divergence,
    ::testing::Values(
        Case{"FlexibleToleranceAtTheStartListing", "1/x1", general({"1", "0", "2", "4"}), false},
        Case{"PenaltyMethodAtTheStartListing", "1/x1",
             general({"3", "0", "1", "5", "1", "1000", "1", "2", "1 3", "4"}), false},
        Case{"MethodOfGradientsAtTheStartListing", "1/x1",
             general({"4", "0", "5", "1", "1000", "2", "0.2", "4"}), false},
        Case{"GradientRandomSearchAtTheStartListing", "1/x1", general({"2", "0", "2", "4", "0"}), false},
        // Problem without constraints, Davidon-Fletcher-Powell, report to a
        // file: the line search runs off towards x1 = +inf, where exp(x1)
        // passes 1e30.
        Case{"VariableMetricDuringALineSearch", "-exp(x1) + x2^2",
             {"1", "2", "2", "1", "2", "0", "1", "2", "rep.txt", "4", "5", "1", "1000", "1", "2", "4", "0"},
             true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kvam
