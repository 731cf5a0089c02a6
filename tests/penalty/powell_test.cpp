#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "e2e/dialogue_texts.h"
#include "penalty/base_methods.h"

namespace kvam {
namespace {

using test::BaseRun;
using test::cp866;
using test::Session;
using test::LayerRun;

// The tolerance of Powell's cycle test: 1e-5 as a single-precision constant.
constexpr double kEps = 9.999999747378752e-6;

TEST(PowellCycleTest, QestCases) {
  Session ses;
  Penalty& p = ses.k->penalty;
  struct Case {
    const char* what;
    double v1, v2;
    double p1a, p2a;  // first coordinate before and after
    double p1b, p2b;  // second coordinate before and after
    int n;
    double want;
  };
  const Case cases[] = {
      {"nothing moved", 3.0, 3.0, 1.0, 1.0, -2.0, -2.0, 2, -2.0},
      {"relative criterion change within E", 1000.0, 1000.0 * (1 - 0.5e-5), 1.0, 1.0, 1.0, 1.0, 2, -2.0},
      {"relative criterion change beyond E", 1000.0, 1000.0 * (1 - 2e-5), 1.0, 1.0, 1.0, 1.0, 2, 2.0},
      {"small criterion compared absolutely", 1e-6, 8e-6, 1.0, 1.0, 1.0, 1.0, 2, -2.0},
      {"small criterion, absolute change beyond E", 1e-6, 2e-5, 1.0, 1.0, 1.0, 1.0, 2, 2.0},
      {"criterion equal to E compared absolutely", kEps, 0.0, 1.0, 1.0, 1.0, 1.0, 2, -2.0},
      {"relative coordinate change beyond E", 1.0, 1.0, 100.0, 100.01, 1.0, 1.0, 2, 2.0},
      {"large coordinate, small relative change", 1.0, 1.0, 1e6, 1e6 + 5.0, 1.0, 1.0, 2, -2.0},
      {"small coordinate compared absolutely", 1.0, 1.0, 1e-6, -8e-6, 1.0, 1.0, 2, -2.0},
      {"small coordinate, absolute change beyond E", 1.0, 1.0, 1e-6, 3e-5, 1.0, 1.0, 2, 2.0},
      {"second coordinate fails", 1.0, 1.0, 1.0, 1.0, 1.0, 1.5, 2, 2.0},
      {"coordinates beyond N are not looked at", 1.0, 1.0, 1.0, 1.0, 1.0, 1.5, 1, -2.0},
      {"an undefined criterion is a change", NAN, NAN, 1.0, 1.0, 1.0, 1.0, 2, 2.0},
  };
  for (const Case& c : cases) {
    Point P1, P2;
    P1(1) = c.p1a;
    P2(1) = c.p2a;
    P1(2) = c.p1b;
    P2(2) = c.p2b;
    double R = 0.0;
    p.QEST(c.v1, c.v2, P1, P2, R, c.n, kEps);
    EXPECT_EQ(R, c.want) << c.what;
  }
}

const char* const kTitle = "OПTИMИЗАЦИЯ ПO METOДУ ПAУЭЛЛA";
const char* const kIter = " ИТЕР=";

struct Powell : BaseRun {
  int mode = 1;
  void run() {
    s.DERIV_MODE = 0;  // as the dialogue leaves it for Powell's method
    ses.run([&] { pen.QIPOWE(mode); });
  }
  bool identity() const {
    return s.HMAT(1, 1) == 1.0 && s.HMAT(2, 1) == 0.0 && s.HMAT(1, 2) == 0.0 && s.HMAT(2, 2) == 1.0;
  }
  std::size_t iteration_lines() const { return records_starting({kIter}).size(); }
};

// (x1 - 2.5)^2 + 4 (x2 - 2.5)^2 from the origin: each axis search finds its
// vertex exactly (trials 1, 3, 7, the midpoint 5, then 2.5).
double separable(const Point& x) {
  return (x(1) - 2.5) * (x(1) - 2.5) + 4.0 * (x(2) - 2.5) * (x(2) - 2.5);
}

TEST_F(Powell, SeparableQuadraticFirstCycleReachesTheMinimumSecondConverges) {
  prepare(separable, pt(0.0, 0.0), pt(0.0, 0.0));
  s.PRINT_MODE = 1;
  run();
  EXPECT_EQ(s.MQUIT, 0);
  EXPECT_EQ(s.X0(1), 2.5);
  EXPECT_EQ(s.X0(2), 2.5);
  EXPECT_EQ(s.F0, 0.0);
  EXPECT_EQ(s.NITER, 1);  // cycles after the first
  // The reflected point (5, 5) is as bad as the start: the axes stay.
  EXPECT_TRUE(identity());
  // Title by the echo rule (report device and console are one here), then
  // the start line and the line after the first cycle: 12 evaluations of the
  // two searches (each ends by evaluating the vertex a second time) and the
  // reflected point.  Mode 1 writes no final line.
  auto lines = records_starting({kIter});
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], cp866(" ИТЕР=     0  NF=     0  F= 0.3125000E+02"));
  EXPECT_EQ(lines[1], cp866(" ИТЕР=     1  NF=    13  F= 0.0000000E+00"));
  auto r = records();
  EXPECT_EQ(r[2], cp866(std::string(25, ' ') + kTitle));
  EXPECT_EQ(r[5], cp866(std::string(25, ' ') + kTitle));
  const std::string start = cp866(" х(i):    0.00000000E+00   0.00000000E+00\r\n");
  EXPECT_NE(out().find(start), std::string::npos);
}

