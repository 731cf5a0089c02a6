// The flexible tolerance method, its start simplex and the feasibility
// search with its fallbacks, on the built-in problem.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "e2e/dialogue_texts.h"
#include "problem/user_problem.h"
#include "support/session.h"
#include "tolerance/reference_msd.h"

namespace kvam {
namespace {

using namespace test;

// A system set up as the driver leaves it before the method starts: general
// problem with N variables and 2N inequalities (the box), reports to the
// printer file, the start point in XEVAL.
struct MsdRun {
  TempDir dir;
  Session ses;
  SharedState& s = ses.k->s;
  MsdRun(int N, const std::vector<double>& x, double size, double conver, int print_mode) {
    ses.k->text.open(1, "PRNN", OpenMode::Replace, CodePage::CP866);
    ses.k->text.open(4, "DIALOUT2", OpenMode::Replace, CodePage::CP866);
    s.OUT_UNIT = 1;
    s.EVAL_JOINT = 1;
    s.RUN_MODE = 777;
    s.PROBLEM_TYPE = 1;
    s.NVAR = N;
    s.NX = N;
    s.NINEQ = 2 * N;
    s.NCON = 2 * N;
    s.METHOD = 1;
    s.SIZE = size;
    s.CONVER = conver;
    s.PRINT_MODE = print_mode;
    s.DIALOG_MODE = 1;
    s.INPUT_SRC = 1;
    ses.k->runner.derived_values();
    for (int i = 1; i <= N; ++i) s.XEVAL(i) = s.X0(i) = x[static_cast<std::size_t>(i - 1)];
  }
  std::string report() {
    ses.k->text.flush_all();
    return dir.read("PRNN");
  }
  int qid() { return ses.run([&] { ses.k->tolerance.QID(); }); }
};

TEST(QTART, RegularSimplexOfEdgeStep) {
  for (int N : {1, 2, 5, 50}) {
    Session ses;
    SharedState& s = ses.k->s;
    s.NVAR = N;
    s.DIMF = N;
    s.STEP = 0.75;
    for (int i = 1; i <= N; ++i) s.XEVAL(i) = 0.1 * i - 3.0;
    ses.k->criterion.QTART();
    for (int i = 1; i <= N; ++i) EXPECT_EQ(s.XSIMP(1, i), s.XEVAL(i));
    for (int a = 1; a <= N + 1; ++a) {
      for (int b = a + 1; b <= N + 1; ++b) {
        double d = 0.0;
        for (int i = 1; i <= N; ++i) d += (s.XSIMP(a, i) - s.XSIMP(b, i)) * (s.XSIMP(a, i) - s.XSIMP(b, i));
        // The square root of 2 is the single-precision one.
        EXPECT_NEAR(std::sqrt(d), 0.75, 1e-7) << N << ": " << a << "-" << b;
      }
    }
  }
}

struct Start {
  int N;
  std::vector<double> x;
  double size, conver;
  int print_step = 0;  // 0: print mode 2, where the step of a fresh program is 0
};

class AgainstReference : public ::testing::TestWithParam<Start> {};

// Starts well inside the box: the run equals the plain rendering of the
// method in its iteration count, evaluation count, criterion, best vertex,
// final line and number of periodic reports.  Runs past iteration 1500 halve
// the smallest tolerance each time the print counter reaches the step.
TEST_P(AgainstReference, SameRun) {
  const Start& c = GetParam();
  MsdResult ref = reference_msd(c.N, c.size, c.conver, c.x, c.print_step);
  ASSERT_TRUE(ref.inside);
  MsdRun r(c.N, c.x, c.size, c.conver, c.print_step == 0 ? 2 : 1);
  if (c.print_step != 0) r.ses.con.add_line(std::to_string(c.print_step));
  // A safety net only: a run whose tolerance stopped falling would end here
  // (the longest run polls about 30,000 times).
  constexpr long NET = 2000000;
  r.ses.con.key_at(NET, '1');
  ASSERT_EQ(r.qid(), -1);
  EXPECT_LT(r.ses.con.polls, NET);
  EXPECT_EQ(r.s.NITER, ref.niter);
  EXPECT_EQ(r.s.NFCALL, ref.nfcall);
  EXPECT_EQ(r.s.PHI, ref.phi);
  EXPECT_EQ(r.s.FPOLY(r.s.LOWX), ref.fbest);
  for (int i = 1; i <= c.N; ++i) EXPECT_EQ(r.s.POLY(r.s.LOWX, i), ref.best[static_cast<std::size_t>(i - 1)]);
  std::string rep = r.report();
  EXPECT_EQ(rep.substr(rep.size() - finished().size()), finished());
  EXPECT_NE(rep.find(cp866("\r\nOБЩEE KOЛИЧECTBO PACЧETOB =") + iform(ref.niter, 5) +
                     cp866("  KPИTEPИЙ ДOПУCKA =") + eform(ref.phi, 25, 15) + CRLF),
            std::string::npos);
  // One set-up report and the final line, and in print mode 1 the periodic
  // reports.
  EXPECT_EQ(count(rep, cp866("KOЛИЧECTBO PACЧETOB =")), 2 + (c.print_step == 0 ? 0 : ref.reports));
}

INSTANTIATE_TEST_SUITE_P(Starts, AgainstReference,
                         ::testing::Values(Start{2, {0.5, 0.5}, 1.0, 1e-6},
                                           Start{3, {1.0, 2.0, -1.0}, 0.5, 1e-5},
                                           Start{5, {0.3, -0.2, 0.1, 0.4, -0.5}, 2.0, 1e-4},
                                           Start{1, {2.5}, 1.0, 1e-8},
                                           // A few hundred iterations.
                                           Start{5, {0.3, -0.2, 0.1, 0.4, -0.5}, 2.0, 1e-10},
                                           Start{10, {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0}, 1.0, 1e-8},
                                           // Past 1500: halving every iteration (step 0) ...
                                           Start{2, {0.5, 0.5}, 1.0, 1e-30},
                                           Start{3, {1.0, 2.0, -1.0}, 0.5, 1e-300},
                                           // ... or every seventh (step 7, with its reports).
                                           Start{2, {0.5, 0.5}, 1.0, 1e-40, 7},
                                           Start{5, {0.3, -0.2, 0.1, 0.4, -0.5}, 2.0, 1e-10, 7}));

TEST(QID, PrintStepOneReportsEveryIterationStepThreeEveryThird) {
  for (int step : {1, 0, 3}) {
    MsdRun r(2, {0.5, 0.5}, 1.0, 1e-6, 1);
    r.ses.con.add_line(std::to_string(step));
    ASSERT_EQ(r.qid(), -1);
    int n = r.s.NITER;
    std::string rep = r.report();
    std::string stars = std::string(20, ' ') + " * * * * * * * * * * * * * * * * * * * * * * * *";
    int periodic = step <= 1 ? n - 1 : n / 3;  // iterations 2..n, or 3, 6, 9 ...
    EXPECT_EQ(count(rep, stars), 1 + periodic) << step;
    if (step == 3) {
      EXPECT_NE(rep.find(cp866("KOЛИЧECTBO PACЧETOB =") + iform(3, 5)), std::string::npos);
      EXPECT_EQ(rep.find(cp866("KOЛИЧECTBO PACЧETOB =") + iform(2, 5)), std::string::npos);
    }
    EXPECT_EQ(r.ses.k->tolerance.print_step(), step);
  }
}

// The coincidence test raises the contraction coefficient to 0.8 the first
// time it holds; every later time it prints the warning in print modes 1 and
// 3 and the run goes on unchanged.
TEST(QID, BetaSwitchAndItsWarning) {
  std::string warning = cp866(" ПAPAMETP CЖATИЯ BETA ПPИ OПTИMИЗAЦИИ ФУHKЦИИ KAЧECTBA CTAЛ PABHЫM 0,8\r\n");
  MsdRun quiet(2, {0.5, 0.5}, 1.0, 1e-24, 2);
  ASSERT_EQ(quiet.qid(), -1);
  MsdRun loud(2, {0.5, 0.5}, 1.0, 1e-24, 1);
  loud.ses.con.add_line("100000");
  ASSERT_EQ(loud.qid(), -1);
  EXPECT_EQ(count(quiet.report(), warning), 0);
  int w = count(loud.report(), warning);
  EXPECT_GE(w, 1);
  EXPECT_EQ(loud.s.NITER, quiet.s.NITER);
  EXPECT_EQ(loud.s.PHI, quiet.s.PHI);
  // The plain rendering switches the coefficient the same way.
  MsdResult ref = reference_msd(2, 1.0, 1e-24, {0.5, 0.5});
  EXPECT_EQ(loud.s.NITER, ref.niter);
  EXPECT_EQ(loud.s.POLY(loud.s.LOWX, 1), ref.best[0]);
  std::string block = cp866(" *!*!*!*!*!*!*!*!*!*!*!*!*!*!*!*!*!*!*!*!*!*!*!*!*!*!*!*!*!*!*!*!*!*!*!*!*!*!*!\r\n") + warning +
                      cp866(" OБHAPУЖEHO COBПAДEHИE KOOPДИHAT MHOГOГPAHHИKA ПO 13 ЗHAKAM\r\n"
                            " ECTЬ CMЫCЛ ПPEKPATИTЬ PEШEHИE\r\n"
                            "!*!*!*!*!*!*!*!*!*!*!*!*!*!*!*!*!*!*!*!*!*!*!*!*!*!*!*!*!*!*!*!*!*!*!*!*!*!*!*\r\n");
  EXPECT_EQ(count(loud.report(), block), w);
}

// FEASBL gives up at the start: the run stops before its first iteration and
// the final report names the start vertex r + 1 with the point reached.
TEST(QID, FeasibilitySearchGivesUpAtTheStart) {
  MsdRun r(2, {1e20, 1e20}, 1.0, 1e-4, 2);
  ASSERT_EQ(r.qid(), -1);
  const SharedState& s = r.s;
  EXPECT_EQ(s.PHIMIN, 1.000000023742228e-32);
  EXPECT_EQ(s.LOWX, 3);
  EXPECT_EQ(s.POLY(3, 1), 1e20);
  EXPECT_EQ(s.POLY(3, 2), 1e20);
  EXPECT_EQ(s.NITER, 1);
  std::string rep = r.report();
  for (const char* line :
       {"\r\n * * * * * * ПOДПPOГPAMMA FEASBL HE MOЖET HAЙTИ ДOПУCTИMУЮ TOЧKУ * * * * * *\r\n",
        "\r\n\r\n HEBOЗMOЖHO УДOBЛETBOPИTЬ HAPУШEHHOE OГPAHИЧEHИE ИCXOДЯ ИЗ ЭTOГO BEKTOPA\r\n"
        " ПOИCK CЛEДУET ПPEKPATИTЬ, BЫБPATЬ HOBЫЙ BEКТOP И ПOBTOPИTЬ PEШEHИE BHOBЬ\r\n",
        "\r\n BEKTOP ДЛЯ KOTOPOГO OГPAHИЧEHИЯ HE MOГУT БЫTЬ УДOBЛETBOPEHЫ \r\n"})
    EXPECT_EQ(count(rep, cp866(line)), 1) << line;
  EXPECT_EQ(rep.substr(rep.size() - unfinished().size()), unfinished());
  // The report of the driver then shows that point and its objective.
  int pm = 1;
  r.ses.k->reports.QPT2(pm);
  double f = 0.0;
  Problem::PROG_K(s.X0, f, 2);
  EXPECT_EQ(s.X0(1), 1e20);
  EXPECT_EQ(s.FPOLY(3), f);
}

// A polyhedron so large (SIZE 1e100) that the violation sum of every vertex
// and of its reflection overflows: FEASBL cannot rank its simplex, which
// would flip one vertex back and forth for ever.  It gives up instead, with
// its report, and the run ends unfinished.  (The key is only a safety net:
// it must not be reached.)
// With SIZE 1e74 the search first makes progress, then reaches a simplex of
// one vertex with a finite sum and two overflowed ones, which flips the same
// way.
TEST(QID, OverflowingViolationSumsEndTheRun) {
  for (double size : {1e100, 1e74}) {
    MsdRun r(2, {0.5, 0.5}, size, 1e-6, 2);
    constexpr long NET = 2000000;
    r.ses.con.key_at(NET, '1');
    ASSERT_EQ(r.qid(), -1);
    EXPECT_LT(r.ses.con.polls, NET) << size;
    EXPECT_EQ(r.s.PHIMIN, 1.000000023742228e-32);
    std::string rep = r.report();
    EXPECT_EQ(count(rep, cp866("\r\n * * * * * * ПOДПPOГPAMMA FEASBL HE MOЖET HAЙTИ ДOПУCTИMУЮ TOЧKУ * * * * * *\r\n")), 1) << size;
    EXPECT_EQ(rep.substr(rep.size() - unfinished().size()), unfinished());
  }
}

// A polyhedron size whose initial tolerance 2 (m + 1) t overflows: the
// tolerance could never fall below the desired accuracy, and the vertices
// soon become not-a-number points that count as feasible.  The run stops at
// its first iteration with the unfinished answers.
TEST(QID, InfiniteToleranceEndsTheRun) {
  for (double size : {1e308, 1.7e308}) {
    MsdRun r(2, {0.5, 0.5}, size, 0.0, 2);
    constexpr long NET = 200000;
    r.ses.con.key_at(NET, '1');
    ASSERT_EQ(r.qid(), -1);
    EXPECT_LT(r.ses.con.polls, NET) << size;
    EXPECT_EQ(r.s.NITER, 1);
    std::string rep = r.report();
    EXPECT_EQ(rep.substr(rep.size() - unfinished().size()), unfinished());
  }
}

// From (40, 40), ten beyond two bounds, FEASBL brings the start inside the
// tolerance and the run finishes inside the box.
TEST(QID, InfeasibleStartIsRepaired) {
  MsdRun r(2, {40.0, 40.0}, 1.0, 1e-4, 2);
  ASSERT_EQ(r.qid(), -1);
  const SharedState& s = r.s;
  std::string rep = r.report();
  EXPECT_NE(rep.find(cp866("\r\n HAЧAЛЬHЫЙ BEKTOP X HE УДOBЛETBOPЯET KPИTEPИЮ ДOПУCKA \r\n")), std::string::npos);
  std::size_t found = rep.find(cp866(" CУMMA HAPУШEHHЫX OГPAHИЧEHИЙ = "));
  ASSERT_NE(found, std::string::npos);
  EXPECT_EQ(rep.substr(rep.size() - finished().size()), finished());
  EXPECT_LT(s.PHI, 1e-4);
  for (int i = 1; i <= 2; ++i) {
    EXPECT_LE(s.POLY(s.LOWX, i), 30.0);
    EXPECT_GE(s.POLY(s.LOWX, i), -30.0);
  }
}

// FEASBL alone: from (40, 40) with PHI = 2 the point returned has a measure
// within the tolerance, in POLY(KF) and XEVAL; DIMF is left at N.
TEST(QEASBL, MovesThePointInsideTheTolerance) {
  for (int method : {1, 5}) {  // with and without the interpolation
    MsdRun r(2, {40.0, 40.0}, 1.0, 1e-4, 2);
    SharedState& s = r.s;
    s.METHOD = method;
    s.PHI = 2.0;
    s.PHIMIN = 2.0;
    s.KF = 3;
    s.STEP = 0.05000000074505806 * s.PHI;
    s.DIMF = 1;
    ASSERT_EQ(r.ses.run([&] { r.ses.k->tolerance.QEASBL(); }), -1);
    EXPECT_EQ(s.DIMF, 2.0);
    EXPECT_EQ(s.PHIMIN, 2.0);
    for (int i = 1; i <= 2; ++i) EXPECT_EQ(s.XEVAL(i), s.POLY(3, i));
    s.KQ = 9;
    r.ses.k->criterion.QUMR();
    if (method == 5) {
      EXPECT_LE(std::sqrt(s.SVIOL), 2.0);
    }
    EXPECT_LT(std::sqrt(s.SVIOL), std::sqrt(200.0));
    EXPECT_EQ(r.report(), "");  // print mode 2: no FEASBL lines
  }
}

// A start vertex whose violation measure equals the tolerance exactly is not
// inside it: size 0.5 gives PHI = 2 (0 + 1) 0.5 = 1, and the one inequality
// x1 - 1.5 is -1 at the start 0.5, a measure of sqrt(1) = 1.  FEASBL moves it.
TEST(QID, AStartWhoseViolationEqualsTheToleranceIsMovedInside) {
  MsdRun r(1, {0.5}, 0.5, 1e-4, 2);
  SharedState& s = r.s;
  std::string error;
  auto problem = parse_problem_file("variables 1\nobjective x1^2\ninequality x1 - 1.5\n", "t.problem", error);
  ASSERT_NE(problem, nullptr) << error;
  r.ses.k->problem.use(std::move(problem));
  s.NINEQ = s.NCON = 1;
  r.ses.k->runner.derived_values();
  s.XEVAL(1) = s.X0(1) = 0.5;
  r.ses.con.key_at(100000, '1');  // a safety net
  ASSERT_EQ(r.qid(), -1);
  const std::string rep = r.report();
  EXPECT_NE(rep.find(cp866("\r\n KPИTEPИЙ HAЧAЛЬHOГO ДOПУCKA    ") + eform(1.0, 25, 15) +
                     cp866("\r\n CУMMA HAPУШEHHЫX OГPAHИЧEHИЙ     ") + eform(1.0, 25, 15) + CRLF),
            std::string::npos);
  EXPECT_NE(rep.find(cp866("\r\n HAЧAЛЬHЫЙ BEKTOP X HE УДOBЛETBOPЯET KPИTEPИЮ ДOПУCKA \r\n")), std::string::npos);
}

// FEASBL's ranking gives a tie to the earlier slot.  From the origin with N = 3
// the regular simplex has x1 = q at its vertices 3 and 4 (vertex 3 is
// (q, p, q), vertex 4 (q, q, p)); an inequality in x1 alone that is most
// violated at x1 = q ties them as the highest.  Vertex 3 is reflected, and
// the reflected point, taken at once, lies farther out in x3 than in x2; from
// vertex 4 it would be the other way round.  The stop key at the reflected
// point's evaluation ends the search after this first iteration.
TEST(QEASBL, ATieForTheHighestVertexGoesToTheEarlierSlot) {
  MsdRun r(3, {0.0, 0.0, 0.0}, 1.0, 1e-4, 2);
  SharedState& s = r.s;
  s.STEP = 0.3;
  s.DIMF = 3;
  r.ses.k->criterion.QTART();
  const double q = s.XSIMP(3, 1);
  ASSERT_EQ(s.XSIMP(4, 1), q);
  char text[200];
  std::snprintf(text, sizeof text, "variables 3\nobjective x1\ninequality (x1 - %.17g)^2 - 1\n", q);
  std::string error;
  auto problem = parse_problem_file(text, "t.problem", error);
  ASSERT_NE(problem, nullptr) << error;
  r.ses.k->problem.use(std::move(problem));
  s.NINEQ = s.NCON = 1;
  r.ses.k->runner.derived_values();
  for (int i = 1; i <= 3; ++i) s.XEVAL(i) = 0.0;
  s.PHI = s.PHIMIN = 1e-3;
  s.KF = 1;
  s.STEP = 0.3;
  r.ses.con.key_at(5, '1');  // the four vertices, then the reflected point
  ASSERT_EQ(r.ses.run([&] { r.ses.k->tolerance.QEASBL(); }), -1);
  EXPECT_EQ(r.ses.con.polls, 5);
  EXPECT_LT(s.POLY(1, 2), s.POLY(1, 3)) << s.POLY(1, 2) << " " << s.POLY(1, 3);
}

// ... and a tie for the lowest vertex as well.  The inequality is -1 at
// x1 = q and beyond -1e200 everywhere else, where the violation sums overflow:
// the highest vertex and the reflected point have infinite sums, and FEASBL
// gives up from the lowest vertex, of vertices 3 and 4 the earlier one.
TEST(QEASBL, ATieForTheLowestVertexGoesToTheEarlierSlot) {
  MsdRun r(3, {0.0, 0.0, 0.0}, 1.0, 1e-4, 2);
  SharedState& s = r.s;
  s.STEP = 0.3;
  s.DIMF = 3;
  r.ses.k->criterion.QTART();
  const double q = s.XSIMP(3, 1);
  char text[200];
  std::snprintf(text, sizeof text, "variables 3\nobjective x1\ninequality -1 - 1e200*min(1, abs(x1 - %.17g)*1e300)\n", q);
  std::string error;
  auto problem = parse_problem_file(text, "t.problem", error);
  ASSERT_NE(problem, nullptr) << error;
  r.ses.k->problem.use(std::move(problem));
  s.NINEQ = s.NCON = 1;
  r.ses.k->runner.derived_values();
  for (int i = 1; i <= 3; ++i) s.XEVAL(i) = 0.0;
  s.PHI = s.PHIMIN = 1e-3;
  s.KF = 1;
  s.STEP = 0.3;
  ASSERT_EQ(r.ses.run([&] { r.ses.k->tolerance.QEASBL(); }), -1);
  EXPECT_EQ(s.PHIMIN, 1.000000023742228e-32);  // given up
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(s.POLY(1, i), s.XSIMP(3, i)) << i;
  EXPECT_GT(s.POLY(1, 2), s.POLY(1, 3));
}

TEST(QEASBL, StopFlagSavesThePointAndOrdersTheStop) {
  MsdRun r(2, {40.0, 40.0}, 1.0, 1e-4, 3);
  SharedState& s = r.s;
  s.PHI = 2.0;
  s.PHIMIN = 2.0;
  s.KF = 3;
  s.STEP = 0.1;
  s.STOP_FLAG = 1;
  ASSERT_EQ(r.ses.run([&] { r.ses.k->tolerance.QEASBL(); }), -1);
  EXPECT_EQ(s.PHIMIN, 1.000000023742228e-32);
  for (int i = 1; i <= 2; ++i) EXPECT_EQ(s.POLY(3, i), s.XSIMP(2 + 1, i));  // the last vertex evaluated
  EXPECT_EQ(r.report(), std::string(30, ' ') + cp866("BЫXOД ИЗ ПPOГPAMMЫ FEASBL ") + CRLF);
}

// With PHI = 0 no point can succeed; at a coordinate of exactly 0 the
// golden-section stopping test would divide 0 by 0 for ever.  The search
// ends on that coordinate and reports no success.
TEST(CoordinateSearch, EndsAtACoordinateOfZeroWithZeroTolerance) {
  MsdRun r(2, {0.0, 31.0}, 1.0, 1e-4, 3);
  SharedState& s = r.s;
  s.PHI = 0.0;
  s.KF = 3;
  ASSERT_EQ(r.ses.run([&] { EXPECT_FALSE(r.ses.k->tolerance.coordinate_search()); }), -1);
  EXPECT_EQ(s.STEP, 0.0);
  std::string rep = r.report();
  EXPECT_EQ(count(rep, cp866(" OДHOMEPHЫЙ ПOИCK ПO COOTBETCTBУЮЩEЙ KOOPДИHATE HE УMEHЬШИЛ\r\n")), 1);
  EXPECT_EQ(count(rep, cp866(" PAЗPЯДHOCTЬ (tholot sech - FEASBL)\r\n")), 1);
}

TEST(CoordinateSearch, FirstGoldenPointInsideEndsTheSearch) {
  // One variable at 30.5: the bracket grows downwards from 30.5 by 20 PHI.
  MsdRun r(1, {30.5}, 1.0, 1e-4, 2);
  SharedState& s = r.s;
  s.PHI = 0.1;
  s.KF = 2;
  ASSERT_EQ(r.ses.run([&] { EXPECT_TRUE(r.ses.k->tolerance.coordinate_search()); }), -1);
  EXPECT_EQ(s.STEP, 0.05000000074505806 * 0.1);
  EXPECT_EQ(s.POLY(2, 1), s.XEVAL(1));
  EXPECT_LT(s.RVIOL(2), 0.1);
  EXPECT_LE(s.XEVAL(1), 30.1);
}

// Fifty variables, the most the size question admits: the coordinate search
// uses the slots up to N + 9 = 59 of the work table.
TEST(CoordinateSearch, FiftyVariablesFitTheWorkTable) {
  static_assert(PointTable::slots() >= MAXVAR + 9);
  std::vector<double> x(50, 0.5);
  x[0] = 31.0;
  MsdRun r(50, x, 1.0, 1e-4, 2);
  SharedState& s = r.s;
  s.PHI = 0.1;
  s.KF = 54;
  for (int i = 1; i <= 50; ++i) s.XSIMP(59, i) = -7.0;
  ASSERT_EQ(r.ses.run([&] { EXPECT_TRUE(r.ses.k->tolerance.coordinate_search()); }), -1);
  EXPECT_LT(s.POLY(54, 1), 30.1);
  EXPECT_EQ(s.POLY(54, 50), 0.5);
  EXPECT_NE(s.XSIMP(59, 1), -7.0);  // the upper bracket end of coordinate 1
  EXPECT_EQ(s.XSIMP(59, 2), -7.0);
}

// A second rendering of the coordinate search for the box of the built-in
// problem: the point it ends at, whether that is a success, and how many
// violation sums it takes (one poll each).
struct CoordinateResult {
  bool success = false;
  std::vector<double> x;
  long sums = 0;
  double rviol = 0.0;
};

CoordinateResult reference_coordinate_search(std::vector<double> xe, double phi) {
  CoordinateResult r;
  auto T = [&](const std::vector<double>& p) {
    ++r.sums;
    double t = 0.0;
    for (double v : p) {
      if (30.0 - v < 0.0) t += (30.0 - v) * (30.0 - v);
      if (v + 30.0 < 0.0) t += (v + 30.0) * (v + 30.0);
    }
    return t;
  };
  auto mantissa = [](double v) {
    double a = std::fabs(v), u = v;
    if (a <= 1.0) {
      while (a < 0.10000000149011612) { a /= 0.10000000149011612; u /= 0.10000000149011612; }
    } else {
      double p = 1.0;
      while (std::trunc(a) >= p) p *= 10.0;
      u = v / p;
    }
    return u;
  };
  const double GR1 = 0.6180339824798444, GR2 = 0.3819660034998966, GR3 = 0.2360679703149513;
  const double st = 20 * phi;
  double tb = T(xe);
  r.rviol = std::sqrt(tb);
  std::vector<double> b = xe;
  for (std::size_t I = 0; I < xe.size(); ++I) {
    auto at = [&](double v) {
      xe[I] = v;
      return T(xe);
    };
    double c = 1;
    double hi = b[I] + c * st, thi = at(hi);
    double lo = b[I] - c * st, tlo = at(lo);
    for (;;) {
      if (thi < tb) {
        lo = b[I], tlo = tb, b[I] = hi, tb = thi, c += 1;
        hi = b[I] + c * st, thi = at(hi);
      } else if (tlo < tb) {
        hi = b[I], thi = tb, b[I] = lo, tb = tlo, c += 1;
        lo = b[I] - c * st, tlo = at(lo);
      } else {
        break;
      }
    }
    for (;;) {
      double d = hi - lo;
      double g1 = lo + GR1 * d, t1 = at(g1);
      if (hi != 0.0 && lo != 0.0 && std::fabs(mantissa(hi) - mantissa(lo)) < 9.9999998245167e-15) break;
      r.rviol = std::sqrt(t1);
      if (r.rviol < phi) {
        b[I] = g1;
        r.success = true;
        r.x = b;
        return r;
      }
      double g2 = lo + GR2 * d, t2 = at(g2);
      if (t1 > t2) {
        hi = g1;
        double g3 = lo + GR3 * d, t3 = at(g3);
        if (t2 > t3) hi = g2;
        else lo = g3;
      } else {
        double g3 = lo + (1 - GR3) * d;
        lo = g2;
        double t3 = at(g3);
        if (t3 > t1) hi = g3;
        else lo = g1;
      }
      if (std::fabs((hi - lo) / g2) <= 0.009999999776482582 * phi) {
        b[I] = g2, tb = t2, xe[I] = g2;
        r.rviol = std::sqrt(tb);
        if (r.rviol < phi) {
          r.success = true;
          r.x = b;
          return r;
        }
        break;
      }
    }
  }
  r.x = xe;
  return r;
}

// From below a lower bound with a tiny tolerance the bracket walks forward
// in steps of 20 PHI, 2, 3, 4 ... times that, and the first point inside the
// tolerance ends the search: about ten thousand sums, not fifty million.
// Also from beyond an upper bound, and with a tolerance large enough for the
// golden section to run.
TEST(CoordinateSearch, StepsForwardFromBelowALowerBoundAndEndsAtTheFirstPointInside) {
  struct Case {
    std::vector<double> x;
    double phi;
  };
  for (const Case& c : {Case{{-31.0, 0.5}, 1e-9}, Case{{-30.5, -29.5}, 1e-7}, Case{{0.5, 33.0}, 1e-9},
                        Case{{-31.0, 0.5}, 0.02}}) {
    SCOPED_TRACE(testing::Message() << c.x[0] << ", " << c.x[1] << " PHI " << c.phi);
    CoordinateResult ref = reference_coordinate_search(c.x, c.phi);
    ASSERT_TRUE(ref.success);
    MsdRun r(2, c.x, 1.0, 1e-4, 2);
    SharedState& s = r.s;
    s.PHI = c.phi;
    s.KF = 3;
    bool ok = false;
    ASSERT_EQ(r.ses.run([&] { ok = r.ses.k->tolerance.coordinate_search(); }), -1);
    EXPECT_TRUE(ok);
    EXPECT_EQ(r.ses.con.polls, ref.sums);
    for (int i = 1; i <= 2; ++i) {
      EXPECT_EQ(s.POLY(3, i), ref.x[static_cast<std::size_t>(i - 1)]) << i;
      EXPECT_EQ(s.XEVAL(i), ref.x[static_cast<std::size_t>(i - 1)]) << i;
    }
    EXPECT_EQ(s.RVIOL(3), ref.rviol);
    EXPECT_LT(s.RVIOL(3), c.phi);
    EXPECT_EQ(s.STEP, 0.05000000074505806 * c.phi);
    EXPECT_EQ(r.report(), "");
  }
}

// The interpolation given a point A found and a vertex B beyond the upper
// bound of the first coordinate: the vertex of the parabola through the
// unweighted sums at A, halfway and B is proposed (stepped back towards A by
// 0.05 D while it is outside the tolerance), and it is taken only when its
// objective is below that at the point handed in.
TEST(Interpolation, TakesTheProposedPointOnlyWhenItsObjectiveIsLower) {
  struct Case {
    std::vector<double> a, b;
    double phi;
  };
  auto objective = [](const std::vector<double>& x) {
    Point p;
    for (std::size_t i = 0; i < x.size(); ++i) p(static_cast<int>(i + 1)) = x[i];
    double f = 0.0;
    Problem::PROG_K(p, f, static_cast<int>(x.size()));
    return f;
  };
  int taken = 0, kept = 0, stepped = 0;
  for (const Case& c : {Case{{30.4, 0.5}, {31.0, 1.25}, 0.1},    // the point proposed is (30, 0): lower
                        Case{{30.4, 0.0}, {31.0, -0.75}, 0.1},   // (30, 0.5): higher
                        Case{{30.4, 29.0}, {31.0, 31.0}, 0.1},  // two sums: stepped back
                        Case{{30.4, 29.0}, {31.0, 31.0}, 0.3}}) {
    SCOPED_TRACE(testing::Message() << c.a[1] << " -> " << c.b[1] << " PHI " << c.phi);
    // The expectation, step by step.
    auto g = [](const std::vector<double>& x) {
      return std::vector<double>{30.0 - x[0], x[0] + 30.0, 30.0 - x[1], x[1] + 30.0};
    };
    std::vector<double> D(2), C(2);
    for (int i = 0; i < 2; ++i) {
      D[i] = c.b[i] - c.a[i];
      C[i] = c.a[i] + 0.5 * D[i];
    }
    std::vector<double> gA = g(c.a), gB = g(c.b), gC = g(C);
    double SA = 0, SC = 0, SB = 0;
    for (int j = 0; j < 4; ++j)
      if (gB[j] < 0.0) SA += gA[j] * gA[j], SC += gC[j] * gC[j], SB += gB[j] * gB[j];
    ASSERT_GE(std::sqrt(SA), c.phi);
    double tau = (3 * SA - 4 * SC + SB) / (4 * (SA - 2 * SC + SB));
    std::vector<double> x{c.a[0] + tau * D[0], c.a[1] + tau * D[1]};
    auto measure = [&](const std::vector<double>& p) {
      double t = 0.0;
      for (double v : g(p))
        if (v < 0.0) t += v * v;
      return std::sqrt(t);
    };
    int backs = 0;
    while (measure(x) >= c.phi && backs < 20) {
      x[0] -= 0.05000000074505806 * D[0], x[1] -= 0.05000000074505806 * D[1];
      ++backs;
    }
    const double f0 = objective(c.a);
    const bool take = f0 > objective(x);
    (take ? taken : kept)++;
    if (backs > 0) ++stepped;

    MsdRun r(2, c.a, 1.0, 1e-4, 2);
    SharedState& s = r.s;
    s.PHI = c.phi;
    s.KF = 3;
    for (int i = 1; i <= 2; ++i) {
      s.POLY(3, i) = c.a[static_cast<std::size_t>(i - 1)];
      s.XSIMP(2, i) = c.b[static_cast<std::size_t>(i - 1)];
    }
    const int nf = s.NFCALL;
    bool saving = !take;
    ASSERT_EQ(r.ses.run([&] { saving = r.ses.k->tolerance.interpolation(2); }), -1);
    EXPECT_EQ(saving, take);
    EXPECT_EQ(s.NFCALL, nf + 2);  // the objective at the point handed in and at the one proposed
    EXPECT_EQ(r.ses.con.polls, 2 + 3 + 1 + backs);
    for (int i = 1; i <= 2; ++i) EXPECT_EQ(s.XEVAL(i), x[static_cast<std::size_t>(i - 1)]) << i;
    EXPECT_EQ(s.RVIOL(3), take ? measure(x) : 0.0);
  }
  EXPECT_GT(taken, 0);
  EXPECT_GT(kept, 0);
  EXPECT_GT(stepped, 0);
}

// Three collinear sums (an inequality constant along the segment): the
// parabola has no minimum and the point found is kept.
TEST(Interpolation, CollinearSumsKeepThePointFound) {
  MsdRun r(2, {31.0, 0.0}, 1.0, 1e-4, 2);
  SharedState& s = r.s;
  s.PHI = 0.5;
  s.KF = 3;
  s.POLY(3, 1) = 31.0;
  s.POLY(3, 2) = 0.0;
  s.XSIMP(1, 1) = 31.0;
  s.XSIMP(1, 2) = 5.0;
  int nf = s.NFCALL;
  bool saving = true;
  ASSERT_EQ(r.ses.run([&] { saving = r.ses.k->tolerance.interpolation(1); }), -1);
  EXPECT_FALSE(saving);
  EXPECT_EQ(s.RVIOL(3), 0.0);
  EXPECT_EQ(s.POLY(3, 1), 31.0);
  EXPECT_EQ(s.POLY(3, 2), 0.0);
  EXPECT_EQ(s.NFCALL, nf + 1);  // only the objective at the point found
  for (int i = 1; i <= 2; ++i) EXPECT_FALSE(std::isnan(s.XEVAL(i)));
}

TEST(Interpolation, NothingViolatedAtTheVertexReturnsThePointFound) {
  MsdRun r(2, {29.0, 0.0}, 1.0, 1e-4, 3);
  SharedState& s = r.s;
  s.PHI = 0.5;
  s.KF = 3;
  s.POLY(3, 1) = 29.0;
  s.POLY(3, 2) = 0.0;
  s.XSIMP(2, 1) = 28.0;
  s.XSIMP(2, 2) = 1.0;
  bool saving = true;
  ASSERT_EQ(r.ses.run([&] { saving = r.ses.k->tolerance.interpolation(2); }), -1);
  EXPECT_FALSE(saving);
  EXPECT_EQ(s.RVIOL(3), 0.0);
  EXPECT_EQ(r.report(), cp866(" ИHTEPПOЛЯЦИЯ MEЖДУ BHУTPEHHИMИ И BHEШHИMИ TOЧKAMИ ДЛЯ\r\n"
                              " OГPAHИЧEHИЙ TOЛЬKO TИПA HEPABEHCTB \r\n"));
}

}  // namespace
}  // namespace kvam
