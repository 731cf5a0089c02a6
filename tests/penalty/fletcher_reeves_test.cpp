#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "penalty/base_methods.h"

namespace kvam {
namespace {

using test::BaseRun;
using test::cp866;
using test::LayerRun;

const char* const kTitle = "OПTИMИЗАЦИЯ ПO METOДУ ФЛETЧEPA-PИBCA";
const char* const kRestart = " - - - -  ГPAДИEHTHЫЙ ШAГ  - - - -";
const char* const kIter = " ИТЕР=";
const char* const kNoStep = "***  SEARCH HE MOЖET OПPEДEЛИTЬ ГPAДИEHTHЫЙ ШAГ,ЗAДAHИE CHИMAETCЯ  ***";

struct FletcherReeves : BaseRun {
  void run() {
    ses.run([&] { pen.QIFLET(); });
  }
  // The restarts and iteration lines in order: "R" for a restart, the count
  // for an iteration line.
  std::vector<std::string> rhythm() const {
    std::vector<std::string> r;
    for (const std::string& rec : records_starting({kRestart, kIter}))
      r.push_back(rec == cp866(kRestart) ? "R" : std::to_string(std::stoi(rec.substr(6, 6))));
    return r;
  }
};

using Seq = std::vector<std::string>;

// (x - 1)^4 from 4: the parabolic fits leave something to do each time.
TEST_F(FletcherReeves, OneVariableRestartsEveryOtherIteration) {
  s.NVAR = s.NX = 1;
  s.PRINT_MODE = 1;
  prepare([](const Point& x) { return std::pow(x(1) - 1.0, 4); }, pt(4.0), pt(4.0));
  run();
  EXPECT_EQ(s.MQUIT, 0);
  // The first step is along the anti-gradient, then one conjugate step, and
  // so on: N + 1 = 2 iterations per restart cycle.
  EXPECT_EQ(rhythm(), (Seq{"0", "R", "1", "2", "R", "3", "4"}));
  EXPECT_NEAR(s.XC(1), 1.0, 1e-5);
}

// The hat (x1^2 + x2^2 - 1)^2 with the first gradient taken at its top, the
// origin, where the central differences cancel exactly.  The zero
// anti-gradient still "gains" against the top's value, so the first
// iteration ends with a zero squared gradient norm behind it.  The next
// direction restarts along the anti-gradient instead of dividing by it.
TEST_F(FletcherReeves, ZeroGradientAtThePreviousPointRestartsAlongTheAntiGradient) {
  s.PRINT_MODE = 1;
  prepare([](const Point& x) {
            double r = x(1) * x(1) + x(2) * x(2) - 1.0;
            return r * r;
          },
          pt(0.3, -0.4), pt(0.0, 0.0));
  run();
  Seq r = rhythm();
  ASSERT_GE(r.size(), 5u);
  EXPECT_EQ(Seq(r.begin(), r.begin() + 5), (Seq{"0", "R", "1", "R", "2"}));
  // No direction of undefined components: every point asked for is finite.
  for (const Point& p : seen) ASSERT_TRUE(std::isfinite(p(1)) && std::isfinite(p(2)));
  EXPECT_EQ(s.MQUIT, 0);
  EXPECT_TRUE(std::isfinite(s.FC));
  EXPECT_LT(s.FC, 1e-10);
  EXPECT_NEAR(std::hypot(s.XC(1), s.XC(2)), 1.0, 1e-6);
}

TEST_F(FletcherReeves, FailedAntiGradientSearchAbandonsTheRun) {
  // At the minimum of a symmetric bowl the gradient is exactly zero: the
  // search along it finds nothing better.
  auto bowl = [](const Point& x) { return (x(1) - 1) * (x(1) - 1) + (x(2) - 1) * (x(2) - 1); };
  prepare(bowl, pt(1.0, 1.0), pt(1.0, 1.0));
  run();
  EXPECT_EQ(s.MQUIT, 1);
  EXPECT_EQ(s.NITER, 0);
  EXPECT_NE(out().find(cp866(kNoStep)), std::string::npos);
  EXPECT_EQ(records_starting({kIter}).size(), 1u);
}

TEST_F(FletcherReeves, PrintModeTwoWritesTheStartAndTheFinalLineOnly) {
  s.NVAR = s.NX = 1;
  prepare([](const Point& x) { return std::pow(x(1) - 1.0, 4); }, pt(4.0), pt(4.0));
  run();
  auto lines = records_starting({kIter});
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(0, 12), cp866(" ИТЕР=     0"));
  EXPECT_EQ(lines[1].substr(0, 12), cp866(" ИТЕР=     4"));
  EXPECT_EQ(records_starting({kRestart}).size(), 0u);
}

// A criterion undefined everywhere but at the start: the anti-gradient has
// undefined components, the search along it cannot tell that it was one and
// comes back without abandoning the run.  The run ends there instead of
// trying the same step forever.
TEST_F(FletcherReeves, UndefinedCriterionEndsTheRunInsteadOfRetryingForever) {
  const Point z = pt(0.3, 0.4);
  prepare([z](const Point& x) { return x(1) == z(1) && x(2) == z(2) ? 1.0 : std::nan(""); }, z, z);
  run();
  EXPECT_EQ(s.MQUIT, 1);
  EXPECT_EQ(s.NITER, 0);
  EXPECT_LT(seen.size(), 100u);
}

// ---- whole sessions ------------------------------------------------------

TEST(FletcherReevesSession, ProblemWithoutConstraintsAndPenaltyMethodFromStartsOneAndFour) {
  for (bool penalty : {false, true})
    for (int start : {1, 4}) {
      LayerRun w(penalty ? test::penalty_desc("penalty/fletcher-reeves", start)
                         : test::unconstrained_desc("fletcher-reeves", start));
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
