#include "shell/own_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "population/population.h"
#include "shell/options.h"

namespace kvam {

namespace {

namespace fs = std::filesystem;

// The files of fixed name the program writes or reads in the current folder.
struct OwnFile {
  const char* name;
  const char* what;
};
const OwnFile kOwnFiles[] = {
    {"DIALOUT2", "the log file"},
    {"PRNN", "the printer file"},
    {"z_KVAM_OTLADKA.txt", "the debug file"},
    {WARMUP_FILE, "a file of the population search"},
    {INTERIM_BEFORE_FILE, "a file of the population search"},
    {INTERIM_AFTER_FILE, "a file of the population search"},
    {RESULT_FILE_NAME, "a file of the population search"},
    {TARGET_FILE, "a file of the population search"},
    {BOUNDS_FILE, "the bounds file of the population search"},
    {BOUNDS_OTL_FILE, "a bounds file of the population search"},
};

// The path as it will be reached: absolute, with the links of its existing
// part resolved.
fs::path resolved(const std::string& name) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(name, ec), ec);
  return ec ? fs::absolute(name).lexically_normal() : p;
}

// The identity of an existing regular file (a device such as /dev/null may be
// named for anything).
bool identity(const struct stat& st, dev_t& dev, ino_t& ino) {
  if (!S_ISREG(st.st_mode)) return false;
  dev = st.st_dev;
  ino = st.st_ino;
  return true;
}

// Two names of one file: by identity where both exist (two names of a device
// are never one file of the program's), by name where one does not yet.
bool same_file(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  dev_t da, db;
  ino_t ia, ib;
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
    return identity(sa, da, ia) && identity(sb, db, ib) && da == db && ia == ib;
  return resolved(a) == resolved(b);
}

// Why `name` may not be used, or empty.
std::string clash(const std::string& name, const Options& opt, const std::string& other,
                  const char* other_what, int console_input) {
  const fs::path here = resolved(name);
  std::error_code ec;
  const fs::path cwd = fs::current_path(ec);
  for (const OwnFile& f : kOwnFiles)
    if (!ec && here == resolved((cwd / fs::path(f.name)).string()))
      return std::string("it is ") + f.what + " " + f.name;
  struct stat st, in;
  dev_t dev, idev;
  ino_t ino, iino;
  if (::stat(name.c_str(), &st) == 0 && identity(st, dev, ino) && console_input >= 0 && ::fstat(console_input, &in) == 0 &&
      identity(in, idev, iino) && dev == idev && ino == iino)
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
    std::string why = clash(opt.record, opt, "", "", console_input);
    if (!why.empty()) return "kvam: the record file " + opt.record + " cannot be written: " + why;
  }
  return "";
}

}  // namespace kvam
