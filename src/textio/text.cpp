#include "textio/text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <optional>
#include <vector>

#include "common/exit.h"
#include "textio/codepage.h"
#include "textio/line_reader.h"

namespace kvam {

class Text::Channel : public Record {
 public:
  Channel(Text& t, int unit, std::string name, CodePage cp, bool console)
      : text(t), unit(unit), name(std::move(name)), cp(cp), is_console(console) {}

  Text& text;
  int unit;
  std::string name;
  CodePage cp;
  bool is_console;
  int fd = -1;
  bool readable = false;
  bool writable = false;
  std::string out;            // file bytes not yet written
  std::size_t shown = 0;      // bytes of `line` already handed out (open record)
  bool truncate_next = false; // rewound: the next write replaces the content
  bool created = false;       // created by this open (a file that must be new)
  bool written = false;       // a byte has been handed to it
  LineReader in;              // lines for reading, within the one bound

  void end() override {
    emit(std::string_view(line).substr(shown));
    emit("\r\n");
    line.clear();
    shown = 0;
    open = false;
  }

  // Hands out the shown part of an open record (before a read or a key).
  void show_open_line() {
    if (shown < line.size()) {
      emit(std::string_view(line).substr(shown));
      shown = line.size();
    }
  }

  void emit(std::string_view bytes) {
    if (is_console) {
      text.console_.write(bytes);
      return;
    }
    written = true;
    if (truncate_next) {
      truncate_next = false;
      if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) < 0) text.fatal(unit, "cannot rewrite");
    }
    out.append(bytes);
    if (out.size() >= (1u << 16)) flush();
  }

  void flush() {
    if (is_console) {
      text.console_.flush();
      return;
    }
    const char* p = out.data();
    std::size_t n = out.size();
    while (n > 0) {
      ssize_t w = ::write(fd, p, n);
      if (w < 0) {
        if (errno == EINTR) continue;
        out.clear();
        text.fatal(unit, std::string("cannot write: ") + std::strerror(errno));
      }
      p += w;
      n -= static_cast<std::size_t>(w);
    }
    out.clear();
  }

  bool next_line(std::string& l) {
    switch (in.next(l)) {
      case LineReader::Result::Line: return true;
      case LineReader::Result::End: return false;
      case LineReader::Result::Error: break;
    }
    text.fatal(unit, std::string("cannot read: ") + std::strerror(in.error()));
  }
};

namespace {

class ChannelLines : public LineSource {
 public:
  explicit ChannelLines(Text::Channel& c) : c_(c) {}
  bool next_line(std::string& line) override { return c_.next_line(line); }

 private:
  Text::Channel& c_;
};

// Input lines typed on the console are UTF-8; a line that is not is taken
// as CP866 bytes.
std::string console_text(const std::string& line) {
  if (is_utf8(line)) return line;
  return to_utf8(line, CodePage::CP866);
}

}  // namespace

class ConsoleLines : public LineSource {
 public:
  explicit ConsoleLines(Text& t) : t_(t) {}
  bool next_line(std::string& line) override;

 private:
  Text& t_;
};

Text::Text(Console& console) : console_(console) {
  console_channel_ = std::make_unique<Channel>(*this, CONSOLE, "CON", CodePage::CP866, true);
}

Text::~Text() {
  try {
    flush_all();
  } catch (const ProgramExit&) {
  }
  for (auto& [unit, ch] : channels_)
    if (ch && ch->fd >= 0) ::close(ch->fd);
}

Text::Channel* Text::find(int unit) const {
  if (unit == CONSOLE) return console_channel_.get();
  auto it = channels_.find(unit);
  if (it == channels_.end()) return nullptr;
  return it->second ? it->second.get() : console_channel_.get();
}

Text::Channel& Text::channel(int unit) {
  Channel* c = find(unit);
  if (!c) fatal(unit, "channel is not open");
  return *c;
}

bool Text::is_open(int unit) const { return find(unit) != nullptr; }

const std::string& Text::name_of(int unit) const {
  static const std::string none;
  Channel* c = find(unit);
  return c ? c->name : none;
}

void Text::open(int unit, const std::string& name, OpenMode mode, CodePage cp) {
  std::string why;
  if (!try_open(unit, name, mode, cp, why)) {
    channels_[unit] = std::make_unique<Channel>(*this, unit, name, cp, false);  // named by the diagnostic
    fatal(unit, why);
  }
}

