// The population search's keys on a real terminal: the built program in a
// tmux session (its console lines to a file), keys 9, 8 and 1 pressed while
// the generations run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "population/population.h"
#include "population/population_support.h"

namespace kvam {
namespace {

void send(const std::string& session, const std::string& keys, bool enter = true) {
  std::string cmd = "tmux send-keys -t " + session + " '" + keys + "'" + (enter ? " Enter" : "");
  ASSERT_EQ(std::system(cmd.c_str()), 0);
}

// Waits until `name` in `dir` holds `text` (or its first line, for a status).
bool wait_for(const test::TempDir& dir, const std::string& name, const std::string& text,
              int seconds = 20) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (dir.exists(name) && dir.read(name).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

TEST(PopulationTmux, NineAndEightChangeTheJumpScaleAndOneEndsTheRun) {
  if (std::system("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "no tmux";
  test::TempDir dir;
  std::string session = "kvam-population-" + std::to_string(getpid());
  std::string cmd = "tmux new-session -d -s " + session + " -x 120 -y 40 \"cd '" + dir.path().string() +
                    "' && '" + KVAM_BINARY + "' > console; echo \\$? > exit; sleep 5\"";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  struct Kill {
    std::string s;
    ~Kill() { (void)std::system(("tmux kill-session -t " + s + " 2>/dev/null").c_str()); }
  } kill{session};

  send(session, "2");
  send(session, "1");
  const std::string generation = test::cp866("итерация\u00A0");
  ASSERT_TRUE(wait_for(dir, "console", generation));
  // Each key is seen at the next gene and its new scale printed at once.
  const std::string tenth = test::cp866(test::rec({1.0})) + "\r\n";
  const std::string ten = test::cp866(test::rec({10.0})) + "\r\n";
  send(session, "9", false);
  ASSERT_TRUE(wait_for(dir, "console", tenth));
  send(session, "8", false);
  ASSERT_TRUE(wait_for(dir, "console", ten));
  send(session, "1", false);
  ASSERT_TRUE(wait_for(dir, "exit", "\n"));
  std::ifstream f(dir.path() / "exit");
  std::string status;
  std::getline(f, status);
  EXPECT_EQ(status, "0");

  const std::string console = dir.read("console");
  const std::size_t at9 = console.find(tenth), at8 = console.find(ten);
  EXPECT_LT(at9, at8);
  // The run stopped long before its last generation; the target file ends
  // with the final listing and the counters.
  EXPECT_EQ(console.find(test::cp866(test::rec({195000, "итерация\u00A0"}))), std::string::npos);
  const auto target = test::file_lines(dir, TARGET_FILE);
  ASSERT_GE(target.size(), 67u);
  EXPECT_EQ(target[target.size() - 66], test::rec({"оптимальные значения в РЕАЛЬНОМ диапозоне"}));
  EXPECT_EQ(target[target.size() - 3], "");
  EXPECT_EQ(target.back().rfind(test::rec({"обращений к оганичениям     -"}), 0), 0u) << target.back();
}

}  // namespace
}  // namespace kvam
