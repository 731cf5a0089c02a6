// The evaluation trace of whole runs read back and held against the runs' own
// reports: the flexible tolerance method, the population search, and the
// built program with `--trace`.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/dialogue_texts.h"
#include "population/population.h"
#include "problem/trace.h"
#include "support/csv.h"
#include "support/session.h"
#include "textio/codepage.h"

namespace kvam {
namespace {

using namespace test;

std::unique_ptr<Trace> make_trace(const std::string& name) {
  std::string error;
  auto file = CsvFile::create(name, error);
  EXPECT_TRUE(file) << error;
  return std::make_unique<Trace>(std::move(file));
}

std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// The counts "ЧИСЛО ВЫЧИСЛЕННЫХ ФУНКЦИЙ      - n" of a CP866 report, in order.
std::vector<int> reported_counts(const std::string& report) {
  const std::string text = to_utf8(report, CodePage::CP866);
  const std::string label = "ЧИСЛО ВЫЧИСЛЕННЫХ ФУНКЦИЙ      -";
  std::vector<int> out;
  for (std::size_t at = text.find(label); at != std::string::npos; at = text.find(label, at + 1))
    out.push_back(std::stoi(text.substr(at + label.size(), 6)));
  return out;
}

// The box -30 <= x <= 30 of the built-in problem as its four inequalities
// 30 - x1, x1 + 30, 30 - x2, x2 + 30, and their violated amounts summed in
// that order.
double box_violation(double x1, double x2) {
  double sum = 0.0;
  for (double g : {30.0 - x1, x1 + 30.0, 30.0 - x2, x2 + 30.0})
    if (g < 0.0) sum = sum - g;
  return sum;
}

// The whole session of `ses`, its trace in t.csv of `dir` read back into
// `rows`.
void run_traced(const TempDir& dir, Session& ses, std::vector<CsvRow>& rows) {
  auto trace = make_trace("t.csv");
  ses.k->problem.attach_trace(trace.get());
  ASSERT_EQ(ses.run_main(), EXIT_FINISHED);
  trace->close();
  ses.k->problem.attach_trace(nullptr);
  rows = parse_csv(dir.read("t.csv"));
  ASSERT_GT(rows.size(), 1u);
}

// Two flexible tolerance runs of the general problem with two variables:
// the first converges from (0.5, 0.5), the second starts outside the box.
const std::vector<std::string> TWO_MSD_RUNS = {
    "1", "2", "1", "2 0 4 0", "0",                                    // separate evaluation
    "1", "2", "r1.txt", "1.0 1e-6", "1", "0", "1", "1", "10",          // run 1
    "1", "1", "2", "r2.txt", "1.0 1e-6", "1", "0", "2", "2", "40 0.5", "10",  // run 2
    "0"};

TEST(TraceOfRuns, FlexibleToleranceRowsMatchTheReport) {
  TempDir dir;
  Session ses(TWO_MSD_RUNS);
  std::vector<CsvRow> rows;
  ASSERT_NO_FATAL_FAILURE(run_traced(dir, ses, rows));
  EXPECT_EQ(rows[0], (CsvRow{"run", "method", "request", "kind", "objective", "violation", "x1", "x2"}));

  for (int run = 1; run <= 2; ++run) {
    std::vector<CsvRow> r;
    for (auto& row : rows)
      if (row[0] == std::to_string(run)) r.push_back(row);
    // Every objective request of the method is a row: as many as the report's
    // last count of evaluated functions (the method counts its own requests
    // from its start; the final report asks for none without the model run).
    auto counts = reported_counts(dir.read(run == 1 ? "r1.txt" : "r2.txt"));
    ASSERT_FALSE(counts.empty());
    EXPECT_EQ(r.size(), std::size_t(counts.back())) << run;
    for (std::size_t i = 0; i < r.size(); ++i) {
      ASSERT_EQ(r[i].size(), 8u);
      EXPECT_EQ(r[i][1], "flexible tolerance");
      EXPECT_EQ(r[i][2], std::to_string(i + 1));
      EXPECT_EQ(r[i][3], "computed");  // separate evaluation: nothing reused
      double x1 = csv_double(r[i][6]), x2 = csv_double(r[i][7]);
      // The objective is the built-in one at the row's point, bit for bit.
      Point x;
      x(1) = x1;
      x(2) = x2;
      double f = 0.0;
      Problem::PROG_K(x, f, 2);
      EXPECT_EQ(bits(csv_double(r[i][4])), bits(f)) << run << " row " << i + 1;
      // Inside the box the method evaluates the constraints at every point
      // it asks the objective of; from outside, the feasibility search asks
      // for some objective values at points whose constraints it does not
      // evaluate.
      if (run == 1) {
        ASSERT_NE(r[i][5], "") << "row " << i + 1;
      }
      if (!r[i][5].empty()) {
        EXPECT_EQ(bits(csv_double(r[i][5])), bits(box_violation(x1, x2))) << run << " row " << i + 1;
      }
    }
    if (run == 2) {
      // Started outside the box: the first rows are infeasible.
      bool violated = false;
      for (auto& row : r) violated |= !row[5].empty() && csv_double(row[5]) > 0.0;
      EXPECT_TRUE(violated);
    }
  }
  // The result of the last run (X0 after the reports) is its last row's point.
  const SharedState& s = ses.k->s;
  const CsvRow& last = rows.back();
  EXPECT_EQ(last[0], "2");
  EXPECT_EQ(bits(csv_double(last[6])), bits(s.X0(1)));
  EXPECT_EQ(bits(csv_double(last[7])), bits(s.X0(2)));
  EXPECT_EQ(bits(csv_double(last[4])), bits(s.FPOLY(s.LOWX)));
}

TEST(TraceOfRuns, JointEvaluationMarksReusedValues) {
  TempDir dir;
  std::vector<std::string> lines = TWO_MSD_RUNS;
  lines[1] = "1";  // objective and constraints together
  lines.resize(14);
  lines.push_back("0");
  Session ses(lines);
  std::vector<CsvRow> rows;
  ASSERT_NO_FATAL_FAILURE(run_traced(dir, ses, rows));
  // The constraints are evaluated first at every point: the objective is
  // always the value that call computed.
  for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i][3], "reused") << i;
  EXPECT_EQ(rows.size() - 1, std::size_t(reported_counts(dir.read("r1.txt")).back()));
}

