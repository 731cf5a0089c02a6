// Ctrl-Z and `fg` on a real terminal: the built program run by an
// interactive shell in tmux (skipped where tmux is missing).  After `fg` a
// run's keys act again without Enter, a waiting question is shown again, and
// the screen clear puts the cursor at the top left.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>

#include "e2e/dialogue_texts.h"
#include "e2e/shell_in_tmux.h"
#include "support/session.h"

namespace kvam {
namespace {

using test::have_tmux;
using test::pause_ms;
using test::ShellInTmux;

// Stops the program with Ctrl-Z and brings it back with fg.
void stop_and_continue(const ShellInTmux& sh) {
  pause_ms(200);
  sh.key("C-z");
  ASSERT_TRUE(sh.wait_for("Stopped")) << sh.screen();
  sh.type("fg");
  pause_ms(300);
}

TEST(StopContinueTmux, KeysActWithoutEnterAfterFg) {
  if (!have_tmux()) GTEST_SKIP() << "no tmux";
  test::TempDir dir;
  ShellInTmux sh(dir.path().string(), "fg");
  ASSERT_TRUE(sh.ok());
  ASSERT_TRUE(sh.wait_for("$"));
  sh.type(std::string("'") + KVAM_BINARY + "' --record rec");
  for (const char* a : {"1", "1", "1", "2 0 4 0", "0", "1", "1", "1.0 1e-35", "1", "0", "1", "1"}) sh.type(a);
  ASSERT_TRUE(sh.wait_for("задать ШАГ ПЕЧАТИ")) << sh.screen();
  sh.type("1000000");  // a long run, nothing printed
  stop_and_continue(sh);
  // The blank pauses the run and Enter ends the pause (neither is an
  // answer); then 1 stops it, without Enter.
  sh.type(" ", false);
  pause_ms(200);
  sh.key("Enter");
  pause_ms(200);
  sh.type("1", false);
  ASSERT_TRUE(sh.wait_for("пpодолжать оптимизацию")) << sh.screen();
  EXPECT_TRUE(sh.wait_for("ПPEKPAЩEHA ПO TPEБOBAHИЮ ПOЛЬЗOBATEЛЯ")) << sh.screen();

  // Continue: the screen clear leaves the cursor at the top left, so the
  // next question stands at the top of the pane.
  sh.type("1");
  ASSERT_TRUE(sh.wait_for("ДИAЛOГOBЫЙ - 1, ПAKETHЫЙ - 0")) << sh.screen();
  std::istringstream pane(sh.screen(false));
  int row = 0, found = -1;
  for (std::string l; std::getline(pane, l); ++row)
    if (l.find("ДИAЛOГOBЫЙ - 1, ПAKETHЫЙ - 0") != std::string::npos) found = row;
  EXPECT_GE(found, 0);
  EXPECT_LE(found, 3) << sh.screen(false);

  // A short run, then finish: the terminal is in its own mode again.
  for (const char* a : {"1", "1", "1.0 1e-3", "1", "0", "2", "1"}) sh.type(a);
  ASSERT_TRUE(sh.wait_count("пpодолжать оптимизацию", 2)) << sh.screen();
  sh.type("0");
  ASSERT_TRUE(sh.wait_for("ДО СВИДАНИЯ")) << sh.screen();
  sh.type("echo $? > exit; stty -a > mode; echo written");
  ASSERT_TRUE(sh.wait_for("\nwritten")) << sh.screen();
  EXPECT_EQ(dir.read("exit"), "0\n");
  // The record holds the answers and nothing of the keys.
  EXPECT_EQ(dir.read("rec"),
            "1\n1\n1\n2 0 4 0\n0\n1\n1\n1.0 1e-35\n1\n0\n1\n1\n1000000\n1\n1\n1\n1.0 1e-3\n1\n0\n2\n1\n0\n");
  std::string mode = dir.read("mode");
  EXPECT_NE(mode.find(" icanon"), std::string::npos) << mode;
  EXPECT_NE(mode.find(" echo "), std::string::npos) << mode;
}

// Stopped at a question and continued: the question's line is shown again
// (the shell's lines stand between), and the answer typed then is read.
TEST(StopContinueTmux, AWaitingQuestionIsShownAgain) {
  if (!have_tmux()) GTEST_SKIP() << "no tmux";
  test::TempDir dir;
  ShellInTmux sh(dir.path().string(), "fg");
  ASSERT_TRUE(sh.ok());
  ASSERT_TRUE(sh.wait_for("$"));
  sh.type(std::string("'") + KVAM_BINARY + "'");
  // A question whose line ends before the answer (the start-up one) ...
  const std::string startup = "ЗАДАТЬ РЕЖИМ РАБОТЫ  : КВАМ - 1, ГЕНЕТИКА - 2";
  ASSERT_TRUE(sh.wait_for(startup)) << sh.screen();
  stop_and_continue(sh);
  EXPECT_TRUE(sh.wait_count(startup, 2)) << sh.screen();
  // ... and one whose answer is typed on its line.
  for (const char* a : {"1", "1", "1", "2 0 4 0", "0"}) sh.type(a);
  const std::string work_mode = "ДИAЛOГOBЫЙ - 1, ПAKETHЫЙ - 0  ?";
  ASSERT_TRUE(sh.wait_for(work_mode)) << sh.screen();
  stop_and_continue(sh);
  ASSERT_TRUE(sh.wait_count(work_mode, 2)) << sh.screen();
  sh.type("7");  // a wrong answer, read and refused as ever
  EXPECT_TRUE(sh.wait_for("ИНФОРМАЦИЯ ЗАДАНА НЕВЕРНО")) << sh.screen();
  EXPECT_TRUE(sh.wait_count(work_mode, 3)) << sh.screen();
}

}  // namespace
}  // namespace kvam
