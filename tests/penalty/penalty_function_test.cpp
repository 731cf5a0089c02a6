#include <gtest/gtest.h>

#include <cmath>

#include "support/session.h"

namespace kvam {
namespace {

using test::cp866;
using test::Session;
using test::TempDir;

// Two variables in the box -30..30 (four inequalities), criterion of the
// penalty method with coefficient 10.
struct PenaltyFunction : ::testing::Test {
  TempDir dir;
  Session ses;
  SharedState& s = ses.k->s;
  Penalty& pen = ses.k->penalty;
  void SetUp() override {
    s.RUN_MODE = 777;
    s.EVAL_JOINT = 2;
    size(0);
    s.OUT_UNIT = CONSOLE;
    s.PENALTY_FLAG = 1;
    s.PEN_COEF = 1.0;
    s.PEN_R = 10.0;
    s.KQ = 3;
  }
  void size(int neq) {
    s.NVAR = s.NX = 2;
    s.NEQ = neq;
    s.NINEQ = 4;
    s.IQ_FIRST = neq + 1;
    s.IQ_LAST = neq + 4;
    s.IOBJ = neq + 5;
  }
  double objective(double x1, double x2) {
    Point x;
    x(1) = x1;
    x(2) = x2;
    double f = 0.0;
    Problem::PROG_K(x, f, 2);
    return f;
  }
  double qun(double x1, double x2) {
    Point x;
    x(1) = x1;
    x(2) = x2;
    double F = -777.0;
    ses.k->criterion.QUN(x, F);
    return F;
  }
};

TEST_F(PenaltyFunction, FeasiblePointGivesObjectiveWhateverTheCoefficient) {
  s.TV(3) = 5.0;
  double F = qun(0.5, -2.0);
  EXPECT_EQ(s.SVIOL, 0.0);
  EXPECT_EQ(s.TV(3), 0.0);
  EXPECT_EQ(F, objective(0.5, -2.0));
  EXPECT_EQ(s.NFCALL, 1);
  EXPECT_EQ(s.XEVAL(1), 0.5);
  EXPECT_EQ(s.XEVAL(2), -2.0);
}

// A coefficient beyond the range of a double (a huge answer to the
// coefficient question, or many stages of fourfold growth) must not turn the
// criterion of a feasible point into a value that is no number: the search
// could then never compare two points.
// An inequality whose value is no number is violated, and the sum it enters
// is undefined: +inf.  At x1 = NaN the two bounds of x1 are NaN, those of x2
// hold.
TEST_F(PenaltyFunction, AnInequalityThatIsNoNumberCountsAsViolated) {
  s.XEVAL(1) = NAN;
  s.XEVAL(2) = 0.5;
  ses.k->criterion.QUMR();
  EXPECT_EQ(s.SVIOL, INFINITY);
  EXPECT_EQ(s.TV(3), INFINITY);
}

TEST_F(PenaltyFunction, FeasiblePointGivesObjectiveEvenWithAnInfiniteCoefficient) {
  s.PEN_COEF = 1e308;
  s.PEN_R = 1e10;
  EXPECT_EQ(qun(0.5, -2.0), objective(0.5, -2.0));
  EXPECT_EQ(qun(33.0, 0.0), INFINITY);  // a violated constraint still costs everything
}

TEST_F(PenaltyFunction, PenaltyAddsRootOfWeightedSumTimesCoefficient) {
  s.PEN_COEF = 2.0;
  s.PEN_OFFSET = 0.5;
  s.PARETO(1) = 7.0;  // reset to 1: no multipliers were given
  double F = qun(33.0, -34.0);  // 30 - 33 = -3 and -34 + 30 = -4
  EXPECT_EQ(s.SVIOL, 25.0);
  EXPECT_EQ(s.TV(3), 25.0);
  EXPECT_EQ(s.PARETO(1), 1.0);
  EXPECT_EQ(s.PARETO(4), 1.0);
  EXPECT_EQ(F, 5.0 * (10.0 * 2.0 + 0.5) * 1.0 + 1.0 * objective(33.0, -34.0));
}

TEST_F(PenaltyFunction, ParetoWeightsAndTheEveryInequalityMode) {
  // With 321 satisfied inequalities count too: values 2, 58, 31, 29.
  s.PARETO_ON = 1;
  for (int i = 1; i <= 4; ++i) s.PARETO(i) = i;
  s.PENALTY_FLAG = 321;
  s.XEVAL(1) = 28.0;
  s.XEVAL(2) = -1.0;
  ses.k->criterion.QUMR();
  EXPECT_EQ(s.SVIOL, 4.0 * 1 + 58.0 * 58.0 * 2 + 31.0 * 31.0 * 3 + 29.0 * 29.0 * 4);
  EXPECT_EQ(s.PARETO(2), 2.0);
  // The same point adds nothing as an ordinary penalty.
  s.PENALTY_FLAG = 1;
  ses.k->criterion.QUMR();
  EXPECT_EQ(s.SVIOL, 0.0);
}

TEST_F(PenaltyFunction, EqualitiesCountWithTheirValueExceptInTheRandomSearch) {
  size(1);
  s.GE(1) = -3.0;  // the built-in equality routine leaves its values alone
  s.XEVAL(1) = 1.0;
  s.XEVAL(2) = 1.0;
  ses.k->criterion.QUMR();
  EXPECT_EQ(s.SVIOL, 9.0);
  EXPECT_EQ(s.NEQCALL, 1);
  s.METHOD = 5;
  s.CVAL(1) = 0.0;
  ses.k->criterion.QUMR();
  EXPECT_EQ(s.SVIOL, 0.0);
  EXPECT_EQ(s.NEQCALL, 1);
  EXPECT_EQ(s.CVAL(1), 0.0);
}

TEST_F(PenaltyFunction, HugeViolationIsPushedFartherOutAndSwitchesToScaledSearch) {
  s.OUT_UNIT = 3;
  ses.k->text.open(3, "report", OpenMode::Replace, CodePage::CP866);
  s.LINE_MODE = 2;
  s.XEVAL(1) = 1.0e20;
  s.XEVAL(2) = 0.0;
  ses.k->criterion.QUMR();
  const double L = -10000000272564224.0;
  EXPECT_EQ(s.CVAL(1), L - std::pow(10.0, std::log(1.0e20) - 16.0));
  EXPECT_NEAR(s.CVAL(1), -1.1e30, 0.05e30);
  EXPECT_EQ(s.SVIOL, s.CVAL(1) * s.CVAL(1));
  EXPECT_EQ(s.LINE_MODE, 1);
  std::string bang(80, '!');
  EXPECT_EQ(ses.con.transcript,
            cp866(bang + "\r\n РАСХОДЯЩИЙСЯ ПРОЦЕСС, делается попытка изменить ситуацию\r\n c использованием масштабируемого поиска\r\n" + bang + "\r\n"));
  ses.k->text.flush_all();
  EXPECT_EQ(dir.read("report"), cp866(bang + "\r\n РАСХОДЯЩИЙСЯ ПРОЦЕСС, делается попытка изенить ситуацию\r\n c использованием масштабируемого поиска\r\n" + bang + "\r\n"));
  // Once switched, a huge sum says nothing more.
  ses.con.transcript.clear();
  ses.k->criterion.QUMR();
  EXPECT_EQ(s.LINE_MODE, 1);
  EXPECT_EQ(ses.con.transcript, "");
}

TEST_F(PenaltyFunction, DivergenceGuardBelongsToThePenaltyMethodOnly) {
  for (int flag : {0, 321}) {
    s.PENALTY_FLAG = flag;
    s.LINE_MODE = 2;
    s.XEVAL(1) = 1.0e20;
    ses.k->criterion.QUMR();
    EXPECT_EQ(s.LINE_MODE, 2) << flag;
  }
  EXPECT_EQ(ses.con.transcript, "");
}

TEST_F(PenaltyFunction, CriterionOfEachMode) {
  double f = objective(40.0, 0.0);  // violation -10: measure 10
  // Without constraints: the objective alone, the constraints not evaluated.
  s.PENALTY_FLAG = 0;
  s.KEEP_WEIGHTS = 1;
  s.WOBJ = 2.0;
  s.WPEN = 3.0;
  s.SVIOL = 4.0;
  EXPECT_EQ(qun(40.0, 0.0), 2.0 * f);
  EXPECT_EQ(s.WPEN, 0.0);
  EXPECT_EQ(s.NHCALL, 0);
  // Generalized gradient, phase 1: the objective, counted.
  s.KEEP_WEIGHTS = 0;
  s.GG_FLAG = 1;
  s.PHASE = 1;
  EXPECT_EQ(qun(40.0, 0.0), f);
  EXPECT_EQ(s.NFCALL, 2);
  // Phase 2: the violation measure alone; the objective is not evaluated.
  int nk = s.NKCALL;
  s.PHASE = 2;
  EXPECT_EQ(qun(40.0, 0.0), 10.0);
  EXPECT_EQ(s.NKCALL, nk);
  EXPECT_EQ(s.NFCALL, 2);
}

TEST_F(PenaltyFunction, StopRequestLeavesTheOldValueForTheGradientMethods) {
  s.STOP_FLAG = 1;
  s.XEVAL(1) = 9.0;
  EXPECT_EQ(qun(0.5, 0.5), -777.0);
  EXPECT_EQ(s.NFCALL, 0);
  EXPECT_EQ(s.XEVAL(1), 9.0);
  // The flexible tolerance method and the random search still evaluate.
  for (int method : {1, 5}) {
    s.METHOD = method;
    EXPECT_EQ(qun(0.5, 0.5), objective(0.5, 0.5)) << method;
  }
}

}  // namespace
}  // namespace kvam
