/*
 * Checks two routines that judge convergence. QGR measures the spread of a window of three points
 * into PHI, derives PHIMIN from it and, while iterating, moves the window on; QONVRG compares two
 * points, their values and a gradient and answers with a key, 1 for converged and 2 for not. The
 * tests set the shared state s directly, call one routine and read the results back from s, the
 * key or the console output.
 */
#include <cmath>

#include "penalty/fixture.h"

namespace kvam {
namespace {

using test::cp866;
using test::MinimizerFixture;

struct Window : MinimizerFixture {
  // Window (0,0), (1,0), (0,1): centroid (1/3, 1/3), D = 4/3.
  void SetUp() override {
    MinimizerFixture::SetUp();
    s.XSIMP(2, 1) = 1.0;
    s.XSIMP(3, 2) = 1.0;
    s.PENALTY_FLAG = 1;
  }
  // D sums the squared distances to the centroid: 2/9 + 5/9 + 5/9 = 4/3, so phi is about 1.1547 /
  // 3 = 0.3849.
  const double phi = std::sqrt(4.0 / 3.0) * 0.3333333432674408;  // weight 1/3 in single precision
};

TEST_F(Window, SpreadAroundTheCentroid) {
  pen.QGR();
  EXPECT_NEAR(s.PHI, 0.3849, 1e-4);
  EXPECT_DOUBLE_EQ(s.PHI, phi);
  EXPECT_DOUBLE_EQ(s.XSIMP(4, 1), 1.0 / 3.0);
  EXPECT_EQ(s.PHIMIN, s.PHI);
  // The start call leaves the window as it is.
  EXPECT_EQ(s.XSIMP(1, 1), 0.0);
  EXPECT_EQ(s.XSIMP(3, 2), 1.0);
}

TEST_F(Window, HalvedToleranceFromTheFiveHundredthIteration) {
  for (int n : {499, 500}) {
    s.NITER = n;
    // The window is rebuilt on each pass because an iterating QGR shifts it, and both passes need
    // the same spread.
    s.XSIMP(1, 1) = 0.0;
    s.XSIMP(1, 2) = 0.0;
    s.XSIMP(2, 1) = 1.0;
    s.XSIMP(2, 2) = 0.0;
    s.XSIMP(3, 1) = 0.0;
    s.XSIMP(3, 2) = 1.0;
    pen.QGR();
    EXPECT_EQ(s.PHIMIN, n == 500 ? s.PHI * 0.5 : s.PHI) << n;
  }
}

TEST_F(Window, IterationShiftsTheWindowAndReportsTheNextNumber) {
  s.NITER = 1;
  s.XC = pt(5.0, 6.0);
  s.PRINT_MODE = 1;
  pen.QGR();
  EXPECT_DOUBLE_EQ(s.PHI, phi);  // computed before the newest point enters
  // The oldest point drops out: row 1 now holds (1,0), row 2 holds (0,1) and row 3 takes XC.
  EXPECT_EQ(s.XSIMP(1, 1), 1.0);
  EXPECT_EQ(s.XSIMP(2, 2), 1.0);
  EXPECT_EQ(s.XSIMP(3, 1), 5.0);
  EXPECT_EQ(s.XSIMP(3, 2), 6.0);
  EXPECT_EQ(out(), cp866("\r\n" + std::string(25, ' ') + "ЗHAЧEHИE KPИTEPИЯ CXOДИMOCTИ = " +
                         "  0.384900E+00\r\n" + std::string(33, ' ') + "HOMEP ИTEPAЦИИ =" +
                         "   2\r\n"));
}

TEST_F(Window, EqualPointsEndTheGradientMethod) {
  s.XSIMP.fill(2.0);
  s.GG_FLAG = 1;
  s.GG_GO = 1;
  pen.QGR();
  EXPECT_EQ(s.PHI, 0.0);
  EXPECT_EQ(s.GG_GO, 0);
  EXPECT_EQ(out(), cp866(" " + std::string(79, 'X') + "\r\n" + std::string(30, ' ') +
                         "OПTИMИЗAЦИЯ OKOHЧEHA\r\n"));
  // Without the gradient method the same spread ends nothing.
  s.GG_FLAG = 0;
  s.GG_GO = 1;
  pen.QGR();
  EXPECT_EQ(s.GG_GO, 1);
}

TEST_F(Window, NothingComputedForAnUnconstrainedAnalyticRunWithoutDetail) {
  s.PENALTY_FLAG = 0;
  s.DERIV_MODE = 1;
  // A marker value: computing the spread of this window would replace it with about 0.3849.
  s.PHI = 9.0;
  pen.QGR();
  EXPECT_EQ(s.PHI, 9.0);
}

TEST_F(MinimizerFixture, ConvergenceTestsAbsoluteNearZeroRelativeElsewhere) {
  const double eps = 9.999999747378752e-6;
  struct Case {
    const char* what;
    double f0, fc, x0, xc, g;
    int key;
  };
  // Both bounds are inclusive. The change from 1000 to 999.9 is 1e-4 relative, above eps, so the
  // key is 2; the 1e-6 coordinate moves by 9e-6, which passes only as an absolute difference.
  const Case cases[] = {
      {"all small", 1.0, 1.0, 1.0, 1.0, 0.0, 1},
      {"criterion absolute at zero", 0.0, eps, 1.0, 1.0, 0.0, 1},
      {"criterion absolute at zero, beyond", 0.0, 2 * eps, 1.0, 1.0, 0.0, 2},
      {"criterion relative", 1000.0, 1000.0 * (1 - 0.5 * eps), 1.0, 1.0, 0.0, 1},
      {"criterion relative, beyond", 1000.0, 999.9, 1.0, 1.0, 0.0, 2},
      {"coordinate of 1e-6 compared absolutely", 1.0, 1.0, 1e-6, 1e-6 + 0.9 * eps, 0.0, 1},
      {"coordinate relative, beyond", 1.0, 1.0, 100.0, 100.01, 0.0, 2},
      {"gradient at exactly the bound", 1.0, 1.0, 1.0, 1.0, 9.999999747378752e-5, 1},
      {"gradient beyond", 1.0, 1.0, 1.0, 1.0, 1.0001e-4, 2},
  };
  for (const Case& c : cases) {
    s.F0 = c.f0;
    s.FC = c.fc;
    s.X0 = pt(c.x0, 2.0);
    s.XC = pt(c.xc, 2.0);
    Point g = pt(0.0, c.g);
    // Zero is neither expected answer, so a key left unwritten fails the check.
    int key = 0;
    pen.QONVRG(g, key);
    EXPECT_EQ(key, c.key) << c.what;
  }
  // With GG_FLAG set, even identical points and a zero gradient give key 2.
  s.GG_FLAG = 1;
  s.F0 = s.FC = 1.0;
  s.X0 = s.XC = pt(1.0, 1.0);
  int key = 0;
  pen.QONVRG(pt(0.0, 0.0), key);
  EXPECT_EQ(key, 2);
}

}  // namespace
}  // namespace kvam
