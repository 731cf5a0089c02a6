// The program under job control: a run in the background goes on and ends
// by itself, leaving the terminal to the shell; brought to the foreground it
// takes its keys again; a signal ignored when it started stays ignored (the
// tmux tests are skipped where tmux is missing).
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "e2e/dialogue_texts.h"
#include "e2e/shell_in_tmux.h"
#include "support/session.h"

namespace kvam {
namespace {

using namespace test;

// A flexible tolerance run on the display that goes on for minutes (the
// accuracy cannot be reached before the key or the signal), then finish.
const std::string LONG_RUN = "1\n1\n1\n2 0 4 0\n0\n1\n1\n1.0 1e-35\n1\n0\n1\n1\n1000000\n0\n";
// A whole batch run of msd_gen.txt into rep.txt, then finish.
const std::string BATCH = "1\n1\n1\n2 0 4 0\n0\n0\n2\nrep.txt\n1\nmsd_gen.txt\n0\n";

void start_shell(const TempDir& dir, ShellInTmux& sh) {
  ASSERT_TRUE(sh.ok());
  ASSERT_TRUE(sh.wait_for("$"));
  write_file("long", LONG_RUN);
  write_file("batch", BATCH);
  std::filesystem::copy_file(std::filesystem::path(KVAM_SOURCE_DIR) / "examples" / "msd_gen.txt",
                             dir.path() / "msd_gen.txt");
}

// Waits until the shell has written `name` (a command's last file).
bool wait_file(const TempDir& dir, const std::string& name, int seconds = 20) {
  for (int i = 0; i < seconds * 50; ++i) {
    if (dir.exists(name) && !dir.read(name).empty()) return true;
    pause_ms(20);
  }
  return false;
}

const std::string PROGRAM = std::string("'") + KVAM_BINARY + "'";

TEST(JobControlTmux, ABatchRunStartedWithAmpersandEndsByItself) {
  if (!have_tmux()) GTEST_SKIP() << "no tmux";
  TempDir dir;
  ShellInTmux sh(dir.path().string(), "bgbatch");
  start_shell(dir, sh);
  sh.type(PROGRAM + " < batch > out.txt & wait $!; echo $? > exit");
  ASSERT_TRUE(wait_file(dir, "exit")) << "the job did not end\n" << sh.screen();
  EXPECT_EQ(dir.read("exit"), "0\n");
  EXPECT_NE(dir.read("rep.txt").find(finished()), std::string::npos);
  const std::string out = dir.read("out.txt");
  EXPECT_TRUE(out.size() >= goodbye().size() && out.ends_with(goodbye()));
}

TEST(JobControlTmux, ARunPutInTheBackgroundGoesOnAndEndsOnSigterm) {
  if (!have_tmux()) GTEST_SKIP() << "no tmux";
  TempDir dir;
  ShellInTmux sh(dir.path().string(), "bgrun");
  start_shell(dir, sh);
  sh.type("stty -a > mode_before; " + PROGRAM + " < long > out.txt");
  pause_ms(500);  // the run polls its keys
  sh.key("C-z");
  ASSERT_TRUE(sh.wait_for("Stopped")) << sh.screen();
  sh.type("bg");
  pause_ms(500);
  // The shell reads its own lines meanwhile: the run takes no keys there.
  sh.type("echo typed > typed; jobs -l > jobs");
  ASSERT_TRUE(wait_file(dir, "jobs")) << sh.screen();
  EXPECT_EQ(dir.read("typed"), "typed\n");
  EXPECT_NE(dir.read("jobs").find("Running"), std::string::npos) << dir.read("jobs");
  // SIGTERM ends it as documented: status 128 + 15.
  sh.type("kill %1; wait %1; echo $? > exit; stty -a > mode_after");
  ASSERT_TRUE(wait_file(dir, "mode_after")) << sh.screen();
  EXPECT_EQ(dir.read("exit"), "143\n");
  EXPECT_EQ(dir.read("mode_after"), dir.read("mode_before"));
}

TEST(JobControlTmux, ARunBroughtToTheForegroundTakesItsKeys) {
  if (!have_tmux()) GTEST_SKIP() << "no tmux";
  TempDir dir;
  ShellInTmux sh(dir.path().string(), "bgfg");
  start_shell(dir, sh);
  sh.type(PROGRAM + " < long > out.txt &");
  pause_ms(500);
  sh.type("fg");
  pause_ms(500);
  sh.type("1", false);  // without Enter: the stop key of the run
  // The next line is typed once the program has ended, or it would be read
  // as keys.
  for (int i = 0; i < 500 && !dir.read("out.txt").ends_with(goodbye()); ++i) pause_ms(20);
  sh.type("echo $? > exit");
  ASSERT_TRUE(wait_file(dir, "exit")) << sh.screen();
  EXPECT_EQ(dir.read("exit"), "0\n");
  const std::string out = dir.read("out.txt");
  EXPECT_NE(out.find(unfinished()), std::string::npos);
  EXPECT_NE(out.find(user_stop()), std::string::npos);
  EXPECT_TRUE(out.ends_with(goodbye()));
}

// With SIGHUP ignored, a terminal that hangs up while the program waits at a
// question ends the program all the same (its end is final, as that of piped
// answers is), instead of the question being asked again for ever.
TEST(JobControlTmux, ATerminalThatHangsUpEndsTheProgramAlsoWithSighupIgnored) {
  if (!have_tmux()) GTEST_SKIP() << "no tmux";
  TempDir dir;
  const std::string session = "kvam-hupign-" + std::to_string(getpid());
  const std::string cmd = "tmux new-session -d -s " + session + " -x 100 -y 30 \"cd '" + dir.path().string() +
                          "' && trap '' HUP && echo \\$\\$ > pid && exec " + PROGRAM + " > out.txt\"";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  pid_t pid = 0;
  for (int i = 0; i < 500 && pid == 0; ++i) {
    if (dir.exists("pid")) pid = static_cast<pid_t>(std::atoi(dir.read("pid").c_str()));
    pause_ms(10);
  }
  ASSERT_GT(pid, 0);
  pause_ms(300);  // the first question is up
  ASSERT_EQ(kill(pid, 0), 0);
  (void)std::system(("tmux kill-session -t " + session + " 2>/dev/null").c_str());
  bool ended = false;
  for (int i = 0; i < 250 && !ended; ++i) {
    ended = kill(pid, 0) != 0;
    pause_ms(20);
  }
  if (!ended) kill(pid, SIGKILL);
  EXPECT_TRUE(ended) << "the program went on after its terminal hung up";
  // The first question once, not again and again.
  EXPECT_EQ(count(dir.read("out.txt"), cp866("ЗАДАТЬ РЕЖИМ РАБОТЫ  : КВАМ - 1, ГЕНЕТИКА - 2")), 1);
}

// A signal ignored when the program starts (SIGHUP under nohup, SIGINT for
// a job started with & by a script) stays ignored: the search goes on until
// SIGTERM ends it.
TEST(JobControl, ASignalIgnoredAtTheStartStaysIgnored) {
  for (int sig : {SIGHUP, SIGINT}) {
    TempDir dir;
    BinaryOptions opt;
    opt.timeout_s = 60;
    opt.in_child = [sig] {
      signal(sig, SIG_IGN);
      const pid_t program = getpid();
      if (fork() == 0) {
        for (int fd = 0; fd <= 2; ++fd) close(fd);
        usleep(300000);  // the search is under way
        kill(program, sig);
        usleep(300000);
        kill(program, SIGTERM);
        _exit(0);
      }
    };
    auto r = run_binary("2\n1\n", opt);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 143) << "signal " << sig;
  }
}

}  // namespace
}  // namespace kvam
