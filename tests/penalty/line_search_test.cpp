#include <cmath>

#include "penalty/fixture.h"

namespace kvam {
namespace {

using test::cp866;
using test::MinimizerFixture;

// Searches along x1 from the origin; after the first iteration (no start-step
// rule) and unscaled, so that the first trial step is 1.
struct LineSearch : MinimizerFixture {
  void SetUp() override {
    MinimizerFixture::SetUp();
    s.NITER = 1;
    s.LINE_MODE = 2;
    s.STEP_MODE = 12345;
    s.STEP0 = 1000.0;
    s.X0 = pt(0.0, 0.0);
    s.DIR = pt(1.0, 0.0);
  }
  void search(std::function<double(double)> f) {
    criterion([f](const Point& x) { return f(x(1)); });
    s.FC = f(0.0);
    pen.QEARCH();
  }
  double trial(size_t n) const { return seen.at(n)(1); }
  const std::string repeat(int r) {
    char n[8];
    std::snprintf(n, sizeof n, "%4d", r);
    return cp866(std::string(" TOЧHOCTЬ OПPEДEЛEHИЯ ЛOKAЛЬHOГO MИHИMУMA УBEЛИЧEHA B 10 PAЗ") + n +
                 "  ПOBTOPEHИE\r\n");
  }
};

TEST_F(LineSearch, QuadraticVertexIsFoundExactly) {
  search([](double x) { return (x - 2.5) * (x - 2.5); });
  // Doubling steps 1, 3, 7, the midpoint 5, then the parabola's vertex.
  ASSERT_GE(seen.size(), 5u);
  EXPECT_EQ(trial(0), 1.0);
  EXPECT_EQ(trial(1), 3.0);
  EXPECT_EQ(trial(2), 7.0);
  EXPECT_EQ(trial(3), 5.0);
  EXPECT_EQ(trial(4), 2.5);
  EXPECT_EQ(s.XC(1), 2.5);
  EXPECT_EQ(s.XC(2), 0.0);
  EXPECT_EQ(s.FC, 0.0);
  EXPECT_EQ(s.F0, 6.25);
  EXPECT_EQ(s.MQUIT, 0);
  EXPECT_EQ(s.MFAIL, 0);
  EXPECT_EQ(out(), "");
}

TEST_F(LineSearch, FirstTrialWorseTriesTheOtherSide) {
  search([](double x) { return (x + 1.0) * (x + 1.0); });
  EXPECT_EQ(trial(0), 1.0);
  EXPECT_EQ(trial(1), -1.0);
  EXPECT_EQ(trial(2), -3.0);
  EXPECT_EQ(s.XC(1), -1.0);
  EXPECT_EQ(s.FC, 0.0);
}

TEST_F(LineSearch, BothSidesWorseFitsTheParabolaThroughMinusAlphaZeroAlpha) {
  // Steeper on the negative side: the vertex of the parabola through -1, 0, 1
  // lies at 0.3, inside the bracket.
  search([](double x) { return x >= 0 ? x * x : 4.0 * x * x; });
  EXPECT_EQ(trial(0), 1.0);
  EXPECT_EQ(trial(1), -1.0);
  EXPECT_DOUBLE_EQ(trial(2), 0.3);
}

TEST_F(LineSearch, NoBetterPointAfterFiveRepetitionsAbandons) {
  s.PRINT_MODE = 1;
  search([](double x) { return x >= 0 ? x * x : 4.0 * x * x; });
  EXPECT_EQ(s.XC(1), 0.0);
  EXPECT_EQ(s.MQUIT, 1);
  EXPECT_EQ(s.MFAIL, 0);
  std::string want;
  for (int r = 1; r <= 5; ++r) want += repeat(r);
  want += cp866(" TOЧKA ЛУЧШAЯ ЧEM BXOДHAЯ HE MOЖET БЫTЬ HAЙДEHA\r\n");
  EXPECT_EQ(out(), want);
}

TEST_F(LineSearch, ConstantLineReturnsAtOnceAndGivesUpOnTheAntiGradient) {
  s.PRINT_MODE = 1;
  s.GRADW = pt(-1.0, 0.0);
  search([](double) { return 4.0; });
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_EQ(s.XC(1), 0.0);
  EXPECT_EQ(s.FC, 4.0);
  EXPECT_EQ(s.MQUIT, 1);
  EXPECT_EQ(out(), cp866(" SEARCH OПPEДEЛИЛA. ЗHAЧEHИE ФУНКЦИИ HE ЗABИCИT OT HAПPAВЛЕНИЯ ПOИCKA\r\n"
                         "\r\n"
                         " ***  SEARCH HE MOЖET OПPEДEЛИTЬ ГPAДИEHTHЫЙ ШAГ,ЗAДAHИE CHИMAETCЯ  ***\r\n"));
}

TEST_F(LineSearch, ConstantLineAlongAnotherDirectionLeavesTheDecisionToTheCaller) {
  s.GRADW = pt(5.0, 0.0);
  search([](double) { return 4.0; });
  EXPECT_EQ(s.MQUIT, 0);
  EXPECT_EQ(s.MFAIL, 0);
  EXPECT_EQ(out(), "");
}

TEST_F(LineSearch, FirstIterationLimitsTheStartStep) {
  s.NITER = 0;
  s.STEP0 = 2.0;
  s.DIR = pt(4.0, 3.0);  // longer than STEP0 in x1
  search([](double x) { return (x - 1.0) * (x - 1.0); });
  EXPECT_EQ(s.SVEC(1), 2.0);
  EXPECT_EQ(s.SVEC(2), 2.0);
  // The first trial step has the length of (2, 2) along (4, 3).
  EXPECT_EQ(trial(0), 4.0 * std::sqrt(8.0 / 25.0));
  EXPECT_EQ(out(), cp866(" * * *   ПPOИЗBOДИTCЯ KOPPEKTИPOBKA BEЛИЧИHЫ ГPAДИEHTA B HAЧAЛЬHOЙ TOЧKE   * * *\r\n"));
}

TEST_F(LineSearch, ScaledModeOnlyShortensTheFirstTrial) {
  s.LINE_MODE = 1;
  struct Case {
    double svec, first;
  };
  for (Case c : {Case{0.25, 0.25}, Case{4.0, 1.0}}) {
    seen.clear();
    s.SVEC = pt(c.svec, 0.0);
    search([](double x) { return (x - 10.0) * (x - 10.0); });
    EXPECT_EQ(trial(0), c.first) << c.svec;
  }
  // The unscaled mode after the first stage of the penalty method lengthens.
  seen.clear();
  s.LINE_MODE = 2;
  s.PENALTY_FLAG = 1;
  s.PEN_STAGE = 2;
  s.SVEC = pt(4.0, 0.0);
  search([](double x) { return (x - 10.0) * (x - 10.0); });
  EXPECT_EQ(trial(0), std::sqrt((16.0 + 4.0) / (1.0 + 1.0)));
}

TEST_F(LineSearch, StopRequestDuringTheSearchAbandonsIt) {
  criterion([this](const Point& x) {
    if (seen.size() == 2) s.STOP_FLAG = 1;
    return (x(1) - 2.5) * (x(1) - 2.5);
  });
  s.FC = 6.25;
  pen.QEARCH();
  EXPECT_EQ(s.MQUIT, 1);
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_EQ(s.XC(1), 3.0);  // the last trial point
}

// The objective step of the gradient method watches the violation of the box
// (x1 <= 30) along the line; the criterion falls without end along +x1.
struct ObjectiveStep : LineSearch {
  void SetUp() override {
    LineSearch::SetUp();
    s.GG_FLAG = 1;
    s.MCRIT = 1;
    s.PHASE = 1;
    s.PHIMIN = 0.5;
  }
};

TEST_F(ObjectiveStep, RisingViolationEndsTheStepBeforeItLeavesTheBox) {
  s.X0 = pt(29.0, 0.0);
  criterion([](const Point& x) { return -x(1); });
  s.F2C = 0.0;
  s.FC = -29.0;
  pen.QEARCH();
  // Trials at 30 (feasible, better) and 32 (better but 2 outside): the step
  // ends at the last point before the violation rose.
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_EQ(s.XC(1), 30.0);
  EXPECT_EQ(s.FC, -30.0);
  EXPECT_EQ(s.MFAIL, 0);
  EXPECT_EQ(s.NBAD, 0);
}

TEST_F(ObjectiveStep, ViolationGrowingAfterThreeDivisionsMakesTheDirectionUnpromising) {
  s.X0 = pt(31.0, 0.0);  // one outside
  s.XEVAL = s.X0;
  ses.k->criterion.QUMR();
  s.F2C = std::sqrt(s.SVIOL);
  criterion([](const Point& x) { return -x(1); });
  s.FC = -31.0;
  pen.QEARCH();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(trial(0), 32.0);
  EXPECT_EQ(trial(1), 31.0 + 1.0 / 3.0);
  EXPECT_EQ(trial(2), 31.0 + 1.0 / 3.0 / 3.0);
  EXPECT_EQ(trial(3), 31.0 + 1.0 / 3.0 / 3.0 / 3.0);
  EXPECT_EQ(s.MFAIL, 1);
  EXPECT_EQ(s.NBAD, 1);
  EXPECT_EQ(s.MQUIT, 0);
}

// From x1 = -40 (10 outside the box) the violation falls along +x1 while
// the criterion has its minimum at -38.5: the first trial (-39) is better,
// the second (2a + d = 3: -37) worse with the violation still above PHIMIN.
// The retry starts again from the base point with the step divided by 3,
// and so is its increment: after the repeated first trial (a = 1) the step
// grows to 2 + 1/3, a point not tried before, instead of trying -39 and -37
// over and over.
TEST_F(ObjectiveStep, RetryAfterAWorseSecondTrialTriesNewPoints) {
  s.X0 = pt(-40.0, 0.0);
  s.XEVAL = s.X0;
  ses.k->criterion.QUMR();
  s.F2C = std::sqrt(s.SVIOL);
  s.PHIMIN = 0.1;
  criterion([](const Point& x) { return (x(1) + 38.5) * (x(1) + 38.5); });
  s.FC = 2.25;
  pen.QEARCH();
  ASSERT_GE(seen.size(), 4u);
  EXPECT_EQ(trial(0), -39.0);
  EXPECT_EQ(trial(1), -37.0);
  EXPECT_EQ(trial(2), -39.0);
  EXPECT_EQ(trial(3), -40.0 + (2.0 + 1.0 / 3.0));
  // No point is tried more than twice.
  for (const Point& p : seen) {
    int n = 0;
    for (const Point& q : seen) n += q(1) == p(1);
    EXPECT_LE(n, 2) << p(1);
  }
}

}  // namespace
}  // namespace kvam
