// Generated sessions: what one session is made of (its console answers, the
// files put in its folder, the keys pressed during its runs), the source of
// the random choices that build it, and the text form a session is saved in
// as a regression case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace kvam::fuzz {

struct SessionPlan {
  // Answer lines typed on the console, in order.
  std::vector<std::string> console;
  // Files put into the session's folder before it starts (answer files of
  // the batch mode), by name: their lines.
  std::map<std::string, std::vector<std::string>> files;
  // Keys pressed: (poll count, key code).
  std::vector<std::pair<long, int>> keys;
  // Generations of a population search (0: the program's own number).  The
  // search's files and lines are the same for any number; fewer make a
  // session short enough to be one of millions.
  int generations = 0;
  // The answers ask for a run that may outlast any budget (a great number of
  // trials or penalty stages, an accuracy far below the start tolerance): a
  // session abandoned past its budget is expected then, and a surprise
  // otherwise.
  bool long_run = false;
  // The session writes an evaluation trace (--trace) to "trace.csv".
  bool trace = false;
  // The problem file the session loads in place of the built-in problem
  // (--problem): a name of `files`, or empty for the built-in problem.
  std::string problem;
  // A work budget of its own (polls; 0: the runner's): a saved case whose
  // run is long but ends.
  long budget = 0;
  // The trace's file name when `trace` is on (empty: "trace.csv"); a name
  // of one of the program's own files must be refused as the program does.
  std::string trace_name;
  // The session records its console answers (--record) to this file of the
  // folder; empty: no record.
  std::string record;
  // Symbolic links put into the folder: name, target (/dev/zero: a file
  // without line ends).
  std::map<std::string, std::string> links;
  // After the console answers, the console input goes on with the lines of
  // this file of the folder (a link to /dev/zero: an input without line
  // ends); empty: it ends after them.
  std::string console_file;
  // A one-line account of what the generator meant the session to do.
  std::string summary;
};

// The text form of a plan: one item a line.
//   "> TEXT"              a console answer
//   "file NAME > TEXT"    a line of the file NAME
//   "key POLL CODE"       a key
//   "generations N"
//   "trace"               the evaluation trace is on
//   "trace NAME"          ... into the file NAME
//   "record NAME"         the console answers are recorded to NAME
//   "link NAME > TARGET"  a symbolic link in the folder
//   "console-file NAME"   the console input goes on with the lines of NAME
//   "long"                the answers ask for a long run
//   "problem NAME"        the session's problem file
//   "budget POLLS"        the case's own work budget
//   "# ..."               a comment (the first one is the summary)
// TEXT and NAME escape the backslash and every byte outside 0x20..0x7E as
// \xNN, so the form survives any editor and shows what the bytes are.
std::string to_text(const SessionPlan& plan);
// Throws std::runtime_error on a line it cannot read.
SessionPlan from_text(const std::string& text);
std::string escape(const std::string& bytes);
std::string unescape(const std::string& text);

// The random choices a generator makes.  Choice 0 is always the most
// ordinary one, so a source that has run dry builds an ordinary session.
class Choices {
 public:
  virtual ~Choices() = default;
  // The next 32 random bits (0 once the source has run dry).
  virtual std::uint32_t next() = 0;

  // 0 .. n-1 (n >= 1).
  int below(int n) { return n <= 1 ? 0 : static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
  // lo .. hi.
  int between(int lo, int hi) { return lo + below(hi - lo + 1); }
  // True with probability 1/n; false for a source that has run dry.
  bool one_in(int n) { return n <= 1 || below(n) == n - 1; }
  // An index into weights, chosen in proportion to them (index 0 when dry).
  int weighted(std::initializer_list<int> weights);
};

// Choices from a seeded generator: the generated-session runs.
class SeededChoices : public Choices {
 public:
  explicit SeededChoices(std::uint64_t seed) : rng_(seed) {}
  std::uint32_t next() override { return static_cast<std::uint32_t>(rng_() >> 32); }

 private:
  std::mt19937_64 rng_;
};

// Choices read from a byte string, four bytes a choice: the in-process
// fuzzer's input.  Past its end every choice is 0.
class ByteChoices : public Choices {
 public:
  ByteChoices(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint32_t next() override;

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

}  // namespace kvam::fuzz
