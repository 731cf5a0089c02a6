// The known optimum that each example problem file states (for the tools
// that compare results) is the problem's own: its objective at the stated
// point is the stated value, to the digits it is written with, and the point
// satisfies the constraints and bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "problem/user_problem.h"

namespace kvam {
namespace {

namespace fs = std::filesystem;

TEST(ExampleProblems, TheStatedOptimumIsTheObjectiveAtTheStatedPoint) {
  int checked = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(KVAM_SOURCE_DIR) / "examples/problems")) {
    if (entry.path().extension() != ".problem") continue;
    const std::string name = entry.path().filename().string();
    std::string error;
    auto p = load_problem(entry.path().string(), error);
    ASSERT_NE(p, nullptr) << error;
    ASSERT_TRUE(p->has_optimum) << name;
    ASSERT_EQ(p->optimum_point.size(), static_cast<std::size_t>(p->n)) << name;
    const std::vector<double>& x = p->optimum_point;
    // The value and the point are written with 8 significant digits.
    const double f = p->objective(x.data());
    EXPECT_NEAR(f, p->optimum_value, 1e-6 * std::fabs(p->optimum_value) + 1e-12) << name;
    std::vector<double> g(static_cast<std::size_t>(std::max(p->n_ineq, 1))), h(static_cast<std::size_t>(std::max(p->n_eq, 1)));
    if (p->n_ineq > 0) p->inequalities(x.data(), g.data());
    if (p->n_eq > 0) p->equalities(x.data(), h.data());
    for (int i = 0; i < p->n_ineq; ++i) EXPECT_GE(g[static_cast<std::size_t>(i)], -1e-5) << name << " inequality " << i + 1;
    for (int i = 0; i < p->n_eq; ++i) EXPECT_NEAR(h[static_cast<std::size_t>(i)], 0.0, 1e-5) << name << " equality " << i + 1;
    for (int i = 0; i < p->n; ++i) {
      EXPECT_GE(x[static_cast<std::size_t>(i)], p->lower[static_cast<std::size_t>(i)]) << name << " x" << i + 1;
      EXPECT_LE(x[static_cast<std::size_t>(i)], p->upper[static_cast<std::size_t>(i)]) << name << " x" << i + 1;
    }
    ++checked;
  }
  EXPECT_GE(checked, 6);
}

}  // namespace
}  // namespace kvam
