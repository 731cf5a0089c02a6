// Lines of input from a descriptor (the console's standard input, an answer
// file, the bounds file), read in blocks and scanned once: the time to read a
// line grows with its length, never with its square.
//
// Every line has one bound, MAX_LINE bytes: the first MAX_LINE bytes of a
// longer line are the line, and the rest of it up to its line end is skipped
// when the next line is asked for, without being kept.  So the memory a
// reader holds never grows with its input.  The skip has a bound too: a line
// that has not ended after MAX_UNENDED bytes is the end of the input, so a
// file without line ends (a device such as /dev/zero) gives one line of
// MAX_LINE bytes and then ends.  Between its blocks a read looks at the
// terminating signals: no read is too long to be ended.
//
// A line ends at LF; a CR just before the LF belongs to the line end.  A last
// line without its LF is still a line.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace kvam {

class LineReader {
 public:
  // 1 MiB: far beyond any answer (a point of 50 coordinates in the longest
  // free form takes under 1.3 KB), small enough to hold without thought.
  static constexpr std::size_t MAX_LINE = std::size_t{1} << 20;
  // 64 MiB: a line that has not ended after this many bytes (its first
  // MAX_LINE kept, the rest skipped) is taken for an input without line ends
  // and ends the input.  Reading it takes a few milliseconds.
  static constexpr std::size_t MAX_UNENDED = std::size_t{64} << 20;

  enum class Result { Line, End, Error };

  explicit LineReader(int fd = -1) : fd_(fd) {}
  // Reads `fd` from its current position; what was buffered is forgotten (a
  // rewound file is read from its start).
  void reset(int fd);

  // The next line, without its line end.  End: the input has ended (on a
  // terminal, `terminal_input`, only this read: a later one waits again, and a
  // line typed before Ctrl-D without Enter is a line), or a line has gone on
  // for MAX_UNENDED bytes (as the input's end would).  Error: a read failed
  // (error() holds errno).  `interrupted` is called when a read was
  // interrupted by a signal; it may throw to end the read.
  Result next(std::string& line, bool terminal_input = false,
              const std::function<void()>& interrupted = {});
  int error() const { return error_; }

 private:
  bool fill(bool terminal_input, const std::function<void()>& interrupted, Result& stop);
  Result finish(std::string& line);

  int fd_;
  std::vector<char> buf_;
  std::size_t pos_ = 0, len_ = 0;  // unread bytes are buf_[pos_, len_)
  std::string part_;               // the line read so far (at most MAX_LINE bytes)
  bool skipping_ = false;          // the rest of a cut line is being skipped
  std::size_t skipped_ = 0;        // bytes of it skipped so far
  bool eof_ = false;               // a non-terminal input has ended for good
  int error_ = 0;
};

}  // namespace kvam
