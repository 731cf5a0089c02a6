#include <gtest/gtest.h>

#include <cmath>

#include "support/session.h"

namespace kvam {
namespace {

using test::cp866;
using test::Session;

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

}  // namespace
}  // namespace kvam
