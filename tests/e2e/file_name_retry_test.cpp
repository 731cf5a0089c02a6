// A mistyped file name: on a terminal one line and the same question again
// (the session goes on, and its record keeps only the names that opened);
// with piped answers the diagnostic and status 2, as before.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "e2e/dialogue_texts.h"
#include "e2e/live_program.h"
#include "support/session.h"

namespace kvam {
namespace {

namespace fs = std::filesystem;

std::string example(const char* name) {
  std::ifstream f(fs::path(KVAM_SOURCE_DIR) / "examples" / name, std::ios::binary);
  std::ostringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

const std::string REPORT_NAME_Q = "УКАЖИТЕ ИМЯ ВЫХОДНОГО ФАЙЛА";
const std::string ANSWER_NAME_Q = "УКАЖИТЕ ИМЯ ВХОДНОГО ФАЙЛА";
const std::string CONTINUE_Q = "пpодолжать оптимизацию";
const std::string AGAIN = "; type another name";

TEST(FileNameRetry, OnATerminalTheSameQuestionIsAskedAgain) {
  test::TempDir dir;
  test::write_file("rep.txt", "kept\n");
  test::write_file("msd_gen.txt", example("msd_gen.txt"));
  test::LiveProgram p({"--record", "rec.txt"}, dir.path(), true);

  // Answers typed ahead of a run are lines; during a run they would be keys.
  p.send("1\n1\n1\n2 0 4 0\n0\n1\n2\nrep.txt\n");
  ASSERT_TRUE(p.wait_for(REPORT_NAME_Q, 2)) << p.out();
  EXPECT_NE(p.out().find("kvam: \"rep.txt\": cannot open: the file exists already"), std::string::npos) << p.out();
  p.send("rep2.txt\n1.0 1e-6\n1\n0\n1\n1\n");
  ASSERT_TRUE(p.wait_for("задать ШАГ ПЕЧАТИ")) << p.out();
  p.send("10\n");
  ASSERT_TRUE(p.wait_for(CONTINUE_Q)) << p.out();

  // A batch run whose answer file is missing at first.
  p.send("1\n0\n2\nrep3.txt\n1\nnope.txt\n");
  ASSERT_TRUE(p.wait_for(ANSWER_NAME_Q, 2)) << p.out();
  EXPECT_NE(p.out().find("kvam: \"nope.txt\": cannot open: No such file or directory" + AGAIN), std::string::npos)
      << p.out();
  p.send("msd_gen.txt\n");
  ASSERT_TRUE(p.wait_for(CONTINUE_Q, 2)) << p.out();
  p.send("0\n");
  EXPECT_EQ(p.end(), EXIT_FINISHED) << p.out();
  EXPECT_EQ(dir.read("rep.txt"), "kept\n");

  // The record holds the session without the names that were refused, and
  // replays it to the same files in a fresh folder.
  std::string record = dir.read("rec.txt");
  EXPECT_EQ(record, "1\n1\n1\n2 0 4 0\n0\n1\n2\nrep2.txt\n1.0 1e-6\n1\n0\n1\n1\n10\n1\n0\n2\nrep3.txt\n1\nmsd_gen.txt\n0\n");
  test::TempDir replay;
  test::write_file("msd_gen.txt", example("msd_gen.txt"));
  auto r = test::run_binary(record);
  EXPECT_EQ(r.status, EXIT_FINISHED) << r.err;
  EXPECT_FALSE(dir.read("rep3.txt").empty());
  for (const char* f : {"rep2.txt", "rep3.txt", "PRNN", "DIALOUT2", "z_KVAM_OTLADKA.txt"}) {
    EXPECT_TRUE(replay.exists(f)) << f;
    EXPECT_EQ(replay.read(f), dir.read(f)) << f;
  }
}

TEST(FileNameRetry, PipedAnswersEndWithTheDiagnostic) {
  struct Case {
    std::string answers, file, question;
  };
  for (const Case& c : {Case{"1\n1\n1\n2 0 4 0\n0\n1\n2\nrep.txt\nrep2.txt\n", "rep.txt", REPORT_NAME_Q},
                        Case{"1\n1\n1\n2 0 4 0\n0\n0\n1\n1\nnope.txt\nmsd_gen.txt\n", "nope.txt", ANSWER_NAME_Q}}) {
    test::TempDir dir;
    test::write_file("rep.txt", "kept\n");
    test::write_file("msd_gen.txt", example("msd_gen.txt"));
    auto r = test::run_binary(c.answers);
    EXPECT_EQ(r.status, EXIT_FATAL) << c.file;
    EXPECT_NE(r.err.find("\"" + c.file + "\""), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(AGAIN), std::string::npos) << r.err;
    EXPECT_EQ(test::count(r.out, test::cp866(c.question)), 1) << c.file;
    EXPECT_FALSE(dir.exists("rep2.txt"));
  }
}

}  // namespace
}  // namespace kvam
