#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "penalty/base_methods.h"

namespace kvam {
namespace {

using test::BaseRun;
using test::cp866;
using test::Session;
using test::LayerRun;

struct InverseFixture : ::testing::Test {
  Session ses;
  SharedState& s = ses.k->s;
  Penalty& p = ses.k->penalty;
  Matrix A;
  int sing = -1;
  void SetUp() override {
    s.OUT_UNIT = CONSOLE;
    s.PRINT_MODE = 1;
  }
  void invert(int n) {
    ses.run([&] { p.QYMINV(A, n, sing); });
  }
};

const char* const kSingular = "MATPИЦA ИHBEPCИИ HE OПPEДEЛEHA  QIMINV";

TEST_F(InverseFixture, TwoByTwoExample) {
  A(1, 1) = 2.0;
  A(1, 2) = 1.0;
  A(2, 1) = 1.0;
  A(2, 2) = 3.0;
  invert(2);
  EXPECT_EQ(sing, 0);
  EXPECT_DOUBLE_EQ(A(1, 1), 0.6);
  EXPECT_DOUBLE_EQ(A(1, 2), -0.2);
  EXPECT_DOUBLE_EQ(A(2, 1), -0.2);
  EXPECT_DOUBLE_EQ(A(2, 2), 0.4);
  EXPECT_EQ(ses.con.transcript, "");
}

// The second-difference matrix (2 on the diagonal, -1 beside it) has the
// inverse min(i, j) (n + 1 - max(i, j)) / (n + 1).  Its lower triangle is
// filled with rubbish: only the upper one may be read.
TEST_F(InverseFixture, LargerSymmetricMatrixFromItsUpperTriangle) {
  const int n = 7;
  for (int i = 1; i <= n; ++i) {
    A(i, i) = 2.0;
    if (i < n) A(i, i + 1) = -1.0;
    for (int j = 1; j < i; ++j) A(i, j) = 1000.0 + i * j;
  }
  invert(n);
  ASSERT_EQ(sing, 0);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      double want = double(std::min(i, j) * (n + 1 - std::max(i, j))) / (n + 1);
      EXPECT_NEAR(A(i, j), want, 1e-13) << i << "," << j;
    }
}

// Diagonal pivoting cannot start on a zero diagonal, invertible or not; a
// singular matrix runs out of pivots on the way.
TEST_F(InverseFixture, NoPivotLeftIsSingularWithMessageInPrintModeOne) {
  struct Case {
    double a11, a12, a22;
  };
  for (Case c : {Case{0.0, 1.0, 0.0}, Case{1.0, 1.0, 1.0}}) {
    for (int mode : {1, 2}) {
      ses.con.transcript.clear();
      s.PRINT_MODE = mode;
      A.fill(0.0);
      A(1, 1) = c.a11;
      A(1, 2) = A(2, 1) = c.a12;
      A(2, 2) = c.a22;
      invert(2);
      EXPECT_EQ(sing, 1);
      EXPECT_EQ(ses.con.transcript, mode == 1 ? cp866(std::string(" ") + kSingular) + "\r\n" : "");
    }
  }
}

TEST_F(InverseFixture, OrderOneAndNegativePivots) {
  A(1, 1) = -4.0;
  invert(1);
  EXPECT_EQ(sing, 0);
  EXPECT_EQ(A(1, 1), -0.25);

  // Indefinite: the pivot is chosen by magnitude.
  A.fill(0.0);
  A(1, 1) = 1.0;
  A(1, 2) = 2.0;
  A(2, 2) = -3.0;
  invert(2);
  ASSERT_EQ(sing, 0);
  // inverse of [[1, 2], [2, -3]] = [[3, 2], [2, -1]] / 7
  EXPECT_NEAR(A(1, 1), 3.0 / 7, 1e-15);
  EXPECT_NEAR(A(1, 2), 2.0 / 7, 1e-15);
  EXPECT_NEAR(A(2, 1), 2.0 / 7, 1e-15);
  EXPECT_NEAR(A(2, 2), -1.0 / 7, 1e-15);
}

// ---- the method -------------------------------------------------------------

const char* const kTitle = "OПTИMИЗАЦИЯ ПO METOДУ ГOЛЬДШTEЙHA-ПPAЙCA";
const char* const kGradientStep = " - - -  ГPAДИEHTHЫЙ ШAГ  - - -";
const char* const kHessianSingular = " * * * *  HQ-CИHГУЛЯPHA  QIPRIC  * * * *";
const char* const kNoStep = "***  SEARCH HE MOЖET OПPEДEЛИTЬ ГPAДИEHTHЫЙ ШAГ,ЗAДAHИE CHИMAETCЯ  ***";
const char* const kIter = " ИТЕР=";

struct GoldsteinPrice : BaseRun {
  void run() {
    ses.run([&] { pen.QIPRIC(); });
  }
  // The records that tell the steps apart, as short marks.
  std::vector<std::string> steps() const {
    std::vector<std::string> r;
    const std::string inv = std::string(" ") + kSingular, quit = std::string(" ") + kNoStep;
    for (const std::string& rec :
         records_starting({kIter, kGradientStep, kHessianSingular, inv, quit})) {
      if (rec.rfind(cp866(kIter), 0) == 0)
        r.push_back(std::to_string(std::stoi(rec.substr(6, 6))));
      else if (rec == cp866(kGradientStep))
        r.push_back("G");
      else if (rec == cp866(kHessianSingular))
        r.push_back("HQ");
      else if (rec == cp866(inv))
        r.push_back("INV");
      else
        r.push_back("QUIT");
    }
    return r;
  }
};

using Seq = std::vector<std::string>;

// A quadratic with its minimum at (1, -0.5): the gradient step, then the
// Newton step of the difference Hessian lands on the minimum.
TEST_F(GoldsteinPrice, GradientStepThenNewtonStepsOnAQuadratic) {
  s.PRINT_MODE = 1;
  prepare([](const Point& x) {
            double a = x(1) - 1.0, b = x(2) + 0.5;
            return a * a + 2.0 * b * b + 1.5 * a * b;
          },
          pt(2.3, 1.1), pt(2.3, 1.1));
  run();
  EXPECT_EQ(s.MQUIT, 0);
  Seq st = steps();
  ASSERT_GE(st.size(), 4u);
  EXPECT_EQ(Seq(st.begin(), st.begin() + 4), (Seq{"0", "G", "1", "2"}));
  EXPECT_EQ(std::count(st.begin(), st.end(), "G"), 1);  // every Newton step gained
  EXPECT_NEAR(s.XC(1), 1.0, 1e-7);
  EXPECT_NEAR(s.XC(2), -0.5, 1e-7);
}

TEST_F(GoldsteinPrice, PrintModeTwoWritesTheStartAndTheFinalLineOnly) {
  prepare([](const Point& x) {
            double a = x(1) - 1.0, b = x(2) + 0.5;
            return a * a + 2.0 * b * b + 1.5 * a * b;
          },
          pt(2.3, 1.1), pt(2.3, 1.1));
  run();
  auto lines = records_starting({kIter});
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(0, 12), cp866(" ИТЕР=     0"));
  EXPECT_EQ(records_starting({kGradientStep}).size(), 0u);
  auto r = records();
  EXPECT_EQ(r[2], cp866(std::string(17, ' ') + kTitle));
}

