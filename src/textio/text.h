// The text layer: numbered channels with their code pages and CR LF record
// ends, layout and free-form writes, free-form and text reads, the uniform
// random generator, the key test and the console pause.
//
// Unit CONSOLE is the console (output and input).  A channel opened on the
// name "CON" is the display: the same device with the same line state as the
// console, so a record left open by '$' on either is continued on either.
// Other names are files in the current folder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "textio/channels.h"
#include "textio/console.h"
#include "textio/english.h"
#include "textio/format.h"
#include "textio/item.h"

namespace kvam {

enum class OpenMode {
  Replace,         // created when missing, written from the start
  New,             // must not exist yet
  Existing,        // must exist; read
  ExistingUpdate,  // must exist; read, later rewound and rewritten
};

class Text {
 public:
  explicit Text(Console& console);
  ~Text();
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;

  Console& console() { return console_; }

  // ---- language ----------------------------------------------------------
  // Under English every layout and text item written is replaced by its
  // English form (textio/english.h) on every channel; Russian is the
  // system's own and writes them as they stand.
  void set_language(Language l) { language_ = l; }
  Language language() const { return language_; }
  // A piece of text in the language of the session (for texts put together
  // at run time).
  std::string_view tr(std::string_view russian) const {
    return language_ == Language::English ? english_of(russian) : russian;
  }
  // A line that tells a user at a terminal what a key did (English only,
  // and only when the console is a terminal: a transcript never has it).
  void notice(std::string_view english_line);

  // ---- channels ----------------------------------------------------------
  // Opens a channel on a file name (UTF-8 on disk) or on "CON".  A failure
  // ends the program with a diagnostic naming the channel and the file.
  void open(int unit, const std::string& name, OpenMode mode, CodePage cp);
  // The same, but a file that cannot be opened leaves the channel closed and
  // returns false with the reason in `why`.
  bool try_open(int unit, const std::string& name, OpenMode mode, CodePage cp, std::string& why);
  void close(int unit);
  // Keeps every channel off the file at `path` (the trace, the record file):
  // an open of it, by any name, fails with "it is " + `what` as the reason.
  void keep_apart(const std::string& path, const std::string& what);
  bool is_open(int unit) const;
  const std::string& name_of(int unit) const;
  // Positions the channel at its start; a following write replaces the
  // file's content.
  void rewind(int unit);
  void flush_all();

  // ---- output ------------------------------------------------------------
  void write(int unit, std::string_view layout, std::initializer_list<Item> items = {});
  void write(int unit, const Layout& layout, std::span<const Item> items);
  void write_free(int unit, std::initializer_list<Item> items = {});
  void write_free(int unit, std::span<const Item> items);

  // ---- input -------------------------------------------------------------
  // A free-form answer from the console or a channel: 0, -1 at end of input,
  // positive when unreadable.  On the console, an end of input that is not a
  // terminal's ends the program (status 3): the same question would be asked
  // forever.
  int read_free(int unit, std::initializer_list<Target> targets);
  // The same for a list of targets built at run time (NVAR coordinates).
  int read_free(int unit, std::span<const Target> targets);
  // The same for a read whose status nobody examines: a failure ends the
  // program with a diagnostic.
  void read_free_checked(int unit, std::initializer_list<Target> targets);
  // The same for a list of targets built at run time (the bounds file).
  void read_free_checked(int unit, std::span<const Target> targets);
  // A text line read with layout (A) into a field of `length` characters:
  // cut or padded with blanks.  Returns the status as read_free does.
  int read_text(int unit, std::string& field, int length);
  // A whole text line as read (UTF-8), neither cut nor padded: the file names
  // of the dialogue.  Returns the status as read_free does.
  int read_line(int unit, std::string& line);

  // ---- random numbers, keys, pause ----------------------------------------
  // The minimal standard generator with multiplier 48271; state 1 at start.
  // Uniform number in (0, 1], the minimal standard generator with multiplier
  // 48271: s := 48271 s mod (2^31 - 1), result s * 2^-31 in single precision
  // (states from 2^31 - 64 up give exactly 1.0).  Inline: the population
  // search draws it over a hundred million times a run.
  float RANDOM() {
    constexpr std::int64_t M = 2147483647;  // 2^31 - 1
    std::int64_t s;
    if (random_state > 0) {
      // For 0 < s < M the product stays below 2^47; folding the bits above
      // 31 back in (2^31 = 1 mod M) reduces it without a division.
      const std::int64_t p = std::int64_t{random_state} * 48271;
      s = (p & M) + (p >> 31);
      if (s >= M) s -= M;
    } else {
      // A zero or negative state (never reached from the start value 1) takes
      // the general form, with the zero state read as -1.
      s = random_state == 0 ? -1 : random_state;
      s = (s * 48271) % M;
      if (s <= 0) s += M;
    }
    random_state = static_cast<std::int32_t>(s);
    // The power of two scales exactly: the one rounding is that of the state.
    return static_cast<float>(random_state) * 4.656612873077392578125e-10f;
  }
  std::int32_t random_state = 1;

  // QND: the multiplicative generator S := 5 S mod 2^35, scaled to [A, B).
  // INIT != 0 seeds it with SEED first.  The population search and the
  // gradient-random search draw from the one state.
  double QND(int A, int B, int INIT, double SEED);
  double qnd_state = 0.0;  // S of QND
  long qnd_draws = 0;      // QND calls so far (a statistic for the benchmarks)

  bool key_waiting() { return console_.key_waiting(); }
  // True when the key poll is known to find nothing (inline, no call).
  bool quiet_poll() { return console_.quiet_poll(); }
  // Writes out the pending text of an open line, then returns the next key.
  int read_key();
  // The blank-key pause: waits for Enter on the terminal.
  void wait_enter();
  // Console pause: writes the text as one line and waits for an empty line;
  // any other line writes the text again and the wait goes on.
  void pause(std::string_view text);

  // Ends the program with a diagnostic on stderr naming the channel and file.
  [[noreturn]] void fatal(int unit, std::string_view what);

  // The next line of console input (the console's line source).
  bool next_console_line(std::string& line);

  class Channel;

 private:
  Channel& channel(int unit);
  Channel* find(int unit) const;
  // Closes and removes the files created new that nothing was written to.
  void remove_unwritten_new_files();

  // The items with their texts in English (for write and write_free).
  std::span<const Item> english_items(std::span<const Item> items);

  Console& console_;
  Language language_ = Language::Russian;
  std::vector<Item> english_items_;  // reused by english_items
  std::unique_ptr<Channel> console_channel_;
  struct KeptApart {
    dev_t dev;
    ino_t ino;
    std::string what;
  };
  std::vector<KeptApart> kept_apart_;
  std::map<int, std::unique_ptr<Channel>> channels_;
  bool exiting_ = false;
};

// Removes trailing blanks (file names are taken without them).
std::string trim_right(std::string s);

}  // namespace kvam
