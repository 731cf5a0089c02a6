// A terminal that goes away: the program waiting at a question on a tmux
// pane ends when the pane is killed, instead of asking nobody for ever
// (skipped where tmux is missing).
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "support/session.h"

namespace kvam {
namespace {

bool alive(pid_t pid) { return kill(pid, 0) == 0; }

TEST(HangupTmux, ProgramAtAQuestionEndsWhenItsTerminalGoesAway) {
  if (std::system("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "no tmux";
  test::TempDir dir;
  std::string session = "kvam-hangup-" + std::to_string(getpid());
  // The shell writes the program's process number, then becomes the program.
  std::string cmd = "tmux new-session -d -s " + session + " -x 100 -y 30 \"cd '" + dir.path().string() +
                    "' && echo \\$\\$ > pid && exec '" + KVAM_BINARY + "'\"";
  ASSERT_EQ(std::system(cmd.c_str()), 0);

  pid_t pid = 0;
  for (int i = 0; i < 500 && pid == 0; ++i) {
    std::ifstream in(dir.path() / "pid");
    if (!(in >> pid)) pid = 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_GT(pid, 0);
  // The first question is up (the program sits in its read).
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(alive(pid));

  (void)std::system(("tmux kill-session -t " + session + " 2>/dev/null").c_str());
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (alive(pid) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  bool ended = !alive(pid);
  if (!ended) kill(pid, SIGKILL);
  EXPECT_TRUE(ended) << "the program went on after its terminal hung up";
}

}  // namespace
}  // namespace kvam
