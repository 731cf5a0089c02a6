/*
 * Turns the program's argument words into an Options value and builds the usage, help and version
 * texts. One table, kOptions, drives the options: parse_options finds the row for a word, works
 * out its value and lets the row's function write the field, while usage_text and help_text walk
 * the same rows, so a new row shows up in both. A refused value travels as text in Options::error,
 * which parse_options turns into Action::Usage. Nothing here prints or ends the program; that is
 * left to the caller.
 */
#include "shell/options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <iterator>

namespace kvam {

namespace {

// The project's version, from the build (CMakeLists.txt).
inline constexpr const char* kVersion = KVAM_VERSION;

// One option: its name, the name of its argument (nullptr when it takes
// none), one help line, and what it sets; `short_name` is its one-letter
// form, when it has one.
struct OptionRow {
  const char* name;
  const char* arg;
  const char* help;
  // The table's lambdas capture nothing, so they convert to plain function pointers. One that
  // refuses its value leaves the reason in o.error, and parse_options looks there right after the
  // call.
  void (*apply)(Options& o, std::string_view value);
  const char* short_name = nullptr;
};

// The options table.  New options: one row each, with the field in Options.
const OptionRow kOptions[] = {
    {"--cp866", nullptr, "console text as CP866 bytes, whatever the console is",
     [](Options& o, std::string_view) { o.render = TerminalConsole::Render::CP866; }},
    {"--utf8", nullptr, "console text as UTF-8, whatever the console is (for a pipe to tee)",
     [](Options& o, std::string_view) { o.render = TerminalConsole::Render::UTF8; }},
    {"--record", "FILE", "append every answer line typed to FILE; `kvam < FILE` replays it",
     [](Options& o, std::string_view v) { o.record = std::string(v); }},
    {"--problem", "FILE", "solve the problem of FILE (a problem file of formulas or a problem library) instead of the built-in one",
     [](Options& o, std::string_view v) { o.problem = std::string(v); }},
    {"--trace", "FILE", "write every objective request of each run to FILE as CSV (tools/plot-trace draws it)",
     [](Options& o, std::string_view v) { o.trace = std::string(v); }},
    {"--max-evaluations", "N", "end every run at its N-th objective request, with its reports",
     [](Options& o, std::string_view v) {
       long long n = 0;
       auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
       // from_chars skips no blanks, takes no plus sign and stops at the first character it cannot
       // use, so the test of end refuses 10x and 1e3. A number too large for long long sets ec and
       // leaves n at 0.
       if (ec != std::errc() || end != v.data() + v.size() || n < 1)
         o.error = "--max-evaluations needs a whole number of at least 1, not " + std::string(v);
       // A refused value is stored too but never reaches the caller, because parse_options then
       // returns a fresh Options.
       o.max_evaluations = n;
     }},
    {"--max-seconds", "S", "end every run after S seconds, with its reports",
     [](Options& o, std::string_view v) {
       double x = 0;
       auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), x);
       // from_chars also reads inf and nan. Writing !(x > 0) instead of x <= 0 refuses nan, for
       // which both comparisons are false, and isfinite refuses inf.
       if (ec != std::errc() || end != v.data() + v.size() || !(x > 0) || !std::isfinite(x))
         o.error = "--max-seconds needs a number of seconds above 0, not " + std::string(v);
       o.max_seconds = x;
     }},
    {"--trace-every", "K", "with --trace: only every K-th request, every new best feasible point and each run's last request",
     [](Options& o, std::string_view v) {
       long long k = 0;
       auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), k);
       // 0 has to be refused: in this field it means that the option was not given, and the last
       // check of parse_options relies on that.
       if (ec != std::errc() || end != v.data() + v.size() || k < 1)
         o.error = "--trace-every takes a whole number from 1 up, not " + std::string(v);
       else
         o.trace_every = k;
     }},
    {"--lang", "LANG", "the language of the dialogue, the reports and the files: en (English) or ru (Russian, the default)",
     [](Options& o, std::string_view v) {
       if (v == "en") o.language = Language::English;
       else if (v == "ru") o.language = Language::Russian;
       else o.error = "--lang takes en or ru, not " + std::string(v);
     }},
    {"--help", nullptr, "print this help and end",
     [](Options& o, std::string_view) { o.action = Options::Action::Help; }, "-h"},
    {"--version", nullptr, "print the version and end",
     [](Options& o, std::string_view) { o.action = Options::Action::Version; }},
};

// Starts from a new Options, so whatever earlier words had set is dropped and only the action and
// the message differ from the defaults.
Options usage_error(std::string message) {
  Options o;
  o.action = Options::Action::Usage;
  o.error = std::move(message);
  return o;
}

}  // namespace

