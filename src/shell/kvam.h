// The wiring object: owns the shared cells, the text layer and every
// subsystem, and hands each subsystem the few parts it calls.  Only the main
// program, the tests and the benchmarks build it; no subsystem includes it.
//
// The layers, lowest first; each calls only those below it (and the
// methods none of each other):
//   common, textio, problem, prompts, criterion, report,
//   methods (penalty, tolerance, randomsearch, population), run, dialogue, shell.
#pragma once

#include "dialogue/driver.h"
#include "population/population.h"
#include "run/system.h"
#include "shell/shell.h"

namespace kvam {

// Everything a run needs (run/system.h), the population search, the
// dialogue's driver and the shell.
struct Kvam : RunSystem {
  explicit Kvam(Console& console)
      : RunSystem(console),
        population(s, text, problem),
        driver(s, text, problem, prompts, reports, runner),
        shell(s, text, problem, prompts, driver, population) {}

  Population population;
  Driver driver;
  Shell shell;
};

}  // namespace kvam
