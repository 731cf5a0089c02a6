// A number with a signed exponent but no exponent letter is refused as an
// answer: the question is asked again (a failed read, no error notice).
#include <gtest/gtest.h>

#include "e2e/dialogue_texts.h"
#include "support/session.h"

namespace kvam {
namespace {

using namespace test;

TEST(Readings, ASignedExponentWithoutItsLetterIsAskedAgain) {
  TempDir dir;
  Session ses({"1", "1", "1", "2 0 4 0", "0", "1", "1", "1.5+3 1e-6", "1.0 1e-6", "1", "0", "2", "1", "0"});
  ASSERT_EQ(ses.run_main(), EXIT_FINISHED);
  EXPECT_EQ(count(ses.con.transcript, msg(38)), 2);
  EXPECT_EQ(count(ses.con.transcript, ERR()), 0);
  EXPECT_EQ(ses.k->s.SIZE, 1.0);  // not 1500
}

}  // namespace
}  // namespace kvam
