// A stop key pressed before the gradient-random search starts: the search
// does not run, and its summary reports the start point with its own
// objective value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/dialogue_texts.h"
#include "support/session.h"

namespace kvam {
namespace {

using namespace test;

TEST(StopAtStart, RandomSearchSummaryShowsTheStartPointsValue) {
  TempDir dir;
  // General problem; dialogue mode on the display; accuracy; the
  // gradient-random search, no Pareto multipliers, print mode 2, start 0.5;
  // the feasible-start search off; then finish.
  Session ses({"1", "1", "1", "2 0 4 0", "0", "1", "1", "1.0 1e-6", "2", "0", "2", "1", "0", "0"});
  ses.con.key_at(1, '8');  // during the start listing
  ASSERT_EQ(ses.run_main(), EXIT_FINISHED);
  Point x;
  x(1) = 0.5;
  x(2) = 0.5;
  double f = 0.0;
  Problem::PROG_K(x, f, 2);
  const std::string summary =
      cp866(" ЗНАЧЕНИЕ ФУНКЦИИ КАЧЕСТВА   - ") + eform(f, 17, 7) + CRLF +
      cp866(" KOOPДИHATЫ BEKTOPA ПOИCKA:") + CRLF + " " + eform(0.5, 17, 7) + eform(0.5, 17, 7) + CRLF;
  const std::string& tr = ses.con.transcript;
  EXPECT_NE(tr.find(summary), std::string::npos);
  EXPECT_NE(tr.find(user_stop()), std::string::npos);
  EXPECT_FALSE(dir.exists("z_KVAM_OTLADKA.txt"));  // no method started
}

}  // namespace
}  // namespace kvam
