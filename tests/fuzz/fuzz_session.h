// Running one generated session in this process: the whole system on a
// console that counts what the session does, inside a work budget, with a
// watchdog that tells a session that has gone silent from one that works.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <streambuf>
#include <string>
#include <thread>

#include "fuzz/session_plan.h"
#include "textio/line_reader.h"
#include "textio/scripted_console.h"

namespace kvam::fuzz {

// The work one session may do.  Every evaluation of a dialogue method polls
// the keys once, as does every generation step of the population search, so
// polls count the work; console bytes count what it writes.  A session past
// either limit is abandoned: it was asked for a long run (or writes without
// end), which a budget cannot tell apart from a loop that evaluates for ever.
struct Budget {
  long polls = 200000;
  std::size_t output = 4u << 20;
};

// Thrown from the console to abandon a session.
struct SessionAbandoned {
  const char* why;
};

// A scripted console that keeps no transcript, only its counts, and throws
// SessionAbandoned past the budget or when the watchdog asks for it (once:
// the flushes that follow go through).
class CountingConsole : public ScriptedConsole {
 public:
  CountingConsole(Budget budget, std::atomic<std::uint64_t>* progress,
                  const std::atomic<bool>* give_up)
      : budget_(budget), progress_(progress), give_up_(give_up) {}

  void write(std::string_view cp866) override;
  bool read_line(std::string& line) override;
  bool key_waiting() override;

  std::size_t output = 0;  // console bytes written
  // Console input after the scripted lines: lines of this descriptor (-1:
  // none, the input ends).
  int tail_fd = -1;
  // The session has ended: what follows (flushes, closes) is not stopped.
  void ended() { abandoned_ = true; }

 private:
  void step();
  void abandon(const char* why);
  Budget budget_;
  bool abandoned_ = false;
  std::atomic<std::uint64_t>* progress_;
  const std::atomic<bool>* give_up_;
  std::uint64_t events_ = 0;
  LineReader tail_;
  bool tail_started_ = false;
};

enum class Ending {
  Finished,    // status 0: the user finished, or the population search ended
  Fatal,       // status 2: a file could not be opened, read or written
  EndOfInput,  // status 3: the answers ran out
  Status,      // another status (none is expected)
  Abandoned,   // past the budget
};

struct Outcome {
  Ending ending = Ending::Finished;
  int status = 0;
  long polls = 0;
  std::size_t output = 0;
  std::string why;  // what ended an abandoned session
};

const char* name_of(Ending e);

// The progress counter of the session now running and the flag that makes
// its console give up; shared with a watchdog thread.
struct Monitor {
  std::atomic<std::uint64_t> progress{0};
  std::atomic<bool> give_up{false};
  std::atomic<bool> running{false};
  std::atomic<std::uint64_t> session{0};  // sessions started
};

// While it lives, the program's diagnostics on std::cerr (a report file that
// exists already, the end of the answers) go nowhere: they are expected
// endings of generated sessions.  The sanitizers write to the descriptor and
// are still seen.
class QuietDiagnostics {
 public:
  QuietDiagnostics() : old_(std::cerr.rdbuf(&null_)) {}
  ~QuietDiagnostics() { std::cerr.rdbuf(old_); }
  QuietDiagnostics(const QuietDiagnostics&) = delete;
  QuietDiagnostics& operator=(const QuietDiagnostics&) = delete;

 private:
  struct Null : std::streambuf {
    int overflow(int c) override { return c; }
  } null_;
  std::streambuf* old_;
};

// Runs the plan in the current folder (which it empties afterwards, keeping
// nothing of the session).  Exceptions other than the program's own end and
// SessionAbandoned pass through: they are faults.
Outcome run_plan(const SessionPlan& plan, Budget budget, Monitor* monitor = nullptr);

// Removes every entry of the folder.
void empty_folder(const std::filesystem::path& dir);

// Watches a Monitor from a thread of its own: a running session that makes
// no progress (no evaluation, no console byte, no answer read) for
// `silent_limit` is a hang, and `on_hang` is called (from the watchdog
// thread; it should save the case and end the process: the session cannot be
// left).  A session that runs longer than `time_limit` while it works is
// told to give up.
class Watchdog {
 public:
  Watchdog(Monitor& m, std::chrono::milliseconds silent_limit, std::chrono::milliseconds time_limit,
           std::function<void()> on_hang);
  ~Watchdog();
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  void loop();
  Monitor& m_;
  std::chrono::milliseconds silent_limit_, time_limit_;
  std::function<void()> on_hang_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace kvam::fuzz
