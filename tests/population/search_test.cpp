// The population search driver: warm-up, ranking, selection, statistics,
// offspring replacement, shortfall, keys and the end of the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "population/population_support.h"

namespace kvam {
namespace {

using test::ANY_REAL;
using test::cp866;
using test::PopRun;
using test::rec;
using test::RefQnd;
using test::RefRandom;

struct RefMember {
  std::vector<double> x;
  double f;
};

// The initial population with the defaults on the built-in problem: every
// candidate lies in the box, so the first 100 candidates (3000 draws) are the
// members, ranked by a stable sort.
std::vector<RefMember> default_warm_up(RefRandom& r) {
  std::vector<RefMember> m;
  for (int c = 0; c < 100; ++c) {
    RefMember e;
    Point p;
    for (int j = 1; j <= 30; ++j) {
      double v = (30.0 - -30.0) * r.next() + -30.0;
      e.x.push_back(v);
      p(j) = v;
    }
    Problem::PROG_K(p, e.f, 30);
    m.push_back(e);
  }
  std::stable_sort(m.begin(), m.end(), [](const RefMember& a, const RefMember& b) { return a.f < b.f; });
  return m;
}

TEST(Search, WarmUpWithTheDefaultsFillsAfter100CandidatesAnd3000Draws) {
  PopRun run;
  run.pop.settings.GENERATIONS = 1;
  ASSERT_EQ(run.run(), -1);
  RefRandom r;
  std::vector<RefMember> ref = default_warm_up(r);

  // Console: ten progress lines, then the two lines of generation 1.
  std::string want;
  for (int g = 1; g <= 10; ++g) want += cp866(rec({g, "группа особей (", 10, " штук)  получена "})) + "\r\n";
  const Population::Arrays& a = *run.pop.a;
  want += cp866(rec({1, "итерация\u00A0", "  значение целевой функции -", a.INTERIM(1, 31)})) + "\r\n";
  want += cp866(rec({"значение параметра области сходимости -", run.pop.AREA_PARAMETER})) + "\r\n";
  EXPECT_EQ(run.ses.con.transcript, want);

  // Warm-up file.
  auto L = run.lines(WARMUP_FILE);
  std::vector<std::string> w;
  w.push_back(rec({"СТАТИСТИЧЕСКИЙ АНАЛИЗ исходной популяции"}));
  for (int g = 1; g <= 10; ++g) w.push_back(rec({g, "группа\u00A0особей (", 10, " штук) получена\u00A0 "}));
  w.push_back(rec({"диапозоны изменения переменных в начальной популяции"}));
  for (int j = 1; j <= 30; ++j) {
    double lo = 1e30, hi = -1e30;
    for (const auto& m : ref) lo = std::min(lo, m.x[j - 1]), hi = std::max(hi, m.x[j - 1]);
    w.push_back(rec({j, " МИН  - ", lo, " МАКС - ", hi}));
    w.push_back(rec({j, " min_ - ", -30.0, " max_ - ", 30.0}));
  }
  w.push_back("");
  w.push_back(rec({"ПОПУЛЯЦИЯ НА РАЗГОНЕ"}));
  for (int k = 1; k <= 100; ++k) {
    w.push_back(rec({k, "значениe целевой функции -", ref[k - 1].f}));
    w.push_back(rec({"значения координат вектора поиска "}));
    for (int j = 1; j <= 30; ++j) w.push_back(rec({j, " переменная -", ref[k - 1].x[j - 1]}));
  }
  ASSERT_EQ(L.size(), w.size());
  for (std::size_t i = 0; i < w.size(); ++i) ASSERT_EQ(L[i], w[i]) << "line " << i + 1;

  // 100 constraint calls for the candidates and 10 for the children.
  EXPECT_EQ(run.s.NHCALL, 110);
  // With the defaults only the warm-up file and the target file exist.
  EXPECT_FALSE(run.dir.exists(INTERIM_BEFORE_FILE));
  EXPECT_FALSE(run.dir.exists(INTERIM_AFTER_FILE));
  EXPECT_FALSE(run.dir.exists(RESULT_FILE_NAME));
  EXPECT_FALSE(run.dir.exists(BOUNDS_FILE));
}

TEST(Search, DefaultTargetFileHasTwoLinesPerGenerationThenListingAndCounters) {
  PopRun run;
  run.s.EVAL_JOINT = 1;  // objective computed with the constraints: no objective calls
  run.pop.settings.GENERATIONS = 4;
  ASSERT_EQ(run.run(), -1);
  auto L = run.lines(TARGET_FILE);
  ASSERT_EQ(L.size(), 4 * 2 + 2 + 1 + 1 + 30 + 1 + 1 + 30 + 1 + 2u);
  for (int g = 1; g <= 4; ++g) {
    EXPECT_TRUE(test::like(L[2 * g - 2], rec({g, "итерация", "  значение целевой функции -", ANY_REAL})))
        << L[2 * g - 2];
    EXPECT_TRUE(test::like(L[2 * g - 1], rec({"значение параметра области сходимости -", ANY_REAL})));
  }
  const Population::Arrays& a = *run.pop.a;
  EXPECT_EQ(L[6], rec({4, "итерация", "  значение целевой функции -", a.INTERIM(1, 31)}));
  std::size_t i = 8;
  EXPECT_EQ(L[i++], "");
  EXPECT_EQ(L[i++], "");
  EXPECT_EQ(L[i++], rec({"значение целевой функции -", a.INTERIM(1, 31)}));
  EXPECT_EQ(L[i++], rec({"оптимальные значения в РЕАЛЬНОМ диапозоне"}));
  for (int j = 1; j <= 30; ++j) EXPECT_EQ(L[i++], rec({j, " КООРДИНАТА -", a.INTERIM(1, j)}));
  EXPECT_EQ(L[i++], "");
  EXPECT_EQ(L[i++], rec({"оптимальные значения в ОТНОСИТЕЛЬНОМ диапозоне"}));
  for (int j = 1; j <= 30; ++j)
    EXPECT_EQ(L[i++], rec({j, " КООРДИНАТА -", (a.INTERIM(1, j) - -30.0) / (30.0 - -30.0)}));
  EXPECT_EQ(L[i++], "");
  EXPECT_EQ(L[i++], rec({"обращений к целевой функции -", 0}));
  EXPECT_EQ(L[i++], rec({"обращений к оганичениям     -", 140}));
  EXPECT_EQ(run.s.STOP_FLAG, 0);
}

TEST(Search, ReportFilesAreReplacedAtEveryRun) {
  PopRun run;
  std::ofstream(WARMUP_FILE, std::ios::binary) << std::string(500000, 'x');
  std::ofstream(TARGET_FILE, std::ios::binary) << std::string(500000, 'y');
  run.pop.settings.GENERATIONS = 1;
  ASSERT_EQ(run.run(), -1);
  auto W = run.lines(WARMUP_FILE);
  auto T = run.lines(TARGET_FILE);
  EXPECT_EQ(W.front(), rec({"СТАТИСТИЧЕСКИЙ АНАЛИЗ исходной популяции"}));
  EXPECT_EQ(T.back(), rec({"обращений к оганичениям     -", 110}));
  EXPECT_EQ(run.dir.read(TARGET_FILE).find('y'), std::string::npos);
}

TEST(Search, StartPointFirstMakesTheStartPointTheFirstMemberAndStillDraws) {
  PopRun run;
  run.pop.settings.START_POINT_FIRST = 1;
  run.pop.settings.START_SIZE = 3;
  run.pop.settings.POP_SIZE = 2;
  run.pop.settings.GENERATIONS = 1;
  run.ses.con.key_at(1, '1');  // stop before the first child
  ASSERT_EQ(run.run(2, 4), -1);
  // XREL = 31/60 rounded to single precision, mapped into [-30, 30].
  const double x0 = (30.0 - -30.0) * double(static_cast<float>(31.0 / 60.0)) + -30.0;
  EXPECT_NE(x0, 1.0);
  RefRandom r;
  std::vector<RefMember> want;
  for (int c = 0; c < 3; ++c) {
    RefMember m;
    Point p;
    for (int j = 1; j <= 2; ++j) {
      const double d = r.next();
      p(j) = c == 0 ? x0 : (30.0 - -30.0) * d + -30.0;
      m.x.push_back(p(j));
    }
    Problem::PROG_K(p, m.f, 2);
    want.push_back(m);
  }
  std::stable_sort(want.begin(), want.end(), [](const RefMember& a, const RefMember& b) { return a.f < b.f; });
  auto W = run.lines(WARMUP_FILE);
  std::size_t i = W.size() - 3 * 4;
  for (const RefMember& m : want) {
    EXPECT_EQ(W[i], rec({static_cast<int>(&m - want.data()) + 1, "значениe целевой функции -", m.f}));
    EXPECT_EQ(W[i + 2], rec({1, " переменная -", m.x[0]}));
    EXPECT_EQ(W[i + 3], rec({2, " переменная -", m.x[1]}));
    i += 4;
  }
  // Six draws for the candidates (the first two not used), two for the tournament.
  EXPECT_EQ(RefRandom{}.draws_to(run.ses.k->text.random_state, 100), 6 + 2);
}

// ---- ranking and selection -------------------------------------------------

TEST(Ranking, BubbleSortNeverExchangesEqualValues) {
  PopRun run;
  Population& p = run.pop;
  p.N = 1;
  const double f[] = {3, 1, 3, 2, 1, -0.0, 0.0};
  for (int k = 1; k <= 7; ++k) {
    p.a->INTERIM(k, 1) = k;  // the member's identity
    p.a->INTERIM(k, 2) = f[k - 1];
  }
  p.sort_members(p.a->INTERIM, 7);
  const int want[] = {6, 7, 2, 5, 4, 1, 3};
  for (int k = 1; k <= 7; ++k) EXPECT_EQ(p.a->INTERIM(k, 1), want[k - 1]) << k;
}

TEST(Selection, TournamentTakesTheLowerValueAndOfEqualsTheOneDrawnLast) {
  PopRun run;
  Population& p = run.pop;
  Text& t = run.ses.k->text;
  p.N = 1;
  p.settings.POP_SIZE = 2;  // one tournament per selection
  // Members 1..3 with values 4, 7, 7; their identities as coordinates.
  const double f[] = {4, 7, 7};
  for (int k = 1; k <= 3; ++k) p.a->POP(k, 1) = k, p.a->POP(k, 2) = f[k - 1];
  int seen_tie = 0, seen_mixed = 0;
  for (int n = 0; n < 400 && (seen_tie < 2 || seen_mixed < 2); ++n) {
    const std::int32_t seed = 1 + n * 5351353;  // states spread over the range
    RefRandom r{seed};
    const int m1 = static_cast<int>(std::trunc(3.0 * r.next() + 1.0));
    const int m2 = static_cast<int>(std::trunc(3.0 * r.next() + 1.0));
    t.random_state = seed;
    p.select(3);
    int want;
    if (f[m1 - 1] == f[m2 - 1]) {
      want = m2;
      if (m1 != m2) ++seen_tie;
    } else {
      want = f[m1 - 1] < f[m2 - 1] ? m1 : m2;
      ++seen_mixed;
    }
    ASSERT_EQ(p.a->INTERIM(2, 1), want) << "seed " << seed;
    EXPECT_EQ(p.a->INTERIM(1, 1), 1);  // slot 1 keeps the best
    EXPECT_EQ(t.random_state, r.state);
  }
  EXPECT_GE(seen_tie, 2);
  EXPECT_GE(seen_mixed, 2);
}

TEST(Selection, RandomOfExactlyOneDrawsTheRowAfterThePopulation) {
  PopRun run;
  Population& p = run.pop;
  Text& t = run.ses.k->text;
  p.N = 1;
  p.settings.POP_SIZE = 2;
  p.settings.TOURNAMENT_SIZE = 1;
  for (int k = 1; k <= 4; ++k) p.a->POP(k, 1) = 10 * k, p.a->POP(k, 2) = k;
  // The state before one whose successor is 2^31 - 1 - 47: the draw is 1.0.
  std::int64_t inv = 1, b = 48271, e = 2147483645, m = 2147483647;
  while (e) {
    if (e & 1) inv = inv * b % m;
    b = b * b % m;
    e >>= 1;
  }
  t.random_state = static_cast<std::int32_t>(2147483600LL * inv % m);
  p.select(3);
  EXPECT_EQ(p.a->INTERIM(2, 1), 40);  // member 4 of a draw range of 3
}

TEST(Statistics, MeanGapRangesAndAreaParameter) {
  PopRun run;
  Population& p = run.pop;
  p.N = 2;
  p.settings.POP_SIZE = 3;
  const double rows[3][3] = {{1.0, -2.0, 2.0}, {3.0, 5.0, 4.0}, {-1.0, 0.5, 6.0}};
  for (int k = 1; k <= 3; ++k)
    for (int i = 1; i <= 3; ++i) p.a->INTERIM(k, i) = rows[k - 1][i - 1];
  p.a->POP(1, 3) = 2.0;
  p.statistics();
  // mean = (4 + 6 + 2) / 3 = 4; gap = |(4 - 2) / 4 * 100| = 50.
  EXPECT_EQ(p.MEAN_GAP, 50.0);
  EXPECT_EQ(p.VAR_RANGE(1), 4.0);
  EXPECT_EQ(p.VAR_RANGE(2), 7.0);
  EXPECT_EQ(p.AREA_PARAMETER, 5.5);

  // A zero mean: the gap never counts as close.
  p.a->INTERIM(1, 3) = 1.0, p.a->INTERIM(2, 3) = -3.0, p.a->INTERIM(3, 3) = 2.0;
  p.a->POP(1, 3) = 0.0;  // also 0/0 gives no NaN
  p.statistics();
  EXPECT_TRUE(std::isinf(p.MEAN_GAP));
  EXPECT_FALSE(p.MEAN_GAP <= 1.0);
}

// ---- offspring -------------------------------------------------------------

struct OffspringRun : PopRun {
  OffspringRun() {
    pop.N = 2;
    pop.M = 4;
    pop.settings.POP_SIZE = 3;
    const double rows[3][3] = {{1.0, 2.0, 0.5}, {-3.0, 4.0, 0.75}, {5.0, -6.0, 0.875}};
    for (int k = 1; k <= 3; ++k)
      for (int i = 1; i <= 3; ++i) pop.a->INTERIM(k, i) = rows[k - 1][i - 1];
    for (int i = 1; i <= 2; ++i) pop.VAR_RANGE(i) = 1.0;
  }
};

TEST(Offspring, ChildEqualToAMemberChangesNothingButIsEvaluated) {
  OffspringRun run;
  run.pop.settings.P_TAKE_BEST = 0.0;     // every gene from the parent
  run.pop.settings.MUTATION_GATE = 1.0;   // no draw exceeds 1.0: no mutation
  ASSERT_TRUE(run.pop.offspring());
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(run.pop.a->INTERIM(k, 1), k == 1 ? 1.0 : k == 2 ? -3.0 : 5.0);
  EXPECT_EQ(run.pop.a->INTERIM(3, 3), 0.875);  // not its true objective value
  EXPECT_EQ(run.s.NHCALL, 3);
  EXPECT_EQ(run.s.NKCALL, 3);
}

TEST(Offspring, FeasibleChildWorseThanEveryMemberReplacesTheLast) {
  OffspringRun run;
  run.pop.settings.MUTATION_MODE = 1;
  run.pop.settings.MUTATION_GATE = -1.0;  // every gene mutated
  run.pop.settings.P_LOCAL = -1.0;        // and by a jump: a fresh point of the box
  run.pop.settings.P_TAKE_BEST = 2.0;     // crossover takes the best
  run.pop.MEAN_GAP = 100.0;               // not close: the local probability stays
  ASSERT_TRUE(run.pop.offspring());
  // Every member's value is below any value of the built-in objective, so
  // each new child goes to the last slot and stays there: the last one wins.
  Point x;
  for (int i = 1; i <= 2; ++i) x(i) = run.pop.CHILD(i);
  double f;
  Problem::PROG_K(x, f, 2);
  EXPECT_EQ(run.pop.a->INTERIM(3, 1), x(1));
  EXPECT_EQ(run.pop.a->INTERIM(3, 2), x(2));
  EXPECT_EQ(run.pop.a->INTERIM(3, 3), f);
  EXPECT_EQ(run.pop.a->INTERIM(1, 3), 0.5);
  EXPECT_EQ(run.pop.a->INTERIM(2, 3), 0.75);
  EXPECT_GE(x(1), -30.0);
  EXPECT_LE(x(1), 30.0);
}

// ---- shortfall ---------------------------------------------------------------

TEST(Shortfall, InfeasibleStartPointFirstAcceptsNobodyPausesAndEnds) {
  PopRun run({"x", ""});  // the pause ends at the empty line
  run.pop.settings.START_POINT_FIRST = 1;
  run.pop.settings.START_TRIES = 30;
  for (int j = 1; j <= 50; ++j) run.s.XREL(j) = 1.5;  // start point 60: outside the box
  ASSERT_EQ(run.run(), -1);
  std::string want = cp866(rec({"поколение НЕ ГЕНЕРИРУЕТСЯ\u00A0"})) + "\r\n" +
                     cp866(rec({"получено всего-лишь ", 0, "особей"})) + "\r\n" +
                     "STOP-pausa\r\nSTOP-pausa\r\n";
  EXPECT_EQ(run.ses.con.transcript, want);
  EXPECT_EQ(run.ses.con.transcript.find('\xFF'), want.find('\xFF'));  // DOS non-breaking space
  auto W = run.lines(WARMUP_FILE);
  ASSERT_GE(W.size(), 5u);
  EXPECT_EQ(W[1], rec({"поколение не генерируется"}));
  EXPECT_EQ(W[2], rec({"сгенерировано всего-лишь ", 0, "особей"}));
  EXPECT_EQ(W[4], rec({1, " МИН  - ", 1e30, " МАКС - ", -1e30}));
  EXPECT_EQ(W.back(), rec({"ПОПУЛЯЦИЯ НА РАЗГОНЕ"}));
  // No generation ran: the target file holds only the counters.
  auto T = run.lines(TARGET_FILE);
  ASSERT_EQ(T.size(), 3u);
  EXPECT_EQ(T[1], rec({"обращений к целевой функции -", 0}));
  EXPECT_EQ(T[2], rec({"обращений к оганичениям     -", 30}));
}

TEST(Shortfall, OnlyAcceptedMembersAreRankedListedAndDrawn) {
  PopRun run({""});
  run.pop.settings.START_TRIES = 37;
  run.pop.settings.GENERATIONS = 2;
  ASSERT_EQ(run.run(), -1);
  EXPECT_EQ(run.pop.ACCEPTED, 37);
  auto W = run.lines(WARMUP_FILE);
  // Heading, 3 progress lines, 2 shortfall lines, ranges, listing of 37.
  EXPECT_EQ(W[4], rec({"поколение не генерируется"}));
  EXPECT_EQ(W[5], rec({"сгенерировано всего-лишь ", 37, "особей"}));
  ASSERT_EQ(W.size(), 1 + 3 + 2 + 1 + 60 + 2 + 37 * 32u);
  std::vector<double> f;
  for (int k = 0; k < 37; ++k) {
    const std::string& l = W[69 + 32 * k];
    const std::size_t at = 1 + 12 + std::string("значениe целевой функции -").size();
    f.push_back(std::strtod(l.c_str() + at, nullptr));
    EXPECT_GT(f.back(), 0.0) << k;  // a real member, not an empty slot
  }
  EXPECT_TRUE(std::is_sorted(f.begin(), f.end()));
  for (int k = 1; k <= 10; ++k) EXPECT_GT(run.pop.a->INTERIM(k, 31), 0.0);
}

// ---- keys --------------------------------------------------------------------

TEST(Keys, NineAndEightChangeTheJumpScaleAndOneStopsWithTheFinalListing) {
  PopRun run;
  run.pop.settings.GENERATIONS = 50;
  // 300 polls per generation (10 children of 30 genes).  Key 1 at poll 700:
  // generation 3, child 4, gene 10.
  run.ses.con.key_at(5, '9');
  run.ses.con.key_at(40, '8');
  run.ses.con.key_at(45, '9');
  run.ses.con.key_at(46, '9');
  run.ses.con.key_at(700, '1');
  ASSERT_EQ(run.run(), -1);
  const std::string& tr = run.ses.con.transcript;
  auto at = [&](const std::string& line) { return tr.find(cp866(line) + "\r\n"); };
  std::size_t p1 = at(rec({1.0})), p10 = at(rec({10.0})), p01 = at(rec({0.1}));
  ASSERT_NE(p1, std::string::npos);
  ASSERT_NE(p10, std::string::npos);
  ASSERT_NE(p01, std::string::npos);
  EXPECT_LT(p1, p10);
  EXPECT_LT(p10, p01);
  EXPECT_LT(tr.find(cp866(rec({1.0})) + "\r\n", p10), p01);  // 10.0 / 10 again
  EXPECT_EQ(run.pop.JUMP, 0.1);
  EXPECT_EQ(run.s.STOP_FLAG, 1);
  EXPECT_EQ(run.pop.GENERATION, 3);
  EXPECT_EQ(run.s.NHCALL, 100 + 20 + 3);
  auto T = run.lines(TARGET_FILE);
  ASSERT_EQ(T.size(), 2 * 2 + 2 + 2 + 30 + 2 + 30 + 3u);
  EXPECT_TRUE(test::like(T[2], rec({2, "итерация", "  значение целевой функции -", ANY_REAL})));
  EXPECT_EQ(T[6], rec({"значение целевой функции -", run.pop.a->INTERIM(1, 31)}));
  EXPECT_EQ(T.back(), rec({"обращений к оганичениям     -", 123}));
  // Console: two generations shown, none after the stop.
  EXPECT_NE(tr.find(cp866(rec({2, "итерация\u00A0"}))), std::string::npos);
  EXPECT_EQ(tr.find(cp866(rec({3, "итерация\u00A0"}))), std::string::npos);
}

TEST(Keys, OneAtTheFirstGeneDrawsNothingMoreAndReportsTheWarmUpBest) {
  PopRun run;
  run.ses.con.key_at(1, '1');
  ASSERT_EQ(run.run(), -1);
  // 3000 draws for the candidates, 18 for the tournaments, none for a gene.
  EXPECT_EQ(RefRandom{}.draws_to(run.ses.k->text.random_state, 10000), 3018);
  RefRandom r;
  auto ref = default_warm_up(r);
  EXPECT_EQ(run.pop.a->INTERIM(1, 31), ref[0].f);
  auto T = run.lines(TARGET_FILE);
  EXPECT_EQ(T[2], rec({"значение целевой функции -", ref[0].f}));
  EXPECT_EQ(T[4], rec({1, " КООРДИНАТА -", ref[0].x[0]}));
  EXPECT_EQ(run.s.STOP_FLAG, 1);
  EXPECT_EQ(run.s.NHCALL, 100);
}

}  // namespace
}  // namespace kvam
