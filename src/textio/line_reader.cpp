#include "textio/line_reader.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/signals.h"

namespace kvam {

namespace {
constexpr std::size_t BLOCK = std::size_t{1} << 16;
}

void LineReader::reset(int fd) {
  fd_ = fd;
  pos_ = len_ = 0;
  part_.clear();
  skipping_ = false;
  skipped_ = 0;
  eof_ = false;
  error_ = 0;
}

// Reads one block into the empty buffer.  False when nothing came: `stop`
// then says why (End or Error).
bool LineReader::fill(bool terminal_input, const std::function<void()>& interrupted,
                      Result& stop) {
  if (eof_) {
    stop = Result::End;
    return false;
  }
  if (buf_.size() < BLOCK) buf_.resize(BLOCK);
  pos_ = len_ = 0;
  for (;;) {
    // Mend: an input that never ends its line (/dev/zero) was read at full
    // speed without a look at the signals, and SIGTERM did not end it → every
    // block read looks at them first.
    leave_on_signal();
    ssize_t n = ::read(fd_, buf_.data(), BLOCK);
    if (n > 0) {
      len_ = static_cast<std::size_t>(n);
      return true;
    }
    if (n < 0 && errno == EINTR) {
      if (interrupted) interrupted();
      continue;
    }
    if (n < 0) {
      error_ = errno;
      eof_ = !terminal_input;
      stop = Result::Error;
      return false;
    }
    if (!terminal_input) eof_ = true;
    stop = Result::End;
    return false;
  }
}

LineReader::Result LineReader::finish(std::string& line) {
  if (!part_.empty() && part_.back() == '\r') part_.pop_back();
  line.swap(part_);
  part_.clear();
  return Result::Line;
}

LineReader::Result LineReader::next(std::string& line, bool terminal_input,
                                    const std::function<void()>& interrupted) {
  Result stop = Result::End;
  // The rest of a line cut at the bound goes unkept.
  while (skipping_) {
    if (pos_ == len_ && !fill(terminal_input, interrupted, stop)) {
      if (terminal_input) skipping_ = false;  // Ctrl-D ends the long line
      return stop;
    }
    const char* p = buf_.data() + pos_;
    const void* nl = std::memchr(p, '\n', len_ - pos_);
    const std::size_t seg = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - p) : len_ - pos_;
    // Mend: a line without an end (/dev/zero) was skipped for ever → a line
    // of MAX_UNENDED bytes or more is the end of the input (on a terminal, of
    // this read: the question is asked again, as after Ctrl-D).
    if (MAX_LINE + skipped_ + seg >= MAX_UNENDED) {
      skipping_ = false;
      eof_ = !terminal_input;
      pos_ = len_ = 0;
      return Result::End;
    }
    skipped_ += seg;
    pos_ += seg;
    if (nl) {
      ++pos_;
      skipping_ = false;
    }
  }
  for (;;) {
    if (pos_ == len_ && !fill(terminal_input, interrupted, stop)) {
      // A last line without its line end (or, on a terminal, the text typed
      // before Ctrl-D) is a line.
      if (stop == Result::End && !part_.empty()) return finish(line);
      return stop;
    }
    const char* p = buf_.data() + pos_;
    const std::size_t avail = len_ - pos_;
    const void* nl = std::memchr(p, '\n', avail);
    const std::size_t seg = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - p) : avail;
    const std::size_t room = MAX_LINE - part_.size();
    if (seg > room || (seg == room && !nl)) {
      // Mend: a line was kept whole, so an input without line ends (/dev/zero
      // as the answer file) grew it until memory ran out → the line reaches
      // the bound: what fits is the line, the rest is skipped unkept.
      part_.append(p, room);
      pos_ += room;
      skipping_ = true;
      skipped_ = 0;
      return finish(line);
    }
    part_.append(p, seg);
    pos_ += seg;
    if (nl) {
      ++pos_;
      return finish(line);
    }
  }
}

}  // namespace kvam
