// GEN_CHILD (crossover with the best, spread-driven mutation, zero-area
// refinement, the jump-scale keys) and GEN_SCATTER (smoothed scatter per
// variable).  The order of the random draws per gene fixes a run's results:
//   crossover 1 RANDOM; zero-area amplitude 2 QND (zero area only);
//   gate 1 RANDOM; u 1 RANDOM or 1 QND and r2 1 RANDOM (gated genes only);
//   r3 1 RANDOM (jumps of continuous variables only).
#include <bit>
#include <cmath>
#include <cstdint>

#include "common/shared_state.h"
#include "population/population.h"
#include "problem/problem.h"
#include "textio/text.h"

namespace kvam {

namespace {
// JUMP_SCALE is compared with the single-precision 1.1.
constexpr double JUMP_FRESH_ABOVE = 1.100000023841858;
}  // namespace

// In: PARENT, BEST, VAR_RANGE, VAR_SCATTER, MEAN_GAP, the bounds XLO/XHI,
// INTEGER_VAR.  Out: CHILD(1..N); LOCAL_PROB, ZERO_LIMIT, U and JUMP may
// change and keep their values for the rest of the generation (JUMP for the
// run).  Returns false on key 1, before any draw for the gene.
bool Population::GEN_CHILD() {
  // The settings read for every gene, in locals: stores into CHILD cannot
  // change them.
  const PopulationSettings& c = settings;
  const double take_best = c.P_TAKE_BEST, gate = c.MUTATION_GATE;
  const int mode = c.MUTATION_MODE, interim_files = c.INTERIM_FILES;
  for (int j = 1; j <= N; ++j) {
    // 1. Key poll.
    const std::int16_t key = problem.QLSKEY();
    if (key == 9) {
      JUMP = JUMP / 10.0;
      t.write_free(CONSOLE, {JUMP});
    } else if (key == 8) {
      JUMP = JUMP * 10.0;
      t.write_free(CONSOLE, {JUMP});
    } else if (key == 1) {
      return false;
    }
    // 2. Crossover.  The gene is chosen without a branch (the draw decides
    // it 87 to 13, which no prediction gets right): both genes are read
    // anyway for the gate.
    const double best = BEST(j), parent = PARENT(j);
    double r = double(t.RANDOM());
    const std::uint64_t take = std::uint64_t{0} - std::uint64_t{r < take_best};
    CHILD(j) = std::bit_cast<double>((std::bit_cast<std::uint64_t>(best) & take) |
                                     (std::bit_cast<std::uint64_t>(parent) & ~take));
    // 3. Amplitude.
    double A;
    if (VAR_RANGE(j) > ZERO_LIMIT) {
      A = VAR_RANGE(j);
    } else if (VAR_SCATTER(j) > ZERO_LIMIT) {
      A = VAR_SCATTER(j);
    } else {
      const double q1 = t.QND(0, 1, 0, 0.0);
      const double q2 = t.QND(0, 1, 0, 0.0);
      A = q1 * q2;
      if (interim_files == 1)
        t.write_free(TARGET_UNIT, {j, "переменная в НУЛЕВОЙ области - ВЫПОЛНЯЕТСЯ ДОВОДКА"});
    }
    // 4. Gate: one branch, taken by the few gated genes.
    r = double(t.RANDOM());
    bool gated = false;
    if (mode == 2)
      gated = (r > gate) & (best == parent);
    else if (mode == 1)
      gated = r > gate;
    if (!gated) continue;
    // 5. Mutation.
    if (VAR_SCATTER(j) > ZERO_LIMIT) LOCAL_PROB = c.P_LOCAL;
    if (MEAN_GAP <= CLOSE_PERCENT && VAR_SCATTER(j) <= ZERO_LIMIT) {
      LOCAL_PROB = c.P_LOCAL_NEAR;
      ZERO_LIMIT = c.ZERO_EPS_NEAR;
    }
    if (c.STEP_SOURCE == 2)
      U = t.QND(0, 1, 0, 0.0);
    else if (c.STEP_SOURCE == 1)
      U = double(t.RANDOM());
    const double r2 = double(t.RANDOM());
    const double lo = s.XLO(j), hi = s.XHI(j);
    if (r2 > LOCAL_PROB) {
      // A jump.  With U = 1.0 (RANDOM can return it) an integer jump reaches
      // the upper bound itself, which is still inside the box.
      if (INTEGER_VAR(j) == 1) {
        CHILD(j) = std::trunc((lo - 1.0) + (hi + 1.0 - lo) * U);
      } else {
        const double r3 = double(t.RANDOM());
        if (JUMP > JUMP_FRESH_ABOVE || r3 >= 0.5)
          CHILD(j) = (hi - lo) * U + lo;
        else
          CHILD(j) = CHILD(j) + ((hi - lo) / 2.0) * (2.0 * U - 1.0) * JUMP;
      }
    } else if (INTEGER_VAR(j) == 1) {
      CHILD(j) = std::trunc(CHILD(j) + (2.0 * U - 1.0) * A);
    } else {
      CHILD(j) = CHILD(j) + (2.0 * U - 1.0) * A;
    }
  }
  return true;
}

// In: INTERIM (POP_SIZE members), ZERO_LIMIT as the generation left it.
// Out: VAR_SCATTER, SCATTER_HISTORY; notices to the target file.
void Population::GEN_SCATTER() {
  const PopulationSettings& c = settings;
  const int P = c.POP_SIZE;
  const int H = c.HISTORY_LENGTH;
  auto& hist = a->SCATTER_HISTORY;
  // Member by member, every variable at once: each variable's sums still add
  // its members 1..P in order, so the values are those of a variable-by-
  // variable pass, while the inner loop walks one member's row.
  // Scratch by variable number (element 0 unused), set before it is read.
  const Members& in = a->INTERIM;
  double mean[MAXVAR + 1], dev[MAXVAR + 1];
  for (int j = 1; j <= N; ++j) mean[j] = 0.0;
  for (int m = 1; m <= P; ++m)
    for (int j = 1; j <= N; ++j) mean[j] = mean[j] + in(m, j);
  for (int j = 1; j <= N; ++j) {
    mean[j] = mean[j] / P;
    dev[j] = 0.0;
  }
  for (int m = 1; m <= P; ++m)
    for (int j = 1; j <= N; ++j) dev[j] = std::fabs(in(m, j) - mean[j]) / P + dev[j];
  bool stored = false;
  for (int j = 1; j <= N; ++j) {
    const double v = dev[j];
    VAR_SCATTER(j) = v;
    if (v >= ZERO_LIMIT) {
      hist(j, H) = v;
      stored = true;
    }
  }
  // A variable's history is one row of the table: it is moved along its row.
  if (stored)
    for (int j = 1; j <= N; ++j)
      for (int h = 1; h <= H - 1; ++h) hist(j, h) = hist(j, h + 1);
  for (int j = 1; j <= N; ++j) {
    double total = 0.0;
    int count = 0;
    for (int h = 1; h <= H - 1; ++h) {
      if (hist(j, h) > ZERO_LIMIT) {
        total = total + hist(j, h);
        ++count;
      }
    }
    if (count > 0) VAR_SCATTER(j) = total / count;
    if (VAR_SCATTER(j) <= c.ZERO_EPS && c.INTERIM_FILES == 1)
      t.write_free(TARGET_UNIT, {j, "переменная в НУЛЕВОЙ области - необходима ДОВОДКА"});
  }
}

}  // namespace kvam