TEST_F(Powell, FinalLineOnlyForModesOtherThanOneAndTwo) {
  for (int m : {1, 3, 0, -7}) {
    ses.con.transcript.clear();
    prepare(separable, pt(0.0, 0.0), pt(0.0, 0.0));
    mode = m;
    s.NFCALL = 0;
    run();
    ASSERT_EQ(s.X0(1), 2.5) << m;
    if (m == 1) {
      EXPECT_EQ(iteration_lines(), 1u);
    } else {
      ASSERT_EQ(iteration_lines(), 2u) << m;
      char nf[8];
      std::snprintf(nf, sizeof nf, "%6d", s.NFCALL);
      EXPECT_EQ(records_starting({kIter})[1],
                cp866(std::string(" ИТЕР=     1  NF=") + nf + "  F= 0.0000000E+00"));
      const std::string tail = cp866(" х(i):    0.25000000E+01   0.25000000E+01\r\n");
      EXPECT_EQ(out().substr(out().size() - tail.size()), tail);
    }
  }
}

TEST_F(Powell, ExtrapolationWithCoincidingLimitPointsEndsWithoutAFurtherSearch) {
  prepare(separable, pt(0.0, 0.0), pt(0.0, 0.0));
  mode = 2;
  run();
  // First convergence at (2.5, 2.5), restart 1e-4 away, second convergence
  // at the same point: zero distance, no line search, no final line.
  EXPECT_EQ(s.MQUIT, 0);
  EXPECT_EQ(s.X0(1), 2.5);
  EXPECT_EQ(s.X0(2), 2.5);
  EXPECT_EQ(s.F0, 0.0);
  EXPECT_EQ(s.GRADW(1), 2.5);  // the first limit point
  EXPECT_EQ(s.GRADW(2), 2.5);
  auto lines = records_starting({kIter});
  ASSERT_EQ(lines.size(), 2u);  // the start and the restart from the shifted point
  // The shifted point's value: 5 (1e-4)^2.
  EXPECT_NE(lines[1].find(cp866("F= 0.5000000E-07")), std::string::npos) << lines[1];
}

// The shifted point's own value is the base value of the search that
// follows the first convergence: without it the searches chase the value of
// the unshifted point for some 1,500 evaluations and the run reports a value
// that is not its point's own.
TEST_F(Powell, ExtrapolationSearchesFromTheShiftedPointsOwnValue) {
  // The built-in objective, from start choice 4 with the shifted XC of the
  // run control.
  for (Point x0 : {pt(1.0, 1.0), pt(0.5, 0.5)}) {
    ses.k->criterion.criterion_override = nullptr;
    s.NFCALL = 0;
    s.X0 = x0;
    ses.k->criterion.QUN(s.X0, s.F0);
    s.XC = pt(x0(1) + 0.2, x0(2) + 0.2);
    ses.k->criterion.QUN(s.XC, s.FC);
    mode = 2;
    run();
    EXPECT_EQ(s.MQUIT, 0);
    EXPECT_LT(s.NFCALL, 150);
    EXPECT_LT(std::fabs(s.X0(1)), 1e-5);
    EXPECT_LT(std::fabs(s.X0(2)), 1e-5);
    double own = 0.0;
    Problem::PROG_K(s.X0, own, 2);
    EXPECT_EQ(s.F0, own);
  }
}

