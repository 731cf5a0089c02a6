// The decimal scaling of the coincidence test: the spread σ of a coordinate
// is divided by 10^d, d the number of decimal digits of the integer part of
// the centroid's magnitude a when a > 1; when a ≤ 1, σ (and a) are divided by
// the single-precision 0.1 as long as a < 0.1.  The test then compares the
// scaled σ with 1e-14, so a divisor one power of ten off moves the verdict.
#include <gtest/gtest.h>

#include "tolerance/decimal_scale.h"

namespace kvam {
namespace {

constexpr double TENTH_F = 0.10000000149011612;  // 0.1 in single precision

struct Case {
  double centroid;
  double divisor;  // 10^d, the number of digits counted by hand
};

// Exact powers of ten and their neighbours: the integer part 10 has two
// digits, 9.999 one, 100 three.
const Case POWERS[] = {
    {1.0000000000000002, 10.0}, {1.5, 10.0},   {9.999999999999998, 10.0}, {10.0, 100.0},
    {10.5, 100.0},              {99.99, 100.0}, {100.0, 1000.0},          {999.0, 1000.0},
    {1000.0, 1e4},              {1e4, 1e5},     {1e15, 1e16},             {-10.0, 100.0},
    {-100.0, 1000.0},           {123456.0, 1e6},
};

TEST(DecimalScale, AboveOneDividesByTheTenPowerAboveTheIntegerPart) {
  for (const Case& c : POWERS) {
    // Spreads near the threshold on either side of it.
    for (double sigma : {4.5e-15 * c.divisor, 2.2e-14 * c.divisor, 1.0, 0.0}) {
      EXPECT_EQ(decimal_scale(c.centroid, sigma), sigma / c.divisor)
          << "centroid " << c.centroid << ", spread " << sigma;
    }
    // The verdict of the test: below 1e-14 after the scaling only when the
    // spread is below 1e-14 times the divisor.
    EXPECT_LT(decimal_scale(c.centroid, 4.5e-15 * c.divisor), 1e-14) << c.centroid;
    EXPECT_GE(decimal_scale(c.centroid, 2.2e-14 * c.divisor), 1e-14) << c.centroid;
  }
}

TEST(DecimalScale, UpToOneDividesByTenthUntilTheMagnitudeReachesIt) {
  const double sigma = 3e-15;
  // 1, 0.5 and the single-precision 0.1 itself are at least 0.1: unchanged.
  for (double c : {1.0, -1.0, 0.5, TENTH_F, -TENTH_F}) EXPECT_EQ(decimal_scale(c, sigma), sigma) << c;
  // The double 0.1 is below the single-precision 0.1: one division.
  EXPECT_EQ(decimal_scale(0.1, sigma), sigma / TENTH_F);
  EXPECT_EQ(decimal_scale(0.05, sigma), sigma / TENTH_F);
  // 0.01 needs two divisions (0.01 / 0.1f is just below 0.1), 0.0015 two,
  // 0.001 three (0.001 / 0.1f / 0.1f is just below 0.1 again).
  EXPECT_EQ(decimal_scale(0.01, sigma), sigma / TENTH_F / TENTH_F);
  EXPECT_EQ(decimal_scale(-0.01, sigma), sigma / TENTH_F / TENTH_F);
  EXPECT_EQ(decimal_scale(0.0015, sigma), sigma / TENTH_F / TENTH_F);
  EXPECT_EQ(decimal_scale(0.001, sigma), sigma / TENTH_F / TENTH_F / TENTH_F);
}

}  // namespace
}  // namespace kvam
