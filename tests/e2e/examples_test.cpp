// The answer files of examples/: a batch run from each writes the same
// report as the same answers typed in dialogue mode, without the prompts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/dialogue_texts.h"
#include "support/session.h"

namespace kvam {
namespace {

using namespace test;

struct Example {
  const char* file;
  std::vector<std::string> startup;  // start-up answers: engine, sizes, model run
  std::vector<std::string> console;  // answers always read on the console, after the file's
  friend void PrintTo(const Example& e, std::ostream* os) { *os << e.file; }
};

std::vector<std::string> lines_of(const std::string& bytes) {
  std::vector<std::string> out;
  std::istringstream in(bytes);
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    out.push_back(l);
  }
  return out;
}

std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class Examples : public ::testing::TestWithParam<Example> {};

TEST_P(Examples, BatchRunEqualsTheTypedRun) {
  const Example& e = GetParam();
  std::ifstream f(std::filesystem::path(KVAM_SOURCE_DIR) / "examples" / e.file, std::ios::binary);
  ASSERT_TRUE(f) << e.file;
  std::stringstream ss;
  ss << f.rdbuf();
  std::string answers = ss.str();
  TempDir dir;
  write_file(e.file, answers);

  Session typed(join(join(join(e.startup, {"1", "2", "typed.txt"}), lines_of(answers)), join(e.console, {"0"})));
  ASSERT_EQ(typed.run_main(), EXIT_FINISHED);
  Session batch(join(join(e.startup, {"0", "2", "batch.txt", "1", e.file}), join(e.console, {"0"})));
  ASSERT_EQ(batch.run_main(), EXIT_FINISHED);

  std::string report = dir.read("batch.txt");
  EXPECT_EQ(report, dir.read("typed.txt"));
  EXPECT_EQ(report.substr(0, run_mark().size()), run_mark());
  EXPECT_EQ(report.substr(report.size() - closing_banner().size()), closing_banner());
  // None of the file's questions was shown, and no answer was wrong.
  for (int n : {6, 8, 14, 17, 38}) EXPECT_EQ(count(batch.con.transcript, msg(n)), 0) << n;
  EXPECT_EQ(count(batch.con.transcript, ERR()), 0);
}

const std::vector<std::string> GENERAL = {"1", "1", "1", "2 0 4 0", "0"};
const std::vector<std::string> UNCONSTRAINED = {"1", "1", "2", "1", "2", "0"};

INSTANTIATE_TEST_SUITE_P(
    AnswerFiles, Examples,
    ::testing::Values(Example{"msd_gen.txt", GENERAL, {}}, Example{"msd_unc.txt", UNCONSTRAINED, {}},
                      Example{"grs_gen.txt", GENERAL, {"0", "200 50 50", "1", "1 3 0 0", "1", "1"}},
                      Example{"pen_dfp.txt", GENERAL, {}}, Example{"mg_gen.txt", GENERAL, {}},
                      Example{"dfp_unc.txt", UNCONSTRAINED, {}}),
    [](const auto& info) {
      std::string n = info.param.file;
      return n.substr(0, n.find('.'));
    });

}  // namespace
}  // namespace kvam
