// A console for tests: answer lines in, transcript bytes out, keys injected
// at chosen poll counts.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "textio/console.h"

namespace kvam {

class ScriptedConsole : public Console {
 public:
  ScriptedConsole() = default;
  explicit ScriptedConsole(std::vector<std::string> lines) : lines_(std::move(lines)) {}

  void add_line(std::string line) { lines_.push_back(std::move(line)); }
  // Makes `key` waiting from the poll with number `poll` on (polls count from 1).
  void key_at(long poll, int key) { keys_.emplace(poll, key); }
  // Whether console input is to be treated as a terminal (default: not).
  bool terminal_input = false;
  // Whether console output is to be treated as a terminal (default: not).
  bool terminal_output = false;

  std::string transcript;  // every byte written to the console (CP866)
  long polls = 0;          // key tests so far
  int pauses = 0;          // blank-key pauses waited for
  std::size_t lines_read() const { return next_; }

  void write(std::string_view cp866) override { transcript.append(cp866); }
  void flush() override {}
  bool read_line(std::string& line) override;
  bool input_is_terminal() const override { return terminal_input; }
  bool output_is_terminal() const override { return terminal_output; }
  bool key_waiting() override;
  int read_key() override;
  void wait_enter() override { ++pauses; }

 private:
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
  std::multimap<long, int> keys_;
};

}  // namespace kvam
