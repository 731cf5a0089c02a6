// The built program with piped standard input.
#include <gtest/gtest.h>

#include "support/session.h"

namespace kvam {
namespace {

using test::cp866;

// The expected texts are in code page 866, which the program writes unless it is given the UTF-8
// option.
const std::string Q1 = cp866("\r\n ЗАДАТЬ РЕЖИМ РАБОТЫ  : КВАМ - 1, ГЕНЕТИКА - 2\r\n");
const std::string Q2 =
    cp866("\r\n ЦЕЛЬ и ОГРАНИЧЕНИЯ РАССЧИТЫВАЮТСЯ СОВМЕСТНО - 1, ПО ОТДЕЛЬНОСТИ - 2\r\n");
const std::string ERR =
    "\r\n\r\n" +
    cp866(" \x0F \x0F \x0F  ИНФОРМАЦИЯ ЗАДАНА НЕВЕРНО  ( логическая ошибка )  \x0F \x0F \x0F ") +
    "\r\n\r\n";

TEST(Binary, WrongStartupAnswersThenEndOfInput) {
  test::TempDir dir;
  auto r = test::run_binary("3\n1\n5\n");
  EXPECT_EQ(r.status, EXIT_END_OF_INPUT);
  // A wrong answer to the second question leads back to the first one, so the output ends with Q1
  // and not with Q2.
  EXPECT_EQ(r.out, Q1 + ERR + Q1 + Q2 + ERR + Q1);
  EXPECT_NE(r.err.find("console input has ended"), std::string::npos);
}

TEST(Binary, WindowsLineEndsAndUtf8Rendering) {
  test::TempDir dir;
  // The carriage return must not count as part of the answer. The control bytes 0x0F of the notice
  // appear as sun signs in UTF-8.
  auto r = test::run_binary("3\r\n", {"--utf8"});
  EXPECT_EQ(r.status, EXIT_END_OF_INPUT);
  std::string q1 = "\r\n ЗАДАТЬ РЕЖИМ РАБОТЫ  : КВАМ - 1, ГЕНЕТИКА - 2\r\n";
  std::string err = "\r\n\r\n ☼ ☼ ☼  ИНФОРМАЦИЯ ЗАДАНА НЕВЕРНО  ( логическая ошибка )  ☼ ☼ ☼ \r\n\r\n";
  EXPECT_EQ(r.out, q1 + err + q1);
}

TEST(Binary, UnknownOptionIsRefused) {
  auto r = test::run_binary("", {"--bogus"});
  EXPECT_EQ(r.status, EXIT_FATAL);
  // The usage text goes to standard error, and no question is asked.
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("usage: kvam"), std::string::npos);
}

}  // namespace
}  // namespace kvam