Options parse_options(int argc, const char* const* argv) {
  Options o;
  bool help = false, version = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view word = argv[i];
    std::string_view name = word, value;
    bool inline_value = false;
    // Only a word starting with two dashes is split, and at its first equals sign: --problem=a=b
    // gives the name --problem and the value a=b, while -h=1 stays whole and matches no row.
    if (std::size_t eq = word.find('='); word.starts_with("--") && eq != std::string_view::npos) {
      name = word.substr(0, eq);
      value = word.substr(eq + 1);
      inline_value = true;
    }
    const OptionRow* row = nullptr;
    for (const OptionRow& r : kOptions)
      if (name == r.name || (r.short_name != nullptr && word == r.short_name)) row = &r;
    if (row == nullptr) return usage_error("unknown option " + std::string(word));
    if (row->arg != nullptr) {
      if (!inline_value) {
        if (i + 1 >= argc) return usage_error(std::string(name) + " needs " + row->arg);
        // Advancing i makes the loop step over the value. The word is taken as it stands, so a
        // file name may begin with a dash.
        value = argv[++i];
      }
      // An empty value, as in --trace= or a quoted empty word, is refused because an empty string
      // in Options stands for an option not given.
      if (value.empty()) return usage_error(std::string(name) + " needs " + row->arg);
    } else if (inline_value) {
      return usage_error(std::string(name) + " takes no value");
    }
    row->apply(o, value);
    // Tested after every row, so the first bad value in command line order is the one reported,
    // even when --help came before it.
    if (!o.error.empty()) return usage_error(o.error);
    // --help and --version win over a run whatever their place; the help
    // over the version.
    help = help || o.action == Options::Action::Help;
    version = version || o.action == Options::Action::Version;
    // The two flags now hold what was asked for; the action goes back to Run, and the flags alone
    // settle it after the loop.
    o.action = Options::Action::Run;
  }
  // The --trace-every check must wait for the end of the loop, since --trace may come later on the
  // line. It is skipped for help and version: --trace-every 5 --help prints the help.
  if (help) o.action = Options::Action::Help;
  else if (version) o.action = Options::Action::Version;
  else if (o.trace_every != 0 && o.trace.empty()) return usage_error("--trace-every needs --trace FILE");
  return o;
}

std::string usage_text() {
  std::string u = "usage: kvam";
  // A row with a short form becomes [-h|--help], one with an argument [--record FILE].
  for (const OptionRow& r : kOptions) {
    u += " [";
    if (r.short_name != nullptr) {
      u += r.short_name;
      u += '|';
    }
    u += r.name;
    if (r.arg != nullptr) {
      u += ' ';
      u += r.arg;
    }
    u += ']';
  }
  u += '\n';
  return u;
}

std::string help_text() {
  std::string h = usage_text();
  h +=
      "\n"
      "The interactive console system for nonlinear optimization: a dialogue (Russian,\n"
      "or English with --lang en) asks for the problem, the method and its parameters,\n"
      "then minimizes; reports go to the console and to files in the current folder\n"
      "(start it in a folder of its own).  Answers are read from standard input, so\n"
      "they may be piped in.\n"
      "\n"
      "Options:\n";
  std::size_t width = 0;
  auto left_of = [](const OptionRow& r) {
    std::string left = r.short_name != nullptr ? std::string(r.short_name) + ", " : std::string();
    left += r.name;
    if (r.arg != nullptr) {
      left += ' ';
      left += r.arg;
    }
    return left;
  };
  // Two passes are needed: the widest left column must be known before the first row can be
  // padded.
  for (const OptionRow& r : kOptions) width = std::max(width, left_of(r).size());
  for (const OptionRow& r : kOptions) {
    std::string left = left_of(r);
    // The widest entry, --max-evaluations N, has 19 characters, so --cp866 with 7 gets 19 - 7 + 2
    // = 14 blanks, and every help text starts after 23 characters.
    h += "  " + left + std::string(width - left.size() + 2, ' ') + r.help + "\n";
  }
  h +=
      "\n"
      "Without the dialogue:\n"
      "  kvam solve PROBLEM [--method ID|all] [--set NAME=VALUE]... [--start X1,X2,...]\n"
      "             [--max-evaluations N] [--max-seconds S] [--jobs N]\n"
      "             [--json FILE|-] [--trace FILE.csv] [--report FILE]\n"
      "      solves the problem of a problem file or library with one method (or all of\n"
      "      them) and prints a summary line, the result as JSON with --json; status 0\n"
      "      when the method ended by its own test feasible, 4 when it ended otherwise,\n"
      "      2 for a problem or an option that cannot be used (kvam solve --help)\n"
      "  kvam solve --list-methods\n"
      "      the method ids, their names and the problems they take\n"
      "\n"
      "Keys during a run (read from the terminal without Enter):\n"
      "  1      dialogue system: stops the run (reports follow); population search: ends it\n"
      "  8, 9   dialogue system: stop the run; population search: jump scale x10 / /10\n"
      "  blank  pauses until Enter\n"
      "  (with --lang en on a terminal, a pause and a stop request each show a line)\n"
      "\n"
      "Exit status:\n"
      "  0        finished\n"
      "  2        a file could not be opened, written or read, a bad command line, or a\n"
      "           mistake in the problem of --problem\n"
      "  3        console input ended (standard input not a terminal)\n"
      "  128 + n  ended by signal n\n";
  return h;
}

// The explicit std::string is needed: a literal and kVersion are both character pointers, which
// cannot be added.
std::string version_text() { return std::string("kvam ") + kVersion + "\n"; }

}  // namespace kvam
