// The trace file: bit-exact doubles, RFC 4180 fields, and which constraint
// values give a row its violation.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "common/exit.h"
#include "problem/trace.h"
#include "support/csv.h"
#include "support/session.h"

namespace kvam {
namespace {

using test::csv_double;
using test::parse_csv;
using test::TempDir;

TEST(TraceNumbers, EveryDoubleReadsBackBitForBit) {
  std::vector<double> cases = {0.1,
                               1.0 / 3.0,
                               -0.0,
                               5e-324,
                               std::numeric_limits<double>::min(),
                               std::numeric_limits<double>::max(),
                               -std::numeric_limits<double>::max(),
                               1e23,
                               9007199254740993.0,
                               1.0000000150474662e30,
                               0.05000000074505806,
                               2.718282 - std::exp(1.0),
                               std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity()};
  // And a spread of bit patterns from every exponent range.
  std::uint64_t bits = 0x9E3779B97F4A7C15u;
  for (int i = 0; i < 2000; ++i) {
    bits ^= bits << 13;
    bits ^= bits >> 7;
    bits ^= bits << 17;
    double x = std::bit_cast<double>(bits);
    if (std::isfinite(x)) cases.push_back(x);
  }
  for (double x : cases) {
    std::string text = CsvFile::format(x);
    EXPECT_EQ(text.find_first_of(", \""), std::string::npos) << text;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(csv_double(text)), std::bit_cast<std::uint64_t>(x))
        << text;
  }
  EXPECT_EQ(CsvFile::format(0.5), "0.5");  // "." whatever the locale, shortest
  EXPECT_EQ(CsvFile::format(-2.5e20), "-2.5e+20");
  EXPECT_EQ(CsvFile::format(std::nan("")), "nan");
}

struct TraceFixture : ::testing::Test {
  TempDir dir;
  std::unique_ptr<Trace> trace;
  void SetUp() override {
    std::string error;
    auto file = CsvFile::create("t.csv", error);
    ASSERT_TRUE(file) << error;
    trace = std::make_unique<Trace>(std::move(file));
  }
  std::vector<test::CsvRow> rows() { return parse_csv(dir.read("t.csv")); }
  static Point point(double a, double b) {
    Point x;
    x(1) = a;
    x(2) = b;
    return x;
  }
};

TEST_F(TraceFixture, HeaderNamesTheColumnsAndRowsEndWithCrLf) {
  trace->begin_run("flexible tolerance", 3);
  trace->end_run();
  trace->close();
  EXPECT_EQ(dir.read("t.csv"), "run,method,request,kind,objective,violation,x1,x2,x3\r\n");
}

TEST_F(TraceFixture, NoRunLeavesTheHeaderAlone) {
  trace->close();
  EXPECT_EQ(dir.read("t.csv"), "run,method,request,kind,objective,violation\r\n");
}

TEST_F(TraceFixture, AMethodNameWithSeparatorsIsQuoted) {
  trace->begin_run("a, \"b\"", 1);
  trace->objective(point(1, 0), 1, 2.0, true);
  trace->close();
  EXPECT_EQ(dir.read("t.csv"),
            "run,method,request,kind,objective,violation,x1\r\n1,\"a, \"\"b\"\"\",1,computed,2,,1\r\n");
}

// Constraint values count for a row when they were taken at exactly its
// point, before the request or after it (until the next request); with
// equalities and inequalities both kinds must have been seen.
TEST_F(TraceFixture, ViolationComesFromConstraintValuesAtTheSamePoint) {
  trace->set_constraints(1, 2);
  trace->begin_run("penalty/Powell without extrapolation", 2);
  const Point p = point(0.5, -1.0), q = point(0.5, -1.25);
  const std::vector<double> g = {-0.25, 3.0}, h = {-0.5};
  // 1: inequalities and equalities before the request.
  trace->inequalities(p, 2, g);
  trace->equalities(p, 2, h);
  trace->objective(p, 2, 7.0, true);
  // 2: only the inequalities, after: not known.
  trace->objective(q, 2, 8.0, true);
  trace->inequalities(q, 2, g);
  // 3: both after, and a request in joint mode reuses the value.
  trace->objective(p, 2, 7.0, false);
  trace->equalities(p, 2, h);
  trace->inequalities(p, 2, g);
  // 4: constraints at another point only.
  trace->objective(q, 2, 8.0, true);
  trace->inequalities(p, 2, g);
  trace->equalities(p, 2, h);
  trace->end_run();
  // Outside a run nothing is written.
  trace->objective(p, 2, 9.0, true);
  trace->close();
  auto r = rows();
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[1], (test::CsvRow{"1", "penalty/Powell without extrapolation", "1", "computed", "7",
                                "0.75", "0.5", "-1"}));
  EXPECT_EQ(r[2][5], "");
  EXPECT_EQ(r[2][7], "-1.25");
  EXPECT_EQ(r[3][2], "3");
  EXPECT_EQ(r[3][3], "reused");
  EXPECT_EQ(r[3][5], "0.75");
  EXPECT_EQ(r[4][5], "");
}

