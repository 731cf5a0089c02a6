// `kvam --lang en` on a real terminal: a pause and a stop request each show
// the line that says what happened, and the screen holds nothing but ASCII.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "e2e/shell_in_tmux.h"
#include "support/session.h"

namespace kvam {
namespace {

TEST(EnglishTmux, APauseAndAStopRequestSaySoOnTheTerminal) {
  if (!test::have_tmux()) GTEST_SKIP() << "no tmux";
  test::TempDir dir;
  test::ShellInTmux sh(dir.path().string(), "english");
  ASSERT_TRUE(sh.ok());
  sh.type(std::string("'") + KVAM_BINARY + "' --lang en; echo status=$?");
  // A flexible tolerance run that does not end by itself (accuracy 1e-35),
  // with a print step beyond its iterations.
  for (const char* a : {"1", "1", "1", "2 0 4 0", "0", "1", "1", "1.0 1e-35", "1", "0", "1", "1"}) sh.type(a);
  ASSERT_TRUE(sh.wait_for("give the PRINT STEP")) << sh.screen();
  sh.type("1000000");
  test::pause_ms(300);
  sh.key("Space");
  ASSERT_TRUE(sh.wait_for("paused - press Enter to go on")) << sh.screen();
  // The line stands on a line of its own; the run waits below it.
  EXPECT_NE(sh.screen().find("\npaused - press Enter to go on\n"), std::string::npos) << sh.screen();
  EXPECT_EQ(sh.count("stop requested"), 0);
  sh.key("Enter");
  test::pause_ms(300);
  sh.type("1", false);
  ASSERT_TRUE(sh.wait_for("continue the optimization - 1, finish - 0")) << sh.screen();
  EXPECT_EQ(sh.count("stop requested"), 1) << sh.screen();
  EXPECT_EQ(sh.count("OPTIMIZATION STOPPED ON REQUEST OF THE USER"), 1) << sh.screen();
  EXPECT_EQ(sh.count("THESE ARE NOT THE FINAL ANSWERS"), 1) << sh.screen();
  EXPECT_NE(sh.screen().find("\nstop requested\n"), std::string::npos) << sh.screen();
  sh.type("0");
  ASSERT_TRUE(sh.wait_for("status=0")) << sh.screen();
  const std::string screen = sh.screen();
  for (unsigned char c : screen) ASSERT_LE(c, 0x7F) << screen;
}

}  // namespace
}  // namespace kvam
