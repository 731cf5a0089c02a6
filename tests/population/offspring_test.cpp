// GEN_CHILD: the draws per gene and the child they make; GEN_SCATTER: the
// smoothed scatter and its history; the refinement notices.
#include <gtest/gtest.h>

#include <functional>

#include "population/population_support.h"

namespace kvam {
namespace {

using test::PopRun;
using test::rec;
using test::RefQnd;
using test::RefRandom;

// Seeds both the program's generator and RefRandom, so the reference can replay the same draws.
constexpr std::int32_t SEED = 123456789;

// One gene (N = 1) with its branches forced by the probabilities: a
// probability of 2 always passes a "r < p" or "r <= p" test, -1 always fails
// it; a gate of 1.0 is never exceeded, one of -1 always.
struct GeneCase {
  // With best equal to parent, the choice between them does not affect the child. Range and
  // scatter both zero put the gene in the zero area.
  const char* name;
  double best, parent, range, scatter;
  int integer;
  int mode;
  double take_best, gate, p_local;
  int step_source;
  double jump;
  int randoms, qnds;  // draws expected for the gene
  // The child from the RANDOM draws r[0..] and the QND draws q[0..].
  std::function<double(const std::vector<double>& r, const std::vector<double>& q)> child;
};

// Found by GoogleTest through the namespace of GeneCase, so it must stay beside it; without it a
// failure would print the raw bytes of the struct.
void PrintTo(const GeneCase& c, std::ostream* os) { *os << c.name; }

// The parameterized cases run under the suite name Cases/Gene, so the plain TEST(Gene, ...) tests
// below do not share this fixture.
class Gene : public ::testing::TestWithParam<GeneCase> {};

TEST_P(Gene, DrawsInTheirOrderAndTheChild) {
  const GeneCase& c = GetParam();
  PopRun run;
  Population& p = run.pop;
  PopulationSettings& st = p.settings;
  p.N = 1;
  st.MUTATION_MODE = c.mode;
  st.P_TAKE_BEST = c.take_best;
  st.MUTATION_GATE = c.gate;
  st.P_LOCAL = c.p_local;
  st.STEP_SOURCE = c.step_source;
  // GEN_CHILD works with LOCAL_PROB and ZERO_LIMIT, not only with the settings behind them, so a
  // test that calls it directly has to fill them in.
  p.LOCAL_PROB = c.p_local;
  p.ZERO_LIMIT = st.ZERO_EPS;
  p.MEAN_GAP = 100.0;  // far from convergence
  p.JUMP = c.jump;
  p.BEST(1) = c.best;
  p.PARENT(1) = c.parent;
  p.VAR_RANGE(1) = c.range;
  p.VAR_SCATTER(1) = c.scatter;
  p.INTEGER_VAR(1) = c.integer;
  // These bounds are repeated as literals in fresh() and in the integer cases; change them
  // together.
  run.s.XLO(1) = c.integer ? -50.0 : -30.0;
  run.s.XHI(1) = c.integer ? 50.0 : 30.0;
  run.ses.k->text.random_state = SEED;
  run.ses.k->text.QND(-1, 1, 1, test::QND_SEED);

  ASSERT_TRUE(p.GEN_CHILD());

  RefRandom r{SEED};
  std::vector<double> rs, qs;
  // Six values cover the largest case, which uses five. Child formulas index this list by draw
  // order, so an added or dropped draw in GEN_CHILD shifts the later ones.
  for (int i = 0; i < 6; ++i) rs.push_back(r.next());
  RefQnd q;
  q.seed(test::QND_SEED);
  for (int i = 0; i < 4; ++i) qs.push_back(q.next());
  EXPECT_EQ(RefRandom{SEED}.draws_to(run.ses.k->text.random_state, 10), c.randoms);
  // QND use is measured by taking one more value: after two draws it must be q[2].
  EXPECT_EQ(run.ses.k->text.QND(0, 1, 0, 0.0), qs[static_cast<std::size_t>(c.qnds)]);  // the next QND value
  EXPECT_EQ(p.CHILD(1), c.child(rs, qs));
}

// Maps u onto the real variable's range; u = 0.25 gives 60 * 0.25 - 30 = -15.
double fresh(double u) { return (30.0 - -30.0) * u + -30.0; }

// The first two draws settle best or parent and the gate, so a gene left unmutated costs two. A
// mutation takes r[2] for its size and a further draw for local step or jump; a real jump adds
// r[4]. With step source 2 the size comes from QND, which saves one RANDOM draw. A zero-area gene
// takes its two QND values even when the gate stays closed.
INSTANTIATE_TEST_SUITE_P(
    Cases, Gene,
    ::testing::Values(
        GeneCase{"GateClosedTakesBest", 5, 7, 1, 0, 0, 2, 2, 1.0, 2, 1, 10, 2, 0,
                 [](auto&, auto&) { return 5.0; }},
        GeneCase{"GateClosedTakesParent", 5, 7, 1, 0, 0, 2, -1, 1.0, 2, 1, 10, 2, 0,
                 [](auto&, auto&) { return 7.0; }},
        GeneCase{"ModeTwoParentDiffersFromBest", 5, 7, 1, 0, 0, 2, -1, -1, -1, 1, 10, 2, 0,
                 [](auto&, auto&) { return 7.0; }},
        GeneCase{"OtherModeNeverMutates", 5, 5, 1, 0, 0, 3, 2, -1, -1, 1, 10, 2, 0,
                 [](auto&, auto&) { return 5.0; }},
        GeneCase{"ModeOneMutatesAParentGene", 5, 7, 1, 0, 0, 1, -1, -1, 2, 1, 10, 4, 0,
                 [](auto& r, auto&) { return 7.0 + (2.0 * r[2] - 1.0) * 1.0; }},
        GeneCase{"JumpWithTheDefaultScaleIsAFreshPoint", 5, 5, 1, 0, 0, 2, 2, -1, -1, 1, 10, 5, 0,
                 [](auto& r, auto&) { return fresh(r[2]); }},
        GeneCase{"JumpWithScaleOneMovesByHalfTheRange", 5, 5, 1, 0, 0, 2, 2, -1, -1, 1, 1.0, 5, 0,
                 [](auto& r, auto&) {
                   // r[4] chooses between a fresh point and a move of up to 30 either way; r[2] =
                   // 0.75 would move 5 to 20. SEED fixes r[4], so another seed may compare the
                   // other branch.
                   return r[4] >= 0.5 ? fresh(r[2]) : 5.0 + ((30.0 - -30.0) / 2.0) * (2.0 * r[2] - 1.0) * 1.0;
                 }},
        GeneCase{"LocalStepByTheRange", 5, 5, 0.25, 0, 0, 2, 2, -1, 2, 1, 10, 4, 0,
                 [](auto& r, auto&) { return 5.0 + (2.0 * r[2] - 1.0) * 0.25; }},
        GeneCase{"LocalStepByTheScatter", 5, 5, 0, 0.5, 0, 2, 2, -1, 2, 1, 10, 4, 0,
                 [](auto& r, auto&) { return 5.0 + (2.0 * r[2] - 1.0) * 0.5; }},
        GeneCase{"ZeroAreaAmplitudeFromTwoQnd", 5, 5, 0, 0, 0, 2, 2, -1, 2, 1, 10, 4, 2,
                 [](auto& r, auto& q) { return 5.0 + (2.0 * r[2] - 1.0) * (q[0] * q[1]); }},
        GeneCase{"ZeroAreaWithoutMutation", 5, 5, 0, 0, 0, 2, 2, 1.0, 2, 1, 10, 2, 2,
                 [](auto&, auto&) { return 5.0; }},
        GeneCase{"StepFromQnd", 5, 5, 0.25, 0, 0, 2, 2, -1, 2, 2, 10, 3, 1,
                 [](auto&, auto& q) { return 5.0 + (2.0 * q[0] - 1.0) * 0.25; }},
        GeneCase{"IntegerJumpDrawsNoR3", 5, 5, 1, 0, 1, 2, 2, -1, -1, 1, 10, 4, 0,
                 [](auto& r, auto&) { return std::trunc((-50.0 - 1.0) + (50.0 + 1.0 - -50.0) * r[2]); }},
        GeneCase{"IntegerLocalStepTruncates", 5, 5, 0.3, 0, 1, 2, 2, -1, 2, 1, 10, 4, 0,
                 [](auto& r, auto&) { return std::trunc(5.0 + (2.0 * r[2] - 1.0) * 0.3); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Gene, IntegerLocalStepBelowOneKeepsOrMovesTowardZero) {
  // 5 + 0.3 gives 5, 5 - 0.3 gives 4, -5 + 0.3 gives -4.
  PopRun run;
  Population& p = run.pop;
  p.N = 1;
  p.settings.P_LOCAL = 2;
  p.LOCAL_PROB = 2;
  p.ZERO_LIMIT = p.settings.ZERO_EPS;
  p.MEAN_GAP = 100;
  p.INTEGER_VAR(1) = 1;
  p.VAR_RANGE(1) = 0.3;
  int seen = 0;
  for (int n = 0; n < 50; ++n) {
    for (double v : {5.0, -5.0}) {
      p.BEST(1) = p.PARENT(1) = v;
      // The largest seed, 7 + 49 * 40000000 = 1960000007, still fits in 32 bits and lies below the
      // generator's modulus.
      const std::int32_t seed = 7 + n * 40000000;
      RefRandom r{seed};
      // Drops the draws for best or parent and for the gate; the third one sizes the step.
      r.next(), r.next();
      const double u = r.next();
      run.ses.k->text.random_state = seed;
      p.settings.MUTATION_GATE = -1;
      ASSERT_TRUE(p.GEN_CHILD());
      const double step = (2.0 * u - 1.0) * 0.3;
      // A step away from zero is cut back to v, while one toward zero loses a whole unit: 5 - 0.12
      // = 4.88 becomes 4.
      const double want = (step > 0) == (v > 0) ? v : v - (v > 0 ? 1.0 : -1.0);
      EXPECT_EQ(p.CHILD(1), want) << v << " " << step;
      ++seen;
    }
  }
  EXPECT_EQ(seen, 100);
}

TEST(Gene, NearConvergenceSwitchesToTheNearProbabilityAndThreshold) {
  PopRun run;
  Population& p = run.pop;
  p.N = 2;
  p.LOCAL_PROB = p.settings.P_LOCAL;
  p.ZERO_LIMIT = p.settings.ZERO_EPS;
  p.settings.MUTATION_GATE = -1;
  p.MEAN_GAP = 1.0;  // equal to CLOSE_PERCENT counts as close
  for (int j = 1; j <= 2; ++j) {
    p.BEST(j) = p.PARENT(j) = 1.0;
    p.VAR_RANGE(j) = 1.0;
    p.VAR_SCATTER(j) = 0.0;
  }
  ASSERT_TRUE(p.GEN_CHILD());
  // Both genes are collapsed here. The probability is set gene by gene and keeps what the last
  // gene chose, which is why the next call still ends at 0.5 although gene 1 is spread.
  EXPECT_EQ(p.LOCAL_PROB, 0.5);
  EXPECT_EQ(p.ZERO_LIMIT, 9.999999747378752e-05);
  // A scatter above the limit sets the local probability back.
  p.VAR_SCATTER(1) = 1.0;
  ASSERT_TRUE(p.GEN_CHILD());
  EXPECT_EQ(p.LOCAL_PROB, 0.5);  // gene 2 made it near again
  p.VAR_SCATTER(2) = 1.0;
  ASSERT_TRUE(p.GEN_CHILD());
  // This is 0.9 rounded to single precision; a plain 0.9 would not compare equal.
  EXPECT_EQ(p.LOCAL_PROB, 0.8999999761581421);
}

TEST(Gene, IntegerJumpCoversMinusFiftyToFortyNineWithZeroTwice) {
  // trunc(-51 + 101 u) over u in (0, 1): -50..49, zero from both sides.
  std::vector<int> count(101, 0);
  RefRandom r;
  for (int n = 0; n < 200000; ++n) {
    // The formula is repeated here and not reached through GEN_CHILD, so a change to the integer
    // jump has to be made here too.
    const double v = std::trunc((-50.0 - 1.0) + (50.0 + 1.0 - -50.0) * r.next());
    ASSERT_GE(v, -50.0);
    ASSERT_LE(v, 49.0);
    ++count[static_cast<std::size_t>(v + 50)];
  }
  // Zero collects u over a width of 2 / 101, its neighbours over 1 / 101: about 3960 hits against
  // 1980. The factor 3 / 2 leaves room for chance.
  EXPECT_GT(count[50], count[49] * 3 / 2);
  EXPECT_EQ(count[100], 0);
}

TEST(Gene, KeyOneBeforeAGeneStopsWithoutDrawing) {
  PopRun run;
  Population& p = run.pop;
  p.N = 3;
  p.settings.MUTATION_GATE = 1.0;  // two draws per gene
  // The key arrives at the second poll, which comes before gene 2 draws anything, so the state
  // stands two draws past SEED.
  run.ses.con.key_at(2, '1');
  run.ses.k->text.random_state = SEED;
  EXPECT_FALSE(p.GEN_CHILD());
  EXPECT_EQ(RefRandom{SEED}.draws_to(run.ses.k->text.random_state, 10), 2);  // gene 1 only
}

TEST(Gene, NinePressedTwiceThenEightGiveTenthThenOne) {
  PopRun run;
  Population& p = run.pop;
  p.N = 3;
  p.JUMP = 10.0;
  p.settings.MUTATION_GATE = 1.0;
  // One key is taken per gene. A 9 divides JUMP by ten and an 8 multiplies it, each printing the
  // new value: 10 to 1, to 0.1, back to 1.
  run.ses.con.key_at(1, '9');
  run.ses.con.key_at(2, '9');
  run.ses.con.key_at(3, '8');
  ASSERT_TRUE(p.GEN_CHILD());
  EXPECT_EQ(run.ses.con.transcript, test::cp866(rec({1.0}) + "\r\n" + rec({0.1}) + "\r\n" + rec({1.0}) + "\r\n"));
  EXPECT_EQ(p.JUMP, 1.0);
}

// ---- scatter and notices -----------------------------------------------------

TEST(Scatter, HistoryShiftsForAllVariablesOnlyWhenOneIsSpread) {
  PopRun run;
  Population& p = run.pop;
  p.N = 2;
  p.settings.POP_SIZE = 4;
  p.settings.INTERIM_FILES = 1;
  // GEN_SCATTER is called without GENET_ALGOR, so the test opens the unit for the notices itself.
  run.ses.k->text.open(TARGET_UNIT, TARGET_FILE, OpenMode::Replace, CodePage::CP1251);
  p.ZERO_LIMIT = p.settings.ZERO_EPS;
  // Variable 1 is 3 in every member and has no scatter of its own; variable 2 alternates between 0
  // and 2.
  const double v2[] = {0, 2, 0, 2};
  for (int k = 1; k <= 4; ++k) p.a->INTERIM(k, 1) = 3.0, p.a->INTERIM(k, 2) = v2[k - 1];
  auto& h = p.a->SCATTER_HISTORY;
  h(1, 3) = 0.25;  // an older scatter of variable 1
  p.GEN_SCATTER();
  // Variable 2: mean 1, mean absolute deviation 1, stored in slot 5, shifted.
  EXPECT_EQ(h(2, 5), 1.0);
  EXPECT_EQ(h(2, 4), 1.0);
  EXPECT_EQ(h(1, 2), 0.25);  // variable 1 shifted too
  EXPECT_EQ(h(1, 3), 0.0);
  // Only filled slots count in the mean: 0.25 / 1, not 0.25 / 5 = 0.05.
  EXPECT_EQ(p.VAR_SCATTER(1), 0.25);  // the mean of its history slots above the limit
  EXPECT_EQ(p.VAR_SCATTER(2), 1.0);

  // All collapsed: no slot written, no shift; the history still supplies it.
  for (int k = 1; k <= 4; ++k) p.a->INTERIM(k, 2) = 1.0;
  // Clears the last value variable 1 had left, so nothing in its history can supply a scatter.
  h(1, 2) = 0.0;
  p.GEN_SCATTER();
  EXPECT_EQ(h(2, 5), 1.0);
  EXPECT_EQ(h(2, 4), 1.0);
  // A shift would have moved the 1.0 from slot 4 into this slot.
  EXPECT_EQ(h(2, 3), 0.0);
  EXPECT_EQ(p.VAR_SCATTER(2), 1.0);
  EXPECT_EQ(p.VAR_SCATTER(1), 0.0);

  // Notices: variable 1 needs refinement (after the second update only).
  run.ses.k->text.flush_all();
  // The first update still had 0.25 for variable 1 and wrote nothing, so a single line is
  // expected.
  auto T = run.lines(TARGET_FILE);
  ASSERT_EQ(T.size(), 1u);
  EXPECT_EQ(T[0], rec({1, "переменная в НУЛЕВОЙ области - необходима ДОВОДКА"}));
}

TEST(Scatter, ZeroAreaGeneWritesItsNoticeOnlyWithInterimFiles) {
  for (int files : {0, 1}) {
    PopRun run;
    Population& p = run.pop;
    p.N = 2;
    p.settings.INTERIM_FILES = files;
    p.settings.MUTATION_GATE = 1.0;
    // Opened in both passes, so an empty result means that no notice was written.
    run.ses.k->text.open(TARGET_UNIT, TARGET_FILE, OpenMode::Replace, CodePage::CP1251);
    p.ZERO_LIMIT = p.settings.ZERO_EPS;
    p.VAR_RANGE(1) = 1.0;
    p.VAR_RANGE(2) = 9.999999974752427e-07;  // equal to the limit: in the zero area
    ASSERT_TRUE(p.GEN_CHILD());
    run.ses.k->text.flush_all();
    auto T = run.lines(TARGET_FILE);
    if (files == 0) {
      EXPECT_TRUE(T.empty());
    } else {
      ASSERT_EQ(T.size(), 1u);
      EXPECT_EQ(T[0], rec({2, "переменная в НУЛЕВОЙ области - ВЫПОЛНЯЕТСЯ ДОВОДКА"}));
    }
  }
}

}  // namespace
}  // namespace kvam
