// The problem library: a shared object with the C interface of
// include/kvam/problem.h, loaded by its path; and the choice between a
// library and a problem file by the file's first bytes.
#include <dlfcn.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kvam/problem.h"
#include "problem/user_problem.h"

namespace kvam {

namespace {

class LibraryProblem final : public UserProblem {
 public:
  ~LibraryProblem() override {
    if (handle_) dlclose(handle_);
  }
  double objective(const double* x) override { return objective_(x); }
  void inequalities(const double* x, double* g) override {
    if (n_ineq > 0) inequalities_(x, g);
  }
  void equalities(const double* x, double* h) override {
    if (n_eq > 0) equalities_(x, h);
  }
  bool has_gradient() const override { return gradient_ != nullptr; }
  bool thread_safe() const override { return thread_safe_; }
  void gradient(const double* x, double* g) override { gradient_(x, g); }

  void* handle_ = nullptr;
  double (*objective_)(const double*) = nullptr;
  void (*inequalities_)(const double*, double*) = nullptr;
  void (*equalities_)(const double*, double*) = nullptr;
  void (*gradient_)(const double*, double*) = nullptr;
  bool thread_safe_ = false;
};

std::string file_name(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Seventeen digits, enough to tell any two doubles apart in a message.
std::string number(double v) {
  std::ostringstream o;
  o.precision(17);
  o << v;
  return o.str();
}

// A library's name as the console may show it: its printable characters
// (UTF-8), every other one, a control (ESC, BEL, DEL, C1) or a byte that is no
// UTF-8, as '?'; at most NAME_CHARS characters.
constexpr std::size_t NAME_CHARS = 64;
std::string printable(const char* text) {
  std::string out;
  std::size_t chars = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p && chars < NAME_CHARS; ++chars) {
    const unsigned c = *p;
    const int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    unsigned cp = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
    bool ok = len > 0;
    for (int k = 1; ok && k < len; ++k) {
      ok = (p[k] & 0xC0) == 0x80;
      cp = (cp << 6) | (p[k] & 0x3F);
    }
    // Overlong forms, surrogates and code points beyond Unicode are no text.
    static const unsigned least[] = {0, 0, 0x80, 0x800, 0x10000};
    ok = ok && cp >= least[len] && !(cp >= 0xD800 && cp <= 0xDFFF) && cp <= 0x10FFFF;
    const bool control = cp < 0x20 || (cp >= 0x7F && cp < 0xA0);
    if (ok && !control) {
      out.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(len));
      p += len;
    } else {
      out += '?';
      p += ok ? len : 1;  // a control is one '?', as is each stray byte
    }
  }
  return out;
}

}  // namespace

