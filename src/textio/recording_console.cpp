#include "textio/recording_console.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "common/exit.h"

namespace kvam {

int RecordingConsole::open_record(const std::string& name) {
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    int err = errno ? errno : EISDIR;
    ::close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

bool RecordingConsole::read_line(std::string& line) {
  if (!in_.read_line(line)) return false;
  struct stat st;
  before_last_ = fstat(fd_, &st) == 0 ? static_cast<long long>(st.st_size) : -1;
  std::string rec = line;
  rec += '\n';
  const char* p = rec.data();
  std::size_t n = rec.size();
  while (n > 0) {
    ssize_t w = ::write(fd_, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      // A record with holes would replay a different session: better end
      // now, while every file of the session is still whole.
      int err = errno;
      in_.flush();
      std::cerr << "kvam: the record file " << name_ << " cannot be written: " << std::strerror(err)
                << "\n";
      throw ProgramExit{EXIT_FATAL};
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

void RecordingConsole::take_back_answer() {
  // The answer was refused and asked again (a mistyped file name on a
  // terminal): the replay must not meet it, where it would be fatal.
  if (before_last_ >= 0 && ftruncate(fd_, static_cast<off_t>(before_last_)) == 0) before_last_ = -1;
  in_.take_back_answer();
}

}  // namespace kvam