// A criterion that does not depend on x2: the difference Hessian has a zero
// row and column, no pivot is left for the second position, and a gradient
// step follows (here at the minimum already, so the run ends there).
TEST_F(GoldsteinPrice, SingularHessianFallsBackToAGradientStep) {
  s.PRINT_MODE = 1;
  prepare([](const Point& x) { return (x(1) - 1.0) * (x(1) - 1.0); }, pt(2.3, 1.1), pt(2.3, 1.1));
  run();
  EXPECT_EQ(steps(), (Seq{"0", "G", "1", "INV", "HQ", "G", "QUIT"}));
  EXPECT_EQ(s.MQUIT, 1);
  EXPECT_EQ(s.NITER, 1);
  EXPECT_NEAR(s.XC(1), 1.0, 1e-12);
  EXPECT_EQ(s.XC(2), 1.1);
}

// The hat (x1^2 + x2^2 - 1)^2 with the first gradient taken at its top, the
// origin, where the central differences cancel exactly: the zero
// anti-gradient "gains" against the top's value, and the difference step,
// 1e-4 times the length of that direction, is 0.  No difference quotient
// can be formed: a gradient step is taken instead, and the run goes on.
TEST_F(GoldsteinPrice, ZeroDifferenceStepTakesAGradientStep) {
  s.PRINT_MODE = 1;
  prepare([](const Point& x) {
            double r = x(1) * x(1) + x(2) * x(2) - 1.0;
            return r * r;
          },
          pt(0.3, -0.4), pt(0.0, 0.0));
  run();
  Seq st = steps();
  ASSERT_GE(st.size(), 5u);
  EXPECT_EQ(Seq(st.begin(), st.begin() + 5), (Seq{"0", "G", "1", "G", "2"}));
  for (const Point& p : seen) ASSERT_TRUE(std::isfinite(p(1)) && std::isfinite(p(2)));
  EXPECT_LT(s.FC, 1e-10);
  EXPECT_NEAR(std::hypot(s.XC(1), s.XC(2)), 1.0, 1e-5);
}