TEST_F(TraceFixture, WithoutConstraintsTheViolationIsEmptyAndRunsAreNumbered) {
  trace->set_constraints(0, 0);
  trace->begin_run("Fletcher-Reeves", 2);
  trace->objective(point(1, 2), 2, 3.0, true);
  trace->end_run();
  trace->begin_run("Goldstein-Price", 2);
  trace->objective(point(1, 2), 2, 3.0, true);
  trace->objective(point(1, 3), 2, 4.0, true);
  trace->close();
  auto r = rows();
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[1][0], "1");
  EXPECT_EQ(r[1][5], "");
  EXPECT_EQ(r[3][0], "2");
  EXPECT_EQ(r[3][1], "Goldstein-Price");
  EXPECT_EQ(r[3][2], "2");  // requests count again from 1 in every run
}

TEST_F(TraceFixture, NegativeZeroAndNanConstraintsCount) {
  trace->set_constraints(0, 3);
  trace->begin_run("m", 2);
  const Point p = point(0, 0);
  trace->inequalities(p, 2, std::vector<double>{-0.0, 0.0, 1.0});
  trace->objective(p, 2, 1.0, true);  // a bound met exactly is no violation
  trace->objective(point(1, 0), 2, 1.0, true);
  trace->inequalities(point(1, 0), 2, std::vector<double>{std::nan(""), 1.0, 1.0});
  trace->close();
  auto r = rows();
  EXPECT_EQ(r[1][5], "0");
  EXPECT_EQ(r[2][5], "nan");  // an undefined constraint is not a satisfied one
}

TEST_F(TraceFixture, TheEndOfARunFlushesTheRows) {
  trace->begin_run("m", 1);
  trace->objective(point(1, 0), 1, 1.0, true);
  EXPECT_EQ(dir.read("t.csv"), "");  // still in the buffer
  trace->end_run();
  EXPECT_EQ(rows().size(), 2u);
}

TEST_F(TraceFixture, GenerationRowsHoldTheBestMember) {
  trace->begin_run("population search", 3);
  trace->generation(1, 4.5, std::vector<double>{1, 2, 3});
  trace->generation(2, 4.25, std::vector<double>{1, 2, 2.5});
  trace->close();
  auto r = rows();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[2], (test::CsvRow{"1", "population search", "2", "generation", "4.25", "0", "1",
                                "2", "2.5"}));
}

// --trace-every 3: requests 1, 4, 7 ..., each new best feasible point and
// the last request of the run, under their own numbers.  Request 2 is
// infeasible however low its value; 5 is feasible and the best so far; 6 is
// feasible but no better; 8, the last, is kept.
TEST_F(TraceFixture, EveryKthRequestTheNewBestFeasibleOnesAndTheLast) {
  trace->set_constraints(0, 1);
  trace->set_every(3);
  trace->begin_run("m", 1);
  const double values[] = {5, -9, 6, 7, 4, 4.5, 8, 9};
  const double g[] = {1, -2, 1, 1, 0, 1, -1, -1};
  for (int k = 0; k < 8; ++k) {
    const Point x = point(k, 0);
    trace->inequalities(x, 1, std::vector<double>{g[k]});
    trace->objective(x, 1, values[k], true);
  }
  trace->end_run();
  // A second run starts its own count and its own best.
  trace->begin_run("m", 1);
  trace->objective(point(9, 0), 1, 3.0, true);
  trace->objective(point(10, 0), 1, 2.0, true);
  trace->objective(point(11, 0), 1, 1.0, true);
  trace->close();
  std::vector<std::string> kept;
  for (const auto& r : rows()) kept.push_back(r[0] + ":" + r[2]);
  kept.erase(kept.begin());
  EXPECT_EQ(kept, (std::vector<std::string>{"1:1", "1:4", "1:5", "1:7", "1:8", "2:1", "2:3"}));
}

TEST_F(TraceFixture, EveryKthGenerationTheChangesOfTheBestAndTheLast) {
  trace->set_every(4);
  trace->begin_run("population search", 1);
  const double best[] = {3, 3, 3, 3, 3, 2, 2, 2, 2, 2};
  for (int n = 1; n <= 10; ++n) trace->generation(n, best[n - 1], std::vector<double>{best[n - 1]});
  trace->close();
  std::vector<std::string> kept;
  for (const auto& r : rows()) kept.push_back(r[2]);
  EXPECT_EQ(kept, (std::vector<std::string>{"request", "1", "5", "6", "9", "10"}));
}

TEST(TraceFile, AFileThatCannotBeCreatedIsReported) {
  std::string error;
  EXPECT_EQ(CsvFile::create("/nonexistent-folder/t.csv", error), nullptr);
  EXPECT_NE(error, "");
}

TEST(TraceFile, AFailedWriteEndsTheProgram) {
  std::string error;
  auto file = CsvFile::create("/dev/full", error);
  ASSERT_TRUE(file) << error;
  file->field(1.0);
  file->end_row();
  try {
    file->flush();
    FAIL() << "no error";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, EXIT_FATAL);
  }
}

}  // namespace
}  // namespace kvam