// The population search of the built-in problem (30 variables) for
// `generations`, its trace in t.csv; the trace is written out when the run
// ends.
void run_traced_population(Session& ses, int generations, int scale_on = 0) {
  ses.k->shell.QODBBD();
  SharedState& s = ses.k->s;
  s.RUN_MODE = 1;
  s.EVAL_JOINT = 2;
  Population& pop = ses.k->population;
  pop.settings.GENERATIONS = generations;
  pop.settings.SCALE_ON = scale_on;
  auto trace = make_trace("t.csv");
  ses.k->problem.attach_trace(trace.get());
  int N = 30, M = 60, unused = 60, minimize = 1;
  double close = 1.0;
  ASSERT_EQ(ses.run([&] { pop.GENET_ALGOR(N, M, unused, minimize, close); }), -1);
  ses.k->problem.attach_trace(nullptr);
}

TEST(TraceOfRuns, PopulationSearchWritesOneRowPerGeneration) {
  TempDir dir;
  Session ses;
  run_traced_population(ses, 40);
  Population& pop = ses.k->population;
  // The run's end wrote everything out.
  auto rows = parse_csv(dir.read("t.csv"));
  ASSERT_EQ(rows.size(), 41u);
  EXPECT_EQ(rows[0].size(), 36u);
  EXPECT_EQ(rows[0][35], "x30");
  double previous = 0.0;
  for (int g = 1; g <= 40; ++g) {
    const CsvRow& r = rows[std::size_t(g)];
    ASSERT_EQ(r.size(), 36u);
    EXPECT_EQ(r[0], "1");
    EXPECT_EQ(r[1], "population search");
    EXPECT_EQ(r[2], std::to_string(g));
    EXPECT_EQ(r[3], "generation");
    EXPECT_EQ(r[5], "0");
    // The best member is kept: its value never grows.
    double f = csv_double(r[4]);
    if (g > 1) {
      EXPECT_LE(f, previous) << g;
    }
    previous = f;
    // The row's value is the objective at the row's point.
    Point x;
    for (int i = 1; i <= 30; ++i) x(i) = csv_double(r[std::size_t(5 + i)]);
    double fx = 0.0;
    Problem::PROG_K(x, fx, 30);
    EXPECT_EQ(bits(f), bits(fx)) << g;
  }
  // The last row is the run's result.
  const Population::Arrays& a = *pop.a;
  EXPECT_EQ(bits(csv_double(rows[40][4])), bits(a.INTERIM(1, 31)));
  for (int i = 1; i <= 30; ++i)
    EXPECT_EQ(bits(csv_double(rows[40][std::size_t(5 + i)])), bits(a.INTERIM(1, i))) << i;
}

