// Channels, reads through channels, the random generator and the pause.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "support/session.h"

namespace kvam {
namespace {

using test::cp866;
using test::Session;
using test::TempDir;

// Exercises the Text object of a session: its random generator, its numbered channels to files and
// console, and its pause and key input. File tests make a TempDir first, so plain names land in a
// throwaway folder, then prepare input with put and open a channel on it. Written bytes are
// compared only after a close, a flush or the end of the session, while console output is read
// from the scripted transcript. Calls expected to end the program go through Session::run, which
// turns the exit into a status.
void put(const std::string& name, const std::string& bytes) {
  // The stream is a temporary, so the file is flushed and closed by the end of this statement,
  // before a test opens it.
  std::ofstream(name, std::ios::binary) << bytes;
}

TEST(Random, FirstDrawsAndAgreementWithTheDivisionSteps) {
  Session ses;
  Text& t = ses.k->text;
  // The state is multiplied by 48271 modulo 2^31 - 1, but the result is divided by 2^31. The
  // second state follows from 48271 * 48271 = 2330089441, less 2147483647, which is 182605794.
  EXPECT_EQ(t.RANDOM(), static_cast<float>(48271.0 / 2147483648.0));
  EXPECT_EQ(t.random_state, 48271);
  EXPECT_EQ(t.RANDOM(), static_cast<float>(182605794.0 / 2147483648.0));
  EXPECT_EQ(t.random_state, 182605794);

  // The classic 32-bit steps, for a long stretch of the sequence.
  std::int32_t s = t.random_state;
  for (int n = 0; n < 100000; ++n) {
    // The modulus splits as 44488 * 48271 + 3399, which lets the product be reduced without
    // leaving 32 bits: the remainder term is at most 44487 * 48271 = 2147431977.
    std::int32_t hi = (s / 44488) * 3399;
    std::int32_t lo = (s % 44488) * 48271 - hi;
    if (lo <= 0) lo += 2147483647;
    s = lo;
    float want = static_cast<float>(static_cast<double>(lo) * std::ldexp(1.0, -31));
    ASSERT_EQ(t.RANDOM(), want) << n;
    ASSERT_EQ(t.random_state, s);
  }
}

TEST(Random, ZeroAndNegativeStatesFollowTheDivisionSteps) {
  Session ses;
  Text& t = ses.k->text;
  for (std::int32_t start : {0, -1, -7, -2147483647}) {
    // Zero is replaced by -1 because the steps would otherwise turn it into 2147483647 and stay
    // there. From -1 they give -48271, which the correction lifts to 2147435376.
    std::int32_t s0 = start == 0 ? -1 : start;
    std::int32_t hi = (s0 / 44488) * 3399;
    std::int32_t lo = (s0 % 44488) * 48271 - hi;
    if (lo <= 0) lo += 2147483647;
    t.random_state = start;
    t.RANDOM();
    EXPECT_EQ(t.random_state, lo) << start;
  }
}

TEST(Random, TopStatesGiveExactlyOne) {
  Session ses;
  Text& t = ses.k->text;
  // A state whose successor lies at 2^31 - 64 or above yields 1.0.
  // 48271 * x = 2147483600 (mod 2^31 - 1) for x = the modular quotient.
  std::int64_t inv = 1;  // 48271^-1 mod (2^31 - 1) by exponentiation
  // The modulus is prime, so raising 48271 to the power m - 2 gives its inverse. Both factors stay
  // below 2^31, so each product fits in 64 bits.
  std::int64_t b = 48271, e = 2147483647 - 2, m = 2147483647;
  while (e) {
    if (e & 1) inv = inv * b % m;
    b = b * b % m;
    e >>= 1;
  }
  t.random_state = static_cast<std::int32_t>(2147483600LL * inv % m);
  // Just below 1.0 neighbouring floats lie 128 states apart, so 2^31 - 64 is the halfway point and
  // rounds up to 1.0. The state here becomes 2^31 - 48, above that point; 2^31 - 65 below falls
  // short of it.
  EXPECT_EQ(t.RANDOM(), 1.0f);
  t.random_state = static_cast<std::int32_t>(2147483583LL * inv % m);  // 2^31 - 65
  EXPECT_LT(t.RANDOM(), 1.0f);
}

TEST(Channels, FilesGetRecordsWithCrLfInTheirCodePage) {
  TempDir dir;
  {
    // The inner block ends the session before the files are read, which matters for channel 19, as
    // it is never closed by hand.
    Session ses;
    Text& t = ses.k->text;
    t.open(19, "debug.txt", OpenMode::Replace, CodePage::CP1251);
    t.write_free(19, {"количество =", 7});
    t.open(4, "log", OpenMode::Replace, CodePage::CP866);
    t.write(4, "(1X,A)", {"КВАМ"});
    t.close(4);
  }
  // Free-form output starts with a blank and sets the integer right-aligned in 12 columns.
  EXPECT_EQ(dir.read("debug.txt"), " " + test::cp1251("количество =") + "           7\r\n");
  EXPECT_EQ(dir.read("log"), " " + cp866("КВАМ") + "\r\n");
}

TEST(Channels, ReplaceOverwritesAnEarlierFile) {
  TempDir dir;
  put("f", "old content that is longer\r\n");
  Session ses;
  ses.k->text.open(1, "f", OpenMode::Replace, CodePage::CP866);
  ses.k->text.write(1, "('new')");
  // The channel is still open when the file is read, so the flush has to bring the record to disk
  // first.
  ses.k->text.flush_all();
  EXPECT_EQ(dir.read("f"), "new\r\n");
}

TEST(Channels, ReportFileMustBeNewAndAnswerFileMustExist) {
  TempDir dir;
  put("exists", "");
  {
    Session ses;
    EXPECT_EQ(ses.run([&] { ses.k->text.open(3, "exists", OpenMode::New, CodePage::CP866); }),
              EXIT_FATAL);
  }
  {
    Session ses;
    EXPECT_EQ(ses.run([&] { ses.k->text.open(5, "missing", OpenMode::Existing, CodePage::CP866); }),
              EXIT_FATAL);
  }
  // A failed open must not leave an empty file behind.
  EXPECT_FALSE(dir.exists("missing"));
}

TEST(Channels, DisplayChannelSharesTheConsoleLine) {
  Session ses;
  Text& t = ses.k->text;
  t.open(2, "CON", OpenMode::Replace, CodePage::CP866);
  // The $ in the format leaves the line open, so the record on channel 2 carries on after the
  // question instead of starting a new line.
  t.write(CONSOLE, "(/,A,$)", {"вопрос ? "});
  t.write(2, "(' ответ')");
  EXPECT_EQ(ses.con.transcript, cp866("\r\nвопрос ?  ответ\r\n"));
}

TEST(Channels, AnswerFileLinesWithEitherLineEnd) {
  TempDir dir;
  put("answers", "1, 2\r\n3.5\n  \n7");
  Session ses;
  Text& t = ses.k->text;
  t.open(5, "answers", OpenMode::Existing, CodePage::CP866);
  std::int32_t a = 0, b = 0, c = 0;
  double x = 0;
  EXPECT_EQ(t.read_free(5, {a, b}), 0);
  EXPECT_EQ(t.read_free(5, {x}), 0);
  EXPECT_EQ(t.read_free(5, {c}), 0);  // the blank line is skipped
  // A last line without a line end still counts as a record, so only this fourth read reports the
  // end with -1, and c keeps its 7.
  EXPECT_EQ(t.read_free(5, {c}), -1);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(x, 3.5);
  EXPECT_EQ(c, 7);
}

TEST(Channels, ReopeningTheSameAnswerFileContinuesAfterTheUsedAnswers) {
  TempDir dir;
  put("a1", "1\n2\n");
  put("a2", "9\n");
  Session ses;
  Text& t = ses.k->text;
  std::int32_t v = 0;
  t.open(5, "a1", OpenMode::Existing, CodePage::CP866);
  t.read_free(5, {v});
  // Opening the same name again keeps the reading position, so the next value is 2, not 1; a
  // different name starts at its own first line.
  t.open(5, "a1", OpenMode::Existing, CodePage::CP866);
  t.read_free(5, {v});
  EXPECT_EQ(v, 2);
  t.open(5, "a2", OpenMode::Existing, CodePage::CP866);
  t.read_free(5, {v});
  EXPECT_EQ(v, 9);
}

TEST(Channels, UncheckedReadOfAShortFileIsFatal) {
  TempDir dir;
  put("bounds", "1.0 2.0\n3.0\n");
  Session ses;
  Text& t = ses.k->text;
  t.open(22, "bounds", OpenMode::ExistingUpdate, CodePage::CP1251);
  double a, b, c, d;
  // One read may span several records, but the two lines hold three numbers and four are asked
  // for.
  EXPECT_EQ(ses.run([&] { t.read_free_checked(22, {a, b, c, d}); }), EXIT_FATAL);
}

TEST(Channels, RewindThenWriteReplacesTheContent) {
  TempDir dir;
  put("bounds", "1.0 2.0 3.0 4.0 5.0 6.0\n");
  Session ses;
  Text& t = ses.k->text;
  t.open(22, "bounds", OpenMode::ExistingUpdate, CodePage::CP1251);
  double a, b;
  t.read_free_checked(22, {a, b});
  // After the rewind the write starts at the top and the rest of the old content is dropped, not
  // left behind the new record.
  t.rewind(22);
  t.write(22, "('x')");
  t.close(22);
  EXPECT_EQ(dir.read("bounds"), "x\r\n");
}

TEST(Channels, TextReadCutsAndPads) {
  Session ses({"report.txt", "a_very_long_file_name.txt", "имя"});
  Text& t = ses.k->text;
  std::string f;
  EXPECT_EQ(t.read_text(CONSOLE, f, 12), 0);
  EXPECT_EQ(f, "report.txt  ");
  EXPECT_EQ(trim_right(f), "report.txt");
  t.read_text(CONSOLE, f, 12);
  EXPECT_EQ(f, "a_very_long_");
  t.read_text(CONSOLE, f, 12);
  // The width counts characters, not bytes: three Cyrillic letters take six bytes in UTF-8 yet get
  // nine blanks.
  EXPECT_EQ(f, "имя         ");
}

TEST(Channels, LineReadTakesTheWholeLine) {
  Session ses({"a_very_long_file_name.txt", "../имя файла.txt  "});
  Text& t = ses.k->text;
  std::string f;
  EXPECT_EQ(t.read_line(CONSOLE, f), 0);
  EXPECT_EQ(f, "a_very_long_file_name.txt");
  EXPECT_EQ(t.read_line(CONSOLE, f), 0);
  // Unlike read_text, this neither cuts the line nor strips its trailing blanks.
  EXPECT_EQ(f, "../имя файла.txt  ");
}

TEST(Channels, ConsoleEndOfInputEndsTheProgramUnlessATerminal) {
  {
    Session ses;
    std::int32_t v;
    EXPECT_EQ(ses.run([&] { ses.k->text.read_free(CONSOLE, {v}); }), EXIT_END_OF_INPUT);
  }
  {
    Session ses;
    // With a terminal the end of input is an ordinary -1 that the caller can handle, so no
    // ProgramExit is thrown.
    ses.con.terminal_input = true;
    std::int32_t v;
    EXPECT_EQ(ses.k->text.read_free(CONSOLE, {v}), -1);
  }
}

TEST(Channels, PauseWaitsForAnEmptyLine) {
  Session ses({"x", ""});
  ses.k->text.pause("STOP-pausa");
  // The text appears twice because "x" is not an empty line and makes the pause ask again.
  EXPECT_EQ(ses.con.transcript, "STOP-pausa\r\nSTOP-pausa\r\n");
  EXPECT_EQ(ses.con.lines_read(), 2u);
}

TEST(Channels, OpenConsoleLineIsSeenAtOnceAndContinuedByTheNextWrite) {
  Session ses;
  ses.con.key_at(1, '1');
  Text& t = ses.k->text;
  t.write(CONSOLE, "(A,$)", {"abc"});
  EXPECT_EQ(ses.con.transcript, "abc");
  ASSERT_TRUE(t.key_waiting());
  EXPECT_EQ(t.read_key(), '1');
  // Reading the key neither echoes it nor ends the open line, so the next write still joins on as
  // "abcd".
  EXPECT_EQ(ses.con.transcript, "abc");
  t.write(CONSOLE, "('d')");
  EXPECT_EQ(ses.con.transcript, "abcd\r\n");
}

}  // namespace
}  // namespace kvam
