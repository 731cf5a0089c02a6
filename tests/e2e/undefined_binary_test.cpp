// A user's formula probed outside its domain: the criterion there is no
// number, which the gate in QUN turns into a value beyond every number, so
// the trial is no improvement and the run goes on to the optimum instead of
// ending at its first line search.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/session.h"

namespace kvam {
namespace {

using test::cp866;

TEST(UndefinedCriterion, ALogarithmProbedOutsideItsDomainIsNoImprovement) {
  test::TempDir dir;
  {
    std::ofstream f(dir.path() / "log.problem");
    f << "name       Logarithm\n"
         "variables  2\n"
         "start      0.5 0.5\n"
         "objective  (x1 - 3)^2 + (x2 - 2)^2 - 4*log(x1)\n";
  }
  // Problem without constraints, Davidon-Fletcher-Powell from the problem's
  // start: its first line search along the anti-gradient (13, 3) brackets
  // the point from both sides and meets x1 < 0 on one of them.
  auto r = test::run_binary("1\n1\n2\n1\n2\n0\n1\n1\n1e-8\n4\n5\n1\n1000\n1\n2\n1\n0\n",
                            {"--problem", "log.problem"}, dir.path(), 60);
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, EXIT_FINISHED) << r.err;
  // The minimum: x2 = 2 and 2 (x1 - 3) = 4 / x1, x1 = (3 + sqrt 17) / 2 =
  // 3.5615528...; f = 0.3153... - 4 ln 3.5615528 = -4.765445...
  EXPECT_NE(r.out.find(cp866(" КООРДИНАТЫ ВЕКТОРА ПОИСКА :\r\n     0.3561553E+01    0.2000000E+01\r\n")),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(cp866(" ЗНАЧЕНИЕ ФУНКЦИИ КАЧЕСТВА      - -0.47654450E+01")), std::string::npos);
}

}  // namespace
}  // namespace kvam
