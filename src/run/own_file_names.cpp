#include "run/own_file_names.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "population/population.h"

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

}  // namespace

std::string fixed_file_named(const std::string& name) {
  const fs::path here = resolved(name);
  std::error_code ec;
  const fs::path cwd = fs::current_path(ec);
  if (ec) return "";
  for (const OwnFile& f : kOwnFiles)
    if (here == resolved((cwd / fs::path(f.name)).string())) return std::string(f.what) + " " + f.name;
  return "";
}

bool same_file(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  dev_t da, db;
  ino_t ia, ib;
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
    return identity(sa, da, ia) && identity(sb, db, ib) && da == db && ia == ib;
  return resolved(a) == resolved(b);
}

}  // namespace kvam
