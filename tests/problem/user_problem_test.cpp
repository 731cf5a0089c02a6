// The problem routines with a loaded problem: what PROG_H, QROBLP and QROBLK
// give, the tables the problem fills, and its analytic gradient.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "problem/user_problem.h"
#include "support/session.h"

namespace kvam {
namespace {

using test::Session;

std::unique_ptr<UserProblem> parse(const std::string& text) {
  std::string error;
  auto p = parse_problem_file(text, "t.problem", error);
  EXPECT_NE(p, nullptr) << error;
  return p;
}

struct Loaded : ::testing::Test {
  Session ses;
  SharedState& s = ses.k->s;
  Problem& p = ses.k->problem;
  void SetUp() override {
    s.RUN_MODE = 777;
    s.EVAL_JOINT = 2;
    s.OUT_UNIT = CONSOLE;
  }
  void sizes(int nvar, int neq, int nineq) {
    s.NVAR = nvar;
    s.NEQ = neq;
    s.NINEQ = nineq;
    s.IOBJ = neq + nineq + 1;
  }
};

TEST_F(Loaded, InequalitiesComeFirstThenTheBoundsOfEachBoundedVariable) {
  p.use(parse("variables 3\nlower -inf 1 2\nupper 5 inf 3\nstart 7 8 9\nobjective x1\n"
              "inequality x1 + x2\nequality x3 - x1 = 1\n"));
  // The bounds and the start point fill the built-in tables.
  EXPECT_EQ(s.XLO0(1), -INFINITY);
  EXPECT_EQ(s.XHI0(3), 3.0);
  EXPECT_EQ(s.XPROG(2), 8.0);
  EXPECT_EQ(s.XLO0(4), -30.0);  // beyond N the built-in data stay
  sizes(3, 1, 5);
  s.XEVAL(1) = 0.5;
  s.XEVAL(2) = 1.5;
  s.XEVAL(3) = 2.25;
  p.QROBLM(2);
  // x1 + x2; upper - x1; x2 - lower; upper - x3, x3 - lower.
  EXPECT_EQ(s.CVAL(2), 2.0);
  EXPECT_EQ(s.CVAL(3), 4.5);
  EXPECT_EQ(s.CVAL(4), 0.5);
  EXPECT_EQ(s.CVAL(5), 0.75);
  EXPECT_EQ(s.CVAL(6), 0.25);
  EXPECT_EQ(s.NHCALL, 1);
  p.QROBLM(1);
  EXPECT_EQ(s.CVAL(1), 0.75);  // x3 - x1 - 1
  EXPECT_EQ(s.NEQCALL, 1);
  p.QROBLM(3);
  EXPECT_EQ(s.CVAL(7), 0.5);
  EXPECT_EQ(s.NKCALL, 1);
}

TEST_F(Loaded, TheFirstNineqAreTakenAndTheRestOfTheValuesStay) {
  p.use(parse("variables 2\nlower 0\nupper 1\nobjective x1\ninequality x2\n"));
  sizes(2, 0, 2);
  s.CVAL(3) = 42.0;
  s.XEVAL(1) = 0.25;
  s.XEVAL(2) = 0.75;
  p.QROBLM(2);
  EXPECT_EQ(s.CVAL(1), 0.75);  // the functional constraint
  EXPECT_EQ(s.CVAL(2), 0.75);  // 1 - x1
  EXPECT_EQ(s.CVAL(3), 42.0);
}

TEST_F(Loaded, JointModeComputesTheFirstObjectiveAtTheOrigin) {
  p.use(parse("variables 1\nobjective x1 + 5\n"));
  s.EVAL_JOINT = 1;
  sizes(1, 0, 0);
  s.XEVAL(1) = 0.0;
  p.QROBLM(3);
  // The built-in problem would give the initial FJOINT of 0.0 here.
  EXPECT_EQ(s.CVAL(1), 5.0);
  EXPECT_EQ(s.NKCALL, 1);
  // After a constraint call the joint value is reused as for the built-in one.
  p.QROBLM(2);
  p.QROBLM(3);
  EXPECT_EQ(s.CVAL(1), 5.0);
  EXPECT_EQ(s.NKCALL, 1);
  EXPECT_EQ(s.FJOINT, 5.0);
}

TEST_F(Loaded, TheAnalyticGradientIsTakenAtThePointDifferentiated) {
  std::string error;
  auto lib = load_problem((std::filesystem::path(KVAM_BUILD_DIR) / "examples/problems/libhs071_c.so").string(), error);
  ASSERT_NE(lib, nullptr) << error;
  ASSERT_TRUE(lib->has_gradient());
  p.use(std::move(lib));
  s.NX = 4;
  s.DERIV_MODE = 1;
  for (int i = 1; i <= 4; ++i) {
    s.XC(i) = i;
    s.X0(i) = 10.0 * i;  // the reference point only sizes numerical steps
  }
  Point G;
  ses.k->penalty.QER(s.X0, G);
  // x1*x4*(x1+x2+x3) + x3 at (1, 2, 3, 4).
  EXPECT_EQ(G(1), 4.0 * 6.0 + 4.0);
  EXPECT_EQ(G(2), 4.0);
  EXPECT_EQ(G(3), 5.0);
  EXPECT_EQ(G(4), 6.0);
  EXPECT_EQ(s.NKCALL, 0);
  // Numerical derivatives leave the hook alone.
  s.DERIV_MODE = 2;
  Point H;
  H(1) = 99.0;
  ses.k->penalty.QXGXGX(s.X0, H);
  EXPECT_EQ(H(1), 99.0);
}

}  // namespace
}  // namespace kvam
