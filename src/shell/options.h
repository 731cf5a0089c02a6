// The command line.  Every option is one row of the table in options.cpp
// (name, argument, help line, what it sets); main.cpp parses, then acts on
// the Options it gets.  Without options the program is the plain dialogue.
#pragma once

#include <string>
#include <string_view>

#include "textio/english.h"
#include "textio/terminal_console.h"

namespace kvam {

struct Options {
  // What main does: run the dialogue, or print the help, the version or
  // (for a command line it cannot read) the usage with `error` and end.
  enum class Action { Run, Help, Version, Usage };
  Action action = Action::Run;
  std::string error;  // for Action::Usage: what was wrong

  // --cp866 / --utf8: how the console text is shown.
  TerminalConsole::Render render = TerminalConsole::Render::Auto;
  // --record FILE: every answer line read from the console is appended here.
  std::string record;

  // Further options: add the field here and its row in the table of
  // options.cpp (keep one line per option, in the table's order).
  // --problem FILE: the user's problem (a problem file or a problem library)
  // in place of the built-in one.
  std::string problem;
  // --trace FILE: a CSV row for every objective request (problem/trace.h).
  std::string trace;
  // --max-evaluations N, --max-seconds S: limits of every run (0: none).
  long long max_evaluations = 0;
  double max_seconds = 0.0;
  // --trace-every K: the trace keeps every K-th request, the new best
  // feasible points and each run's last request; 0 when not given.
  long long trace_every = 0;
  // --lang en|ru: the language of every text the program shows or writes.
  Language language = Language::Russian;
};

// Reads argv[1..argc-1].  Options may come in any order; an option with an
// argument takes the next word or `--name=value`.  Never exits.
Options parse_options(int argc, const char* const* argv);

// The one-line usage and the full help text (options, keys, exit statuses).
std::string usage_text();
std::string help_text();
std::string version_text();

}  // namespace kvam
