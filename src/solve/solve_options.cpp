/*
 * Turns the words after "solve" into one SolveOptions value and supplies the help text. The words
 * are read once, left to right: options with a value store it in the result, and the one word that
 * is not an option becomes the problem. The first word that cannot be used ends the reading with
 * action Usage and a message in error, so callers look at action before any other field.
 * Conditions that involve several options wait until all words are read.
 */
#include "solve/solve_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace kvam {

namespace {

// A whole finite number that is all of `text`.
bool read_double(const std::string& text, double& v) {
  // strtod skips leading blanks, and for an empty text it would stop at the terminator and pass as
  // 0, so both are refused first.
  if (text.empty() || text.find_first_of(" \t\n") != std::string::npos) return false;
  errno = 0;
  char* end = nullptr;
  v = std::strtod(text.c_str(), &end);
  // The end test refuses "1.5x", and isfinite refuses "inf" and "nan", which strtod reads as
  // numbers. v is written even when the result is false.
  return *end == '\0' && errno != ERANGE && std::isfinite(v);
}

bool read_count(const std::string& text, long long& v) {
  // Without the empty test, "" would pass as 0, because strtoll stops at once on the terminator.
  if (text.empty() || text[0] == '-' || text[0] == '+') return false;
  errno = 0;
  char* end = nullptr;
  v = std::strtoll(text.c_str(), &end, 10);
  // Base 10 stops at the first other character, so "1e3" and "0x10" are refused.
  return *end == '\0' && errno != ERANGE;
}

}  // namespace

SolveOptions parse_solve_options(const std::vector<std::string>& args) {
  SolveOptions o;
  // Returns a copy of o as filled so far: options read before the bad word stay set beside the
  // message.
  auto fail = [&](std::string why) {
    o.action = SolveOptions::Action::Usage;
    o.error = std::move(why);
    return o;
  };
  bool help = false, list = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string word = args[i], value;
    bool has_value = false;
    // --name=value is --name value.
    if (word.rfind("--", 0) == 0) {
      // The split is at the first '=', so "--set=a=b" gives the word "--set" and the value "a=b".
      // Words without "--" are never split, and a problem path may contain '='.
      const auto eq = word.find('=');
      if (eq != std::string::npos) {
        value = word.substr(eq + 1);
        word = word.substr(0, eq);
        has_value = true;
      }
    }
    // Gives the value after '=', even an empty one, or else uses up the next word by moving i.
    // That word is taken whatever it looks like, which lets "--start -1,2" and "--json -" work.
    // With no word left it clears ok, the branches skip their own checks, and the test at the end
    // of the loop body reports the missing value.
    auto takes = [&](bool& ok) -> std::string {
      if (has_value) return value;
      if (i + 1 >= args.size()) {
        ok = false;
        return "";
      }
      return args[++i];
    };
    bool ok = true;
    if (word == "--help" || word == "-h") {
      // Only noted here: the reading goes on, and a bad word later still gives Usage.
      help = true;
    } else if (word == "--list-methods") {
      list = true;
    } else if (word == "--method") {
      o.method = takes(ok);
      if (ok && o.method.empty()) return fail("--method needs a method id (kvam solve --list-methods lists them)");
    } else if (word == "--set") {
      const std::string nv = takes(ok);
      const auto eq = nv.find('=');
      // The name must not be empty but the value may be: "a=" is accepted.
      if (ok && (eq == std::string::npos || eq == 0))
        return fail("--set needs NAME=VALUE, not \"" + nv + "\"");
      // Repeated names are all kept, in the order given.
      if (ok) o.sets.emplace_back(nv.substr(0, eq), nv.substr(eq + 1));
    } else if (word == "--start") {
      const std::string list_text = takes(ok);
      if (ok) {
        std::vector<double> x;
        std::size_t from = 0;
        while (true) {
          const auto comma = list_text.find(',', from);
          // For "1,-2.5" the first pass takes "1" and sets from to 2; the second finds no comma
          // and takes the rest. "1,,2" and "1," produce an empty item, which read_double refuses.
          const std::string item = list_text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
          double v;
          if (!read_double(item, v))
            return fail("--start needs finite numbers separated by commas, not \"" + list_text + "\"");
          x.push_back(v);
          if (comma == std::string::npos) break;
          from = comma + 1;
        }
        // A repeated --start replaces the earlier point as a whole.
        o.start = std::move(x);
      }
    } else if (word == "--max-evaluations") {
      const std::string t = takes(ok);
      // The lower bound of 1 keeps 0 free to mean that no limit was given.
      if (ok && (!read_count(t, o.max_evaluations) || o.max_evaluations < 1))
        return fail("--max-evaluations needs a whole number of at least 1, not \"" + t + "\"");
    } else if (word == "--max-seconds") {
      const std::string t = takes(ok);
      if (ok && (!read_double(t, o.max_seconds) || o.max_seconds <= 0))
        return fail("--max-seconds needs a number of seconds above 0, not \"" + t + "\"");
    } else if (word == "--jobs") {
      const std::string t = takes(ok);
      long long n = 0;
      if (ok && (!read_count(t, n) || n < 1 || n > 1024))
        return fail("--jobs needs a number of threads from 1 to 1024, not \"" + t + "\"");
      // The upper bound checked above makes the narrowing to int exact.
      o.jobs = static_cast<int>(n);
    } else if (word == "--json") {
      o.json = takes(ok);
      // The assignment above always engages the optional, so it can be dereferenced here.
      if (ok && o.json->empty()) return fail("--json needs a file name, or - for standard output");
    } else if (word == "--trace") {
      o.trace = takes(ok);
      if (ok && o.trace.empty()) return fail("--trace needs a file name");
    } else if (word == "--trace-every") {
      // The dialogue's --trace-every, with its words.
      const std::string t = takes(ok);
      if (ok && (!read_count(t, o.trace_every) || o.trace_every < 1))
        return fail("--trace-every takes a whole number from 1 up, not " + t);
    } else if (word == "--report") {
      o.report = takes(ok);
      if (ok && o.report.empty()) return fail("--report needs a file name");
    } else if (word.rfind("-", 0) == 0 && word != "-") {
      // Quotes the word as typed, with any "=value" that was split off.
      return fail("unknown option " + args[i]);
    } else {
      if (has_value) return fail("unknown option " + args[i]);
      // A lone "-" also arrives here and counts as a problem name.
      if (!o.problem.empty()) return fail("one problem only: " + o.problem + " and " + word);
      o.problem = word;
    }
    if (!ok) return fail(word + " needs a value");
  }
  // Help goes before the list, and both go before the checks below, so neither needs a problem.
  if (help) {
    o.action = SolveOptions::Action::Help;
  } else if (list) {
    o.action = SolveOptions::Action::ListMethods;
  } else if (o.problem.empty()) {
    return fail("kvam solve needs a problem file or a problem library");
  } else if (o.trace_every != 0 && o.trace.empty()) {
    // Tested only after the loop because --trace may follow --trace-every on the command line.
    return fail("--trace-every needs --trace FILE");
  }
  return o;
}

}  // namespace kvam