bool Text::try_open(int unit, const std::string& name, OpenMode mode, CodePage cp, std::string& why) {
  if (Channel* c = find(unit); c && unit != CONSOLE) {
    if (c->name == name) return true;  // already connected to this file
    close(unit);
  }
  if (name == "CON") {
    channels_[unit] = nullptr;  // the display: the console's own channel
    return true;
  }
  // Mend: a report or answer file named as the trace or the record file was
  // written over or read back as it grew → such a name fails to open.
  if (struct stat st; !kept_apart_.empty() && ::stat(name.c_str(), &st) == 0) {
    for (const KeptApart& k : kept_apart_) {
      if (k.dev == st.st_dev && k.ino == st.st_ino) {
        why = "cannot open: it is " + k.what;
        return false;
      }
    }
  }
  auto ch = std::make_unique<Channel>(*this, unit, name, cp, false);
  int flags = O_CLOEXEC;
  switch (mode) {
    case OpenMode::Replace: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case OpenMode::New: flags |= O_RDWR | O_CREAT | O_EXCL; break;
    case OpenMode::Existing: flags |= O_RDONLY; break;
    case OpenMode::ExistingUpdate: flags |= O_RDWR; break;
  }
  int fd = ::open(name.c_str(), flags, 0644);
  if (fd < 0) {
    int err = errno;
    why = "cannot open: ";
    if (mode == OpenMode::New && err == EEXIST)
      why += "the file exists already (a report file must be new)";
    else
      why += std::strerror(err);
    return false;
  }
  ch->fd = fd;
  // Mend: a folder opened for reading succeeded here and failed at the first
  // read, after a line had gone to the printer file → it fails at the open.
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ch->fd = -1;
    ::close(fd);
    channels_[unit] = std::move(ch);
    fatal(unit, std::string("cannot open: ") + std::strerror(EISDIR));
  }
  ch->created = mode == OpenMode::New;
  ch->in.reset(fd);
  ch->readable = mode != OpenMode::Replace && mode != OpenMode::New;
  ch->writable = mode != OpenMode::Existing;
  channels_[unit] = std::move(ch);
  return true;
}

void Text::keep_apart(const std::string& path, const std::string& what) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) kept_apart_.push_back({st.st_dev, st.st_ino, what});
}

void Text::close(int unit) {
  auto it = channels_.find(unit);
  if (it == channels_.end()) return;
  if (it->second) {
    Channel& c = *it->second;
    if (c.open) c.show_open_line();
    c.flush();
    if (c.fd >= 0) ::close(c.fd);
  }
  channels_.erase(it);
}

void Text::rewind(int unit) {
  Channel& c = channel(unit);
  if (c.is_console) return;
  if (c.open) c.end();
  c.flush();
  lseek(c.fd, 0, SEEK_SET);
  c.in.reset(c.fd);
  if (c.writable) c.truncate_next = true;
}

void Text::flush_all() {
  // Every channel is flushed even when one fails, so that no file loses what
  // was written to it; the first failure then ends the program.
  std::optional<ProgramExit> failed;
  auto attempt = [&](auto&& step) {
    try {
      step();
    } catch (const ProgramExit& e) {
      if (!failed) failed = e;
    }
  };
  attempt([&] { console_channel_->show_open_line(); });
  for (auto& entry : channels_) {
    // (Not a structured binding: clang before 16 cannot capture one.)
    Channel* ch = entry.second.get();
    if (!ch) continue;
    if (ch->fd >= 0 && !ch->out.empty()) attempt([&] { ch->flush(); });
  }
  attempt([&] { console_.flush(); });
  if (failed) throw *failed;
}

void Text::write(int unit, std::string_view layout, std::initializer_list<Item> items) {
  write(unit, layout_of(layout), std::span<const Item>(items.begin(), items.size()));
}

std::span<const Item> Text::english_items(std::span<const Item> items) {
  bool texts = false;
  for (const Item& it : items) texts = texts || it.kind == Item::Kind::Text;
  if (!texts) return items;
  english_items_.assign(items.begin(), items.end());
  for (Item& it : english_items_)
    if (it.kind == Item::Kind::Text) it.s = english_of(it.s);
  return english_items_;
}

void Text::write(int unit, const Layout& layout, std::span<const Item> items) {
  Channel& c = channel(unit);
  if (language_ == Language::English) {
    const Layout& english = layout_of(english_of(layout.source()));
    write_layout(c, english, english_items(items), c.cp);
  } else {
    write_layout(c, layout, items, c.cp);
  }
  // A prompt left open on the display is seen at once, as on a terminal.
  if (c.is_console && c.open) c.show_open_line();
}

void Text::write_free(int unit, std::initializer_list<Item> items) {
  write_free(unit, std::span<const Item>(items.begin(), items.size()));
}

void Text::write_free(int unit, std::span<const Item> items) {
  Channel& c = channel(unit);
  kvam::write_free(c, language_ == Language::English ? english_items(items) : items, c.cp);
  if (c.is_console && c.open) c.show_open_line();
}

bool ConsoleLines::next_line(std::string& line) { return t_.next_console_line(line); }

