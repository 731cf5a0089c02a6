// The dialogue system at the limits of the sizes its size question admits.
#include <gtest/gtest.h>

#include <string>

#include "e2e/dialogue_texts.h"
#include "support/session.h"

namespace kvam {
namespace {

using namespace test;

// One hundred constraints put the objective in slot 101 of the values: it
// must neither spill into nor be spoilt by the cells beside the table.
TEST(Limits, HundredConstraintsKeepTheObjectiveSlot) {
  TempDir dir;
  Session ses({"1", "50 0 100 0", "0"});
  SharedState& s = ses.k->s;
  ASSERT_EQ(ses.run([&] { ses.k->driver.startup(); }), -1);
  ASSERT_EQ(s.NINEQ, 100);
  ses.k->runner.derived_values();
  ASSERT_EQ(s.IOBJ, 101);
  for (int i = 1; i <= 50; ++i) s.XEVAL(i) = 0.5;
  double f = 0.0;
  Problem::PROG_K(s.XEVAL, f, 50);
  ASSERT_EQ(ses.run([&] {
              ses.k->problem.QROBLM(3);
              ses.k->problem.QROBLM(2);
            }),
            -1);
  EXPECT_EQ(s.CVAL(s.IOBJ), f);
  EXPECT_EQ(s.NHCALL, 1);
  EXPECT_EQ(s.NKCALL, 1);
  EXPECT_EQ(s.CVAL(100), 30.5);  // x50 + 30
}

// The name of the report file is read without a second chance: an end of
// input there (Ctrl-D on a terminal) ends the program with a diagnostic
// instead of asking for the name again.
TEST(Limits, EndOfInputAtTheReportFileNameEndsTheProgram) {
  TempDir dir;
  Session ses({"1", "1", "1", "2 0 4 0", "0", "1", "2"});
  ses.con.terminal_input = true;
  EXPECT_EQ(ses.run_main(), EXIT_FATAL);
  const std::string& tr = ses.con.transcript;
  EXPECT_EQ(tr.substr(tr.size() - msg(33).size()), msg(33));
  EXPECT_EQ(tr.find(msg(33)), tr.size() - msg(33).size());  // asked once
}

}  // namespace
}  // namespace kvam
