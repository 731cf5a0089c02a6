// A console for the benchmarks: writes nothing, reads no answer, no key.
#pragma once

#include <string>
#include <string_view>

#include "textio/console.h"

namespace kvam::bench {

class QuietConsole : public Console {
 public:
  void write(std::string_view) override {}
  void flush() override {}
  bool read_line(std::string&) override { return false; }
  bool input_is_terminal() const override { return false; }
  bool key_waiting() override { return false; }
  int read_key() override { return 0; }
  void wait_enter() override {}
};

}  // namespace kvam::bench
