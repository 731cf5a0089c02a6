// Lines of input from a descriptor (the console's standard input, an answer
// file, the bounds file), read in blocks and scanned once: the time to read a
// line grows with its length, never with its square.
//
// Every line has one bound, MAX_LINE bytes: the first MAX_LINE bytes of a
// longer line are the line, and the rest of it up to its line end is skipped
// when the next line is asked for, without being kept.  So the memory a
// reader holds never grows with its input: a file without line ends (a
// device such as /dev/zero) gives one line of MAX_LINE bytes.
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

  enum class Result { Line, End, Error };

  explicit LineReader(int fd = -1) : fd_(fd) {}
  // Reads `fd` from its current position; what was buffered is forgotten (a
  // rewound file is read from its start).
  void reset(int fd);

  // The next line, without its line end.  End: the input has ended (on a
  // terminal, `terminal_input`, only this read: a later one waits again, and a
  // line typed before Ctrl-D without Enter is a line).  Error: a read failed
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
  bool eof_ = false;               // a non-terminal input has ended for good
  int error_ = 0;
};

}  // namespace kvam
