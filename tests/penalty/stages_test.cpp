// Whole runs of the gradient methods through the scripted console: the
// penalty stages, the gradient method and the problem without constraints.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "problem/user_problem.h"
#include "support/session.h"

namespace kvam {
namespace {

using test::cp866;
using test::Session;
using test::TempDir;

// Fortran-style Ew.d of a value: "0.ddddE+ee" right-aligned in w.
std::string e_form(double x, int w, int d) {
  char buf[64];
  std::string body;
  if (x == 0.0) {
    body = "0." + std::string(d, '0') + "E+00";
  } else {
    std::snprintf(buf, sizeof buf, "%.*e", d - 1, std::fabs(x));
    std::string m(buf);
    std::string digits = m.substr(0, 1) + m.substr(2, d - 1);
    int e = std::atoi(m.c_str() + m.find('e') + 1) + 1;
    std::snprintf(buf, sizeof buf, "%c%02d", e < 0 ? '-' : '+', std::abs(e));
    body = "0." + digits + "E" + buf;
  }
  if (x < 0) body = "-" + body;
  return std::string(w - body.size(), ' ') + body;
}

double objective(double x1, double x2) {
  Point x;
  x(1) = x1;
  x(2) = x2;
  double f = 0.0;
  Problem::PROG_K(x, f, 2);
  return f;
}

size_t count(const std::string& hay, const std::string& needle) {
  size_t n = 0;
  for (size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
  return n;
}

// Start-up and run answers of the general problem with two variables in the
// box, on the display, followed by the method answers and the start.
std::vector<std::string> general_run(std::vector<std::string> method_and_start) {
  std::vector<std::string> a{"1", "2", "1", "2 0 4 0", "0"};
  std::vector<std::string> run{"1", "1", "1.0 1e-35"};
  a.insert(a.end(), run.begin(), run.end());
  a.insert(a.end(), method_and_start.begin(), method_and_start.end());
  return a;
}
// Penalty method, variable-metric base MV, standard step, PRED 1000,
// unscaled search, start and end print, coefficient and stages.
std::vector<std::string> penalty_answers(const std::string& mv, const std::string& coef_stages) {
  return {"3", "0", "1", mv, "1", "1000", "2", "2", coef_stages};
}

std::string stage_line(int n, const std::string& v) {
  char num[8];
  std::snprintf(num, sizeof num, "%3d", n);
  return cp866(std::string("\r\n HOMEP ИTEPAЦИИ B METОДЕ ШTPAФHЫX ФУНКЦИЙ  ") + num +
               "\r\n CУMMA HAPУШEHHЫX OГPAHИЧEHИЙ  " + v + "\r\n\r\n\r\n");
}
const std::string STAGE = cp866(" HOMEP ИTEPAЦИИ B METОДЕ ШTPAФHЫX ФУНКЦИЙ");
const std::string QPT1_HEAD = cp866(" ЧИСЛО ИТЕРАЦИЙ                 -");
const std::string CON_LISTING = cp866(" ПEЧATЬ ЧACTHЫX ПPOИЗBOДHЫX ПO ФУНКЦИИ OГPАНИЧЕНИЙ");

struct Runs : ::testing::Test {
  TempDir dir;
};

TEST_F(Runs, TypicalPenaltyRunEndsAfterAFeasibleFirstStage) {
  auto a = general_run(penalty_answers("5", "1 3"));
  a.insert(a.end(), {"1", "0"});
  Session ses(a);
  ASSERT_EQ(ses.run_main(), EXIT_FINISHED);
  const std::string& out = ses.con.transcript;
  const SharedState& s = ses.k->s;

  // The start point satisfies the box: a zero violation gradient, reported,
  // and a second balance with every inequality counted.
  EXPECT_EQ(count(out, cp866(" ЧACTHЫE ПPOИЗBОДНЫЕ ПO ФУНКЦИИ OГPАНИЧЕНИЙ В СТАРТОВОЙTOЧKE PABHЫ НУЛЮ\r\n")), 1u);
  EXPECT_EQ(count(out, CON_LISTING), 2u);

  // The start line shows the start point with its own value.
  EXPECT_NE(out.find(cp866(" ИТЕР=     0  NF=") + "     7" + cp866("  ПРОИЗ=     0  F=") +
                     e_form(objective(0.5, 0.5), 14, 7) + "\r\n" + cp866(" х(i): ") +
                     e_form(0.5, 17, 8) + e_form(0.5, 17, 8) + "\r\n"),
            std::string::npos);

  // One stage, ended at a feasible point.
  EXPECT_EQ(count(out, STAGE), 1u);
  EXPECT_NE(out.find(stage_line(1, e_form(0.0, 12, 5))), std::string::npos);

  // The result is the origin's neighbourhood, the objective's minimum.
  EXPECT_NEAR(s.X0(1), 0.0, 1e-6);
  EXPECT_NEAR(s.X0(2), 0.0, 1e-6);
  // The reports describe the result: the iterations of the stage and the
  // objective at the result point.
  EXPECT_GT(s.NITER, 0);
  char iters[8];
  std::snprintf(iters, sizeof iters, "%6d", s.NITER);
  EXPECT_NE(out.find(QPT1_HEAD + iters + "\r\n"), std::string::npos);
  EXPECT_EQ(s.CVAL(s.IOBJ), objective(s.X0(1), s.X0(2)));
  EXPECT_NE(out.find(cp866("\r\n ЧИCTOE ЗHAЧEHИE КРИТЕРИЯ KAЧЕСТВА B  М Ш Ф  РАВНО   ") +
                     e_form(s.CVAL(s.IOBJ), 12, 5) + "\r\n"),
            std::string::npos);
}

TEST_F(Runs, EveryVariableMetricVariantAndSteepestDescentRunThreeStagesFromOutside) {
  // A weak coefficient from a start outside the box: every stage ends
  // infeasible, so all three run.
  for (const char* mv : {"1", "2", "3", "4", "5", "6"}) {
    auto a = general_run(penalty_answers(mv, "0.01 3"));
    a.insert(a.end(), {"2", "31 0", "0"});
    Session ses(a);
    ASSERT_EQ(ses.run_main(), EXIT_FINISHED) << mv;
    const std::string& out = ses.con.transcript;
    EXPECT_EQ(count(out, STAGE), 3u) << mv;
    size_t p1 = out.find(cp866(" HOMEP ИTEPAЦИИ B METОДЕ ШTPAФHЫX ФУНКЦИЙ    1"));
    size_t p2 = out.find(cp866(" HOMEP ИTEPAЦИИ B METОДЕ ШTPAФHЫX ФУНКЦИЙ    2"));
    size_t p3 = out.find(cp866(" HOMEP ИTEPAЦИИ B METОДЕ ШTPAФHЫX ФУНКЦИЙ    3"));
    EXPECT_TRUE(p1 < p2 && p2 < p3 && p3 != std::string::npos) << mv;
    // One report after the last stage, then the final report.
    EXPECT_EQ(count(out, QPT1_HEAD), 1u) << mv;
    EXPECT_GT(out.find(QPT1_HEAD), p3) << mv;
    EXPECT_EQ(ses.k->s.CVAL(ses.k->s.IOBJ), objective(ses.k->s.X0(1), ses.k->s.X0(2))) << mv;
    // Six debug lines: two per stage.
    EXPECT_EQ(count(dir.read("z_KVAM_OTLADKA.txt"), "\r\n"), 6u) << mv;
  }
}

TEST_F(Runs, CoefficientStartsBalancedAndGrowsFourfoldPerStage) {
  for (int stages : {1, 3}) {
    auto a = general_run(penalty_answers("5", "1 " + std::to_string(stages)));
    a.insert(a.end(), {"1", "0"});
    Session ses(a);
    // A criterion whose minimum (40, 0) lies outside the box: the same
    // function in both balance phases gives r = 1 before growth.
    std::vector<double> coefficients;
    ses.k->criterion.criterion_override = [&](const Point& x) {
      if (coefficients.empty() || coefficients.back() != ses.k->s.PEN_R)
        coefficients.push_back(ses.k->s.PEN_R);
      return (x(1) - 40) * (x(1) - 40) + x(2) * x(2);
    };
    ASSERT_EQ(ses.run_main(), EXIT_FINISHED);
    std::vector<double> want{0.25, 4.0, 16.0, 64.0};
    want.resize(static_cast<size_t>(stages) + 1);
    EXPECT_EQ(coefficients, want) << stages;
    EXPECT_EQ(count(ses.con.transcript, STAGE), static_cast<size_t>(stages));
  }
}

TEST_F(Runs, GradientMethodRunsOnceWithItsViolationReport) {
  auto a = general_run({"4", "0", "6", "1", "1000", "2", "0.2", "1", "0"});
  Session ses(a);
  ASSERT_EQ(ses.run_main(), EXIT_FINISHED);
  const std::string& out = ses.con.transcript;
  EXPECT_NE(out.find(cp866(std::string(26, ' ') + "OПTИMИЗAЦИЯ ПO ГPAДИEHTУ\r\n" + std::string(17, ' ') +
                           "OБЩEЙ ЗAДAЧИ HEЛИHEЙHOГO ПPOГPAMMИPOBAHИЯ\r\n" + std::string(20, ' ') +
                           "*** METOД OБOБЩEHHOГO ГPAДИEHTA ***\r\n\r\n")),
            std::string::npos);
  EXPECT_NE(out.find(cp866(" CУMMA HAPУШEHHЫX OГPAHИЧЕНИЙ B OПTИMАЛЬНОЙ TOЧKE ")), std::string::npos);
  EXPECT_EQ(count(out, STAGE), 0u);
  EXPECT_EQ(count(out, QPT1_HEAD), 1u);
  EXPECT_NEAR(ses.k->s.X0(1), 0.0, 1e-3);
}

// A first approximation so large that the convergence criterion of the start
// simplex is no finite number: every point and value of the gradient method
// is then undefined, and the run must end instead of counting iterations
// forever (the stop key after many evaluations only keeps a faulty run from
// hanging the test).
TEST_F(Runs, GradientMethodWithAnUndefinedStartEndsWithItsReports) {
  std::vector<std::string> a{"1", "2", "1", "2 0 4 0", "0", "1", "1", "1e300 1e-35"};
  for (const char* x : {"4", "0", "5", "1", "1000", "2", "0.2", "1", "0"}) a.push_back(x);
  Session ses(a);
  ses.con.key_at(20000, '1');
  ASSERT_EQ(ses.run_main(), EXIT_FINISHED);
  EXPECT_LT(ses.k->s.NFCALL, 1000);
  EXPECT_EQ(count(ses.con.transcript, QPT1_HEAD), 1u);
}

TEST_F(Runs, ProblemWithoutConstraintsRunsTheVariableMetricGroupOnce) {
  // Problem type 2, numerical derivatives only, two variables; DFP.
  Session ses({"1", "2", "2", "1", "2", "0", "1", "1", "4", "5", "1", "1000", "2", "2", "2", "3 -2", "0"});
  ASSERT_EQ(ses.run_main(), EXIT_FINISHED);
  const std::string& out = ses.con.transcript;
  EXPECT_NE(out.find(cp866(std::string(14, ' ') + "ЗAДAЧИ HEЛИHEЙHOГO ПPOГPAMMИPOBAHИЯ БEЗ OГPAHИЧEHИЙ\r\n")),
            std::string::npos);
  EXPECT_EQ(count(out, STAGE), 0u);
  EXPECT_EQ(count(out, CON_LISTING), 0u);
  EXPECT_EQ(count(out, QPT1_HEAD), 1u);
  // The start line shows the start point's own value.
  EXPECT_NE(out.find(cp866("  F=") + e_form(objective(3, -2), 14, 7) + "\r\n" + cp866(" х(i): ") +
                     e_form(3, 17, 8) + e_form(-2, 17, 8) + "\r\n"),
            std::string::npos);
  EXPECT_NEAR(ses.k->s.X0(1), 0.0, 1e-6);
  EXPECT_NEAR(ses.k->s.X0(2), 0.0, 1e-6);
}

TEST_F(Runs, StopKeyEndsTheStageWithReportsAndTheNextRunStarts) {
  auto a = general_run(penalty_answers("5", "0.01 3"));
  a.insert(a.end(), {"2", "31 0", "1"});
  std::vector<std::string> second{"1", "1", "1.0 1e-35", "3", "0", "1", "5", "1", "1000", "2", "2", "1 3", "3", "0"};
  a.insert(a.end(), second.begin(), second.end());
  Session ses(a);
  ses.con.key_at(60, '1');
  ASSERT_EQ(ses.run_main(), EXIT_FINISHED);
  const std::string& out = ses.con.transcript;
  const std::string stop = cp866("\r\n !*!*!   OПTИMИЗAЦИЯ ПPEKPAЩEHA ПO TPEБOBAHИЮ ПOЛЬЗOBATEЛЯ   !*!*!\r\n");
  size_t at = out.find(stop);
  ASSERT_NE(at, std::string::npos);
  // No stage line before the stop: the stopped stage goes straight to its
  // report; the second run (from the first one's result) runs its stages.
  EXPECT_EQ(out.find(STAGE), out.find(STAGE, at));
  EXPECT_EQ(count(out.substr(0, at), QPT1_HEAD), 1u);
  EXPECT_GE(count(out.substr(at), STAGE), 1u);
  EXPECT_EQ(count(out, stop), 1u);
}

TEST_F(Runs, StopBeforeTheStageStartsReportsTheStartPointWithItsOwnValue) {
  // Poll 1 is the start listing, poll 4 the objective derivatives of the
  // coefficient start.
  for (long poll : {1L, 4L}) {
    auto a = general_run(penalty_answers("5", "1 3"));
    a.insert(a.end(), {"1", "0"});
    Session ses(a);
    ses.con.key_at(poll, '1');
    ASSERT_EQ(ses.run_main(), EXIT_FINISHED) << poll;
    const std::string& out = ses.con.transcript;
    EXPECT_NE(out.find(cp866(" ЗНАЧЕНИЕ ФУНКЦИИ КАЧЕСТВА      -") + e_form(objective(0.5, 0.5), 16, 8) +
                       "\r\n" + cp866(" КООРДИНАТЫ ВЕКТОРА ПОИСКА :") + "\r\n" + " " +
                       e_form(0.5, 17, 7) + e_form(0.5, 17, 7) + "\r\n"),
              std::string::npos)
        << poll;
    // No listing of derivatives that were never computed, no stage.
    EXPECT_EQ(count(out, CON_LISTING), 0u) << poll;
    EXPECT_EQ(count(out, STAGE), 0u) << poll;
    EXPECT_NE(out.find(cp866(" !*!*!   OПTИMИЗAЦИЯ ПPEKPAЩEHA ПO TPEБOBAHИЮ ПOЛЬЗOBATEЛЯ   !*!*!")),
              std::string::npos);
  }
}

// The stage count jumps past the requested number when a stage ends at a
// feasible point; a number of stages beyond the integers must end the loop
// there just the same (Davidon-Fletcher-Powell and Powell's method).
TEST_F(Runs, FeasibleFirstStageEndsTheLoopAlsoForAHugeNumberOfStages) {
  const std::vector<std::string> bases[] = {{"3", "0", "1", "5", "1", "1000", "2", "2"},
                                            {"3", "0", "2", "1", "2", "2"}};
  for (const char* stages : {"1e10", "1e300"})
    for (const auto& base : bases) {
      auto m = base;
      m.push_back(std::string("1 ") + stages);
      auto a = general_run(m);
      a.insert(a.end(), {"1", "0"});
      Session ses(a);
      ASSERT_EQ(ses.run_main(), EXIT_FINISHED) << stages << " base " << base[2];
      const std::string& out = ses.con.transcript;
      EXPECT_EQ(count(out, STAGE), 1u) << stages << " base " << base[2];
      EXPECT_NE(out.find(stage_line(1, e_form(0.0, 12, 5))), std::string::npos);
      EXPECT_EQ(count(out, QPT1_HEAD), 1u) << stages << " base " << base[2];
    }
}

TEST_F(Runs, AbandonedStageAtAFeasiblePointEndsAfterItsReportAndStageLine) {
  auto a = general_run(penalty_answers("5", "1 3"));
  a.insert(a.end(), {"1", "0"});
  Session ses(a);
  // A criterion that nothing improves: the first search gives up.
  ses.k->criterion.criterion_override = [](const Point&) { return 5.0; };
  ASSERT_EQ(ses.run_main(), EXIT_FINISHED);
  const std::string& out = ses.con.transcript;
  const SharedState& s = ses.k->s;
  // The stage falls back to its start, reports, and its line ends the loop.
  EXPECT_EQ(count(out, QPT1_HEAD), 1u);
  EXPECT_EQ(count(out, STAGE), 1u);
  EXPECT_LT(out.find(QPT1_HEAD), out.find(STAGE));
  // The result is the base point of the abandoned search (the start moved by
  // PHI/10), and the final report's objective is the one there.
  EXPECT_GT(s.X0(1), 0.5);
  EXPECT_EQ(s.X0(1), s.X0(2));
  EXPECT_EQ(s.CVAL(s.IOBJ), objective(s.X0(1), s.X0(2)));
}

// The base method gives up in the last stage: Goldstein-Price's search from
// (31, 0) with a weak coefficient in the third of three stages (the point
// stays outside the box), and the variable-metric method (Broyden) from
// (30.5, 30.5) in its only stage, ending on the box.  The stage's report
// comes first; then the stage line with the violation at the result, the
// objective evaluated there for the final report, and, where the result
// violates the box, the report once more before the final report.
TEST_F(Runs, BaseMethodGivingUpInTheLastStageStillGetsItsStageLineAndFinalEvaluation) {
  struct Case {
    std::vector<std::string> method;
    std::string start;
    int stages;
  };
  const std::string head[] = {"1", "2", "1", "2,0,4,0", "0", "1", "1", "1,0.0001", "3", "0"};
  const std::string gave_up[] = {cp866(" TOЧKA ЛУЧШAЯ ЧEM BXOДHAЯ HE MOЖET БЫTЬ HAЙДEHA\r\n"),
                                 cp866("\r\n ***  SEARCH HE MOЖET OПPEДEЛИTЬ ГPAДИEHTHЫЙ ШAГ,ЗAДAHИE CHИMAETCЯ  ***\r\n")};
  for (const Case& c : {Case{{"4", "1", "1000", "1", "2", "0.01,3"}, "31,0", 3},
                        Case{{"1", "1", "1", "1000", "1", "2", "1,1"}, "30.5,30.5", 1}}) {
    SCOPED_TRACE(c.start);
    std::vector<std::string> a(std::begin(head), std::end(head));
    a.insert(a.end(), c.method.begin(), c.method.end());
    a.insert(a.end(), {"2", c.start, "0"});
    Session ses(a);
    ASSERT_EQ(ses.run_main(), EXIT_FINISHED);
    const std::string& out = ses.con.transcript;
    const SharedState& s = ses.k->s;
    // The violation at the result, from the box -30 <= x <= 30.
    double t = 0.0;
    for (int i = 1; i <= 2; ++i) {
      if (s.X0(i) > 30.0) t += (30.0 - s.X0(i)) * (30.0 - s.X0(i));
      if (s.X0(i) < -30.0) t += (s.X0(i) + 30.0) * (s.X0(i) + 30.0);
    }
    const double v = std::sqrt(t);
    EXPECT_EQ(v > 0.0, c.stages == 3);

    EXPECT_EQ(count(out, STAGE), static_cast<size_t>(c.stages));
    size_t give = std::string::npos;
    for (const std::string& g : gave_up)
      if (out.find(g) != std::string::npos) give = out.find(g);
    ASSERT_NE(give, std::string::npos);
    EXPECT_EQ(count(out, gave_up[0]) + count(out, gave_up[1]), 1u);
    if (c.stages > 1) {
      char before[16];
      std::snprintf(before, sizeof before, "%3d", c.stages - 1);
      EXPECT_LT(out.find(STAGE + "  " + before), give);
    }
    const size_t report = out.find(QPT1_HEAD, give);
    const size_t line = out.find(stage_line(c.stages, e_form(v, 12, 5)));
    ASSERT_NE(report, std::string::npos);
    ASSERT_NE(line, std::string::npos);
    EXPECT_LT(report, line);
    EXPECT_EQ(count(out, QPT1_HEAD), v > 0.0 ? 2u : 1u);
    const std::string pure = cp866("\r\n ЧИCTOE ЗHAЧEHИE КРИТЕРИЯ KAЧЕСТВА B  М Ш Ф  РАВНО   ") +
                             e_form(objective(s.X0(1), s.X0(2)), 12, 5) + "\r\n";
    const size_t final_value = out.find(pure);
    ASSERT_NE(final_value, std::string::npos);
    EXPECT_LT(line, final_value);
    EXPECT_EQ(s.CVAL(s.IOBJ), objective(s.X0(1), s.X0(2)));
    if (v > 0.0) {
      // The second report repeats the first: the stage's result is unchanged.
      const size_t again = out.find(QPT1_HEAD, line);
      ASSERT_LT(again, final_value);
      const size_t len = out.find("\r\n\r\n", report) - report;
      EXPECT_EQ(out.substr(again, len), out.substr(report, len));
    }
  }
}

// The first search of a stage starts at X0 with the criterion of the
// shifted point X0 + PHI/10 as its entry value.  On Booth's function from
// (0, 0) (f = 74 there, 71.62 at (1/30, 1/30)) the Fletcher-Reeves and
// Goldstein-Price bases found nothing below 71.62 along their first,
// gradient-long step, gave up, and the stage ended at its feasible start as
// if solved.  Made again with f(X0) as its entry value, the search goes
// on and the stages reach the minimum 0 at (1, 3).  Settings of
// tools/compare-methods: accuracy 1 and 1e-8, standard step, PRED 1000,
// scaled search, print mode 2, coefficient 1 and 10 stages.
TEST_F(Runs, FirstSearchOfAStageThatFindsNothingIsMadeAgainFromTheStartValue) {
  for (const char* base : {"3", "4"}) {
    SCOPED_TRACE(base);
    Session ses({"1", "2", "1", "2 0 4 0", "0", "1", "1", "1 1e-8", "3", "0", base, "1", "1000", "1", "2",
                 "1 10", "4", "0"});
    std::string error;
    auto booth = load_problem(KVAM_SOURCE_DIR "/examples/problems/booth.problem", error);
    ASSERT_TRUE(booth) << error;
    ses.k->problem.use(std::move(booth));
    ASSERT_EQ(ses.run_main(), EXIT_FINISHED);
    const SharedState& s = ses.k->s;
    const double x1 = s.X0(1), x2 = s.X0(2);
    const double f = (x1 + 2 * x2 - 7) * (x1 + 2 * x2 - 7) + (2 * x1 + x2 - 5) * (2 * x1 + x2 - 5);
    EXPECT_LE(f, 1e-6);
    EXPECT_EQ(s.CVAL(s.IOBJ), f);
    EXPECT_EQ(count(ses.con.transcript, cp866("SEARCH HE MOЖET")), 0u);
  }
}

TEST_F(Runs, StoppedRunReportsTheObjectiveAtItsResult) {
  auto a = general_run(penalty_answers("5", "0.01 3"));
  a.insert(a.end(), {"2", "31 0", "0"});
  Session ses(a);
  ses.con.key_at(60, '1');
  ASSERT_EQ(ses.run_main(), EXIT_FINISHED);
  const SharedState& s = ses.k->s;
  EXPECT_EQ(s.CVAL(s.IOBJ), objective(s.X0(1), s.X0(2)));
  EXPECT_NE(ses.con.transcript.find(cp866("\r\n ЧИCTOE ЗHAЧEHИE КРИТЕРИЯ KAЧЕСТВА B  М Ш Ф  РАВНО   ") +
                                    e_form(s.CVAL(s.IOBJ), 12, 5) + "\r\n"),
            std::string::npos);
}

}  // namespace
}  // namespace kvam
