// The generator of whole sessions: answer streams that follow the dialogue
// question by question (start-up, problem, each run's questions, the method
// dialogue, the start point, the method's own questions), mostly with valid
// answers for the question at hand, written in the many forms the free-form
// reader accepts, and now and then a wrong, out-of-range, unreadable, empty,
// huge or tiny answer, bytes of other code pages, or a long line.
//
// The writer keeps its own picture of the program's state (where the next
// answer is read from, the sizes, the start point), so that after a rejected
// answer it answers the repeated question again.  An answer whose effect it
// cannot know ("wild") may leave the picture behind: the rest of the session
// then goes on as the program takes it, which is fuzzing too.
#pragma once

#include <string>
#include <vector>

#include "fuzz/session_plan.h"

namespace kvam::fuzz {

// How a session is built.
struct WriterSettings {
  // One in `population_one_in` sessions runs the population search, with at
  // most `max_generations` generations.
  int population_one_in = 40;
  int max_generations = 60;
  // One in `problem_file_one_in` sessions loads a generated problem file of
  // formulas in place of the built-in problem.
  int problem_file_one_in = 8;
  // Of the other sessions one in `library_one_in` loads a problem library of
  // the build (tests/problem/libs/variant.c).
  int library_one_in = 30;
  // One in `record_one_in` sessions records its answers (--record).
  int record_one_in = 25;
  // One in `zero_console_one_in` sessions' console input ends in /dev/zero;
  // one in `zero_answers_one_in` answer files named is /dev/zero.
  int zero_console_one_in = 60;
  int zero_answers_one_in = 40;
};

SessionPlan write_session(Choices& c, const WriterSettings& settings = {});

}  // namespace kvam::fuzz
