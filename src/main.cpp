// kvam: the interactive console system for nonlinear optimization.
//
// The options (shell/options.h) are read first; without any, the program is
// the plain dialogue system.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "common/exit.h"
#include "common/exit_guard.h"
#include "problem/trace.h"
#include "shell/kvam.h"
#include "shell/options.h"
#include "shell/own_files.h"
#include "solve/solve.h"
#include "problem/user_problem.h"
#include "textio/recording_console.h"
#include "textio/standard_streams.h"
#include "textio/terminal_console.h"

int main(int argc, char** argv) {
  // `kvam solve …`: one run without the dialogue (solve/solve.h).
  if (argc >= 2 && std::string(argv[1]) == "solve") return kvam::solve_main(std::vector<std::string>(argv + 2, argv + argc));
  kvam::prepare_standard_streams();  // before anything opens a file
  const kvam::Options opt = kvam::parse_options(argc, argv);
  switch (opt.action) {
    case kvam::Options::Action::Help: std::cout << kvam::help_text(); return kvam::standard_output_status();
    case kvam::Options::Action::Version: std::cout << kvam::version_text(); return kvam::standard_output_status();
    case kvam::Options::Action::Usage:
      std::cerr << "kvam: " << opt.error << "\n" << kvam::usage_text() << "(kvam --help tells more)\n";
      return kvam::EXIT_FATAL;
    case kvam::Options::Action::Run: break;
  }

  // The problem is read before the first question: a mistake in it ends the
  // program here.
  std::unique_ptr<kvam::UserProblem> problem;
  if (!opt.problem.empty()) {
    std::string error;
    // A library's routine that calls exit() while it is loaded: nothing is
    // written yet, the status is 2 all the same.
    kvam::ExitGuard loading([] {});
    problem = kvam::load_problem(opt.problem, error);
    if (!problem) {
      std::cerr << error << "\n";
      return kvam::EXIT_FATAL;
    }
  }

  // A trace or record file that is one of the program's own files, the
  // console input or the problem file would destroy it or be read back.
  if (const std::string clash = kvam::own_file_clash(opt); !clash.empty()) {
    std::cerr << clash << "\n";
    return kvam::EXIT_FATAL;
  }

  int record_fd = -1;
  if (!opt.record.empty()) {
    record_fd = kvam::RecordingConsole::open_record(opt.record);
    if (record_fd < 0) {
      std::cerr << "kvam: the record file " << opt.record << " cannot be written: " << std::strerror(errno)
                << "\n";
      return kvam::EXIT_FATAL;
    }
  }

  // The trace file is created before the first question, so that a name
  // that cannot be used is told at once.
  std::unique_ptr<kvam::Trace> trace;
  if (!opt.trace.empty()) {
    std::string error;
    auto file = kvam::CsvFile::create(opt.trace, error);
    if (!file) {
      std::cerr << "kvam: the trace file " << opt.trace << " cannot be created: " << error << "\n";
      return kvam::EXIT_FATAL;
    }
    trace = std::make_unique<kvam::Trace>(std::move(file));
    if (opt.trace_every > 1) trace->set_every(opt.trace_every);
  }

  kvam::TerminalConsole::install_signal_handlers();
  kvam::TerminalConsole terminal(opt.render);
  std::unique_ptr<kvam::RecordingConsole> recorder;
  if (record_fd >= 0) recorder = std::make_unique<kvam::RecordingConsole>(terminal, record_fd, opt.record);
  kvam::Console& console = recorder ? static_cast<kvam::Console&>(*recorder) : terminal;

  int status = 0;
  {
    auto system = kvam::make_program(console, {.problem = std::move(problem),
                                               .trace = trace.get(),
                                               .max_evaluations = opt.max_evaluations,
                                               .max_seconds = opt.max_seconds,
                                               .language = opt.language});
    if (trace) system->text.keep_apart(opt.trace, "the trace file");
    if (record_fd >= 0) system->text.keep_apart(opt.record, "the record file");
    // Mend: a problem library that called exit() ended the program with its
    // status and the files cut short → everything is flushed and the status is 2.
    kvam::ExitGuard exit_guard([&] {
      system->text.flush_all();
      if (trace) trace->close();
      console.flush();
      console.restore();
    });
    try {
      system->shell.QEGIN();
    } catch (const kvam::ProgramExit& e) {
      status = e.status;
    }
    // Mend: a write that failed only at this last flush was reported and
    // the program still ended with status 0 → a failed write is status 2
    // (after a signal its status stays).
    try {
      system->text.flush_all();
    } catch (const kvam::ProgramExit& e) {
      if (status < 128) status = e.status;
    }
    if (trace) {
      try {
        trace->close();
      } catch (const kvam::ProgramExit& e) {
        if (status == 0) status = e.status;
      }
    }
  }
  try {
    console.flush();
  } catch (const kvam::ProgramExit& e) {
    if (status < 128) status = e.status;
  }
  console.restore();
  if (record_fd >= 0) ::close(record_fd);
  return status;
}
