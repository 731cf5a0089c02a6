// The wiring object: owns the shared cells, the text layer and every
// subsystem, and hands each subsystem the few parts it calls.  Only the main
// program, the tests and the benchmarks build it; no subsystem includes it.
//
// The layers, lowest first; each calls only those below it (and the
// methods none of each other):
//   common, textio, problem, prompts, criterion, report,
//   methods (penalty, tolerance, randomsearch, population), dialogue, shell.
#pragma once

#include "common/shared_state.h"
#include "criterion/criterion.h"
#include "dialogue/dispatch.h"
#include "dialogue/driver.h"
#include "dialogue/stages.h"
#include "penalty/penalty.h"
#include "population/population.h"
#include "problem/problem.h"
#include "prompts/prompts.h"
#include "randomsearch/random_search.h"
#include "report/reports.h"
#include "shell/shell.h"
#include "textio/text.h"
#include "tolerance/tolerance.h"

namespace kvam {

struct Kvam {
  explicit Kvam(Console& console)
      : text(console),
        problem(s, text),
        prompts(s, text),
        criterion(s, text, problem),
        reports(s, text, problem, criterion),
        penalty(s, text, problem, criterion, reports),
        tolerance(s, text, problem, prompts, criterion, reports),
        random_search(s, text, problem, prompts, reports),
        population(s, text, problem),
        dispatch(s, text, penalty, tolerance, random_search),
        stages(s, problem, criterion, reports, penalty, dispatch),
        driver(s, text, problem, prompts, criterion, reports, tolerance, dispatch, stages),
        shell(s, text, problem, prompts, driver, population) {}
  Kvam(const Kvam&) = delete;
  Kvam& operator=(const Kvam&) = delete;

  SharedState s;
  Text text;
  // problem
  Problem problem;
  // prompts
  Prompts prompts;
  // criterion
  Criterion criterion;
  // report
  Reports reports;
  // methods
  Penalty penalty;
  Tolerance tolerance;
  RandomSearch random_search;
  Population population;
  // dialogue
  Dispatch dispatch;
  Stages stages;
  Driver driver;
  // shell
  Shell shell;
};

}  // namespace kvam
