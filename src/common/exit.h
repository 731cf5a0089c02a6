// The one way the program ends: thrown from wherever the program finishes
// (the closing banner, a fatal diagnostic, the end of a population run) and
// caught in main, which flushes the channels, restores the terminal and
// returns the status.  Tests catch it to end a scripted session.
#pragma once

namespace kvam {

struct ProgramExit {
  int status;
};

// Exit statuses.
inline constexpr int EXIT_FINISHED = 0;
inline constexpr int EXIT_FATAL = 2;        // failed open, write or unexamined read
inline constexpr int EXIT_END_OF_INPUT = 3; // console input ended (not a terminal)

}  // namespace kvam
