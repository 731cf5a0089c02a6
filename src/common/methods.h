// The methods of the dialogue system: each with its stable id, the name the
// trace and the tools show, the problem types it runs on, and the cells the
// method dialogues write for it.  One table for everything that names a
// method.
#pragma once

#include <span>
#include <string_view>

namespace kvam {

struct MethodRow {
  std::string_view id;
  std::string_view name;
  bool general;        // the general problem
  bool unconstrained;  // the problem without constraints
  bool equalities;     // takes equality constraints
  bool needs_box;      // every variable bounded on both sides
  // The cells: METHOD, BASE, VM_METHOD, POWELL_MODE, PENALTY_FLAG, GG_FLAG.
  // The population search is the program's other mode, not a method of the
  // dialogue system: its METHOD is POPULATION_METHOD, which no cell holds.
  int method, base, vm, powell_mode, penalty, gradients;
};

inline constexpr int POPULATION_METHOD = -1;

inline constexpr MethodRow METHOD_ROWS[] = {
    {"flexible-tolerance", "flexible tolerance", true, true, true, false, 1, 0, 0, 0, 0, 0},
    {"gradient-random", "gradient-random search", true, true, false, true, 5, 0, 0, 0, 0, 0},
    {"penalty/broyden", "penalty/Broyden", true, false, true, false, 0, 3, 1, 0, 1, 0},
    {"penalty/projective-newton", "penalty/projective Newton", true, false, true, false, 0, 3, 2, 0, 1, 0},
    {"penalty/pearson-2", "penalty/Pearson 2", true, false, true, false, 0, 3, 3, 0, 1, 0},
    {"penalty/pearson-3", "penalty/Pearson 3", true, false, true, false, 0, 3, 4, 0, 1, 0},
    {"penalty/dfp", "penalty/Davidon-Fletcher-Powell", true, false, true, false, 0, 3, 5, 0, 1, 0},
    {"penalty/steepest-descent", "penalty/steepest descent", true, false, true, false, 0, 3, 6, 0, 1, 0},
    {"penalty/powell", "penalty/Powell without extrapolation", true, false, true, false, 0, 2, 0, 1, 1, 0},
    {"penalty/fletcher-reeves", "penalty/Fletcher-Reeves", true, false, true, false, 0, 6, 0, 0, 1, 0},
    {"penalty/goldstein-price", "penalty/Goldstein-Price", true, false, true, false, 0, 5, 0, 0, 1, 0},
    {"gradients/broyden", "method of gradients/Broyden", true, false, true, false, 0, 3, 1, 0, 0, 1},
    {"gradients/projective-newton", "method of gradients/projective Newton", true, false, true, false, 0, 3, 2, 0, 0, 1},
    {"gradients/pearson-2", "method of gradients/Pearson 2", true, false, true, false, 0, 3, 3, 0, 0, 1},
    {"gradients/pearson-3", "method of gradients/Pearson 3", true, false, true, false, 0, 3, 4, 0, 0, 1},
    {"gradients/dfp", "method of gradients/Davidon-Fletcher-Powell", true, false, true, false, 0, 3, 5, 0, 0, 1},
    {"gradients/steepest-descent", "method of gradients/steepest descent", true, false, true, false, 0, 3, 6, 0, 0, 1},
    {"variable-metric/broyden", "Broyden", false, true, false, false, 0, 3, 1, 0, 0, 0},
    {"variable-metric/projective-newton", "projective Newton", false, true, false, false, 0, 3, 2, 0, 0, 0},
    {"variable-metric/pearson-2", "Pearson 2", false, true, false, false, 0, 3, 3, 0, 0, 0},
    {"variable-metric/pearson-3", "Pearson 3", false, true, false, false, 0, 3, 4, 0, 0, 0},
    {"variable-metric/dfp", "Davidon-Fletcher-Powell", false, true, false, false, 0, 3, 5, 0, 0, 0},
    {"variable-metric/steepest-descent", "steepest descent", false, true, false, false, 0, 3, 6, 0, 0, 0},
    {"powell", "Powell without extrapolation", false, true, false, false, 0, 2, 0, 1, 0, 0},
    {"powell-extrapolation", "Powell with extrapolation", false, true, false, false, 0, 2, 0, 2, 0, 0},
    {"fletcher-reeves", "Fletcher-Reeves", false, true, false, false, 0, 6, 0, 0, 0, 0},
    {"goldstein-price", "Goldstein-Price", false, true, false, false, 0, 5, 0, 0, 0, 0},
    {"population", "population search", true, false, false, true, POPULATION_METHOD, 0, 0, 0, 0, 0},
};

inline std::span<const MethodRow> method_rows() { return METHOD_ROWS; }

inline const MethodRow* method_row(std::string_view id) {
  for (const MethodRow& r : METHOD_ROWS)
    if (r.id == id) return &r;
  return nullptr;
}

// The row of the method the cells describe, or null (cells no dialogue
// writes).  A variable-metric number is read only for BASE 3, a Powell mode
// (2 with extrapolation, anything else without) only for BASE 2.
inline const MethodRow* method_row(int method, int base, int vm, int powell_mode, int penalty,
                                   int gradients) {
  for (const MethodRow& r : METHOD_ROWS) {
    if (method == 1 || method == 5) {
      if (r.method == method) return &r;
      continue;
    }
    if (r.method != 0 || r.base != base) continue;
    if ((r.penalty == 1) != (penalty == 1) || (r.gradients == 1) != (gradients == 1)) continue;
    if (base == 3 && r.vm != vm) continue;
    if (base == 2 && r.powell_mode != (powell_mode == 2 ? 2 : 1)) continue;
    return &r;
  }
  return nullptr;
}

}  // namespace kvam
