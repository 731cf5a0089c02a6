// Output complete at the end of every run: while the built program waits at
// the continue-or-finish question its files hold everything of the runs so
// far, and killing it there (SIGKILL: nothing of its own can run) loses none
// of it.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "e2e/dialogue_texts.h"
#include "e2e/live_program.h"
#include "support/session.h"

namespace kvam {
namespace {

namespace fs = std::filesystem;

std::map<std::string, std::string> files_of(const fs::path& dir) {
  std::map<std::string, std::string> m;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::ifstream f(e.path(), std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    m[e.path().filename().string()] = ss.str();
  }
  return m;
}

// Three flexible tolerance runs: on the display, on the printer, into a
// report file.
const std::string STARTUP = "1\n1\n1\n2 0 4 0\n0\n";
std::string run(const std::string& device) { return "1\n" + device + "1.0 1e-6\n1\n0\n1\n1\n10\n"; }
const std::string RUNS = STARTUP + run("1\n") + "1\n" + run("3\n") + "1\n" + run("2\nrep.txt\n");

TEST(Flush, FilesAreWholeAtTheContinueQuestionAndSurviveSigkill) {
  test::TempDir whole;
  auto finished = test::run_binary(RUNS + "0\n");
  ASSERT_EQ(finished.status, EXIT_FINISHED) << finished.err;
  auto expected = files_of(whole.path());

  test::TempDir dir;
  test::LiveProgram p({}, dir.path(), false);
  p.send(RUNS);
  ASSERT_TRUE(p.wait_for(test::msg(15), 3)) << p.out();
  auto at_question = files_of(dir.path());
  EXPECT_EQ(p.end(SIGKILL), 128 + SIGKILL);
  // SIGKILL changed nothing, and nothing was missing: the finished session
  // adds only the closing banner to the report file.
  EXPECT_EQ(files_of(dir.path()), at_question);
  ASSERT_EQ(at_question.size(), 4u);
  for (const char* f : {"PRNN", "DIALOUT2", "z_KVAM_OTLADKA.txt"}) EXPECT_EQ(at_question[f], expected[f]) << f;
  EXPECT_EQ(at_question["rep.txt"] + test::closing_banner(), expected["rep.txt"]);
  EXPECT_FALSE(at_question["PRNN"].empty());
  EXPECT_FALSE(at_question["DIALOUT2"].empty());
}

}  // namespace
}  // namespace kvam
