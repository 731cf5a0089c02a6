/*
 * Plays one generated session to its end and reports how it ended. run_plan lays out the plan's
 * files in the current folder, opens what a command line would name, builds the whole program on a
 * CountingConsole and turns its exit or exception into an Outcome. Each console call raises the
 * Monitor's progress counter and may throw SessionAbandoned. The Watchdog reads that counter from
 * its own thread: a counter that stands still means a hang, while a session that runs too long
 * gets the give-up flag, which the console reads at its next call.
 */
#include "fuzz/fuzz_session.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <stdexcept>

#include "common/exit.h"
#include "problem/trace.h"
#include "problem/user_problem.h"
#include "shell/kvam.h"
#include "shell/options.h"
#include "shell/own_files.h"
#include "textio/recording_console.h"

namespace kvam::fuzz {

void CountingConsole::abandon(const char* why) {
  // Once only: the files are still flushed and closed after it, through this
  // console, some of it in destructors.
  if (abandoned_) return;
  // Set before the throw, so that console calls made while the stack unwinds return normally; a
  // second exception leaving a destructor then would terminate the process.
  abandoned_ = true;
  throw SessionAbandoned{why};
}

void CountingConsole::step() {
  ++events_;
  // Relaxed order is enough, since the watchdog only looks for a change in the number and reads no
  // other data through it.
  if (progress_) progress_->store(events_, std::memory_order_relaxed);
  if (give_up_ && give_up_->load(std::memory_order_relaxed)) abandon("time");
}

void CountingConsole::write(std::string_view cp866) {
  step();
  output += cp866.size();
  // The bytes are added first, so the reported count includes the write that crossed the limit;
  // reaching the limit exactly is still allowed.
  if (output > budget_.output) abandon("output");
}

bool CountingConsole::read_line(std::string& line) {
  step();
  if (ScriptedConsole::read_line(line)) return true;
  if (tail_fd < 0) return false;
  // The descriptor is handed over once, at the first read past the scripted lines; resetting again
  // would restart the reader between lines.
  if (!tail_started_) tail_.reset(tail_fd), tail_started_ = true;
  return tail_.next(line) == LineReader::Result::Line;
}

bool CountingConsole::key_waiting() {
  step();
  if (polls >= budget_.polls) abandon("polls");
  return ScriptedConsole::key_waiting();
}

const char* name_of(Ending e) {
  switch (e) {
    case Ending::Finished: return "finished";
    case Ending::Fatal: return "fatal";
    case Ending::EndOfInput: return "end-of-input";
    case Ending::Status: return "other-status";
    case Ending::Abandoned: return "abandoned";
  }
  return "?";
}

void empty_folder(const std::filesystem::path& dir) {
  std::error_code ec;
  // remove_all takes away a symbolic link itself and not its target, so a link to /dev/zero is
  // harmless here. An entry that cannot be removed is left without an error.
  for (const auto& e : std::filesystem::directory_iterator(dir, ec))
    std::filesystem::remove_all(e.path(), ec);
}

// "lib:VARIANT" names a problem library of the build
// (tests/problem/libs/variant.c); any other name is a file of the folder.
std::string library_path(const std::string& problem) {
  if (problem.rfind("lib:", 0) != 0) return problem;
  return std::string(KVAM_BUILD_DIR) + "/tests/problem/libproblem_" + problem.substr(4) + ".so";
}

Outcome run_plan(const SessionPlan& plan, Budget budget, Monitor* monitor) {
  // A positive budget in the plan replaces the caller's poll limit only; the output limit stays.
  if (plan.budget > 0) budget.polls = plan.budget;
  const auto here = std::filesystem::current_path();
  for (const auto& [name, lines] : plan.files) {
    std::ofstream f(here / name, std::ios::binary);
    for (const auto& l : lines) f << l << "\r\n";
  }
  for (const auto& [name, target] : plan.links) {
    std::error_code ec;
    // Links come after the files, so a link whose name is already a file fails quietly and the
    // file stays.
    std::filesystem::create_symlink(target, here / name, ec);
  }
  // The files of the command line, as the program takes them.
  Options opt;
  opt.problem = library_path(plan.problem);
  if (plan.trace) opt.trace = plan.trace_name.empty() ? "trace.csv" : plan.trace_name;
  opt.record = plan.record;
  // Opened only now because the name may be one of the files or links just made. A failed open
  // gives -1, the same as no file: the input ends after the scripted lines.
  int console_fd = plan.console_file.empty() ? -1 : ::open(plan.console_file.c_str(), O_RDONLY | O_CLOEXEC);
  struct Closer {
    int& fd;
    ~Closer() {
      if (fd >= 0) ::close(fd);
    }
  } close_console{console_fd};
  if (!own_file_clash(opt, console_fd).empty()) {
    empty_folder(here);
    return Outcome{Ending::Fatal, EXIT_FATAL, 0, 0, ""};
  }
  if (monitor) {
    // Both values are cleared before the session is announced; a flag left from the session before
    // would abandon this one at its first console call.
    monitor->give_up = false;
    monitor->progress = 0;
    monitor->session.fetch_add(1);
    monitor->running = true;
  }
  Outcome out;
  {
    // The inner block ends the lives of the console, trace and recorder before the folder is
    // emptied.
    CountingConsole con(budget, monitor ? &monitor->progress : nullptr,
                        monitor ? &monitor->give_up : nullptr);
    con.tail_fd = console_fd;
    for (const auto& l : plan.console) con.add_line(l);
    for (const auto& [poll, key] : plan.keys) con.key_at(poll, key);
    // The problem file is read before the first question, as the program
    // does; a mistake in it ends the session as it ends the program.
    std::unique_ptr<UserProblem> user;
    // The two names differ only when library_path rewrote a "lib:" name, so this picks out the
    // libraries.
    if (!opt.problem.empty() && opt.problem != plan.problem) {
      // A problem library of the build: loads or is refused with a message
      // naming it.
      std::string error;
      user = load_problem(opt.problem, error);
      if (!user) {
        if (error.rfind("kvam: problem library \"" + opt.problem + "\": ", 0) != 0)
          throw std::runtime_error("a problem library refused without its name: " + error);
        if (monitor) monitor->running = false;
        empty_folder(here);
        return Outcome{Ending::Fatal, EXIT_FATAL, 0, 0, ""};
      }
    } else if (!plan.problem.empty()) {
      std::string error;
      user = load_problem(plan.problem, error);
      if (!user) {
        // Every mistake is reported at its place: "FILE:LINE:COLUMN: what".
        const std::size_t a = plan.problem.size(), b = error.find(':', a + 1), e = error.find(": ", b + 1);
        const bool located = error.rfind(plan.problem + ":", 0) == 0 && b != std::string::npos &&
                             e != std::string::npos && b > a + 1 && e > b + 1 &&
                             error.find_first_not_of("0123456789", a + 1) == b &&
                             error.find_first_not_of("0123456789", b + 1) == e && error.size() > e + 2;
        if (!located) throw std::runtime_error("a problem file's mistake without its place: " + error);
        if (monitor) monitor->running = false;
        empty_folder(here);
        return Outcome{Ending::Fatal, EXIT_FATAL, 0, 0, ""};
      }
    }
    int record_fd = -1;
    if (!opt.record.empty()) {
      record_fd = RecordingConsole::open_record(opt.record);
      if (record_fd < 0) {
        // A name such as a folder's: the program ends as it does.
        if (monitor) monitor->running = false;
        empty_folder(here);
        return Outcome{Ending::Fatal, EXIT_FATAL, 0, 0, ""};
      }
    }
    // Declared before the recorder, so the descriptor is closed after the recorder is gone, on
    // early returns and exceptions too.
    struct RecordCloser {
      int fd;
      ~RecordCloser() {
        if (fd >= 0) ::close(fd);
      }
    } close_record{record_fd};
    std::unique_ptr<Trace> trace;
    if (plan.trace) {
      std::string error;
      auto file = CsvFile::create(opt.trace, error);
      if (!file) {
        if (monitor) monitor->running = false;
        empty_folder(here);
        return Outcome{Ending::Fatal, EXIT_FATAL, 0, 0, ""};
      }
      trace = std::make_unique<Trace>(std::move(file));
    }
    std::unique_ptr<RecordingConsole> recorder;
    if (record_fd >= 0) recorder = std::make_unique<RecordingConsole>(con, record_fd, opt.record);
    Console& console = recorder ? static_cast<Console&>(*recorder) : con;
    // The program takes ownership of the problem but gets only a plain pointer to the trace, so it
    // must be destroyed before the trace.
    auto k = make_program(console, {.problem = std::move(user),
                                    .trace = trace.get(),
                                    .max_evaluations = opt.max_evaluations,
                                    .max_seconds = opt.max_seconds,
                                    .language = opt.language});
    if (trace) k->text.keep_apart(opt.trace, "the trace file");
    if (record_fd >= 0) k->text.keep_apart(opt.record, "the record file");
    if (plan.generations > 0) k->population.settings.GENERATIONS = plan.generations;
    try {
      // A normal return leaves the ending at its default, Finished.
      k->shell.QEGIN();
    } catch (const SessionAbandoned& a) {
      out.ending = Ending::Abandoned;
      out.why = a.why;
    } catch (const ProgramExit& e) {
      out.status = e.status;
      out.ending = e.status == EXIT_FINISHED       ? Ending::Finished
                   : e.status == EXIT_FATAL        ? Ending::Fatal
                   : e.status == EXIT_END_OF_INPUT ? Ending::EndOfInput
                                                   : Ending::Status;
    }
    // From here on the budget no longer throws; the flush below catches only ProgramExit, and
    // SessionAbandoned would escape it.
    con.ended();
    try {
      k->text.flush_all();
    } catch (const ProgramExit&) {
    }
    if (trace) {
      try {
        trace->close();
      } catch (const ProgramExit& e) {
        // A failed close turns only a finished session into a fatal one; another ending keeps its
        // first cause.
        if (out.ending == Ending::Finished) out.ending = Ending::Fatal, out.status = e.status;
      }
    }
    out.polls = con.polls;
    out.output = con.output;
    // Destroyed here, while the console and trace it refers to still live.
    k.reset();
  }
  if (monitor) monitor->running = false;
  empty_folder(here);
  return out;
}

Watchdog::Watchdog(Monitor& m, std::chrono::milliseconds silent_limit,
                   std::chrono::milliseconds time_limit, std::function<void()> on_hang)
    : m_(m), silent_limit_(silent_limit), time_limit_(time_limit), on_hang_(std::move(on_hang)) {
  // Started in the body, when all the members that loop reads are initialized.
  thread_ = std::thread([this] { loop(); });
}

Watchdog::~Watchdog() {
  stop_ = true;
  // Waits for the loop to notice the flag, normally within one 20 ms sleep.
  thread_.join();
}

void Watchdog::loop() {
  using clock = std::chrono::steady_clock;
  std::uint64_t session = 0, progress = 0;
  auto started = clock::now(), last_change = started;
  while (!stop_) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto now = clock::now();
    const std::uint64_t s = m_.session.load(), p = m_.progress.load(std::memory_order_relaxed);
    // A new session number or an idle monitor restarts both clocks, so time between sessions
    // counts toward neither limit.
    if (s != session || !m_.running) {
      session = s;
      progress = p;
      started = last_change = now;
      continue;
    }
    if (p != progress) {
      progress = p;
      last_change = now;
    }
    if (now - last_change > silent_limit_) {
      on_hang_();
      last_change = now;  // an on_hang that returns is told again later
    }
    // This only asks: a session that makes no console call never sees the flag and is left to the
    // silence check above.
    if (now - started > time_limit_) m_.give_up = true;
  }
}

}  // namespace kvam::fuzz