TEST(TraceOfRuns, RelativeModeRowsAreInTheProblemsCoordinates) {
  TempDir dir;
  Session ses;
  run_traced_population(ses, 5, 1);
  SharedState& s = ses.k->s;
  Population& pop = ses.k->population;
  auto rows = parse_csv(dir.read("t.csv"));
  ASSERT_EQ(rows.size(), 6u);
  Point x;
  for (int i = 1; i <= 30; ++i) {
    x(i) = csv_double(rows[5][std::size_t(5 + i)]);
    EXPECT_EQ(bits(x(i)), bits(pop.a->INTERIM(1, i) * s.SCALE(i) + s.SHIFT(i)));
  }
  double f = 0.0;
  Problem::PROG_K(x, f, 30);
  EXPECT_EQ(bits(csv_double(rows[5][4])), bits(f));
}

// How a run's rows relate to the count its report gives, for every method of
// the answer files in examples/ (README: the trace).
struct CountCase {
  const char* file;
  std::vector<std::string> startup;  // engine, joint, problem type, sizes, model run
  std::vector<std::string> console;  // the method's answers read on the console
  const char* method;
  int rows_minus_count;
  friend void PrintTo(const CountCase& c, std::ostream* os) { *os << c.file; }
};

class TraceCounts : public ::testing::TestWithParam<CountCase> {};

TEST_P(TraceCounts, RowsRelateToTheReportedCountAsDocumented) {
  const CountCase& c = GetParam();
  TempDir dir;
  std::ifstream in(std::filesystem::path(KVAM_SOURCE_DIR) / "examples" / c.file, std::ios::binary);
  ASSERT_TRUE(in) << c.file;
  std::stringstream answers;
  answers << in.rdbuf();
  write_file(c.file, answers.str());
  std::vector<std::string> lines = c.startup;
  for (const char* l : {"0", "2", "rep.txt", "1"}) lines.push_back(l);
  lines.push_back(c.file);
  lines.insert(lines.end(), c.console.begin(), c.console.end());
  lines.push_back("0");
  Session ses(lines);
  std::vector<CsvRow> rows;
  ASSERT_NO_FATAL_FAILURE(run_traced(dir, ses, rows));
  for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i][1], c.method);
  // The gradient-random search's summary has a count line of its own.
  std::string report = to_utf8(dir.read("rep.txt"), CodePage::CP866);
  std::vector<int> counts = reported_counts(dir.read("rep.txt"));
  const std::string grs = "ЧИCЛO BЫЧИСЛЕННЫХ ФУНКЦИЙ KAЧЕСТВА B   М Г С П   -";
  if (std::size_t at = report.find(grs); at != std::string::npos)
    counts.push_back(std::stoi(report.substr(at + grs.size(), 6)));
  ASSERT_FALSE(counts.empty());
  EXPECT_EQ(int(rows.size() - 1), counts.back() + c.rows_minus_count);
}

const std::vector<std::string> GENERAL_SEPARATE = {"1", "2", "1", "2 0 4 0", "0"};
const std::vector<std::string> UNCONSTRAINED_JOINT = {"1", "1", "2", "1", "2", "0"};

