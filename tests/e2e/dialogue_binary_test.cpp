// The built program running the dialogue system with piped answers.
#include <gtest/gtest.h>

#include "e2e/dialogue_texts.h"
#include "support/session.h"
#include "tolerance/reference_msd.h"

namespace kvam {
namespace {

using namespace test;

// A whole session: mode 1, joint evaluation, general problem with 2
// variables and 4 inequalities, no model run, dialogue mode, display,
// accuracy 1.0 and 1e-6, МСД, no Pareto multipliers, print mode 1, start
// choice 1, print step 10, finish.
TEST(DialogueBinary, PipedSessionEndsAfterTheClosingBanner) {
  TempDir dir;
  auto r = run_binary("1\n1\n1\n2 0 4 0\n0\n1\n1\n1.0 1e-6\n1\n0\n1\n1\n10\n0\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  MsdResult ref = reference_msd(2, 1.0, 1e-6, {0.5, 0.5});
  std::string tail = finished() + msd_summary(ref.niter, ref.nfcall, ref.fbest, ref.best) + msg(15) +
                     CLEAR + " \r\n" + closing_banner() + goodbye();
  ASSERT_GE(r.out.size(), tail.size());
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
  std::string final_line = CRLF + cp866("OБЩEE KOЛИЧECTBO PACЧETOB =") + iform(ref.niter, 5) +
                           cp866("  KPИTEPИЙ ДOПУCKA =") + eform(ref.phi, 25, 15) + CRLF;
  EXPECT_EQ(count(r.out, final_line), 1);
  EXPECT_EQ(r.out.substr(0, startup_questions().size()), startup_questions());
  std::string log = dir.read("DIALOUT2");
  // The method's own lines go to the device only; the summaries are echoed.
  EXPECT_EQ(log.find(final_line), std::string::npos);
  EXPECT_NE(log.find(msd_summary(ref.niter, ref.nfcall, ref.fbest, ref.best)), std::string::npos);
  EXPECT_EQ(log.substr(log.size() - closing_banner().size()), closing_banner());
  EXPECT_EQ(count(dir.read("z_KVAM_OTLADKA.txt"), cp1251("количество обращений")), 2);
}

}  // namespace
}  // namespace kvam
