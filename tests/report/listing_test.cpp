// The listing of a point by QRITET (entry QRITE1: without the objective):
// the point, every inequality value from the first, and the count.
#include <gtest/gtest.h>

#include <string>

#include "e2e/dialogue_texts.h"
#include "support/session.h"

namespace kvam {
namespace {

using namespace test;

// Two variables of the built-in problem and its four bounds: 30 - x1,
// x1 + 30, 30 - x2, x2 + 30, three to a line.
TEST(QRITET, ListsThePointAndEveryInequalityValue) {
  TempDir dir;
  Session ses;
  SharedState& s = ses.k->s;
  ses.k->text.open(1, "PRNN", OpenMode::Replace, CodePage::CP866);
  s.OUT_UNIT = 1;
  s.RUN_MODE = 777;
  s.EVAL_JOINT = 2;
  s.NVAR = s.NX = 2;
  s.NEQ = 0;
  s.NINEQ = 4;
  s.IQ_FIRST = 1;
  s.IQ_LAST = 4;
  s.IOBJ = 5;
  s.MP = 4;
  s.NFCALL = 7;
  s.XEVAL(1) = 0.5;
  s.XEVAL(2) = -2.0;
  ASSERT_EQ(ses.run([&] { ses.k->reports.QRITE1(); }), -1);
  auto d = [](double v) { return eform(v, 26, 15, 'D'); };
  EXPECT_EQ(dir.read("PRNN"), cp866(" TEKУЩИE BEKTOPЫ CЛEДУЮЩИE\r\n") + " " + d(0.5) + d(-2.0) + CRLF +
                                  cp866(" ЗHAЧEHИЯ OГPAHИЧEHИЙ TИПA HEPABEHCTB\r\n") + " " + d(29.5) + d(30.5) +
                                  d(32.0) + CRLF + " " + d(28.0) + CRLF +
                                  cp866(" ЧИCЛO BЫЧИCЛEHHЫX ФУHKЦИЙ=") + "    7" + CRLF + CRLF);
}

}  // namespace
}  // namespace kvam
