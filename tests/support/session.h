// Test support: a whole system on a scripted console in a temporary folder,
// CP866 bytes written from UTF-8 texts, and a run of the built binary.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/exit.h"
#include "shell/kvam.h"
#include "textio/codepage.h"
#include "textio/scripted_console.h"

namespace kvam::test {

// A file's bytes (empty when it cannot be read).
std::string slurp(const std::filesystem::path& p);

// A fresh temporary folder that is the current folder while the object lives.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }
  std::string read(const std::string& name) const;  // a file's bytes
  bool exists(const std::string& name) const;

 private:
  std::filesystem::path path_;
  std::filesystem::path old_;
};

// The CP866 bytes of a UTF-8 text.
inline std::string cp866(std::string_view utf8) { return to_codepage(utf8, CodePage::CP866); }
inline std::string cp1251(std::string_view utf8) { return to_codepage(utf8, CodePage::CP1251); }

// The system on a scripted console.
struct Session {
  explicit Session(std::vector<std::string> lines = {});
  ScriptedConsole con;
  std::unique_ptr<Kvam> k;
  // Runs the main program to its end; returns the exit status.
  int run_main();
  // Runs any piece of the system; returns -1 when it returns normally, else the
  // exit status it ended the program with.
  template <typename F>
  int run(F&& f) {
    try {
      f();
    } catch (const ProgramExit& e) {
      k->text.flush_all();
      return e.status;
    }
    k->text.flush_all();
    return -1;
  }
};

struct BinaryResult {
  int status = -1;       // exit status, or 128 + n when ended by signal n
  int signal = 0;        // the signal that ended it, 0 when it exited
  // The deadline passed before the program had ended and closed its outputs
  // (its whole process group was then killed).
  bool timed_out = false;
  std::string out;
  std::string err;
};

// How run_binary starts the program.
struct BinaryOptions {
  std::vector<std::string> args;
  std::filesystem::path dir = std::filesystem::current_path();
  int timeout_s = 120;
  // Standard descriptors the program starts with closed.
  bool close_stdin = false;
  bool close_stdout = false;
  bool close_stderr = false;
  // The reading end of standard output is closed after this many bytes (as
  // `| head -c N` does); what came before is kept in `out`.
  std::size_t out_limit = static_cast<std::size_t>(-1);
  // Runs in the child just before exec (resource limits and the like); only
  // async-signal-safe calls belong here.
  std::function<void()> in_child;
};

// Runs the built kvam with `input` on standard input, detached from any
// terminal, in a session and process group of its own. When it outlives the
// timeout, the whole group is killed (the program and anything it started),
// so no test leaves a process behind; `timed_out` then says so. The child starts
// with every signal at its default disposition and none blocked, whatever the
// test process has set.
BinaryResult run_binary(const std::string& input, const BinaryOptions& opt);

// The same with the common settings: arguments, folder, timeout.
BinaryResult run_binary(const std::string& input, const std::vector<std::string>& args = {},
                        const std::filesystem::path& dir = std::filesystem::current_path(),
                        int timeout_s = 120);

}  // namespace kvam::test