namespace kvam {

// One fixed text, not derived from the branches of parse_solve_options: an option added or changed
// there has to be changed here by hand.
std::string solve_help_text() {
  return "usage: kvam solve PROBLEM [--method ID|all] [--set NAME=VALUE]... [--start X1,X2,...]\n"
         "                  [--max-evaluations N] [--max-seconds S] [--jobs N]\n"
         "                  [--json FILE|-] [--trace FILE.csv [--trace-every K]] [--report FILE]\n"
         "       kvam solve --list-methods\n"
         "\n"
         "Solves the problem of PROBLEM (a problem file or a problem library) with one\n"
         "method, without a dialogue, and prints one summary line per run.\n"
         "\n"
         "  --method ID          a method id of --list-methods; by default flexible-tolerance\n"
         "                       for a problem with constraints or bounds, powell for one\n"
         "                       without; all: every method that takes the problem, at once\n"
         "  --set NAME=VALUE     a method parameter by its name (the list is below)\n"
         "  --start X1,X2,...    the start point (by default the problem's own)\n"
         "  --max-evaluations N  ends the run after N objective requests\n"
         "  --max-seconds S      ends the run after S seconds\n"
         "  --jobs N             --method all: N runs at once (by default one per core)\n"
         "  --json FILE|-        the whole result as JSON to FILE, or to standard output\n"
         "                       (then the summary goes to standard error)\n"
         "  --trace FILE.csv     every objective request of the run(s) to FILE.csv\n"
         "  --trace-every K      with --trace: only every K-th request, every new best\n"
         "                       feasible point and each run's last request\n"
         "  --report FILE        the method's report (CP866 text) appended to FILE; without\n"
         "                       it nothing is written to the working folder\n"
         "  --list-methods       the method ids, their names and the problems they take\n"
         "\n"
         "The trace, the JSON file and the report must be files apart from the problem\n"
         "and from each other, and the trace and the JSON file none of the files of fixed\n"
         "name the program writes (DIALOUT2, PRNN, ...).  The JSON file is written whole\n"
         "at the end or not at all.  A problem library that calls exit() ends the\n"
         "program with status 2, its files whole.\n"
         "\n"
         "Exit status: 0 when the run ended by the method's own test or its stage limit\n"
         "with the largest violation at most the feasibility tolerance (1e-6, --set\n"
         "feasibility-tolerance=...); 4 when it ended otherwise (infeasible, a limit,\n"
         "divergence, the method gave up); 2 for a problem or an option that cannot be\n"
         "used; 128 + n after signal n.\n";
}

}  // namespace kvam