std::unique_ptr<UserProblem> load_problem_library(const std::string& path, std::string& error) {
  const std::string who = "kvam: problem library \"" + path + "\": ";
  // A name without a folder is the file in the current folder: dlopen would
  // otherwise look it up along the loader's search path.
  const std::string where = path.find('/') == std::string::npos ? "./" + path : path;
  dlerror();
  void* handle = dlopen(where.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    error = who + "cannot be loaded: " + (why ? why : "unknown reason");
    return nullptr;
  }
  auto p = std::make_unique<LibraryProblem>();
  p->handle_ = handle;
  auto symbol = [&](const char* name) { return dlsym(handle, name); };
  const char* required[] = {"kvam_problem_interface_version", "kvam_problem_sizes",
                            "kvam_problem_bounds",            "kvam_problem_start",
                            "kvam_problem_objective",         "kvam_problem_inequalities",
                            "kvam_problem_equalities"};
  for (const char* name : required) {
    if (!symbol(name)) {
      error = who + "lacks the routine " + name;
      return nullptr;
    }
  }
  auto version = reinterpret_cast<int (*)()>(symbol("kvam_problem_interface_version"));
  int v = version();
  if (v != KVAM_PROBLEM_INTERFACE_VERSION) {
    error = who + "has interface version " + std::to_string(v) + "; this program reads version " +
            std::to_string(KVAM_PROBLEM_INTERFACE_VERSION);
    return nullptr;
  }
  p->objective_ = reinterpret_cast<double (*)(const double*)>(symbol("kvam_problem_objective"));
  p->inequalities_ = reinterpret_cast<void (*)(const double*, double*)>(symbol("kvam_problem_inequalities"));
  p->equalities_ = reinterpret_cast<void (*)(const double*, double*)>(symbol("kvam_problem_equalities"));
  p->gradient_ = reinterpret_cast<void (*)(const double*, double*)>(symbol("kvam_problem_gradient"));

  if (auto safe = reinterpret_cast<int (*)()>(symbol("kvam_problem_thread_safe")))
    p->thread_safe_ = safe() != 0;

  int n = 0, m = 0, q = 0;
  reinterpret_cast<void (*)(int*, int*, int*)>(symbol("kvam_problem_sizes"))(&n, &m, &q);
  if (n < 1 || n > UserProblem::MAX_VARIABLES) {
    error = who + "gives " + std::to_string(n) + " variables; 1 to 50 are allowed";
    return nullptr;
  }
  if (m < 0 || q < 0 || q >= n) {
    error = who + "gives " + std::to_string(m) + " inequalities and " + std::to_string(q) +
            " equalities; neither may be negative and there must be fewer equalities than variables";
    return nullptr;
  }
  p->n = n;
  p->n_ineq = m;
  p->n_eq = q;
  reinterpret_cast<void (*)(double*, double*)>(symbol("kvam_problem_bounds"))(p->lower.data(), p->upper.data());
  reinterpret_cast<void (*)(double*)>(symbol("kvam_problem_start"))(p->start.data());
  for (int i = 0; i < n; ++i) {
    double lo = p->lower[static_cast<std::size_t>(i)], hi = p->upper[static_cast<std::size_t>(i)];
    if (std::isnan(lo) || std::isnan(hi) || lo > hi || lo == INFINITY || hi == -INFINITY) {
      error = who + "gives the bounds " + number(lo) + " and " + number(hi) + " for x" + std::to_string(i + 1) +
              "; the lower must not be above the upper and neither may be NaN";
      return nullptr;
    }
    if (!std::isfinite(p->start[static_cast<std::size_t>(i)])) {
      error = who + "gives the start value " + number(p->start[static_cast<std::size_t>(i)]) + " for x" +
              std::to_string(i + 1) + "; it must be a finite number";
      return nullptr;
    }
  }
  int total = m + q + p->bound_count();
  if (total > UserProblem::MAX_CONSTRAINTS) {
    error = who + "gives " + std::to_string(total) +
            " constraints counting the bound constraints; at most 100 are allowed";
    return nullptr;
  }
  p->source = path;
  p->name = file_name(path);
  if (auto name = reinterpret_cast<const char* (*)()>(symbol("kvam_problem_name"))) {
    const char* text = name();
    // Mend: the name was shown as the library gave it, screen controls and
    // all (a screen clear, a window title) → only its printable characters,
    // others as '?', and at most 64 of them.
    if (text && *text) p->name = printable(text);
  }
  return p;
}

std::unique_ptr<UserProblem> load_problem(const std::string& path, std::string& error) {
  const std::string who = "kvam: cannot read the problem file \"" + path + "\": ";
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = who + std::strerror(errno);
    return nullptr;
  }
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    error = who + "it is a folder";
    return nullptr;
  }
  // A problem file is small; a limit keeps a device or a huge file from
  // holding the program up before its first question.
  // Read in pieces: a buffer of the whole limit, filled or not, cost a
  // megabyte of fresh pages at every load.
  constexpr std::size_t LIMIT = 1 << 20;
  std::string text;
  char piece[1 << 14];
  while (text.size() <= LIMIT) {
    in.read(piece, sizeof piece);
    if (in.gcount() <= 0) break;
    text.append(piece, static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) {
    error = who + std::strerror(errno);
    return nullptr;
  }
  if (text.size() > LIMIT) {
    error = who + "it is larger than 1 MiB";
    return nullptr;
  }
  // A shared library is told by its ELF header, whatever its name.
  if (text.rfind("\x7f" "ELF", 0) == 0) return load_problem_library(path, error);
  return parse_problem_file(text, path, error);
}

}  // namespace kvam
