// A console that writes down the session: every answer line read from the
// console is appended to a file as it is read, in the bytes it was typed in,
// so that the file piped into the program replays the session.  Keys and the
// Enter that ends a pause are not answers and are not written.
#pragma once

#include <string>

#include "textio/console.h"

namespace kvam {

class RecordingConsole : public Console {
 public:
  // `fd` is the record file, open for appending; the console is used for
  // everything else.
  RecordingConsole(Console& inner, int fd, std::string name) : in_(inner), fd_(fd), name_(std::move(name)) {}

  void write(std::string_view cp866) override { in_.write(cp866); }
  void flush() override { in_.flush(); }
  bool read_line(std::string& line) override;
  bool input_is_terminal() const override { return in_.input_is_terminal(); }
  bool output_is_terminal() const override { return in_.output_is_terminal(); }
  bool key_waiting() override { return in_.key_waiting(); }
  int read_key() override { return in_.read_key(); }
  void wait_enter() override { in_.wait_enter(); }
  void restore() override { in_.restore(); }
  void take_back_answer() override;

  // Opens (creating it when missing) the record file for appending; -1 and
  // errno when it cannot be written.
  static int open_record(const std::string& name);

 private:
  Console& in_;
  int fd_;
  std::string name_;
  long long before_last_ = -1;  // the file's size before the last answer
};

}  // namespace kvam
