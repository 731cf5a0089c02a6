// The population search driver GENET_ALGOR.
//
// Shared cells read and written: XLO/XHI (the bounds; relative in the
// relative mode), XREL, SCALE_ON/SCALE/SHIFT (the map QROBLH and QROBLK apply),
// FINAL_REPORT, STOP_FLAG, NKCALL/NHCALL.  The problem is reached only through
// QROBLH and QROBLK; the keyboard is polled once per gene by GEN_CHILD.
#include "population/population.h"

#include <cmath>
#include <limits>
#include <vector>

#include "common/shared_state.h"
#include "problem/problem.h"
#include "textio/text.h"
#include "problem/trace.h"

namespace kvam {

Population::Population(SharedState& st, Text& tx, Problem& pr)
    : a(std::make_unique<Arrays>()), s(st), t(tx), problem(pr) {}

Population::~Population() = default;

// ---- helpers -----------------------------------------------------------------

bool Population::feasible(const Values& g) const {
  // A NaN constraint value is not >= 0: the point is infeasible.  All M
  // values are tested, without an early exit, and the values that pass are
  // counted in four independent counts, so that four tests run at once.
  int pass[4] = {0, 0, 0, 0};
  int i = 1;
  for (; i + 3 <= M; i += 4) {
    pass[0] += g(i) >= 0.0;
    pass[1] += g(i + 1) >= 0.0;
    pass[2] += g(i + 2) >= 0.0;
    pass[3] += g(i + 3) >= 0.0;
  }
  for (; i <= M; ++i) pass[0] += g(i) >= 0.0;
  return pass[0] + pass[1] + pass[2] + pass[3] == M;
}

namespace {

void copy_row(Population::Members& dst, int kd, const Population::Members& src, int ks, int w) {
  for (int i = 1; i <= w; ++i) dst(kd, i) = src(ks, i);
}

void swap_rows(Population::Members& m, int k1, int k2, int w) {
  for (int i = 1; i <= w; ++i) {
    double x = m(k1, i);
    m(k1, i) = m(k2, i);
    m(k2, i) = x;
  }
}

}  // namespace

// The bubble sort of every ranking: ascending objective value (element N+1);
// equal values are never exchanged.  A pass without an exchange leaves the
// members as they are, and so would every later pass: the sort ends there
// (the same result; a child that stays last costs one pass).
void Population::sort_members(Members& m, int n) {
  const int f = N + 1;
  for (int p = 1; p <= n - 1; ++p) {
    bool exchanged = false;
    for (int j = 1; j <= n - p; ++j) {
      if (m(j, f) > m(j + 1, f)) {
        swap_rows(m, j, j + 1, f);
        exchanged = true;
      }
    }
    if (!exchanged) break;
  }
}

void Population::list_members(int unit, const Members& m, int n, const char* obj_label,
                              const char* coord_label) {
  const PopulationSettings& c = settings;
  for (int j = 1; j <= n; ++j) {
    t.write_free(unit, {j, obj_label, m(j, N + 1)});
    t.write_free(unit, {"значения координат вектора поиска "});
    if (c.COORD_FORM != 0 && c.COORD_FORM != 1) continue;
    for (int i = 1; i <= N; ++i) {
      double v;
      if (c.COORD_FORM == 1)
        v = s.SCALE_ON == 1 ? m(j, i) * s.SCALE(i) : m(j, i);
      else
        v = (m(j, i) - s.XLO(i)) / (s.XHI(i) - s.XLO(i));
      t.write_free(unit, {i, coord_label, v});
    }
  }
}

// ---- GENET_ALGOR -------------------------------------------------------------

void Population::GENET_ALGOR(int& N_, int& M_, int&, int& minimize, double& close_percent) {
  const PopulationSettings& c = settings;
  N = N_;
  M = M_;
  MINIMIZE = minimize;
  CLOSE_PERCENT = close_percent;
  // The relative-mode switch and the final listing are cells shared with the
  // problem routines and the dialogue system; the search's settings set them.
  s.SCALE_ON = c.SCALE_ON;
  s.FINAL_REPORT = c.FINAL_REPORT;
  JUMP = c.JUMP_SCALE;
  U = 0.0;
  VAR_SCATTER.fill(0.0);
  a->SCATTER_HISTORY.fill(0.0);

  // 1. Bounds source.
  if (c.BOUNDS_SOURCE == 2) read_bounds();
  // 2. Relative mode.
  INTEGER_VAR.fill(0);
  if (s.SCALE_ON == 1) relative_mode();
  // 3. Set-up.
  ACCEPTED = 0;
  GROUPS = 0;
  t.QND(-1, 1, 1, 28395403264.0);  // seeds the generator; the value is not used
  open_files();
  if (Trace* trace = problem.trace) trace->begin_run("population search", N);
  t.write_free(WARMUP_UNIT, {"СТАТИСТИЧЕСКИЙ АНАЛИЗ исходной популяции"});
  // 4.-7. Initial population, its ranking, shortfall and report.
  warm_up();
  // Mend: with no member accepted the empty slots would enter the search as members of value 0,
  // better than any real point → the run ends with the counters only.
  if (ACCEPTED == 0) {
    end_of_run(false);
    if (Trace* trace = problem.trace) trace->end_run();
    return;
  }
  // 8. Generations.
  bool stopped = false;
  for (GENERATION = 1; GENERATION <= c.GENERATIONS; ++GENERATION) {
    select(GENERATION == 1 ? ACCEPTED : c.POP_SIZE);
    statistics();
    if (c.INTERIM_FILES == 1) {
      const int g = GENERATION;
      t.write_free(INTERIM_BEFORE_UNIT);
      t.write_free(INTERIM_BEFORE_UNIT, {g, "итерация"});
      t.write_free(INTERIM_BEFORE_UNIT, {"ПРОМЕЖ_ФАЙЛ до ранжирования"});
      t.write_free(INTERIM_BEFORE_UNIT);
      list_members(INTERIM_BEFORE_UNIT, a->INTERIM, c.POP_SIZE, "значениe целевой функции -",
                   " переменная -");
      t.write_free(INTERIM_BEFORE_UNIT, {g, "итерация"});
      t.write_free(INTERIM_BEFORE_UNIT, {"степень отличия элементов промеж. массива от лучшего решения",
                                         MEAN_GAP, " процентов"});
      t.write_free(INTERIM_BEFORE_UNIT,
                   {"значение параметра области сходимости -", AREA_PARAMETER});
    }
    sort_members(a->INTERIM, c.POP_SIZE);
    DUPLICATES = 0;
    for (int j = 1; j <= c.POP_SIZE - 1; ++j)
      if (a->INTERIM(j, N + 1) == a->INTERIM(j + 1, N + 1)) ++DUPLICATES;
    if (c.INTERIM_FILES == 1) {
      const int g = GENERATION;
      t.write_free(INTERIM_AFTER_UNIT);
      t.write_free(INTERIM_AFTER_UNIT, {g, "итерация"});
      t.write_free(INTERIM_AFTER_UNIT, {"ПРОМЕЖ_ФАЙЛ после ранжирования"});
      t.write_free(INTERIM_AFTER_UNIT);
      t.write_free(INTERIM_AFTER_UNIT, {"В ПРОМЕЖУТОЧНОМ массиве размером", c.POP_SIZE, "единиц"});
      t.write_free(INTERIM_AFTER_UNIT, {DUPLICATES, " совнадающих  решений (по блокам)"});
      t.write_free(INTERIM_AFTER_UNIT);
      list_members(INTERIM_AFTER_UNIT, a->INTERIM, c.POP_SIZE, "значениe целевой функции -",
                   " переменная -");
    }
    if (!offspring()) {
      stopped = true;
      break;
    }
    if (c.RESULT_FILE == 1) {
      t.write_free(RESULT_UNIT);
      t.write_free(RESULT_UNIT, {GENERATION, "ИТЕРАЦИЯ - популяция (результаты оптимизации)"});
      list_members(RESULT_UNIT, a->INTERIM, c.POP_SIZE,
                   " решение(особь), значениe целевой функции -", " КООРДИНАТА -");
    }
    GEN_SCATTER();
    for (int j = 1; j <= c.POP_SIZE; ++j) copy_row(a->POP, j, a->INTERIM, j, N + 1);
    const double best = a->INTERIM(1, N + 1);
    t.write_free(TARGET_UNIT, {GENERATION, "итерация", "  значение целевой функции -", best});
    t.write_free(TARGET_UNIT, {"значение параметра области сходимости -", AREA_PARAMETER});
    t.write_free(CONSOLE, {GENERATION, "итерация\u00A0", "  значение целевой функции -", best});
    t.write_free(CONSOLE, {"значение параметра области сходимости -", AREA_PARAMETER});
    if (Trace* trace = problem.trace) trace_generation(*trace);
  }
  // 10. Stop request: the child being built is dropped; INTERIM is ranked.
  if (stopped) s.STOP_FLAG = 1;
  // 9. End of the run.
  end_of_run(true);
  if (Trace* trace = problem.trace) trace->end_run();
}

// The generation's trace row: the best member in the problem's own
// coordinates (in the relative mode X·SCALE + SHIFT, the point QROBLK saw).
void Population::trace_generation(Trace& trace) {
  Point x;
  for (int i = 1; i <= N; ++i) {
    x(i) = a->INTERIM(1, i);
    if (s.SCALE_ON == 1) x(i) = x(i) * s.SCALE(i) + s.SHIFT(i);
  }
  // A maximization keeps the values negated; the trace gives the problem's.
  const double f = MINIMIZE == 0 ? -a->INTERIM(1, N + 1) : a->INTERIM(1, N + 1);
  trace.generation(GENERATION, f, {x.data(), std::size_t(N)});
}

void Population::read_bounds() {
  t.open(BOUNDS_UNIT, BOUNDS_FILE, OpenMode::Existing, CodePage::CP1251);
  std::vector<Target> targets;
  targets.reserve(2 * static_cast<std::size_t>(N));
  for (int j = 1; j <= N; ++j) {
    targets.emplace_back(s.XLO(j));
    targets.emplace_back(s.XHI(j));
  }
  t.read_free_checked(BOUNDS_UNIT, std::span<const Target>(targets));
}

void Population::relative_mode() {
  const int steps = settings.RELATIVE_STEPS;
  for (int j = 1; j <= N; ++j) {
    s.SCALE(j) = std::fabs(s.XHI(j) - s.XLO(j)) / steps;
    s.SHIFT(j) = (s.XHI(j) + s.XLO(j)) / 2.0;
    XLO_START(j) = s.XLO(j);
    XHI_START(j) = s.XHI(j);
    s.XLO(j) = -(steps / 2);
    s.XHI(j) = steps / 2;
    INTEGER_VAR(j) = 1;
  }
}

void Population::open_files() {
  const PopulationSettings& c = settings;
  t.open(WARMUP_UNIT, file(WARMUP_FILE), OpenMode::Replace, CodePage::CP1251);
  t.open(TARGET_UNIT, file(TARGET_FILE), OpenMode::Replace, CodePage::CP1251);
  if (c.INTERIM_FILES == 1) {
    t.open(INTERIM_BEFORE_UNIT, file(INTERIM_BEFORE_FILE), OpenMode::Replace, CodePage::CP1251);
    t.open(INTERIM_AFTER_UNIT, file(INTERIM_AFTER_FILE), OpenMode::Replace, CodePage::CP1251);
  }
  if (c.RESULT_FILE == 1) t.open(RESULT_UNIT, file(RESULT_FILE_NAME), OpenMode::Replace, CodePage::CP1251);
}

// Steps 4 to 7: candidates until START_SIZE members are accepted, ranking,
// shortfall notice, warm-up report.
void Population::warm_up() {
  const PopulationSettings& c = settings;
  for (int tries = 1; tries <= c.START_TRIES && ACCEPTED < c.START_SIZE; ++tries) {
    for (int j = 1; j <= N; ++j) {
      double r = double(t.RANDOM());
      if (c.START_POINT_FIRST == 1 && ACCEPTED == 0) r = double(float(s.XREL(j)));
      const double lo = s.XLO(j), hi = s.XHI(j);
      if (INTEGER_VAR(j) == 0)
        x_(j) = (hi - lo) * r + lo;
      else if (r < 0.5)
        x_(j) = std::trunc((lo - 1.0) + (hi + 1.0 - lo) * r);
      else
        x_(j) = std::trunc((hi + 1.0 - lo) * r + lo);
    }
    problem.QROBLH(x_, g_, N, M);
    if (!feasible(g_)) continue;
    double f;
    problem.QROBLK(x_, f, N);
    if (MINIMIZE == 0) f = -f;
    ++ACCEPTED;
    for (int j = 1; j <= N; ++j) a->POP(ACCEPTED, j) = x_(j);
    a->POP(ACCEPTED, N + 1) = f;
    if (ACCEPTED % c.GROUP_SIZE == 0) {
      ++GROUPS;
      t.write_free(CONSOLE, {GROUPS, "группа особей (", c.GROUP_SIZE, " штук)  получена "});
      t.write_free(WARMUP_UNIT,
                   {GROUPS, "группа\u00A0особей (", c.GROUP_SIZE, " штук) получена\u00A0 "});
    }
  }
  // 5. Ranking.
  // Mend: after a shortfall the empty slots' zeros would rank ahead of every real member of
  // positive value → only the accepted members are ranked.
  if (c.POP_SIZE < ACCEPTED || (ACCEPTED == c.START_SIZE && c.POP_SIZE >= c.START_SIZE))
    sort_members(a->POP, ACCEPTED);
  // 6. Shortfall.
  if (ACCEPTED < c.START_SIZE) {
    t.write_free(CONSOLE, {"поколение НЕ ГЕНЕРИРУЕТСЯ\u00A0"});
    t.write_free(CONSOLE, {"получено всего-лишь ", ACCEPTED, "особей"});
    t.pause("STOP-pausa");
    t.write_free(WARMUP_UNIT, {"поколение не генерируется"});
    t.write_free(WARMUP_UNIT, {"сгенерировано всего-лишь ", ACCEPTED, "особей"});
  }
  // 7. Warm-up report.
  warm_up_report();
}

void Population::warm_up_report() {
  t.write_free(WARMUP_UNIT, {"диапозоны изменения переменных в начальной популяции"});
  for (int j = 1; j <= N; ++j) {
    double lo = 1e30, hi = -1e30;
    for (int m = 1; m <= ACCEPTED; ++m) {
      if (a->POP(m, j) < lo) lo = a->POP(m, j);
      if (a->POP(m, j) > hi) hi = a->POP(m, j);
    }
    t.write_free(WARMUP_UNIT, {j, " МИН  - ", lo, " МАКС - ", hi});
    t.write_free(WARMUP_UNIT, {j, " min_ - ", s.XLO(j), " max_ - ", s.XHI(j)});
  }
  t.write_free(WARMUP_UNIT);
  t.write_free(WARMUP_UNIT, {"ПОПУЛЯЦИЯ НА РАЗГОНЕ"});
  // The listing covers the accepted members (all START_SIZE of them unless
  // there was a shortfall).
  list_members(WARMUP_UNIT, a->POP, ACCEPTED, "значениe целевой функции -", " переменная -");
}

// 8.1: tournament selection into INTERIM; slot 1 keeps the best of POP.
void Population::select(int range) {
  const PopulationSettings& c = settings;
  const int w = N + 1;
  const int T = c.TOURNAMENT_SIZE;
  // The rows drawn for one tournament are kept as member numbers: PARENTS is
  // scratch here, and is overwritten by the snapshot of step 8.4 before it is
  // read, so only the winner needs copying.
  int drawn[MAXMEMBER + 1];
  for (int slot = 2; slot <= c.POP_SIZE; ++slot) {
    for (int row = 1; row <= T; ++row) {
      // Mend: a RANDOM of exactly 1.0 gives the index range + 1, past the population → the row
      // exists (the arrays hold one row more) and its older member, or zeros, simply competes.
      const double r = double(t.RANDOM());
      drawn[row] = static_cast<int>(std::trunc(double(range) * r + 1.0));
    }
    // One bubble pass moves the smaller value to the last row; of equal
    // values the one drawn last wins.
    // The exchange is made without a branch: which of two drawn members is
    // smaller is a coin toss no prediction gets right.
    for (int row = 1; row <= T - 1; ++row) {
      const int first = drawn[row], second = drawn[row + 1];
      const bool exchange = a->POP(first, w) < a->POP(second, w);
      drawn[row] = exchange ? second : first;
      drawn[row + 1] = exchange ? first : second;
    }
    copy_row(a->INTERIM, slot, a->POP, drawn[T], w);
  }
  copy_row(a->INTERIM, 1, a->POP, 1, w);
}

// 8.2: MEAN_GAP, VAR_RANGE and AREA_PARAMETER of the selected INTERIM.
void Population::statistics() {
  const int P = settings.POP_SIZE;
  double sum = 0.0;
  for (int m = 2; m <= P; ++m) sum = sum + a->INTERIM(m, N + 1);
  sum = sum + a->INTERIM(1, N + 1);
  const double mean = sum / P;
  // With a zero mean the relative gap is undefined: it is taken as unbounded,
  // so that it never counts as close (and 0/0 gives no NaN).
  if (mean == 0.0)
    MEAN_GAP = std::numeric_limits<double>::infinity();
  else
    MEAN_GAP = std::fabs((mean - a->POP(1, N + 1)) / mean * 100.0);
  // The least and the greatest value of each variable, member by member for
  // every variable at once (the inner loop walks one member's row).
  // Scratch by variable number (element 0 unused), set before it is read.
  const Members& in = a->INTERIM;
  double lo[MAXVAR + 1], hi[MAXVAR + 1];
  for (int j = 1; j <= N; ++j) lo[j] = hi[j] = in(1, j);
  for (int m = 2; m <= P; ++m) {
    for (int j = 1; j <= N; ++j) {
      const double x = in(m, j);
      lo[j] = x < lo[j] ? x : lo[j];
      hi[j] = x > hi[j] ? x : hi[j];
    }
  }
  double total = 0.0;
  for (int j = 1; j <= N; ++j) {
    VAR_RANGE(j) = std::fabs(hi[j] - lo[j]);
    total = total + VAR_RANGE(j);
  }
  AREA_PARAMETER = total / N;
}

// 8.4: one child per parent of the ranked snapshot; a feasible child that is
// no copy of a member replaces the last member.  False on a stop request.
bool Population::offspring() {
  const PopulationSettings& c = settings;
  const int P = c.POP_SIZE;
  const int w = N + 1;
  for (int m = 1; m <= P; ++m) copy_row(a->PARENTS, m, a->INTERIM, m, w);
  for (int i = 1; i <= N; ++i) BEST(i) = a->INTERIM(1, i);
  LOCAL_PROB = c.P_LOCAL;
  ZERO_LIMIT = c.ZERO_EPS;
  for (int p = 1; p <= P; ++p) {
    for (int i = 1; i <= w; ++i) PARENT(i) = a->PARENTS(p, i);
    if (!GEN_CHILD()) return false;
    for (int i = 1; i <= N; ++i) x_(i) = CHILD(i);
    problem.QROBLH(x_, g_, N, M);
    if (!feasible(g_)) continue;
    double f;
    problem.QROBLK(x_, f, N);
    if (MINIMIZE == 0) f = -f;
    CHILD(w) = f;
    // Whether some member equals the child in all N coordinates.  The
    // coordinate where the child first differs from the best is compared
    // first: in a population gathered around the best it tells most members
    // apart at once.
    int first = 1;
    while (first < N && CHILD(first) == BEST(first)) ++first;
    bool copy = false;
    for (int m = 1; m <= P && !copy; ++m) {
      if (a->INTERIM(m, first) != CHILD(first)) continue;
      bool same = true;
      for (int i = 1; i <= N; ++i) {
        if (a->INTERIM(m, i) != CHILD(i)) {
          same = false;
          break;
        }
      }
      copy = same;
    }
    if (copy) continue;
    // The child replaces the last member and is ranked.  INTERIM has no
    // neighbours out of order (sort_members leaves none, nor does this step),
    // so the bubble sort would only move the child up past every member of
    // greater value, one slot per pass: the same ranking is made by moving
    // those members down one slot and writing the child in the slot freed.
    int k = P;
    while (k > 1 && a->INTERIM(k - 1, w) > f) --k;
    for (int m = P; m > k; --m) copy_row(a->INTERIM, m, a->INTERIM, m - 1, w);
    for (int i = 1; i <= w; ++i) a->INTERIM(k, i) = CHILD(i);
  }
  return true;
}

// Step 9: final listing, counters, and in the relative mode the bounds files.
void Population::end_of_run(bool have_best) {
  const PopulationSettings& c = settings;
  if (have_best && s.FINAL_REPORT == 1) {
    t.write_free(TARGET_UNIT);
    t.write_free(TARGET_UNIT);
    t.write_free(TARGET_UNIT, {"значение целевой функции -", a->INTERIM(1, N + 1)});
    t.write_free(TARGET_UNIT, {"оптимальные значения в РЕАЛЬНОМ диапозоне"});
    for (int j = 1; j <= N; ++j) {
      double v = a->INTERIM(1, j);
      if (s.SCALE_ON == 1) v = v * s.SCALE(j);
      t.write_free(TARGET_UNIT, {j, " КООРДИНАТА -", v});
    }
    t.write_free(TARGET_UNIT);
    t.write_free(TARGET_UNIT, {"оптимальные значения в ОТНОСИТЕЛЬНОМ диапозоне"});
    for (int j = 1; j <= N; ++j)
      t.write_free(TARGET_UNIT,
                   {j, " КООРДИНАТА -", (a->INTERIM(1, j) - s.XLO(j)) / (s.XHI(j) - s.XLO(j))});
  }
  t.write_free(TARGET_UNIT);
  t.write_free(TARGET_UNIT, {"обращений к целевой функции -", s.NKCALL});
  t.write_free(TARGET_UNIT, {"обращений к оганичениям     -", s.NHCALL});
  if (c.RESULT_FILE == 1) {
    t.write_free(RESULT_UNIT, {"обращений к целевой функции -", s.NKCALL});
    t.write_free(RESULT_UNIT, {"обращений к оганичениям     -", s.NHCALL});
  }
  t.close(BOUNDS_UNIT);
  // Without a best point the bounds file is left as it was.
  if (have_best && s.SCALE_ON == 1) write_bounds();
}

void Population::write_bounds() {
  t.open(BOUNDS_UNIT, file(BOUNDS_FILE), OpenMode::Replace, CodePage::CP1251);
  for (int j = 1; j <= N; ++j) {
    const double x = a->INTERIM(1, j);
    t.write_free(BOUNDS_UNIT,
                 {s.SHIFT(j) + (x - 1.0) * s.SCALE(j), s.SHIFT(j) + (x + 1.0) * s.SCALE(j)});
  }
  t.close(BOUNDS_UNIT);
  t.open(BOUNDS_OTL_UNIT, file(BOUNDS_OTL_FILE), OpenMode::Replace, CodePage::CP1251);
  for (int j = 1; j <= N; ++j) t.write_free(BOUNDS_OTL_UNIT, {XLO_START(j), XHI_START(j)});
  t.close(BOUNDS_OTL_UNIT);
}

}  // namespace kvam
