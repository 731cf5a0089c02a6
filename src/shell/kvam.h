// The wiring object: owns the shared cells, the text layer and every
// subsystem, and lets each subsystem reach the others' routines.
#pragma once

#include "common/shared_state.h"
#include "dialogue/driver.h"
#include "dialogue/prompts.h"
#include "penalty/penalty.h"
#include "population/population.h"
#include "problem/problem.h"
#include "randomsearch/random_search.h"
#include "shell/shell.h"
#include "textio/text.h"
#include "tolerance/tolerance.h"

namespace kvam {

struct Kvam {
  explicit Kvam(Console& console)
      : text(console), problem(*this), prompts(*this), shell(*this), driver(*this),
        penalty(*this), tolerance(*this), random_search(*this), population(*this) {}
  Kvam(const Kvam&) = delete;
  Kvam& operator=(const Kvam&) = delete;

  SharedState s;
  Text text;
  Problem problem;
  Prompts prompts;
  Shell shell;
  Driver driver;
  Penalty penalty;
  Tolerance tolerance;
  RandomSearch random_search;
  Population population;
};

}  // namespace kvam
