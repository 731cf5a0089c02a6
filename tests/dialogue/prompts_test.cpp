/*
 * These tests compare, byte by byte in code page 866, the messages that the prompts object writes,
 * and then check how it obtains a valid answer. QVFORT writes a message by number and QDOSHI the
 * input-error notice, while ask joins a question, a read and a check of the value. The source of
 * an answer depends on mode and unit cells in the shared state, which the later tests set before
 * asking. A test that needs a clean transcript creates its own session.
 */
#include <gtest/gtest.h>

#include "support/session.h"

namespace kvam {
namespace {

using test::cp866;
using test::Session;

TEST(Prompts, InputErrorNoticeIsSixtyFourCharactersFramedByEmptyLines) {
  Session ses;
  int flag = 0;
  ses.k->prompts.QDOSHI(flag);
  // The notice also raises the caller's flag, from 0 to 1.
  EXPECT_EQ(flag, 1);
  const std::string& t = ses.con.transcript;
  // Code page 866 uses one byte per character, so byte counts are character counts. Two line
  // breaks take 4 bytes on each side, and the text splits into 6 + 52 + 6 = 64.
  ASSERT_EQ(t.size(), 4 + 64 + 4u);
  EXPECT_EQ(t.substr(0, 4), "\r\n\r\n");
  EXPECT_EQ(t.substr(68), "\r\n\r\n");
  std::string text = t.substr(4, 64);
  EXPECT_EQ(text.substr(0, 6), " \x0F \x0F \x0F");
  EXPECT_EQ(text.substr(58), "\x0F \x0F \x0F ");
  EXPECT_EQ(text.substr(6, 52), cp866("  ИНФОРМАЦИЯ ЗАДАНА НЕВЕРНО  ( логическая ошибка )  "));
}

TEST(Prompts, StartChoicesEndTheThirdLineAndLeaveTheFourthOpen) {
  Session ses;
  // The last choice ends without a line break, so the cursor stays behind the question mark for
  // the answer.
  ses.k->prompts.QVFORT(6);
  EXPECT_EQ(ses.con.transcript,
            cp866("\r\n"
                  " опpеделите условия стаpта:  \r\n"
                  "            стаpтовая точка ФИКСИРОВАНА ( x(i)=0.5 )   - 1\r\n"
                  "            ЗАДАВАТЬ кооpдинаты стаpта                 - 2\r\n"
                  "            полученную точку считать стаpтовой         - 3  ? \r\n"
                  "            стартовая точка определена программно      - 4  ? "));
}

TEST(Prompts, OpenPromptIsContinuedByTheNextWrite) {
  // After an open prompt, (/,A,$) gives one line break, not an empty line.
  Session ses;
  ses.k->prompts.QVFORT(4);
  ses.k->prompts.QVFORT(4);
  std::string q = cp866(" ЗАДАТЬ РЕЖИМ РАБОТЫ  :  ДИAЛOГOBЫЙ - 1, ПAKETHЫЙ - 0  ? ");
  EXPECT_EQ(ses.con.transcript, "\r\n" + q + "\r\n" + q);
}

TEST(Prompts, LookAlikeLatinLettersStayLatin) {
  Session ses;
  ses.k->prompts.QVFORT(4);
  // "ДИAЛOГOBЫЙ" has Latin A, O, O, B; "ПAKETHЫЙ" Latin A, K, E, T, H.
  const std::string& t = ses.con.transcript;
  // The look-alike letters are the same on the screen but differ as bytes. Retyping a message with
  // Cyrillic letters throughout would change the output.
  EXPECT_NE(t.find(cp866("ДИ") + "A" + cp866("Л") + "O" + cp866("Г") + "OB" + cp866("ЫЙ")),
            std::string::npos);
  EXPECT_NE(t.find(cp866("П") + "AKETH" + cp866("ЫЙ")), std::string::npos);
}

TEST(Prompts, MessagesWithoutLeadingBlankAndTabs) {
  Session ses;
  ses.k->prompts.QVFORT(12);
  EXPECT_EQ(ses.con.transcript,
            cp866("\r\nзадать коэффициент пеpеключения для метода МГ ( 0.2 ) > "));
  // Message 12 leaves its line open, which could affect the next write, so message 41 gets a fresh
  // session.
  Session ses2;
  ses2.k->prompts.QVFORT(41);
  EXPECT_EQ(ses2.con.transcript, cp866("\r\n ОГРАНИЧЕНИЯ НА ПАРАМЕТРЫ:  \r\n"
                                       " \t\t\t\tзаданы программно - 1 \r\n"
                                       " \t\t\t\tвводить           - 0 \r\n"));
}

TEST(Prompts, TitleBoxOfMessageOne) {
  Session ses;
  ses.k->prompts.QVFORT(1);
  std::string stars = " ";
  for (int i = 0; i < 39; ++i) stars += "* ";
  std::string line2 = " *  К В А М :  УПРАВЛЯЮЩАЯ ИНФОРМАЦИЯ ВВОДИTCЯ ПОСЛЕДОВАТЕЛЬНО ЧЕРЕЗ ЗАПЯТУЮ;";
  std::string l2 = cp866(line2);
  // Padding follows the conversion because a Cyrillic letter takes two bytes in UTF-8 and one
  // here. The closing star lands in column 79, the full width of the star lines: 1 + 39 * 2.
  l2.resize(78, ' ');
  l2 += '*';
  std::string l3 = cp866(" *   В КАЧЕСТВЕ РАЗДЕЛИТЕЛЯ ДРОБHОЙ ЧАСТИ ИСПОЛЬЗУЕТСЯ ТОЧКА");
  l3.resize(78, ' ');
  l3 += '*';
  std::string l4 =
      cp866(" *  ( необходиые сведения для pаботы с системой пpедставлены в файле &DOCK )");
  l4.resize(78, ' ');
  l4 += '*';
  EXPECT_EQ(ses.con.transcript, stars + "\r\n" + l2 + "\r\n" + l3 + "\r\n" + l4 + "\r\n" + stars +
                                    "\r\n\r\n");
}

TEST(Prompts, EveryMessageNumberWritesSomethingAndGapsWriteNothing) {
  // The range goes past both ends on purpose: 0, 29, 30 and 43 to 45 must write nothing.
  for (int n = 0; n <= 45; ++n) {
    Session ses;
    ses.k->prompts.QVFORT(n);
    bool exists = (n >= 1 && n <= 28) || (n >= 31 && n <= 42);
    EXPECT_EQ(!ses.con.transcript.empty(), exists) << n;
  }
}

// The answer-checking pattern.
struct AskFixture : ::testing::Test {
  Session ses;
  // This reference is bound through ses, so ses must stay declared before it.
  SharedState& s = ses.k->s;
  test::TempDir dir;
};

TEST_F(AskFixture, BatchAnswerFileWrongValueSwitchesToConsole) {
  {
    // Binary mode keeps the carriage return and line feed as written on any platform.
    std::FILE* f = std::fopen("answers", "wb");
    std::fputs("7\r\n", f);
    std::fclose(f);
  }
  ses.k->text.open(5, "answers", OpenMode::Existing, CodePage::CP866);
  s.DIALOG_MODE = 0;
  s.INPUT_SRC = 2;
  s.BATCH_UNIT = 5;
  ses.con.add_line("1");
  int v = 0;
  // The check reads v by reference, so it judges the value just read: 7 from the file fails, 1
  // from the console passes.
  ses.k->prompts.ask(15, {v}, [&] { return v == 0 || v == 1; });
  EXPECT_EQ(v, 1);
  EXPECT_EQ(s.DIALOG_MODE, 1);
  EXPECT_EQ(s.INPUT_SRC, 1);
  // No prompt in batch mode; the notice, then the prompt on the console.
  std::string q = cp866("\r\n пpодолжать оптимизацию - 1, закончить - 0  ? ");
  std::string err = "\r\n\r\n" + cp866(" \x0F \x0F \x0F  ИНФОРМАЦИЯ ЗАДАНА НЕВЕРНО  ( логическая ошибка )  \x0F \x0F \x0F ") + "\r\n\r\n";
  EXPECT_EQ(ses.con.transcript, err + q);
}

TEST_F(AskFixture, EndOfAnswerFileSwitchesToConsoleWithoutNotice) {
  { std::FILE* f = std::fopen("answers", "wb"); std::fclose(f); }
  ses.k->text.open(5, "answers", OpenMode::Existing, CodePage::CP866);
  s.DIALOG_MODE = 0;
  s.INPUT_SRC = 2;
  s.BATCH_UNIT = 5;
  ses.con.add_line("0");
  // The start value 9 would fail the check, so the final 0 must have been read from the console.
  int v = 9;
  ses.k->prompts.ask(15, {v}, [&] { return v == 0 || v == 1; });
  EXPECT_EQ(v, 0);
  EXPECT_EQ(ses.con.transcript, cp866("\r\n пpодолжать оптимизацию - 1, закончить - 0  ? "));
}

// Unit 5 is named but not opened here, so the answer has to come from the console although the
// input source is still the file.
TEST_F(AskFixture, AlwaysShownConsoleOnlyQuestion) {
  s.DIALOG_MODE = 0;
  s.INPUT_SRC = 2;
  s.BATCH_UNIT = 5;
  ses.con.add_line("1");
  int v = 0;
  ses.k->prompts.ask(4, {v}, [&] { return v == 0 || v == 1; },
                     Prompts::Options{.always_show = true, .console_only = true});
  EXPECT_EQ(v, 1);
  EXPECT_EQ(s.DIALOG_MODE, 0);  // an accepted answer changes no mode
  EXPECT_EQ(ses.con.lines_read(), 1u);
}

}  // namespace
}  // namespace kvam