// f = x'Hx/2 from z: exact axis searches give the cycle's end; the criterion
// raises the stop flag when asked for the reflected point, so that the run
// ends right after the exchange test with the direction set it left.
struct PowellExchange : Powell {
  void cycle(double h11, double h12, double h22, Point z) {
    double x1 = -h12 * z(2) / h11;
    double x2 = -h12 * x1 / h22;
    end = pt(x1, x2);
    Point xr = pt(2 * x1 - z(1), 2 * x2 - z(2));
    auto f = [h11, h12, h22](const Point& x) {
      return 0.5 * (h11 * x(1) * x(1) + 2 * h12 * x(1) * x(2) + h22 * x(2) * x(2));
    };
    prepare(
        [this, f, xr](const Point& x) {
          if (std::fabs(x(1) - xr(1)) < 1e-9 && std::fabs(x(2) - xr(2)) < 1e-9) s.STOP_FLAG = 1;
          return f(x);
        },
        z, z);
    run();
  }
  Point end;
};

TEST_F(PowellExchange, LargestDecreaseAlongTheLastAxisReplacesOnlyColumnN) {
  cycle(1.0, 0.9, 4.0, pt(1.3, -0.7));  // decreases 0.2, 0.9; FR < fz
  EXPECT_EQ(s.MQUIT, 1);                // the search along the new direction saw the stop
  EXPECT_EQ(s.HMAT(1, 1), 1.0);
  EXPECT_EQ(s.HMAT(2, 1), 0.0);
  double d1 = end(1) - 1.3, d2 = end(2) + 0.7, len = std::hypot(d1, d2);
  EXPECT_NEAR(s.HMAT(1, 2), d1 / len, 1e-9);
  EXPECT_NEAR(s.HMAT(2, 2), d2 / len, 1e-9);
}

TEST_F(PowellExchange, LargestDecreaseAlongTheFirstAxisShiftsTheOthersDown) {
  cycle(4.0, 0.9, 1.0, pt(1.3, -0.7));
  EXPECT_EQ(s.MQUIT, 1);
  EXPECT_EQ(s.HMAT(1, 1), 0.0);  // column 1 is the old column 2
  EXPECT_EQ(s.HMAT(2, 1), 1.0);
  double d1 = end(1) - 1.3, d2 = end(2) + 0.7, len = std::hypot(d1, d2);
  EXPECT_NEAR(s.HMAT(1, 2), d1 / len, 1e-9);
  EXPECT_NEAR(s.HMAT(2, 2), d2 / len, 1e-9);
}

TEST_F(PowellExchange, ReflectedPointNoBetterThanTheCycleStartKeepsTheSet) {
  cycle(1.0, 0.9, 4.0, pt(0.2, 1.3));  // kmax = N, but FR >= fz
  EXPECT_EQ(s.MQUIT, 0);               // stopped between cycles
  EXPECT_TRUE(identity());
  EXPECT_NEAR(s.X0(1), end(1), 1e-9);
  EXPECT_NEAR(s.X0(2), end(2), 1e-9);
}

// A criterion that is flat away from the start point and answers lower when
// the start point is asked for again (a noisy model): no search of the first
// cycle reduces it, yet the reflected point, the start itself, passes the
// exchange test.  There is no most productive direction to drop: the set
// stays the axes.  The criterion rose over the cycle (5 to 6), so the next
// cycle searches with the step factor -0.4.
TEST_F(Powell, CycleWithoutReductionKeepsTheDirectionSet) {
  const Point z = pt(0.7, -0.3);
  prepare([z](const Point& x) { return x(1) == z(1) && x(2) == z(2) ? 3.0 : 6.0; }, z,
          pt(0.9, -0.1));
  s.F0 = 5.0;
  run();
  EXPECT_EQ(s.MQUIT, 0);
  EXPECT_TRUE(identity());
  EXPECT_EQ(s.X0(1), z(1));
  EXPECT_EQ(s.X0(2), z(2));
  EXPECT_EQ(s.NITER, 1);
  bool negative_step = false;
  for (const Point& p : seen) negative_step |= p(1) == z(1) - 0.4000000059604645 && p(2) == z(2);
  EXPECT_TRUE(negative_step);
}

