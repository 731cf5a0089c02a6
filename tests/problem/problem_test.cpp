#include <gtest/gtest.h>

#include <cmath>

#include "support/session.h"

namespace kvam {
namespace {

using test::Session;

// The references bind into the session, so it must stay declared before them. IOBJ is the slot
// after all constraints: 0 + 4 + 1 = 5.
struct ProblemFixture : ::testing::Test {
  Session ses;
  SharedState& s = ses.k->s;
  Problem& p = ses.k->problem;
  void SetUp() override {
    s.RUN_MODE = 777;
    s.EVAL_JOINT = 2;
    s.NVAR = 2;
    s.NEQ = 0;
    s.NINEQ = 4;
    s.IOBJ = 5;
    s.OUT_UNIT = CONSOLE;
  }
};

TEST_F(ProblemFixture, ObjectiveAtOriginIsStoredConstantMinusE) {
  Point x;
  double f = -1.0;
  Problem::PROG_K(x, f, 2);
  // About 2.718282 - e, not 0: the stored constant is shorter than e.  The
  // terms are summed left to right as the formula stands.
  EXPECT_EQ(f, -20.0 * 1.0 - std::exp(1.0) + 20.0 + 2.718282);
  EXPECT_NEAR(f, 1.7154e-7, 1e-11);
}

TEST_F(ProblemFixture, ObjectiveTakesRootOfOneOverNOnly) {
  Point x;
  x(1) = 1.0;
  x(2) = 2.0;
  x(3) = 3.0;
  double f = 0.0;
  Problem::PROG_K(x, f, 3);
  // 1 + 4 + 9 = 14. The sum of squares multiplies the root instead of standing under it.
  double s1 = 14.0;
  double s2 = std::cos(2.0 * 3.141593 * 1.0) + std::cos(2.0 * 3.141593 * 2.0) +
              std::cos(2.0 * 3.141593 * 3.0);
  double want = -20.0 * std::exp(-(0.2 * std::sqrt(1.0 / 3) * s1)) - std::exp(s2 / 3) + 20.0 + 2.718282;
  EXPECT_EQ(f, want);
}

TEST_F(ProblemFixture, InequalitiesAreTheBoxAndOnlyNineqAreTaken) {
  s.NINEQ = 3;
  s.CVAL(4) = 77.0;
  s.XEVAL(1) = 1.5;
  s.XEVAL(2) = -2.0;
  p.QROBLM(2);
  // Each variable gives its upper bound first, then its lower: 30 - 1.5, 1.5 + 30, 30 - (-2).
  EXPECT_EQ(s.CVAL(1), 28.5);
  EXPECT_EQ(s.CVAL(2), 31.5);
  EXPECT_EQ(s.CVAL(3), 32.0);
  EXPECT_EQ(s.CVAL(4), 77.0);  // beyond NINEQ: untouched
  EXPECT_EQ(s.NHCALL, 1);
  EXPECT_EQ(s.NINCALL, 1);
}

TEST_F(ProblemFixture, EqualitiesOnlyCountAndGiveZero) {
  s.NEQ = 2;
  s.CVAL(1) = 5.0;
  s.CVAL(2) = 6.0;
  p.QROBLM(1);
  EXPECT_EQ(s.CVAL(1), 0.0);
  EXPECT_EQ(s.CVAL(2), 0.0);
  EXPECT_EQ(s.NEQCALL, 1);
  p.QROBLM(7);  // any code other than 2 and 3 means equalities
  EXPECT_EQ(s.NEQCALL, 2);
}

TEST_F(ProblemFixture, ObjectiveCountedForMethodsOneAndFiveOnly) {
  for (int method : {0, 1, 5, 3}) {
    s.METHOD = method;
    // Only NFCALL restarts for each method; NKCALL runs on and reaches 4.
    s.NFCALL = 0;
    p.QROBLM(3);
    EXPECT_EQ(s.NFCALL, (method == 1 || method == 5) ? 1 : 0) << method;
  }
  EXPECT_EQ(s.NKCALL, 4);
}

TEST_F(ProblemFixture, JointModeReusesTheConstraintCallsValue) {
  s.EVAL_JOINT = 1;
  // Before any constraint call the zero point takes the initial value 0.0.
  p.QROBLM(3);
  EXPECT_EQ(s.CVAL(5), 0.0);
  EXPECT_EQ(s.NKCALL, 0);

  s.XEVAL(1) = 0.25;
  s.XEVAL(2) = -0.75;
  p.QROBLM(2);
  double fj = s.FJOINT;
  p.QROBLM(3);
  p.QROBLM(3);
  EXPECT_EQ(s.CVAL(5), fj);
  EXPECT_EQ(s.NKCALL, 0);
  // One representable step is enough, so the points are compared exactly, without a tolerance.
  s.XEVAL(2) = std::nextafter(-0.75, 0.0);  // any change calls the objective
  p.QROBLM(3);
  EXPECT_EQ(s.NKCALL, 1);
  EXPECT_NE(s.CVAL(5), fj);
}

TEST_F(ProblemFixture, CountersAcrossRuns) {
  p.QROBLM(2);
  p.QROBLM(2);
  // This zeroes NINCALL but not the running total NHCALL, so the next call gives 2 + 1 = 3 in
  // both.
  p.QODSBS();
  EXPECT_EQ(s.NINCALL, 0);
  EXPECT_EQ(s.NEQCALL, 0);
  p.QROBLM(2);
  EXPECT_EQ(s.NINCALL, 3);  // jumps back to the running total
  EXPECT_EQ(s.NHCALL, 3);
}

TEST_F(ProblemFixture, RelativeModeMapsCoordinatesForThePopulationOnly) {
  s.SCALE_ON = 1;
  s.SCALE(1) = 2.0;
  s.SHIFT(1) = 1.0;
  s.SCALE(2) = 1.0;
  s.SHIFT(2) = 0.0;
  Point x;
  x(1) = 3.0;
  Values g;
  s.RUN_MODE = 1;
  p.QROBLH(x, g, 2, 4);
  // 3 * 2 + 1 = 7, and the first inequality is then 30 - 7 = 23.
  EXPECT_EQ(s.XH(1), 7.0);
  EXPECT_EQ(g(1), 23.0);
  s.RUN_MODE = 777;
  p.QROBLH(x, g, 2, 4);
  EXPECT_EQ(s.XH(1), 3.0);
}

// The divergence line goes by the report echo rule: during the start listing
// of a display run OUT_UNIT is the log, and the console must see it too.  The
// stop it raises is marked as the run's divergence, unless the user had
// already asked to stop.
TEST_F(ProblemFixture, DivergenceBoundIsTheSinglePrecisionValue) {
  test::TempDir dir;
  ses.k->text.open(LOG, "DIALOUT2", OpenMode::Replace, CodePage::CP866);
  s.OUT_UNIT = LOG;
  const double bound = 1.0000000150474662e30;
  for (double v : {bound, -bound, std::nan("")}) {
    s.CVAL(5) = v;
    p.check_divergence();
    EXPECT_EQ(s.STOP_FLAG, 0) << v;
  }
  EXPECT_EQ(ses.con.transcript, "");
  s.CVAL(5) = -std::nextafter(bound, 2e30);
  p.check_divergence();
  EXPECT_EQ(s.STOP_FLAG, 1);
  EXPECT_EQ(s.STOP_DIVERGED, 1);
  const std::string line = test::cp866(" AБCOЛЮTHOE ЗHAЧEHИЕ ФУНКЦИИ KAЧЕСТВА ПPEBЫШAET 10**30 -  -0.100E+31\r\n");
  EXPECT_EQ(ses.con.transcript, line);

  // A key stop first: the divergence after it leaves the stop the user's.
  s.STOP_FLAG = 0;
  s.STOP_DIVERGED = 0;
  ses.con.key_at(1, '1');
  s.XEVAL(1) = 0.5;
  p.QROBLM(2);
  EXPECT_EQ(s.STOP_FLAG, 1);
  s.CVAL(5) = 1e31;
  p.check_divergence();
  EXPECT_EQ(s.STOP_DIVERGED, 0);
  ses.k->text.close(LOG);
  EXPECT_EQ(dir.read("DIALOUT2"),
            line + test::cp866(" AБCOЛЮTHOE ЗHAЧEHИЕ ФУНКЦИИ KAЧЕСТВА ПPEBЫШAET 10**30 -   0.100E+32\r\n"));
}

TEST_F(ProblemFixture, BuiltInObjectiveNeverDiverges) {
  // Far out of the box the objective stays near 20 + e; even an overflowing
  // map gives a NaN, which passes.
  s.XEVAL(1) = 1e300;
  // The squares overflow to infinity, which drives the first exponential to 0, while the cosines
  // stay within -1 and 1.
  s.XEVAL(2) = -1e300;
  p.QROBLM(3);
  EXPECT_EQ(s.STOP_FLAG, 0);
}

TEST_F(ProblemFixture, KeysStopTheRunAndOtherKeysAreConsumed) {
  struct Case {
    int key;
    int code;
    int stop;
  };
  for (Case c : {Case{'5', 0, 0}, Case{'8', 8, 1}, Case{'9', 9, 1}, Case{'1', 1, 1},
                 Case{' ', 0, 0}}) {
    // A fresh session keeps counters and the stop flag from leaking between keys.
    Session ses2;
    SharedState& s2 = ses2.k->s;
    s2.NVAR = 2;
    s2.NINEQ = 4;
    s2.IOBJ = 5;
    // The key arrives at the second poll, so the first evaluation must leave the stop flag at 0.
    ses2.con.key_at(2, c.key);
    ses2.k->problem.QROBLM(2);
    EXPECT_EQ(s2.STOP_FLAG, 0);
    ses2.k->problem.QROBLM(2);
    EXPECT_EQ(s2.KEYCODE, c.code) << char(c.key);
    EXPECT_EQ(s2.STOP_FLAG, c.stop) << char(c.key);
    EXPECT_EQ(ses2.con.pauses, c.key == ' ' ? 1 : 0);
    EXPECT_EQ(s2.NHCALL, 2);  // the evaluation still takes place
    ses2.k->problem.QROBLM(2);
    EXPECT_EQ(s2.KEYCODE, 0);  // the key was consumed
  }
}

// In English, on a terminal, a pause and a stop request each say so in one
// line; a transcript (no terminal) and the Russian dialogue never get them.
TEST(KeyNotices, OneLineForAPauseAndForAStopRequestOnAnEnglishTerminal) {
  struct Case {
    int run_mode;
    int key;
    const char* line;  // on an English terminal; null: none
  };
  for (Case c : {Case{777, ' ', "paused - press Enter to go on"}, Case{777, '1', "stop requested"},
                 Case{777, '8', "stop requested"}, Case{777, '9', "stop requested"}, Case{777, '5', nullptr},
                 Case{1, ' ', "paused - press Enter to go on"}, Case{1, '1', "stop requested"},
                 Case{1, '8', nullptr}, Case{1, '9', nullptr}}) {
    for (bool english : {false, true})
      for (bool terminal : {false, true}) {
        Session ses;
        ses.k->s.RUN_MODE = c.run_mode;
        ses.k->text.set_language(english ? Language::English : Language::Russian);
        ses.con.terminal_output = terminal;
        ses.con.key_at(1, c.key);
        // A question left open on the line: the notice stands on a line of its own.
        ses.k->text.write(CONSOLE, "(A,$)", {" ? "});
        ses.k->problem.QLSKEY();
        const std::string want = english && terminal && c.line ? std::string(" ? \r\n") + c.line + "\r\n" : " ? ";
        EXPECT_EQ(ses.con.transcript, want) << c.run_mode << " " << char(c.key) << english << terminal;
      }
  }
}

}  // namespace
}  // namespace kvam
