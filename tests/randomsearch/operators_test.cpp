// The numerical operators of the gradient-random search: scale control,
// bell-shaped components, trial generation, evaluation, the difference set
// and its linear solver.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/session.h"

namespace kvam {
namespace {

using test::Session;
using test::TempDir;

// The generator S := 5 S mod 2^35, scaled to [A, B): written here from its
// definition to predict the search's draws.
struct Qnd {
  double S = 0.0;
  double next(int A, int B) {
    S = std::fmod(5.0 * S, 34359738368.0);
    return (double(B) - double(A)) * (S / 34359738368.0) + double(A);
  }
};

// A session with the built-in problem of N variables and 2N inequalities,
// the first M of them functional, as the driver leaves it before a run.
struct Fixture {
  TempDir dir;
  Session ses;
  Kvam& k;
  SharedState& s;
  RandomSearch& rs;
  Fixture(int N, int M, std::vector<std::string> lines = {})
      : ses(std::move(lines)), k(*ses.k), s(ses.k->s), rs(ses.k->random_search) {
    k.text.open(2, "CON", OpenMode::Replace, CodePage::CP866);
    k.text.open(4, "DIALOUT2", OpenMode::Replace, CodePage::CP866);
    s.RUN_MODE = 777;
    s.EVAL_JOINT = 2;
    s.METHOD = 5;
    s.NVAR = N;
    s.NX = N;
    s.NEQ = 0;
    s.NINEQ = 2 * N;
    s.NFUNC = M;
    s.IQ_FIRST = 1;
    s.IQ_LAST = 2 * N;
    s.IOBJ = 2 * N + 1;
    s.MP = 2 * N;
    s.OUT_UNIT = 2;
    s.DIALOG_MODE = 1;
    s.INPUT_SRC = 1;
    s.BATCH_UNIT = 5;
    s.PRINT_MODE = 1;
    rs.n_ = N;
    rs.m_ = M;
  }
};

// ---- QM ----------------------------------------------------------------------

// The constants of the level table.
struct Level {
  double c_inc, c_dec;
};
const Level LEVELS[] = {
    {2.0, 1.4143099784851074},
    {2.0, 1.100000023841858},
    {2.0, 1.0099999904632568},
    {1.0, 1.0},
};

// QND state after a seeding with s0 such that the next draw is close to v.
double seed_for(double v) { return v * 34359738368.0 / 25.0; }

struct QmCase {
  int level, rule;
  double v;              // next QND(0, 1) value (rules 2 and 4)
  std::string outcomes;  // S success, F failure, in order
  std::string effect;    // per outcome: * multiplied by C_INC, / divided by C_DEC, = unchanged
};

TEST(RandomSearchQM, EveryRuleAtEveryLevel) {
  const QmCase cases[] = {
      // Rule 1 (and any value other than 2, 3, 4): always.
      {1, 1, 0, "SF", "*/"},
      {2, 1, 0, "SF", "*/"},
      {3, 1, 0, "SF", "*/"},
      {1, 0, 0, "SF", "*/"},
      {1, 7, 0, "SF", "*/"},
      // Rule 2: with probability P_SUCC after a success, P_FAIL after a failure.
      {1, 2, 0.1, "S", "*"},
      {1, 2, 0.1, "F", "/"},
      {1, 2, 0.6, "S", "="},   // 0.6 >= P_SUCC 0.5
      {1, 2, 0.6, "F", "/"},   // 0.6 < P_FAIL 0.7
      {1, 2, 0.75, "F", "="},  // 0.75 >= P_FAIL
      {2, 2, 0.1, "S", "*"},   // 0.1 < 0.2
      {2, 2, 0.3, "S", "="},
      {2, 2, 0.75, "F", "/"},  // 0.75 < 0.8
      {3, 2, 0.1, "S", "="},   // P_SUCC 0.0013
      {3, 2, 0.85, "F", "/"},  // 0.85 < 0.9
      // Rule 3: the accumulator 0.6 grows by D_ADD; above 2 it multiplies.
      {1, 3, 0, "SSSS", "===*"},  // 1.0, 1.4, 1.8, 2.2
      {2, 3, 0, "SSS", "==*"},    // 1.2, 1.8, 2.4
      {3, 3, 0, "SSS", "==*"},
      // ... and shrinks by D_MUL; below ACC_LIM it divides: 0.6 * 0.95^14 < 0.3.
      {1, 3, 0, "FFFFFFFFFFFFFFF", "=============//"},
      // Rule 4: the same against a random threshold w.
      {1, 4, 0.1, "S", "*"},   // 0.1 * 2 < 1.0
      {1, 4, 0.1, "F", "/"},   // 0.1 * 0.57 < 0.3
      {1, 4, 0.75, "F", "="},  // 0.75 * 0.57 >= 0.3
      // Level 4 leaves the scale alone under every rule.
      {4, 1, 0, "SFSF", "===="},
      {4, 2, 0.1, "S", "="},
      {4, 2, 0.1, "F", "="},
      {4, 3, 0, "SSSSFFFFFFFFFFFFFFFFFFFFFF", "=========================="},
      {4, 4, 0.1, "S", "="},
      {4, 4, 0.1, "F", "="},
  };
  for (const QmCase& c : cases) {
    Fixture fx(2, 1);
    fx.rs.set_level(c.level);
    ASSERT_EQ(c.outcomes.size(), c.effect.size()) << c.outcomes;
    double step = 1.0, want = 1.0;
    for (std::size_t j = 0; j < c.outcomes.size(); ++j) {
      if (c.v != 0) fx.k.text.QND(0, 1, 1, seed_for(c.v));
      fx.rs.QM(c.outcomes[j] == 'S' ? 1 : 0, c.rule, step);
      const Level& L = LEVELS[c.level - 1];
      if (c.effect[j] == '*') want = want * L.c_inc;
      if (c.effect[j] == '/') want = want / L.c_dec;
      EXPECT_EQ(step, want) << "level " << c.level << " rule " << c.rule << " outcomes "
                            << c.outcomes << " at " << j;
    }
  }
}

TEST(RandomSearchQM, LevelConstantsAndAccumulatorStart) {
  Fixture fx(2, 1);
  fx.rs.set_level(1);
  EXPECT_EQ(fx.rs.C_DEC, 1.4143099784851074);  // the single-precision 1.41431, not the root of 2
  EXPECT_EQ(fx.rs.ACC, 0.6000000238418579);
  EXPECT_EQ(fx.rs.ACC_LIM, 0.30000001192092896);
  fx.rs.set_level(3);
  EXPECT_EQ(fx.rs.P_SUCC, 0.0013000000035390258);
  fx.rs.ACC = 5.0;
  fx.rs.set_level(9);  // any other level is level 1, and ACC starts again
  EXPECT_EQ(fx.rs.C_DEC, 1.4143099784851074);
  EXPECT_EQ(fx.rs.P_FAIL, 0.699999988079071);
  EXPECT_EQ(fx.rs.ACC, 0.6000000238418579);
}

// ---- QRM ------------------------------------------------------------------------

TEST(RandomSearchQRM, HalfTheSumOfUniformDrawsWithinItsRange) {
  Fixture fx(2, 1);
  Qnd q;
  fx.k.text.QND(-1, 1, 1, 28395403264.0);
  q.S = 28395403264.0;
  q.next(-1, 1);
  double sum = 0.0;
  for (int j = 0; j < 12; ++j) sum = sum + q.next(-1, 1);
  EXPECT_EQ(fx.rs.QRM(0, 0, 12), 0.5 * sum);
  double lo12 = 1, hi12 = -1, lo2 = 1, hi2 = -1;
  for (int j = 0; j < 20000; ++j) {
    double r = fx.rs.QRM(7, 7, 12);
    lo12 = std::min(lo12, r);
    hi12 = std::max(hi12, r);
    double r2 = fx.rs.QRM(0, 0, 2);
    lo2 = std::min(lo2, r2);
    hi2 = std::max(hi2, r2);
  }
  EXPECT_GE(lo12, -6.0);
  EXPECT_LT(hi12, 6.0);
  EXPECT_LT(lo12, -2.5);  // close to a standard normal value: tails are reached
  EXPECT_GT(hi12, 2.5);
  EXPECT_GE(lo2, -1.0);
  EXPECT_LT(hi2, 1.0);
}

// ---- Q126 -----------------------------------------------------------------------

RandomSearch::Augmented augmented(const std::vector<std::vector<double>>& rows) {
  RandomSearch::Augmented A;
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c < rows[r].size(); ++c) A(int(r) + 1, int(c) + 1) = rows[r][c];
  return A;
}

TEST(RandomSearchQ126, SolvesWithARowExchangeForAZeroPivot) {
  Fixture fx(3, 1);
  // x = (1, 2, 3); the first pivot is zero.
  auto A = augmented({{0, 2, 1, 7}, {1, 1, 1, 6}, {2, 1, 3, 13}});
  Point X;
  ASSERT_TRUE(fx.rs.Q126(3, 4, A, X));
  EXPECT_DOUBLE_EQ(X(1), 1.0);
  EXPECT_DOUBLE_EQ(X(2), 2.0);
  EXPECT_DOUBLE_EQ(X(3), 3.0);
  auto B = augmented({{4, 7}});
  ASSERT_TRUE(fx.rs.Q126(1, 2, B, X));
  EXPECT_EQ(X(1), 7.0 / 4.0);
}

TEST(RandomSearchQ126, ReportsASingularSystem) {
  Fixture fx(3, 1);
  Point X;
  X(1) = X(2) = 42.0;
  auto A = augmented({{1, 2, 3}, {2, 4, 6}});  // dependent rows
  EXPECT_FALSE(fx.rs.Q126(2, 3, A, X));
  auto B = augmented({{0, 1, 1}, {0, 2, 2}});  // a zero column
  EXPECT_FALSE(fx.rs.Q126(2, 3, B, X));
  EXPECT_EQ(X(1), 42.0);
  EXPECT_EQ(X(2), 42.0);
}

TEST(RandomSearchQ126, ManyRightSidesAtOnceGiveQ126sSolutionsToTheLastBit) {
  Fixture fx(3, 1);
  Qnd q;
  q.S = 12345678.0;
  for (int n : {1, 2, 5, 17, 50}) {
    const int R = 7;
    RandomSearch::ManySides A;
    for (int r = 1; r <= n; ++r)
      for (int c = 1; c <= n + R; ++c) A(r, c) = q.next(-1, 1);
    A(1, 1) = 0.0;  // a row exchange at the first pivot
    if (n > 2) A(2, 2) = 0.0;  // and a zero on the diagonal further down
    RandomSearch::ManySides work = A;
    RandomSearch::Solutions X;
    ASSERT_EQ(fx.rs.solve_sides(n, R, work, X), n > 1) << n;
    if (n == 1) continue;  // a 1 x 1 system with a zero coefficient is singular
    for (int side = 1; side <= R; ++side) {
      RandomSearch::Augmented one;
      for (int r = 1; r <= n; ++r) {
        for (int c = 1; c <= n; ++c) one(r, c) = A(r, c);
        one(r, n + 1) = A(r, n + side);
      }
      Point x;
      ASSERT_TRUE(fx.rs.Q126(n, n + 1, one, x));
      for (int i = 1; i <= n; ++i) EXPECT_EQ(X(side, i), x(i)) << n << " " << side << " " << i;
    }
  }
}

// ---- QNIKOL ---------------------------------------------------------------------

TEST(RandomSearchQNIKOL, InfeasiblePointsSkipTheObjective) {
  Fixture fx(2, 2);
  Point x;
  x(1) = 31.0;  // 30 - x1 < 0: the first functional constraint fails
  x(2) = 0.0;
  Values V;
  int infeas = 0;
  double F = -7.0;
  fx.rs.QNIKOL(x, V, infeas, 0, F, 2, 2);
  EXPECT_EQ(infeas, 1);
  EXPECT_EQ(F, -7.0);
  EXPECT_EQ(fx.s.NFCALL, 0);
  EXPECT_EQ(V(1), -1.0);
  EXPECT_EQ(V(2), 61.0);
  EXPECT_EQ(fx.rs.VIOL_LIST(1), 1);
  EXPECT_EQ(fx.rs.VIOL_LIST(2), 0);

  x(1) = 0.0;
  fx.rs.QNIKOL(x, V, infeas, 0, F, 2, 2);
  EXPECT_EQ(infeas, 0);
  EXPECT_EQ(fx.rs.VIOL_LIST(1), 0);
  EXPECT_EQ(fx.s.NFCALL, 1);
  double want;
  Problem::PROG_K(x, want, 2);
  EXPECT_EQ(F, want);

  // Without inequalities every constraint value is 1.0 and only the objective is evaluated.
  fx.s.NINEQ = 0;
  fx.s.IOBJ = 1;
  int calls = fx.s.NHCALL;
  fx.rs.QNIKOL(x, V, infeas, 0, F, 2, 2);
  EXPECT_EQ(fx.s.NHCALL, calls);
  EXPECT_EQ(V(1), 1.0);
  EXPECT_EQ(V(2), 1.0);
  EXPECT_EQ(F, want);
}

// ---- GEN_TRIAL -------------------------------------------------------------------

TEST(RandomSearchGenTrial, CoordinateWiseRhythmElevenThenTwelveEach) {
  Fixture fx(3, 1);
  RandomSearch& rs = fx.rs;
  rs.MULTI = 0;
  rs.GRAD_GROWS = 0;
  rs.SEARCH_SCALE = 0.5;
  for (int i = 1; i <= 3; ++i) {
    rs.XL(i) = -1.0;
    rs.XU(i) = 1.0;
    rs.HALF(i) = 1.0;
    rs.XBEST(i) = 0.0;
  }
  rs.COORD = 1;
  rs.COORD_LEFT = 10;
  std::string seq;
  Point x;
  for (int trial = 1; trial <= 40; ++trial) {
    if (trial == 12) rs.XBEST(2) = 0.25;  // the trial moving on keeps the old base
    ASSERT_TRUE(rs.GEN_TRIAL(x));
    seq += char('0' + rs.COORD);
    for (int i = 1; i <= 3; ++i) {
      if (i == rs.COORD) continue;
      EXPECT_EQ(x(i), rs.XBEST(i)) << "trial " << trial;
    }
    if (trial == 12) {
      EXPECT_EQ(x(2), rs.RDIR(2) * 0.5 * 1.0 + 0.0);
    }
    if (trial == 13) {
      EXPECT_EQ(x(2), rs.RDIR(2) * 0.5 * 1.0 + 0.25);
    }
  }
  EXPECT_EQ(seq, std::string(11, '1') + std::string(12, '2') + std::string(12, '3') +
                     std::string(5, '1'));
}

TEST(RandomSearchGenTrial, GradientComponentDroppedFromTheEleventhFailedTry) {
  Fixture fx(1, 1);
  RandomSearch& rs = fx.rs;
  fx.s.FEAS_ON = 1;  // sums of 12 uniforms
  rs.MULTI = 1;
  rs.GRAD_GROWS = 1;
  rs.RWEIGHT = 0.5;
  rs.GWEIGHT = 0.5;
  rs.GDIR(1) = 100.0;  // always far out of the box
  rs.XL(1) = -1.0;
  rs.XU(1) = 1.0;
  rs.HALF(1) = 1.0;
  rs.XBASE(1) = 0.0;
  rs.SEARCH_SCALE = 1.0;
  fx.k.text.QND(-1, 1, 1, 28395403264.0);
  Qnd q;
  q.S = 28395403264.0;
  q.next(-1, 1);
  auto qrm = [&] {
    double sum = 0.0;
    for (int j = 0; j < 12; ++j) sum = sum + q.next(-1, 1);
    return 0.5 * sum;
  };
  // Eleven tries with the gradient component fail; from the twelfth on the
  // trial is 0.5 r, accepted when |0.5 r| <= 1.
  for (int j = 0; j < 11; ++j) qrm();
  double r = qrm();
  while (std::fabs(0.5 * r) > 1.0) r = qrm();
  Point x;
  ASSERT_TRUE(rs.GEN_TRIAL(x));
  EXPECT_EQ(rs.GDIR(1), 0.0);
  EXPECT_EQ(rs.RDIR(1), r);
  EXPECT_EQ(x(1), 0.5 * r);
}

TEST(RandomSearchGenTrial, PlainUniformsWithoutTheFeasibleStartSearchAndStops) {
  Fixture fx(2, 1);
  RandomSearch& rs = fx.rs;
  fx.s.FEAS_ON = 0;
  rs.MULTI = 1;
  rs.GRAD_GROWS = 0;
  rs.RWEIGHT = 0.3;  // reset to 1 and 0 when the weight does not grow
  rs.GWEIGHT = 0.7;
  rs.GDIR(1) = rs.GDIR(2) = 5.0;
  rs.SEARCH_SCALE = 0.25;  // every draw lies in the box
  for (int i = 1; i <= 2; ++i) {
    rs.XL(i) = -30.0;
    rs.XU(i) = 30.0;
    rs.HALF(i) = 30.0;
    rs.XBASE(i) = 1.0;
  }
  fx.k.text.random_state = 1;
  double u1 = double(fx.k.text.RANDOM()), u2 = double(fx.k.text.RANDOM());
  fx.k.text.random_state = 1;
  Point x;
  ASSERT_TRUE(rs.GEN_TRIAL(x));
  EXPECT_EQ(rs.RWEIGHT, 1.0);
  EXPECT_EQ(rs.GWEIGHT, 0.0);
  EXPECT_EQ(rs.RDIR(1), 2.0 * u1 - 1.0);
  EXPECT_EQ(rs.RDIR(2), 2.0 * u2 - 1.0);
  EXPECT_EQ(x(1), rs.RDIR(1) * 0.25 * 30.0 + 1.0);
  EXPECT_EQ(x(2), rs.RDIR(2) * 0.25 * 30.0 + 1.0);

  fx.s.STOP_FLAG = 1;
  EXPECT_FALSE(rs.GEN_TRIAL(x));
}

// ---- GRAD_UPDATE ----------------------------------------------------------------

// Two variables, one functional constraint; the base at the origin.  The
// objective 3 x1 - x2 and the constraint x1 + 2 x2 + 5 are linear, so the
// difference systems give their gradients exactly.
struct GradFixture : Fixture {
  GradFixture() : Fixture(2, 1) {
    rs.GCOEF = 1.0;
    rs.MINMAX = 1;
    rs.CNORM(1) = 2.0;
    rs.ISLOT = 1;
    rs.GRAD_READY = false;
    rs.GDIR.fill(0.0);
    rs.VBASE(1) = 0.0;
    rs.VBASE(2) = 0.0;
    rs.VBASE(3) = 0.0;
    rs.VBASE(4) = 5.0;
  }
  bool offer(double x1, double x2, double (*fg)(double, double) = nullptr) {
    Point x;
    x(1) = x1;
    x(2) = x2;
    Values V;
    V(1) = fg ? fg(x1, x2) : x1 + 2 * x2 + 5;
    return rs.GRAD_UPDATE(x, 3 * x1 - x2, V);
  }
};

TEST(RandomSearchGradUpdate, RejectsUnchangedCoordinatesAndProportionalDifferences) {
  GradFixture fx;
  EXPECT_TRUE(fx.offer(1, 1));
  EXPECT_EQ(fx.rs.ISLOT, 2);
  EXPECT_FALSE(fx.offer(1, 0));   // x2 as at the base
  EXPECT_FALSE(fx.offer(0, -3));  // x1 as at the base
  EXPECT_FALSE(fx.offer(2, 2));   // proportional to (1, 1)
  EXPECT_FALSE(fx.offer(-0.5, -0.5));
  EXPECT_EQ(fx.rs.ISLOT, 2);
  EXPECT_FALSE(fx.rs.GRAD_READY);
  EXPECT_EQ(fx.rs.GDIR(1), 0.0);
}

TEST(RandomSearchGradUpdate, SidewaysDirectionFromAKnownLinearProblem) {
  GradFixture fx;
  EXPECT_TRUE(fx.offer(1, 1));
  EXPECT_TRUE(fx.offer(1, -1));  // completes the set: the gradients are computed
  EXPECT_TRUE(fx.rs.GRAD_READY);
  EXPECT_EQ(fx.rs.ISLOT, 1);
  // G = (3, -1), g = (1, 2), D = 1: h = D/|G|^2 G - g = (-0.7, -2.1), orthogonal
  // to G; c = 2^2 / (2^2 + 4^2) with the constraint value 4 at the trial;
  // minimizing negates.
  double L = std::sqrt(0.7 * 0.7 + 2.1 * 2.1);
  EXPECT_NEAR(fx.rs.GDIR(1), -(-0.7 / L * 0.2), 1e-12);
  EXPECT_NEAR(fx.rs.GDIR(2), -(-2.1 / L * 0.2), 1e-12);

  // The window rolls: the next accepted trial replaces slot 1 and recomputes;
  // a trial proportional to the one in slot 2 is still rejected.
  EXPECT_FALSE(fx.offer(2, -2));
  fx.rs.MINMAX = 0;
  EXPECT_FALSE(fx.offer(-1, 1));  // proportional to (1, -1) as well
  EXPECT_TRUE(fx.offer(-1, 2));
  EXPECT_EQ(fx.rs.ISLOT, 2);
  double c = 4.0 / (4.0 + 64.0);  // constraint value 8 at (-1, 2)
  EXPECT_NEAR(fx.rs.GDIR(1), -0.7 / L * c, 1e-12);
  EXPECT_NEAR(fx.rs.GDIR(2), -2.1 / L * c, 1e-12);
}

// A hundred functional constraints, the most the sizes admit: the objective
// and the hundred constraints make 101 systems and 101 weights.  Only the
// last constraint leans along the objective's gradient.
TEST(RandomSearchGradUpdate, AHundredConstraintsTheLastOneCounts) {
  Fixture fx(2, 100);
  RandomSearch& rs = fx.rs;
  rs.GCOEF = 1.0;
  rs.MINMAX = 1;
  for (int kk = 1; kk <= 100; ++kk) rs.CNORM(kk) = 2.0;
  for (int i = 1; i <= 3; ++i) rs.VBASE(i) = 0.0;
  for (int kk = 1; kk <= 100; ++kk) rs.VBASE(3 + kk) = 5.0;
  auto offer = [&](double x1, double x2) {
    Point x;
    x(1) = x1;
    x(2) = x2;
    Values V;
    for (int kk = 1; kk <= 99; ++kk) V(kk) = -x1 + 5;
    V(100) = x1 + 2 * x2 + 5;
    return rs.GRAD_UPDATE(x, 3 * x1 - x2, V);
  };
  EXPECT_TRUE(offer(1, 1));
  EXPECT_TRUE(offer(1, -1));
  EXPECT_TRUE(rs.GRAD_READY);
  double L = std::sqrt(0.7 * 0.7 + 2.1 * 2.1);
  EXPECT_NEAR(rs.GDIR(1), -(-0.7 / L * 0.2), 1e-12);
  EXPECT_NEAR(rs.GDIR(2), -(-2.1 / L * 0.2), 1e-12);
}

TEST(RandomSearchGradUpdate, NoContributionWithoutGradientCoefficientOrAlongTheObjective) {
  {
    GradFixture fx;
    fx.rs.GCOEF = 0.0;
    EXPECT_TRUE(fx.offer(1, 1));
    EXPECT_TRUE(fx.offer(1, -1));
    EXPECT_TRUE(fx.rs.GRAD_READY);
    EXPECT_EQ(fx.rs.GDIR(1), 0.0);
    EXPECT_EQ(fx.rs.GDIR(2), 0.0);
  }
  {
    // The constraint -x1 + 5 has a gradient against the objective's: D < 0.
    GradFixture fx;
    auto g = [](double x1, double) { return -x1 + 5; };
    EXPECT_TRUE(fx.offer(1, 1, g));
    EXPECT_TRUE(fx.offer(1, -1, g));
    EXPECT_EQ(fx.rs.GDIR(1), 0.0);
    EXPECT_EQ(fx.rs.GDIR(2), 0.0);
  }
}

TEST(RandomSearchGradUpdate, SingularSystemKeepsThePreviousDirection) {
  // Three pairwise independent differences in one plane: the independence
  // test lets them in, the system is singular.
  Fixture fx(3, 1);
  RandomSearch& rs = fx.rs;
  rs.GCOEF = 1.0;
  rs.MINMAX = 1;
  rs.CNORM(1) = 1.0;
  for (int i = 1; i <= 5; ++i) rs.VBASE(i) = 0.0;
  rs.GDIR(1) = 0.25;
  rs.GDIR(2) = -0.5;
  rs.GDIR(3) = 0.75;
  const double d[3][3] = {{1, 2, 3}, {2, 3, 4}, {3, 5, 7}};
  Values V;
  for (int j = 0; j < 3; ++j) {
    Point x;
    for (int i = 1; i <= 3; ++i) x(i) = d[j][i - 1];
    V(1) = x(1) - x(3);
    EXPECT_TRUE(rs.GRAD_UPDATE(x, x(1) + x(2), V)) << j;
  }
  EXPECT_EQ(rs.singular_skips, 1);
  EXPECT_TRUE(rs.GRAD_READY);
  EXPECT_EQ(rs.ISLOT, 1);
  EXPECT_EQ(rs.GDIR(1), 0.25);
  EXPECT_EQ(rs.GDIR(2), -0.5);
  EXPECT_EQ(rs.GDIR(3), 0.75);
  for (int i = 1; i <= 3; ++i) EXPECT_FALSE(std::isnan(rs.GDIR(i)));
}

TEST(RandomSearchGradUpdate, ConstraintOfTypicalSizeZeroOnItsBoundaryGetsFullWeight) {
  GradFixture fx;
  fx.rs.CNORM(1) = 0.0;
  // The constraint x1 + 2 x2 + 1 is 0 at the second trial (1, -1).
  auto g = [](double x1, double x2) { return x1 + 2 * x2 + 1; };
  fx.rs.VBASE(4) = 1.0;
  EXPECT_TRUE(fx.offer(1, 1, g));
  EXPECT_TRUE(fx.offer(1, -1, g));
  double L = std::sqrt(0.7 * 0.7 + 2.1 * 2.1);
  EXPECT_NEAR(fx.rs.GDIR(1), 0.7 / L, 1e-12);
  EXPECT_NEAR(fx.rs.GDIR(2), 2.1 / L, 1e-12);
}

}  // namespace
}  // namespace kvam
