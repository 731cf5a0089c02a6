// A terminating signal that arrives while the gradient-random search draws
// trial points outside its box, a stretch that evaluates nothing and so never
// polls the keys: the draw loop itself ends the program, through the one path
// that flushes the channels (ProgramExit with 128 + the signal number).
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <thread>

#include "common/signals.h"
#include "support/session.h"
#include "textio/terminal_console.h"

namespace kvam {
namespace {

// A multi-coordinate trial of one coordinate in the box [-1, 1], scale 1,
// plain uniform components in [-1, 1] around the given base.
RandomSearch& one_coordinate_in_unit_box(test::Session& ses, double base) {
  ses.k->s.FEAS_ON = 0;
  RandomSearch& rs = ses.k->random_search;
  rs.n_ = 1;
  rs.MULTI = 1;
  rs.GRAD_GROWS = 0;
  rs.XL(1) = -1.0;
  rs.XU(1) = 1.0;
  rs.HALF(1) = 1.0;
  rs.SEARCH_SCALE = 1.0;
  rs.XBASE(1) = base;
  return rs;
}

TEST(SignalInDrawLoop, EndsADrawThatCanNeverLandInsideTheBox) {
  test::TempDir dir;
  test::Session ses;
  RandomSearch& rs = one_coordinate_in_unit_box(ses, 5.0);  // every draw lands in [4, 6]

  struct sigaction old_int, old_term, old_hup;
  sigaction(SIGINT, nullptr, &old_int);
  sigaction(SIGTERM, nullptr, &old_term);
  sigaction(SIGHUP, nullptr, &old_hup);
  TerminalConsole::install_signal_handlers();

  std::atomic<bool> done{false};
  std::thread sender([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    kill(getpid(), SIGTERM);
    // Without the check the loop would never return: fail instead of hanging.
    for (int i = 0; i < 2000 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!done) {
      std::fprintf(stderr, "the draw loop did not see the signal\n");
      std::_Exit(1);
    }
  });
  Point x;
  // Each trial gives up its draws after a thousand and takes the box's
  // nearest point; trial after trial, the signal comes inside a draw.
  int status = ses.run([&] {
    for (;;) rs.GEN_TRIAL(x);
  });
  done = true;
  sender.join();

  g_pending_signal = 0;
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGTERM, &old_term, nullptr);
  sigaction(SIGHUP, &old_hup, nullptr);
  EXPECT_EQ(status, 128 + SIGTERM);
}

// A base that no draw can bring into the box: after a thousand draws the
// coordinate takes the point of the box nearest the base, or the middle of
// the box for a base that is no number.
TEST(DrawOutsideTheBox, ATrialThatCannotReachTheBoxTakesItsNearestPoint) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double base, expected;
  };
  for (Case c : {Case{5.0, 1.0}, Case{-7.0, -1.0}, Case{nan, 0.0}}) {
    test::Session ses;
    RandomSearch& rs = one_coordinate_in_unit_box(ses, c.base);
    Point x;
    ASSERT_TRUE(rs.GEN_TRIAL(x));
    EXPECT_EQ(x(1), c.expected) << "base " << c.base;
  }
}

}  // namespace
}  // namespace kvam