bool Text::next_console_line(std::string& line) {
  // Whenever the program waits for an answer, every file holds what has been
  // written to it (handed to the system, not synced): a report read while the
  // continue-or-finish question waits is whole, and a program killed there
  // has lost nothing of its runs.
  flush_all();
  std::string raw;
  if (!console_.read_line(raw)) {
    // Mend: the same question would be asked forever after the input ended → the program ends.
    if (!console_.input_is_terminal()) {
      remove_unwritten_new_files();
      flush_all();
      std::cerr << "kvam: console input has ended; no answer can be read any more\n";
      throw ProgramExit{EXIT_END_OF_INPUT};
    }
    return false;
  }
  line = console_text(raw);
  return true;
}

int Text::read_free(int unit, std::initializer_list<Target> targets) {
  return read_free(unit, std::span<const Target>(targets.begin(), targets.size()));
}

int Text::read_free(int unit, std::span<const Target> t) {
  Channel& c = channel(unit);
  if (c.is_console) {
    ConsoleLines src(*this);
    return kvam::read_free(src, t);
  }
  ChannelLines src(c);
  return kvam::read_free(src, t);
}

void Text::read_free_checked(int unit, std::initializer_list<Target> targets) {
  read_free_checked(unit, std::span<const Target>(targets.begin(), targets.size()));
}

void Text::read_free_checked(int unit, std::span<const Target> t) {
  Channel& c = channel(unit);
  int status;
  if (c.is_console) {
    ConsoleLines src(*this);
    status = kvam::read_free(src, t);
  } else {
    ChannelLines src(c);
    status = kvam::read_free(src, t);
  }
  if (status < 0) fatal(unit, "the file holds fewer values than are read");
  if (status > 0) fatal(unit, "the file holds a value that cannot be read");
}

int Text::read_line(int unit, std::string& line) {
  Channel& c = channel(unit);
  bool ok;
  if (c.is_console) {
    ConsoleLines src(*this);
    ok = src.next_line(line);
  } else {
    ok = c.next_line(line);
    if (ok && !is_utf8(line)) line = to_utf8(line, c.cp);
  }
  return ok ? 0 : -1;
}

int Text::read_text(int unit, std::string& field, int length) {
  std::string line;
  if (read_line(unit, line) != 0) return -1;
  // Cut to `length` characters (UTF-8 sequences count as one), pad with blanks.
  std::string out;
  int n = 0;
  for (std::size_t i = 0; i < line.size() && n < length;) {
    std::size_t len = 1;
    unsigned char b = static_cast<unsigned char>(line[i]);
    if (b >= 0xF0) len = 4;
    else if (b >= 0xE0) len = 3;
    else if (b >= 0xC0) len = 2;
    out.append(line, i, len);
    i += len;
    ++n;
  }
  out.append(static_cast<std::size_t>(length - n), ' ');
  field = out;
  return 0;
}

int Text::read_key() {
  console_channel_->show_open_line();
  return console_.read_key();
}

void Text::wait_enter() {
  console_channel_->show_open_line();
  console_.wait_enter();
}

void Text::notice(std::string_view english_line) {
  if (language_ != Language::English || !console_.output_is_terminal()) return;
  Channel& c = *console_channel_;
  // The line stands by itself, also below a line left open.
  if (c.open || !c.line.empty()) c.end();
  c.line = english_line;
  c.end();
  console_.flush();
}

void Text::pause(std::string_view text) {
  for (;;) {
    write(CONSOLE, "(A)", {Item(text)});
    std::string line;
    ConsoleLines src(*this);
    if (!src.next_line(line)) continue;
    if (line.empty()) return;
  }
}

void Text::fatal(int unit, std::string_view what) {
  // Each failure is named (a second file may fail while the first failure
  // flushes the others); the channels are flushed once.
  std::string name = name_of(unit);
  std::cerr << "kvam: channel " << unit;
  if (!name.empty()) std::cerr << " (file \"" << name << "\")";
  std::cerr << ": " << what << '\n';
  if (!exiting_) {
    exiting_ = true;
    remove_unwritten_new_files();
    try {
      flush_all();
    } catch (const ProgramExit&) {
    }
  }
  throw ProgramExit{EXIT_FATAL};
}

// Mend: a report file created just before the program ended (its answer
// file could not be opened, the input ended) stayed empty, and the same name
// given again was refused as existing → a file created new that has not been
// written to is removed when the program ends on a failure.
void Text::remove_unwritten_new_files() {
  for (auto it = channels_.begin(); it != channels_.end();) {
    Channel* c = it->second.get();
    if (c && c->created && !c->written && c->fd >= 0) {
      ::close(c->fd);
      ::unlink(c->name.c_str());
      it = channels_.erase(it);
    } else {
      ++it;
    }
  }
}

std::string trim_right(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}

}  // namespace kvam
