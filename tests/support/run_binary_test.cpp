// The helper that runs the built program: a process the program leaves behind
// is ended with it when the timeout passes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "support/session.h"

namespace kvam {
namespace {

// True while `pid` is a live process (a zombie waiting for its reaper is not).
bool alive(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(f, stat)) return false;
  auto p = stat.rfind(')');
  return p != std::string::npos && p + 2 < stat.size() && stat[p + 2] != 'Z';
}

TEST(RunBinary, TimeoutEndsTheWholeProcessGroup) {
  test::TempDir dir;
  test::BinaryOptions opt;
  opt.timeout_s = 1;
  // A descendant that holds standard output open and would wait for ever; its
  // process number goes to a file (the child's other descriptors are closed).
  opt.in_child = [] {
    pid_t g = fork();
    if (g == 0) {
      for (;;) pause();
    }
    int fd = open("grandchild", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    (void)!write(fd, &g, sizeof g);
    close(fd);
  };
  auto r = test::run_binary("", opt);
  std::string bytes = dir.read("grandchild");
  ASSERT_EQ(bytes.size(), sizeof(pid_t));
  pid_t g;
  std::memcpy(&g, bytes.data(), sizeof g);
  EXPECT_TRUE(r.timed_out);
  EXPECT_EQ(r.status, 3);  // the program itself ended at the end of its input
  bool gone = false;
  for (int i = 0; i < 1000 && !gone; ++i) {
    gone = !alive(g);
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(gone) << "process " << g << " outlived the test";
}

TEST(RunBinary, TheChildStartsWithDefaultSignalDispositions) {
  // The test process ignores SIGPIPE; the program must not inherit that.
  signal(SIGPIPE, SIG_IGN);
  test::TempDir dir;
  test::BinaryOptions opt;
  opt.in_child = [] { raise(SIGPIPE); };
  auto r = test::run_binary("", opt);
  EXPECT_EQ(r.signal, SIGPIPE);
  EXPECT_EQ(r.status, 128 + 13);
}

}  // namespace
}  // namespace kvam
