// The wiring object: owns the shared cells, the text layer and every
// subsystem, and hands each subsystem the few parts it calls.  Only the main
// program, the tests and the benchmarks build it; no subsystem includes it.
//
// The layers, lowest first; each calls only those below it (and the
// methods none of each other):
//   common, textio, problem, prompts, criterion, report,
//   methods (penalty, tolerance, randomsearch, population), run, dialogue, shell.
#pragma once

#include <memory>

#include "dialogue/driver.h"
#include "problem/gate.h"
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
  // The limits of every run of the dialogue (--max-evaluations, --max-seconds).
  GateWatch limits;
};

// What the program is set up with before its first question.
struct ProgramSetup {
  std::unique_ptr<UserProblem> problem;  // null: the built-in problem
  Trace* trace = nullptr;                // --trace
  long long max_evaluations = 0;         // --max-evaluations
  double max_seconds = 0.0;              // --max-seconds
  Language language = Language::Russian; // --lang
};

// The program's set-up on a console: the system with the user's problem in
// place of the built-in one, the trace and the limits of every run.  The main
// program and the runner of generated sessions both start here.
inline std::unique_ptr<Kvam> make_program(Console& console, ProgramSetup setup) {
  auto k = std::make_unique<Kvam>(console);
  k->text.set_language(setup.language);
  k->problem.attach_trace(setup.trace);
  if (setup.problem) k->problem.use(std::move(setup.problem));
  if (setup.max_evaluations > 0 || setup.max_seconds > 0.0) {
    k->limits.max_requests = setup.max_evaluations;
    k->limits.seconds = setup.max_seconds;
    k->problem.watch = &k->limits;
  }
  return k;
}

}  // namespace kvam
