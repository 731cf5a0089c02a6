#include "textio/standard_streams.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "common/exit.h"

namespace kvam {

void prepare_standard_streams() {
  // Mend: a closed descriptor 0-2 was taken by the first file opened, which
  // then received the console text or the diagnostics → it is held by
  // /dev/null (read-only: writing it still fails) before anything opens.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    int got = ::open("/dev/null", O_RDONLY);
    if (got < 0) got = ::open("/", O_RDONLY | O_DIRECTORY);
    if (got >= 0 && got != fd) {
      // Lower descriptors are open, so `got` is fd; anything else is a
      // descriptor not to keep.
      ::close(got);
    }
  }
  // Mend: SIGPIPE and SIGXFSZ killed the program with its files unflushed
  // and no diagnostic → ignored; the write fails and is reported (status 2).
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

int standard_output_status() {
  std::cout.flush();
  if (std::cout) return EXIT_FINISHED;
  const int err = errno;
  std::cerr << "kvam: console (standard output): cannot write: " << std::strerror(err) << '\n';
  return EXIT_FATAL;
}

}  // namespace kvam