INSTANTIATE_TEST_SUITE_P(
    Examples, TraceCounts,
    ::testing::Values(
        CountCase{"msd_gen.txt", GENERAL_SEPARATE, {}, "flexible tolerance", 0},
        CountCase{"grs_gen.txt", GENERAL_SEPARATE, {"0", "200 50 50", "1", "1 3 0 0", "1", "1"},
                  "gradient-random search", -1},
        CountCase{"pen_dfp.txt", GENERAL_SEPARATE, {}, "penalty/Davidon-Fletcher-Powell", 1},
        CountCase{"mg_gen.txt", GENERAL_SEPARATE, {}, "method of gradients/Davidon-Fletcher-Powell", 0},
        CountCase{"msd_unc.txt", UNCONSTRAINED_JOINT, {}, "flexible tolerance", 0},
        CountCase{"dfp_unc.txt", UNCONSTRAINED_JOINT, {}, "Davidon-Fletcher-Powell", 0},
        // With the model run the final report asks once more.
        CountCase{"msd_gen.txt", {"1", "2", "1", "2 0 4 0", "1"}, {}, "flexible tolerance", 1},
        CountCase{"pen_dfp.txt", {"1", "2", "1", "2 0 4 0", "1"}, {}, "penalty/Davidon-Fletcher-Powell", 2}),
    [](const auto& info) {
      std::string n = info.param.file;
      return n.substr(0, n.find('.')) + (info.param.startup.back() == "1" ? "_model_run" : "");
    });

// Powell's method without constraints in its two modes, as the dialogue
// asks for them (message 20: 1 without extrapolation, 2 with it): each run
// is named by its own mode.
TEST(TraceOfRuns, PowellsTwoModesAreNamedApart) {
  const std::pair<const char*, const char*> modes[] = {{"1", "Powell without extrapolation"},
                                                       {"2", "Powell with extrapolation"}};
  for (const auto& [mode, name] : modes) {
    TempDir dir;
    std::vector<std::string> lines = UNCONSTRAINED_JOINT;
    // Dialogue on the display; Powell, standard start step, scaled line
    // search, print mode 2, the mode, the built-in start.
    for (const char* l : {"1", "1", "3", "1", "1", "2", mode, "4", "0"}) lines.push_back(l);
    Session ses(lines);
    std::vector<CsvRow> rows;
    ASSERT_NO_FATAL_FAILURE(run_traced(dir, ses, rows));
    for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i][1], name) << mode;
  }
}

// The built program: the trace changes nothing of the dialogue and its files;
// a trace file that cannot be created ends the program before any question.
TEST(TraceBinary, TheDialogueAndItsFilesAreUnchanged) {
  std::string input;
  for (const std::string& l : TWO_MSD_RUNS) input += l + "\n";
  std::vector<std::string> names = {"r1.txt", "r2.txt", "DIALOUT2", "PRNN", "z_KVAM_OTLADKA.txt"};
  TempDir plain_dir;
  auto plain = run_binary(input);
  std::vector<std::string> plain_files;
  for (auto& n : names) plain_files.push_back(plain_dir.read(n));
  TempDir traced_dir;
  auto traced = run_binary(input, {"--trace", "t.csv"});
  EXPECT_EQ(plain.status, EXIT_FINISHED);
  EXPECT_EQ(traced.status, EXIT_FINISHED);
  EXPECT_EQ(traced.out, plain.out);
  EXPECT_EQ(traced.err, "");
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(traced_dir.read(names[i]), plain_files[i]) << names[i];
  EXPECT_GT(parse_csv(traced_dir.read("t.csv")).size(), 100u);
}

TEST(TraceBinary, AnUncreatableTraceFileIsAnErrorBeforeTheFirstQuestion) {
  TempDir dir;
  for (const char* path : {"no-such-folder/t.csv", "."}) {
    auto r = run_binary("1\n1\n", {"--trace", path});
    EXPECT_EQ(r.status, EXIT_FATAL) << path;
    EXPECT_EQ(r.out, "") << path;
    EXPECT_NE(r.err.find("trace file"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(path), std::string::npos) << r.err;
  }
  auto r = run_binary("", {"--trace"});  // the name is missing
  EXPECT_EQ(r.status, EXIT_FATAL);
  EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace kvam