// A criterion undefined everywhere but at the start: the anti-gradient has
// undefined components, the search along it cannot tell that it was one and
// comes back without abandoning the run.  The run ends there instead of
// trying the same step forever.
TEST_F(GoldsteinPrice, UndefinedCriterionEndsTheRunInsteadOfRetryingForever) {
  const Point z = pt(0.3, 0.4);
  prepare([z](const Point& x) { return x(1) == z(1) && x(2) == z(2) ? 1.0 : std::nan(""); }, z, z);
  run();
  EXPECT_EQ(s.MQUIT, 1);
  EXPECT_EQ(s.NITER, 0);
  EXPECT_LT(seen.size(), 100u);
}

// The same where even the first gradient is taken at a point of no value:
// no comparison with a value that is no number shows a decrease, so the
// search brings none, and the run ends instead of counting undefined
// iterations forever (the stop request after many evaluations only keeps a
// faulty run from hanging the test).
TEST_F(GoldsteinPrice, UndefinedCriterionAtTheFirstGradientEndsTheRun) {
  const Point z = pt(0.3, 0.4);
  prepare(
      [this, z](const Point& x) {
        if (seen.size() > 5000) s.STOP_FLAG = 1;
        return x(1) == z(1) && x(2) == z(2) ? 1.0 : std::nan("");
      },
      z, pt(0.5, 0.6));
  run();
  EXPECT_EQ(s.MQUIT, 1);
  EXPECT_EQ(s.NITER, 0);
  EXPECT_LT(seen.size(), 100u);
}

// ---- whole sessions ------------------------------------------------------

TEST(GoldsteinPriceSession, ProblemWithoutConstraintsAndPenaltyMethodFromStartsOneAndFour) {
  for (bool penalty : {false, true})
    for (int start : {1, 4}) {
      LayerRun w(penalty ? test::penalty_desc("penalty/goldstein-price", start)
                         : test::unconstrained_desc("goldstein-price", start));
      SCOPED_TRACE(testing::Message() << "penalty " << penalty << " start " << start);
      EXPECT_TRUE(w.shows(kTitle));
      EXPECT_EQ(w.shows("OБЩEЙ ЗAДAЧИ HEЛИHEЙHOГO ПPOГPAMMИPOBAHИЯ"), penalty);
      EXPECT_TRUE(w.shows(" ЧИСЛО ВЫЧИСЛЕННЫХ ПРОИЗВОДНЫХ  -"));
      EXPECT_LT(std::fabs(w.r.x[0]), 1e-3);
      EXPECT_LT(std::fabs(w.r.x[1]), 1e-3);
    }
}

}  // namespace
}  // namespace kvam
