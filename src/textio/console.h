// The console device: output of CP866 bytes, line input, and the key source.
#pragma once

#include <string>
#include <string_view>

namespace kvam {

class Console {
 public:
  virtual ~Console() = default;
  // Queues console bytes (CP866); the device decides when to show them.
  virtual void write(std::string_view cp866) = 0;
  virtual void flush() = 0;
  // Reads one line of console input, without its line end; false at the end
  // of input.
  virtual bool read_line(std::string& line) = 0;
  // True when console input is a terminal (an end of input is then not final).
  virtual bool input_is_terminal() const = 0;
  // True when console output is shown on a terminal (not a pipe or a file).
  virtual bool output_is_terminal() const { return false; }
  // Non-blocking test whether a key is waiting; must be cheap, it is called
  // between evaluations.
  virtual bool key_waiting() = 0;
  // The next key (after key_waiting() returned true); two codes for a function
  // key, 224 first.
  virtual int read_key() = 0;
  // The pause of the blank key: waits for Enter where the key came from.
  virtual void wait_enter() = 0;
  // Puts the terminal back as it was found (idempotent).
  virtual void restore() {}
  // The last answer line was refused and its question is asked again: a
  // session record forgets it.
  virtual void take_back_answer() {}
};

}  // namespace kvam