// A criterion that is no number away from the start point: no cycle can
// converge (the cycle test counts an undefined change as a change) and the
// step factor becomes undefined too.  The run is abandoned after such a
// cycle instead of cycling forever (the stop request after many evaluations
// only keeps a faulty run from hanging the test).
TEST_F(Powell, UndefinedCriterionEndsTheRunInsteadOfCyclingForever) {
  const Point z = pt(0.7, -0.3);
  prepare(
      [this, z](const Point& x) {
        if (seen.size() > 5000) s.STOP_FLAG = 1;
        return x(1) == z(1) && x(2) == z(2) ? 1.0 : std::nan("");
      },
      z, pt(0.9, -0.1));
  run();
  EXPECT_EQ(s.MQUIT, 1);
  EXPECT_EQ(s.X0(1), z(1));
  EXPECT_EQ(s.X0(2), z(2));
  EXPECT_LT(seen.size(), 100u);
}

TEST_F(Powell, StopInsideASearchAbandonsAtTheLastAcceptedPoint) {
  prepare(
      [this](const Point& x) {
        if (seen.size() == 3) s.STOP_FLAG = 1;  // inside the first search
        return separable(x);
      },
      pt(0.0, 0.0), pt(0.0, 0.0));
  run();
  EXPECT_EQ(s.MQUIT, 1);  // the search saw it and abandoned the run
  EXPECT_EQ(s.X0(1), 0.0);  // the last accepted point
  EXPECT_EQ(s.X0(2), 0.0);
}

// Powell's method balances the coefficient anew at the start of every stage;
// the other base methods balance once and then grow it fourfold.  The
// criterion is replaced by a bowl centred outside the box, so that every
// stage ends infeasible and all three stages run; with the replacement the
// objective and the violation measure have the same gradient and every
// balance gives 1 before the growth.
TEST(PowellStages, CoefficientIsBalancedAgainAtEveryStage) {
  for (int base : {2, 6}) {
    test::TempDir dir;
    Session ses;
    SharedState& s = ses.k->s;
    s.RUN_MODE = 777;
    s.EVAL_JOINT = 2;
    s.NVAR = s.NX = 2;
    s.NINEQ = 4;
    s.IQ_FIRST = 1;
    s.IQ_LAST = s.MP = 4;
    s.IOBJ = 5;
    s.NVERT = s.KQ = 3;
    s.NVERT1 = 4;
    s.DIMF = 2.0;
    s.OUT_UNIT = CONSOLE;
    s.PENALTY_FLAG = 1;
    s.BASE = base;
    s.POWELL_MODE = 1;
    s.PEN_COEF = 1.0;
    s.PEN_STAGES = 3.0;
    s.STEP_MODE = 12345;
    s.STEP0 = 1000.0;
    s.LINE_MODE = 1;
    s.PRINT_MODE = 2;
    s.DERIV_MODE = 2;
    s.PRED = 10000.0;
    s.PHI = s.PHIMIN = 2.0;
    s.X0(1) = s.X0(2) = 0.5;
    ses.k->criterion.criterion_override = [](const Point& x) {
      return (x(1) - 50.0) * (x(1) - 50.0) + (x(2) - 50.0) * (x(2) - 50.0);
    };
    ASSERT_EQ(ses.run([&] { ses.k->stages.run_stages(); }), -1);
    SCOPED_TRACE(base);
    std::size_t balances = 0;
    const std::string& tr = ses.con.transcript;
    const std::string line = cp866(std::string(" ") + "ПEЧATЬ ЧACTHЫX ПPOИЗBOДHЫX ПO ФУНКЦИИ KAЧECTBA");
    for (std::size_t p = tr.find(line); p != std::string::npos; p = tr.find(line, p + 1)) ++balances;
    EXPECT_EQ(s.PEN_STAGE, 4);
    if (base == 2) {
      EXPECT_EQ(balances, 6u);  // three stages, each on the report device and the console
      EXPECT_EQ(s.PEN_R, 4.0);
    } else {
      EXPECT_EQ(balances, 2u);
      EXPECT_EQ(s.PEN_R, 64.0);
    }
  }
}

