// The real console: standard output and input, keys from the controlling
// terminal.
//
// Output is CP866.  When standard output is a terminal it is shown in UTF-8,
// as a DOS display would show the bytes (forced either way by the options
// --cp866 and --utf8).  Output is buffered and flushed before every read of
// an answer or a key, at exit, and on a terminal at least every 50 ms (also
// while a run polls keys without printing).  On a terminal a thread of its
// own writes the bytes (TerminalWriter): the run hands them over in pieces
// and goes on computing while the terminal takes them.  A write that standard output
// refuses (a closed pipe, a full disk) ends the program: a diagnostic on
// stderr and ProgramExit with status 2.
//
// Keys come from /dev/tty, opened in non-canonical no-echo mode while a run
// polls, never from standard input when that is not a terminal (piped
// answers must not be eaten as keys).  A job in the background leaves the
// terminal alone and takes no keys; brought to the foreground it takes them.  A poll is a flag test: the terminal
// raises SIGIO when input arrives; as a fallback, every 64th poll reads the
// clock and looks at the terminal at most once a millisecond.  The polls in
// between are answered inline (Console::quiet_poll) while no flag is up.
#pragma once

#include <termios.h>

#include <cstdint>
#include <memory>
#include <string>

#include "textio/console.h"
#include "textio/line_reader.h"
#include "textio/terminal_writer.h"

namespace kvam {

class TerminalConsole : public Console {
 public:
  enum class Render { Auto, CP866, UTF8 };
  explicit TerminalConsole(Render render = Render::Auto);
  ~TerminalConsole() override;

  void write(std::string_view cp866) override;
  void flush() override;
  bool read_line(std::string& line) override;
  bool input_is_terminal() const override { return in_tty_; }
  bool output_is_terminal() const override { return out_tty_; }
  bool key_waiting() override;
  int read_key() override;
  void wait_enter() override;
  void restore() override;

  // Installs the handlers that restore the terminal on SIGINT, SIGTERM and
  // SIGHUP.  After such a signal the next poll or read ends the program with
  // status 128 + the signal number; a second signal ends it at once.  On
  // Ctrl-Z (SIGTSTP) the terminal gets its own mode back while the program is
  // stopped; on SIGCONT a run's key mode is set again and a waiting question
  // is shown again.
  static void install_signal_handlers();

 private:
  bool open_tty();
  bool enter_keys_mode();  // false in the background: no keys there
  void leave_keys_mode();
  void drain_tty();
  void poll_tty();  // drain_tty for the key poll: never stopped in the background
  void check_signal();
  bool look_for_key();  // key_waiting beyond its one-flag test
  // Counts the polls that quiet_poll() answered and ends the grant.
  void take_back_grant();
  void put(std::string_view cp866);
  bool has_writer();  // starts the writer thread on first use
  void hand_off();
  [[noreturn]] void write_failed(int err);
  void keep_last_lines(std::string_view cp866);
  void show_question_again();

  bool utf8_ = false;
  bool out_tty_ = false;
  bool in_tty_ = false;
  std::string out_;
  bool out_failed_ = false;  // standard output refused a write: the rest is dropped
  std::int64_t last_flush_ns_ = 0;  // without a writer thread: the last write to the terminal
  // On a terminal: the thread that writes the bytes, so that the terminal's
  // time over them is not the run's (none when no thread could be started).
  std::unique_ptr<TerminalWriter> writer_;
  bool writer_tried_ = false;
  // On a terminal: the text of the line being written (after the last line
  // end) and the last whole line with something visible, to show the
  // pending question again after the program was stopped and continued.
  std::string open_line_, last_line_;

  LineReader in_;         // console input (standard input), lines within the bound

  int tty_ = -1;          // /dev/tty, for keys
  bool tty_tried_ = false;
  bool keys_mode_ = false;
  bool background_ = false;  // not the terminal's foreground job at the last look
  unsigned polls_ = 0;     // with the polls of a grant only as far as counted
  unsigned granted_ = 0;  // quiet_ as granted at the last look
  std::int64_t last_look_ns_ = 0;
  unsigned char keys_[64];
  int nkeys_ = 0, key_pos_ = 0;
};

}  // namespace kvam
