// Output complete at the end of every run: while the built program waits at
// the continue-or-finish question its files hold everything of the runs so
// far, and killing it there (SIGKILL: nothing of its own can run) loses none
// of it.  A population run on a terminal ended by a signal has shown every
// generation its target file holds.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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

// The generation number and the best value of every line with `label`: the
// first field before the label and the last field of the line.
std::vector<std::pair<std::string, std::string>> generations(const std::string& text, const std::string& label) {
  std::vector<std::pair<std::string, std::string>> g;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const std::size_t at = line.find(label);
    if (at == std::string::npos) continue;
    std::istringstream before(line.substr(0, at)), after(line.substr(at + label.size()));
    std::string number, field, last;
    before >> number;
    while (after >> field) last = field;
    g.emplace_back(number, last);
  }
  return g;
}

// The console's bytes are written by a thread of their own on a terminal:
// a SIGTERM in the middle of a population run still shows every generation
// line, the same as the target file's, none lost and none out of order.
TEST(Flush, APopulationRunOnATerminalEndedBySigtermHasShownEveryGeneration) {
  test::TempDir dir;
  test::LiveProgram p({}, dir.path(), true);
  p.send("2\n1\n");
  const std::string shown_label = "итерация\u00A0";
  ASSERT_TRUE(p.wait_for(shown_label, 3000, 60)) << p.out().substr(0, 2000);
  EXPECT_EQ(p.end(SIGTERM), 128 + SIGTERM);
  auto files = files_of(dir.path());
  const std::string target = files["z_ЦЕЛЬ         4 (21).txt"];
  const auto on_terminal = generations(p.out(), shown_label);
  const auto in_file = generations(target, "\xE8\xF2\xE5\xF0\xE0\xF6\xE8\xFF");  // итерация in CP1251
  ASSERT_GE(on_terminal.size(), 3000u);
  EXPECT_EQ(on_terminal.size(), in_file.size());
  EXPECT_TRUE(on_terminal == in_file);
  EXPECT_EQ(on_terminal.back().first, std::to_string(on_terminal.size()));
}

}  // namespace
}  // namespace kvam
