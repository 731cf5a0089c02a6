// GEN_CHILD (crossover with the best, spread-driven mutation, zero-area
// refinement, the jump-scale keys) and GEN_SCATTER (smoothed scatter per
// variable).  The order of the random draws per gene fixes a run's results:
//   crossover 1 RANDOM; zero-area amplitude 2 QND (zero area only);
//   gate 1 RANDOM; u 1 RANDOM or 1 QND and r2 1 RANDOM (gated genes only);
//   r3 1 RANDOM (jumps of continuous variables only).
#include <cmath>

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
  // The settings in locals: stores into CHILD cannot change them.
  const PopulationSettings c = settings;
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
    // 2. Crossover.
    double r = double(t.RANDOM());
    CHILD(j) = r < c.P_TAKE_BEST ? BEST(j) : PARENT(j);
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
      if (c.INTERIM_FILES == 1)
        t.write_free(TARGET_UNIT, {j, "переменная в НУЛЕВОЙ области - ВЫПОЛНЯЕТСЯ ДОВОДКА"});
    }
    // 4. Gate.
    r = double(t.RANDOM());
    bool gated = false;
    if (c.MUTATION_MODE == 2)
      gated = r > c.MUTATION_GATE && BEST(j) == PARENT(j);
    else if (c.MUTATION_MODE == 1)
      gated = r > c.MUTATION_GATE;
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
  bool stored = false;
  for (int j = 1; j <= N; ++j) {
    double sum = 0.0;
    for (int m = 1; m <= P; ++m) sum = sum + a->INTERIM(m, j);
    const double mean = sum / P;
    double v = 0.0;
    for (int m = 1; m <= P; ++m) v = std::fabs(a->INTERIM(m, j) - mean) / P + v;
    VAR_SCATTER(j) = v;
    if (v >= ZERO_LIMIT) {
      hist(j, H) = v;
      stored = true;
    }
  }
  if (stored)
    for (int h = 1; h <= H - 1; ++h)
      for (int j = 1; j <= N; ++j) hist(j, h) = hist(j, h + 1);
  for (int j = 1; j <= N; ++j) {
    double sum = 0.0;
    int count = 0;
    for (int h = 1; h <= H - 1; ++h) {
      if (hist(j, h) > ZERO_LIMIT) {
        sum = sum + hist(j, h);
        ++count;
      }
    }
    if (count > 0) VAR_SCATTER(j) = sum / count;
    if (VAR_SCATTER(j) <= c.ZERO_EPS && c.INTERIM_FILES == 1)
      t.write_free(TARGET_UNIT, {j, "переменная в НУЛЕВОЙ области - необходима ДОВОДКА"});
  }
}

}  // namespace kvam
