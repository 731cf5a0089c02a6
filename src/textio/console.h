// The console device: output of CP866 bytes, line input, and the key source.
#pragma once

#include <csignal>
#include <string>
#include <string_view>

namespace kvam {

// Raised (also by signal handlers) with anything a key poll has to look at:
// input on the key terminal, a terminating signal, a continue.  A device
// lowers it when it looks.
inline volatile std::sig_atomic_t g_key_attention = 0;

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
  // The key poll's fast path, inline where the run polls: true when this
  // poll is known to find nothing, without a call into the device.  A device
  // may grant, after a look, a number of polls that need none (quiet_); the
  // grant holds while g_key_attention is down.  A poll that gets false calls
  // key_waiting().
  bool quiet_poll() {
    if (quiet_ == 0 || g_key_attention) return false;
    --quiet_;
    return true;
  }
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

 protected:
  // Polls to come that quiet_poll() answers; a device that grants them
  // counts them itself (granted less what is left), and takes a grant back
  // (sets it to 0) whenever its key state changes otherwise than by a look.
  unsigned quiet_ = 0;
};

}  // namespace kvam
