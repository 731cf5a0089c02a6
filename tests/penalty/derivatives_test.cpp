#include <algorithm>
#include <cmath>

#include "penalty/fixture.h"

namespace kvam {
namespace {

using test::cp866;
using test::MinimizerFixture;

struct Derivatives : MinimizerFixture {
  // f = x1^2 + 3 x2 at XC = (1, 2), referred to itself: the step is PHI/500.
  void SetUp() override {
    MinimizerFixture::SetUp();
    criterion([](const Point& x) { return x(1) * x(1) + 3.0 * x(2); });
    s.XC = pt(1.0, 2.0);
    s.PHI = 1.0;
    s.FC = 7.0;
  }
};

TEST_F(Derivatives, AnalyticModeTouchesNoValueAndCountsOnePass) {
  s.DERIV_MODE = 1;
  Point g = pt(8.0, 9.0);
  pen.QER(s.XC, g);
  EXPECT_EQ(g(1), 8.0);
  EXPECT_EQ(g(2), 9.0);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(s.NDCALL, 2);
}

TEST_F(Derivatives, CentralWhileWithinPredOneSidedBeyond) {
  const double h = 1.0 / 500.0;
  struct Case {
    double pred;
    size_t evaluations;
    double g1;
  };
  const double one_sided = (((1.0 + h) * (1.0 + h) + 6.0) - 7.0) / h;
  const double central = (one_sided + (7.0 - ((1.0 - h) * (1.0 - h) + 6.0)) / h) / 2.0;
  for (Case c : {Case{0.5, 2, one_sided}, Case{10000.0, 4, central}}) {
    seen.clear();
    s.PRED = c.pred;
    s.NDCALL = 0;
    Point g;
    pen.QER(s.XC, g);
    EXPECT_EQ(seen.size(), c.evaluations) << c.pred;
    EXPECT_EQ(g(1), c.g1) << c.pred;
    EXPECT_NEAR(g(2), 3.0, 1e-9) << c.pred;
    EXPECT_EQ(s.NDCALL, 2) << c.pred;
  }
}

TEST_F(Derivatives, StepGrowsWithDistanceFromTheReference) {
  s.PRED = 10000.0;
  Point ref = pt(-199.0, 2.0);  // 200 away in x1: step 1 + 1/500
  Point g;
  pen.QER(ref, g);
  EXPECT_EQ(seen[0](1), 1.0 + (200.0 / 200.0 + 1.0 / 500.0));
  EXPECT_EQ(seen[2](2), 2.0 + 1.0 / 500.0);
}

TEST_F(Derivatives, FlatFunctionRetriesTenfoldTwiceThenPhiOverFiftyThenAccepts) {
  criterion([](const Point&) { return 7.0; });
  s.PRED = 0.0;  // one-sided: one evaluation per component
  s.PRINT_MODE = 1;
  Point g = pt(5.0, 5.0);
  pen.QER(s.XC, g);
  ASSERT_EQ(seen.size(), 8u);
  const double steps[] = {1.0 / 500.0, 1.0 / 500.0 * 10.0, 1.0 / 500.0 * 100.0, 1.0 / 50.0};
  for (int pass = 0; pass < 4; ++pass) EXPECT_EQ(seen[2 * pass](1), 1.0 + steps[pass]) << pass;
  EXPECT_EQ(g(1), 0.0);
  EXPECT_EQ(g(2), 0.0);
  EXPECT_EQ(s.NDCALL, 4 * 2);
  std::string none = cp866(" HET ИЗMEHEHИЯ ФУНКЦИИ KAЧЕСТВА (DER)\r\n");
  std::string errors = cp866(
      " BOЗMOЖHЫ OШИБKИ ПPИ OПPEДEЛEHИИ ЧACTHOЙ ПPOИЗBOДHOЙ\r\n"
      "  (ECTЬ CMЫCЛ ПPEKPATИTЬ PEШEHИE) - ПPОГРАММА DER\r\n");
  EXPECT_EQ(out(), none + none + none + errors + none);
}

TEST_F(Derivatives, ZeroStepGivesZeroGradientWithoutDividing) {
  s.PHI = 0.0;
  s.PRED = 10000.0;
  Point g = pt(5.0, 5.0);
  pen.QER(s.XC, g);
  EXPECT_EQ(g(1), 0.0);
  EXPECT_EQ(g(2), 0.0);
  EXPECT_EQ(s.NDCALL, 8);
  // Only the warning that is always written.
  EXPECT_EQ(out(), cp866(" BOЗMOЖHЫ OШИБKИ ПPИ OПPEДEЛEHИИ ЧACTHOЙ ПPOИЗBOДHOЙ\r\n"
                         "  (ECTЬ CMЫCЛ ПPEKPATИTЬ PEШEHИE) - ПPОГРАММА DER\r\n"));
}

TEST_F(Derivatives, GradientMethodCountsNothingInQer) {
  s.GG_FLAG = 1;
  s.PHASE = 1;
  Point g;
  pen.QER(s.XC, g);
  EXPECT_EQ(s.NDCALL, 0);
}

// The generalized gradient on the built-in problem.
struct GeneralizedGradient : MinimizerFixture {
  void SetUp() override {
    MinimizerFixture::SetUp();
    s.GG_FLAG = 1;
    s.PHI = 1.0;
    s.LINE_MODE = 1;
    s.MG_SWITCH = 0.20000000298023224;
  }
  void at(double x1, double x2) {
    s.XC = pt(x1, x2);
    s.X0 = s.XC;
    s.PHASE = 1;
    ses.k->criterion.QUN(s.XC, s.FC);
    s.PHASE = 2;
    ses.k->criterion.QUN(s.XC, s.F2C);
  }
  static double norm(const Point& g) { return std::sqrt(g(1) * g(1) + g(2) * g(2)); }
};

TEST_F(GeneralizedGradient, FeasiblePointGivesUnitObjectiveGradient) {
  at(0.5, -0.25);
  Point gg;
  pen.QERR(gg);
  EXPECT_EQ(s.MCRIT, 1);
  EXPECT_EQ(s.PHASE, 1);
  EXPECT_EQ(s.RVIOL(3), 0.0);
  EXPECT_NEAR(norm(gg), 1.0, 1e-12);
  EXPECT_GT(gg(1), 0.0);  // the objective rises away from the origin
  EXPECT_LT(gg(2), 0.0);
  EXPECT_EQ(s.NDCALL, 2);
  // Unscaled search: the sum is given the length of the objective gradient.
  Point unit = gg;
  s.LINE_MODE = 2;
  s.NDCALL = 0;
  pen.QERR(gg);
  EXPECT_GT(norm(gg), 1.5);
  EXPECT_NEAR(gg(1) / norm(gg), unit(1), 1e-12);
}

TEST_F(GeneralizedGradient, InfeasiblePointAddsUnitViolationGradient) {
  at(31.0, 0.5);  // 30 - x1 = -1: the measure is x1 - 30
  Point gg;
  s.NITER = 1;
  s.MG_SWITCH = 5.0;  // no component exceeds it: a constraint step follows
  pen.QERR(gg);
  EXPECT_EQ(s.PHASE, 2);
  EXPECT_EQ(s.RVIOL(3), 1.0);
  EXPECT_EQ(s.MCRIT, 0);
  Point again;
  s.MG_SWITCH = 0.20000000298023224;
  pen.QERR(again);
  EXPECT_EQ(s.MCRIT, 1);
  // The violation's unit gradient is (1, 0); the objective's is the rest.
  EXPECT_NEAR(norm(again), std::sqrt(2.0 + 2.0 * (again(1) - 1.0)), 1e-6);
  EXPECT_GT(again(1), 1.0);
}

// A side that does not change counts 0 and the two quotients are always
// averaged: along x1 the measure is flat to the left, so its quotient is
// halved (QER would keep the forward quotient).  The objective part is
// one-sided: (1, 1).
TEST_F(GeneralizedGradient, ConstraintSideFlatOnOneSideIsHalved) {
  s.XC = pt(31.0, 0.5);  // outside the box: the constraint phase runs
  s.X0 = s.XC;
  criterion([](const Point& x) { return std::max(x(1), 31.0) + x(2); });
  s.FC = s.F2C = 31.5;
  Point gg;
  pen.QERR(gg);
  EXPECT_EQ(s.PHASE, 2);
  EXPECT_EQ(s.MCRIT, 1);  // first iteration
  const double d1 = 1.0 / std::sqrt(2.0);
  const double n2 = std::sqrt(0.5 * 0.5 + 1.0);
  EXPECT_NEAR(gg(1), d1 + 0.5 / n2, 1e-6);
  EXPECT_NEAR(gg(2), d1 + 1.0 / n2, 1e-6);
}

TEST_F(GeneralizedGradient, TwoBadDirectionsAtAFeasiblePointAbandon) {
  at(0.5, 0.5);
  s.NBAD = 2;
  Point gg;
  pen.QERR(gg);
  EXPECT_EQ(s.MQUIT, 1);
  EXPECT_EQ(s.NDCALL, 0);
}

TEST_F(GeneralizedGradient, FlatObjectiveLeavesAZeroUnitGradientNotADivisionByZero) {
  criterion([](const Point&) { return 3.0; });
  s.XC = pt(0.5, 0.5);
  s.X0 = s.XC;
  s.FC = 3.0;
  s.PRINT_MODE = 1;
  Point gg = pt(9.0, 9.0);
  pen.QERR(gg);
  EXPECT_EQ(gg(1), 0.0);
  EXPECT_EQ(gg(2), 0.0);
  EXPECT_EQ(s.MCRIT, 1);
  std::string none = cp866(" HET ИЗMEHEHИЯ ФУНКЦИИИ KAЧЕСТВА\r\n");
  EXPECT_EQ(out(), none + none + none + none + none +
                       cp866(" BOЗMOЖHA OШИБKA ПPИ OПPEДEЛEHИИ ЧACTHOЙ ПPOИЗBOДHOЙ \r\n"
                             " ПО ФУНКЦИИИИ KAЧЕСТBA (ECTЬ CMЫCЛ ПPEKPATИTЬ PEШEHИE) - ПPОГРАММА DERR\r\n"));
  // Seven passes of two one-sided differences.
  EXPECT_EQ(seen.size(), 14u);
}

}  // namespace
}  // namespace kvam
