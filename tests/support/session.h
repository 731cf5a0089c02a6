// Test support: a whole system on a scripted console in a temporary folder,
// CP866 bytes written from UTF-8 texts, and a run of the built binary.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/exit.h"
#include "shell/kvam.h"
#include "textio/codepage.h"
#include "textio/scripted_console.h"

namespace kvam::test {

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
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the built kvam in `dir` with `input` on standard input, detached from
// any terminal; gives up after `timeout_s` seconds.
BinaryResult run_binary(const std::string& input, const std::vector<std::string>& args = {},
                        const std::filesystem::path& dir = std::filesystem::current_path(),
                        int timeout_s = 120);

}  // namespace kvam::test
