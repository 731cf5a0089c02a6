#include <gtest/gtest.h>

#include "support/session.h"

namespace kvam {
namespace {

using test::cp866;
using test::Session;

// The start-up questions as the console shows them: a new line, the prompt,
// and the line ended by an empty free-form record before the answer is read.
const std::string Q1 = cp866("\r\n ЗАДАТЬ РЕЖИМ РАБОТЫ  : КВАМ - 1, ГЕНЕТИКА - 2\r\n");
const std::string Q2 =
    cp866("\r\n ЦЕЛЬ и ОГРАНИЧЕНИЯ РАССЧИТЫВАЮТСЯ СОВМЕСТНО - 1, ПО ОТДЕЛЬНОСТИ - 2\r\n");
// The input-error notice: two empty lines, the 64-character text, an empty line.
const std::string ERR = "\r\n\r\n" +
                        cp866(" \x0F \x0F \x0F  ИНФОРМАЦИЯ ЗАДАНА НЕВЕРНО  ( логическая ошибка )  "
                              "\x0F \x0F \x0F ") +
                        "\r\n\r\n";

TEST(Startup, TablesOfTheBuiltInProblem) {
  Session ses;
  ses.k->shell.QODBBD();
  const SharedState& s = ses.k->s;
  for (int i = 1; i <= MAXVAR; ++i) {
    ASSERT_EQ(s.XLO(i), -30.0);
    ASSERT_EQ(s.XHI(i), 30.0);
    ASSERT_EQ(s.XST(i), 1.0);
    ASSERT_EQ(s.XREL(i), 31.0 / 60.0);
  }
}

struct StartupCase {
  const char* name;
  std::vector<std::string> answers;
  std::string transcript;  // console bytes up to the end of input
  friend void PrintTo(const StartupCase& c, std::ostream* os) { *os << c.name; }
};

class StartupAnswers : public ::testing::TestWithParam<StartupCase> {};

TEST_P(StartupAnswers, TranscriptAndEndOfInput) {
  const StartupCase& c = GetParam();
  Session ses(c.answers);
  EXPECT_EQ(ses.run_main(), EXIT_END_OF_INPUT);
  EXPECT_EQ(ses.con.transcript, c.transcript);
  EXPECT_EQ(ses.k->s.RUN_MODE, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartupAnswers,
    ::testing::Values(
        StartupCase{"OutOfRangeFirst", {"3"}, Q1 + ERR + Q1},
        StartupCase{"OutOfRangeSecondGoesBackToFirst", {"1", "5"}, Q1 + Q2 + ERR + Q1},
        StartupCase{"LetterForSecondRepeatsFirstSilently", {"1", "x"}, Q1 + Q2 + Q1},
        StartupCase{"LetterForFirstRepeatsIt", {"abc", "0"}, Q1 + Q1 + ERR + Q1},
        StartupCase{"EmptyLinesAreSkipped", {"", "  ", "2", ""}, Q1 + Q2},
        StartupCase{"ZeroSecond", {"2", "0"}, Q1 + Q2 + ERR + Q1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Startup, EachModeEntersItsEngine) {
  // Mode 1 goes on with the dialogue system's first question (then the
  // answers end); mode 2 runs the population search to its end.
  for (const char* mode : {"1", "2"}) {
    test::TempDir dir;  // the population search writes its files here
    Session ses({mode, "2"});
    ses.k->population.settings.GENERATIONS = 3;  // a short search suffices
    int status = ses.run_main();
    EXPECT_EQ(ses.con.transcript.substr(0, Q1.size() + Q2.size()), Q1 + Q2);
    EXPECT_GT(ses.con.transcript.size(), Q1.size() + Q2.size());
    EXPECT_EQ(status, std::string(mode) == "1" ? EXIT_END_OF_INPUT : EXIT_FINISHED);
    EXPECT_EQ(ses.k->s.EVAL_JOINT, 2);
    EXPECT_EQ(ses.k->s.RUN_MODE, std::string(mode) == "1" ? 777 : 1);
  }
}

}  // namespace
}  // namespace kvam
