/*
 * Compares the trace and record names with the files the program uses itself and with each other,
 * and returns the first conflict as a complete message.
 */
#include "shell/own_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include "run/own_file_names.h"
#include "shell/options.h"

namespace kvam {

namespace {

// Why `name` may not be used, or empty.
std::string clash(const std::string& name, const Options& opt, const std::string& other,
                  const char* other_what, int console_input) {
  // Goes by name, so it also catches a file that does not exist yet.
  if (std::string own = fixed_file_named(name); !own.empty()) return "it is " + own;
  // A device (a terminal, /dev/null) is never the console input's file.
  struct stat st, in;
  // Each stat buffer is read only after its call succeeded. With `kvam --record a < a`, device and
  // inode match and the record is refused.
  if (::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) && console_input >= 0 && ::fstat(console_input, &in) == 0 &&
      S_ISREG(in.st_mode) && st.st_dev == in.st_dev && st.st_ino == in.st_ino)
    return "it is the console input";
  if (!opt.problem.empty() && same_file(name, opt.problem)) return "it is the problem file";
  if (!other.empty() && same_file(name, other)) return std::string("it is ") + other_what;
  return "";
}

}  // namespace

std::string own_file_clash(const Options& opt, int console_input) {
  if (!opt.trace.empty()) {
    std::string why = clash(opt.trace, opt, opt.record, "the record file", console_input);
    if (!why.empty()) return "kvam: the trace file " + opt.trace + " cannot be created: " + why;
  }
  if (!opt.record.empty()) {
    // The trace was already compared with the record above, so no other file is passed.
    std::string why = clash(opt.record, opt, "", "", console_input);
    if (!why.empty()) return "kvam: the record file " + opt.record + " cannot be written: " + why;
  }
  return "";
}

}  // namespace kvam
