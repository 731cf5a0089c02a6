// The wiring of everything a run needs: the shared cells, the text layer,
// the problem, the questions, the criterion, the reports, the methods of the
// dialogue system, the dispatch, the penalty stages and the runner.  The
// dialogue's wiring object (shell/kvam.h) builds on it; the C++ interface
// builds one for each of its sessions.
#pragma once

#include "common/shared_state.h"
#include "criterion/criterion.h"
#include "penalty/penalty.h"
#include "problem/problem.h"
#include "prompts/prompts.h"
#include "randomsearch/random_search.h"
#include "report/reports.h"
#include "run/dispatch.h"
#include "run/runner.h"
#include "run/stages.h"
#include "textio/text.h"
#include "tolerance/tolerance.h"

namespace kvam {

struct RunSystem {
  explicit RunSystem(Console& console)
      : text(console),
        problem(s, text),
        prompts(s, text),
        questions(prompts),
        criterion(s, text, problem),
        reports(s, text, problem, criterion),
        penalty(s, text, problem, criterion, reports),
        tolerance(s, text, problem, questions, criterion, reports),
        random_search(s, text, problem, questions, reports),
        dispatch(s, text, penalty, tolerance, random_search),
        stages(s, problem, criterion, reports, penalty, dispatch),
        runner(s, text, problem, questions, criterion, reports, tolerance, dispatch, stages) {}
  RunSystem(const RunSystem&) = delete;
  RunSystem& operator=(const RunSystem&) = delete;

  SharedState s;
  Text text;
  Problem problem;
  Prompts prompts;
  // The methods' own questions: the dialogue's prompts, or a run's answers.
  QuestionSwitch questions;
  Criterion criterion;
  Reports reports;
  Penalty penalty;
  Tolerance tolerance;
  RandomSearch random_search;
  Dispatch dispatch;
  Stages stages;
  Runner runner;
};

}  // namespace kvam
