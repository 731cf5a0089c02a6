// The command line of the built program: help, version, a refused word, and
// the session record and its replay.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/session.h"

namespace kvam {
namespace {

namespace fs = std::filesystem;

using test::slurp;

void put(const fs::path& p, const std::string& bytes) {
  std::ofstream f(p, std::ios::binary);
  f << bytes;
}

TEST(CommandLine, HelpAndVersionGoToStandardOutput) {
  test::TempDir dir;
  auto help = test::run_binary("", {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.out.rfind("usage: kvam", 0), 0u);
  for (const char* w : {"--cp866", "--utf8", "--record FILE", "--version", "Exit status"})
    EXPECT_NE(help.out.find(w), std::string::npos) << w;
  // -h is the same help.
  auto h = test::run_binary("", {"-h"});
  EXPECT_EQ(h.status, 0);
  EXPECT_EQ(h.err, "");
  EXPECT_EQ(h.out, help.out);
  auto version = test::run_binary("", {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "kvam " KVAM_VERSION "\n");
  // Neither asks a question nor leaves a file behind.
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(CommandLine, RefusedWordsPrintTheUsageOnStandardError) {
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{{"--bogus"}, {"--record"}, {"x"}}) {
    auto r = test::run_binary("1\n", args);
    EXPECT_EQ(r.status, EXIT_FATAL) << args[0];
    EXPECT_EQ(r.out, "") << args[0];
    EXPECT_NE(r.err.find("usage: kvam"), std::string::npos) << args[0];
  }
}

TEST(Record, AnUnwritableFileEndsTheProgramBeforeTheFirstQuestion) {
  test::TempDir dir;
  fs::create_directory("folder");
  for (std::string file : {"folder", "missing/rec.txt"}) {
    auto r = test::run_binary("1\n", {"--record", file});
    EXPECT_EQ(r.status, EXIT_FATAL) << file;
    EXPECT_EQ(r.out, "") << file;
    EXPECT_NE(r.err.find(file), std::string::npos) << r.err;
  }
}

// The files a dialogue session leaves in its folder.
const char* const SESSION_FILES[] = {"rep.txt", "rep2.txt", "PRNN", "DIALOUT2", "z_KVAM_OTLADKA.txt"};

struct Recorded {
  const char* name;
  std::string answers;  // piped into the recording session
  std::string expected_record;
  int status;
  friend void PrintTo(const Recorded& r, std::ostream* os) { *os << r.name; }
};

class RecordReplay : public ::testing::TestWithParam<Recorded> {};

// A piped session recorded, then the record piped into the program in a
// fresh folder: the same transcript, status and files.
TEST_P(RecordReplay, ReplaysToTheSameBytes) {
  const Recorded& c = GetParam();
  const std::string answer_file = slurp(fs::path(KVAM_SOURCE_DIR) / "examples" / "msd_gen.txt");
  test::TempDir first;
  put("msd_gen.txt", answer_file);
  put("rec.txt", "");  // an existing record is appended to
  auto recorded = test::run_binary(c.answers, {"--record", "rec.txt"});
  ASSERT_EQ(recorded.status, c.status) << recorded.err;
  std::string record = slurp("rec.txt");
  EXPECT_EQ(record, c.expected_record);

  test::TempDir second;
  put("msd_gen.txt", answer_file);
  auto replayed = test::run_binary(record);
  EXPECT_EQ(replayed.status, c.status);
  EXPECT_EQ(replayed.out, recorded.out);
  EXPECT_EQ(replayed.err, recorded.err);
  for (const char* f : SESSION_FILES) {
    EXPECT_EQ(fs::exists(second.path() / f), fs::exists(first.path() / f)) << f;
    EXPECT_EQ(slurp(second.path() / f), slurp(first.path() / f)) << f;
  }
}

// A batch run from the answer file, a wrong answer on the way, a second run
// typed in dialogue mode; lines after the closing answer are never read and
// so never recorded.  Windows line ends are recorded as plain ones.
const std::string BATCH = "1\n1\n1\n2 0 4 0\n0\n0\n2\nrep.txt\n1\nmsd_gen.txt\n";
const std::string TYPED_RUN = "1\n2\nrep2.txt\n1.0 1e-6\n1\n0\n1\n1\n10\n";

INSTANTIATE_TEST_SUITE_P(
    Sessions, RecordReplay,
    ::testing::Values(
        Recorded{"BatchRunThenFinish", BATCH + "0\nnever read\n", BATCH + "0\n", EXIT_FINISHED},
        Recorded{"WrongAnswerAndASecondRun", "1\n7\n1\r\n1\n2 0 4 0\n0\n0\n2\nrep.txt\n1\nmsd_gen.txt\n1\n" + TYPED_RUN + "0\n",
                 "1\n7\n1\n1\n2 0 4 0\n0\n0\n2\nrep.txt\n1\nmsd_gen.txt\n1\n" + TYPED_RUN + "0\n", EXIT_FINISHED},
        Recorded{"InputEndsMidSession", "1\n1\n1\n2 0", "1\n1\n1\n2 0\n", EXIT_END_OF_INPUT}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kvam
