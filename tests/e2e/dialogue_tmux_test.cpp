// The stop key on a real terminal: the built program in a tmux session, a
// long flexible tolerance run stopped by pressing 1, then the next run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "e2e/dialogue_texts.h"
#include "e2e/shell_in_tmux.h"
#include "support/session.h"
#include "textio/codepage.h"

namespace kvam {
namespace {

std::string capture(const std::string& session) { return test::capture_pane(session, 200); }

// A line of the system's texts as the terminal shows it, without its line ends.
std::string utf8(const std::string& cp866) {
  std::string s = to_utf8(cp866, CodePage::CP866);
  std::string out;
  for (char c : s)
    if (c != '\r' && c != '\n') out += c;
  // The pane keeps no trailing blanks.
  while (!out.empty() && out.back() == ' ') out.pop_back();
  while (!out.empty() && out.front() == ' ') out.erase(0, 1);
  return out;
}

bool wait_for(const std::string& session, const std::string& text, int seconds = 10) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (capture(session).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

void send(const std::string& session, const std::string& keys, bool enter = true) {
  std::string cmd = "tmux send-keys -t " + session + " '" + keys + "'" + (enter ? " Enter" : "");
  ASSERT_EQ(std::system(cmd.c_str()), 0);
}

TEST(DialogueTmux, KeyOneStopsALongRunAndTheNextRunStarts) {
  if (std::system("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "no tmux";
  test::TempDir dir;
  std::string session = "kvam-dialogue-" + std::to_string(getpid());
  std::string cmd = "tmux new-session -d -s " + session + " -x 120 -y 40 \"cd '" + dir.path().string() +
                    "' && '" + KVAM_BINARY + "'; echo \\$? > exit; sleep 5\"";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  struct Kill {
    std::string s;
    ~Kill() { (void)std::system(("tmux kill-session -t " + s + " 2>/dev/null").c_str()); }
  } kill{session};

  // Answers typed ahead are read as lines; the print step waits for its
  // prompt, because the start listing polls the keyboard before it.
  for (const char* a : {"1", "1", "1", "2 0 4 0", "0", "1", "1", "1.0 1e-35", "1", "0", "1", "1"}) send(session, a);
  ASSERT_TRUE(wait_for(session, "задать ШАГ ПЕЧАТИ")) << capture(session);
  send(session, "1000000");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  send(session, "1", false);
  ASSERT_TRUE(wait_for(session, "пpодолжать оптимизацию")) << capture(session);
  std::string screen = capture(session);
  EXPECT_NE(screen.find(utf8(test::unfinished())), std::string::npos) << screen;
  EXPECT_NE(screen.find(utf8(test::user_stop())), std::string::npos) << screen;

  // The next run: print mode 2, start 0.5; then finish.
  for (const char* a : {"1", "1", "1", "1.0 1e-3", "1", "0", "2", "1"}) send(session, a);
  ASSERT_TRUE(wait_for(session, utf8(test::finished()))) << capture(session);
  send(session, "0");
  ASSERT_TRUE(wait_for(session, "ДО СВИДАНИЯ"));
  std::string status;
  for (int i = 0; i < 250 && status.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ifstream f(dir.path() / "exit");
    std::getline(f, status);
  }
  EXPECT_EQ(status, "0");
}

}  // namespace
}  // namespace kvam