// ---- whole sessions ------------------------------------------------------

const char* const kWithout = " ИCПOЛЬЗOBAЛCЯ METOД ПAУЭЛЛA БEЗ ЭKCTPAПOЛЯЦИИ";
const char* const kWith = " ИCПOЛЬЗOBAЛCЯ METOД ПAУЭЛЛA C ЭKCTPAПOЛЯЦИEЙ";

TEST(PowellSession, ProblemWithoutConstraintsBothModesFromStartsOneAndFour) {
  for (int powell_mode : {1, 2})
    for (int start : {1, 4}) {
      LayerRun w(test::unconstrained_desc(powell_mode == 2 ? "powell-extrapolation" : "powell", start));
      SCOPED_TRACE(testing::Message() << "mode " << powell_mode << " start " << start);
      EXPECT_TRUE(w.shows(kTitle));
      EXPECT_TRUE(w.shows(powell_mode == 2 ? kWith : kWithout));
      EXPECT_FALSE(w.shows(powell_mode == 2 ? kWithout : kWith));
      EXPECT_GE(w.r.iterations, 1);
      // The result is X0, and the report gives its own value: the built-in
      // minimum is at the origin.
      EXPECT_LT(std::fabs(w.r.x[0]), 1e-3);
      EXPECT_LT(std::fabs(w.r.x[1]), 1e-3);
      EXPECT_NE(w.report.find(cp866(" ЗНАЧЕНИЕ ФУНКЦИИ КАЧЕСТВА      -") + test::eform(w.r.objective, 24, 15, 'D')),
                std::string::npos);
      EXPECT_LT(w.r.evaluations, 200);
    }
}

TEST(PowellSession, PenaltyMethodFromStartsOneAndFour) {
  for (int start : {1, 4}) {
    LayerRun w(test::penalty_desc("penalty/powell", start));
    SCOPED_TRACE(testing::Message() << "start " << start);
    EXPECT_TRUE(w.shows(kTitle));
    EXPECT_TRUE(w.shows("OБЩEЙ ЗAДAЧИ HEЛИHEЙHOГO ПPOГPAMMИPOBAHИЯ"));
    EXPECT_TRUE(w.shows("*** METOД ШTPAФHЫX ФУHKЦИЙ ***"));
    EXPECT_TRUE(w.shows(kWithout));
    // The start is inside the box: the first stage ends at a feasible point
    // and the stages end with it.
    EXPECT_EQ(w.count(" HOMEP ИTEPAЦИИ B METОДЕ ШTPAФHЫX ФУНКЦИЙ  "), 1u);
    EXPECT_LT(std::fabs(w.r.x[0]), 1e-3);
    EXPECT_LT(std::fabs(w.r.x[1]), 1e-3);
  }
}

// A stop key during the first search: the run ends before its first cycle
// is complete, and the report counts one iteration, not none.
TEST(PowellSession, StopInTheFirstCycleReportsOneIteration) {
  test::TempDir dir;
  // The problem without constraints of 2 variables, Powell's method without
  // extrapolation from all 0.5, on the display.
  Session ses({"1", "2", "2", "1", "2", "0", "1", "1", "3", "1", "1", "2", "1", "1", "0"});
  // Polls: the start listing's objective, the run control's two criterion
  // values, then the trials of the first search.
  ses.con.key_at(6, '1');
  ASSERT_EQ(ses.run_main(), 0);
  EXPECT_LE(ses.k->s.NFCALL, 6);  // the first search was cut short
  const std::string& tr = ses.con.transcript;
  EXPECT_NE(tr.find(cp866(std::string(" ЧИСЛО ИТЕРАЦИЙ                 -") + "     1")), std::string::npos);
  EXPECT_NE(tr.find(cp866("!*!*!   OПTИMИЗAЦИЯ ПPEKPAЩEHA ПO TPEБOBAHИЮ ПOЛЬЗOBATEЛЯ   !*!*!")), std::string::npos);
  EXPECT_NE(tr.find(cp866(kWithout)), std::string::npos);
}

}  // namespace
}  // namespace kvam
