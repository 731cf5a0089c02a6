#include "solve/solve.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <span>
#include <mutex>
#include <thread>

#include "common/exit.h"
#include "common/exit_guard.h"
#include "common/signals.h"
#include "problem/trace.h"
#include "problem/user_problem.h"
#include "run/own_file_names.h"
#include "solve/solve_options.h"
#include "textio/json.h"

namespace kvam {

namespace {

constexpr int kMaxVariables = UserProblem::MAX_VARIABLES;
constexpr int kMaxConstraints = UserProblem::MAX_CONSTRAINTS;

// One bound of a callables problem: `v` holds none, one for every variable,
// or one each.
double bound_of(const std::vector<double>& v, int i, double none) {
  if (v.empty()) return none;
  return v.size() == 1 ? v[0] : v[static_cast<std::size_t>(i)];
}

std::string fmt(const char* format, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

}  // namespace

ProblemSpec problem_at(const std::string& path) {
  // A shared library is told by its ELF header, whatever its name.
  std::ifstream in(path, std::ios::binary);
  char head[4] = {};
  in.read(head, 4);
  const bool library = in.gcount() == 4 && std::memcmp(head, "\x7f" "ELF", 4) == 0;
  return library ? ProblemSpec::library(path) : ProblemSpec::file(path);
}

ProblemFacts problem_facts(const ProblemSpec& problem) {
  ProblemFacts f;
  switch (problem.source) {
    case ProblemSource::BuiltIn:
      f.variables = 2;
      f.bounds = 4;
      f.boxed = true;
      return f;
    case ProblemSource::File:
    case ProblemSource::Library: {
      std::string error;
      auto p = load_problem(problem.path, error);
      // The loader's words name the program; kvam solve puts its own name first.
      if (!p) throw Error(error.rfind("kvam: ", 0) == 0 ? error.substr(6) : error);
      f.name = p->name;
      f.variables = p->n;
      f.equalities = p->n_eq;
      f.inequalities = p->n_ineq;
      f.bounds = p->bound_count();
      f.boxed = true;
      for (int i = 0; i < p->n; ++i)
        f.boxed = f.boxed && std::isfinite(p->lower[static_cast<std::size_t>(i)]) &&
                  std::isfinite(p->upper[static_cast<std::size_t>(i)]);
      break;
    }
    case ProblemSource::Callables: {
      f.name = problem.name;
      f.variables = problem.variables;
      f.equalities = problem.equalities;
      f.inequalities = problem.inequalities;
      f.boxed = f.variables > 0;
      for (int i = 0; i < f.variables; ++i) {
        const double lo = bound_of(problem.lower, i, -INFINITY), hi = bound_of(problem.upper, i, INFINITY);
        f.bounds += std::isfinite(lo) + std::isfinite(hi);
        f.boxed = f.boxed && std::isfinite(lo) && std::isfinite(hi);
      }
      break;
    }
  }
  if (f.variables < 1) throw Error("the problem has no variables");
  if (f.variables > kMaxVariables)
    throw Error("the problem has " + std::to_string(f.variables) + " variables; the methods take at most " +
                std::to_string(kMaxVariables));
  if (f.constraints() > kMaxConstraints)
    throw Error("the problem has " + std::to_string(f.constraints()) +
                " constraints with its bounds; the methods take at most " + std::to_string(kMaxConstraints));
  if (f.equalities >= f.variables)
    throw Error("the problem has " + std::to_string(f.equalities) + " equalities for " +
                std::to_string(f.variables) + " variables; the methods need fewer equalities than variables");
  return f;
}

std::string default_method(const ProblemFacts& f) {
  return f.constraints() > 0 ? "flexible-tolerance" : "powell";
}

std::vector<std::string> methods_for(const ProblemFacts& f) {
  std::vector<std::string> ids;
  for (const MethodInfo& m : methods()) {
    if (!(f.constraints() > 0 ? m.general : m.unconstrained)) continue;
    if (f.equalities > 0 && !m.equalities) continue;
    if (m.needs_box && !f.boxed) continue;
    if (std::find(ids.begin(), ids.end(), m.id) == ids.end()) ids.emplace_back(m.id);
  }
  return ids;
}

ProblemType type_for(const ProblemFacts& f, const std::string& method) {
  const MethodInfo* m = find_method(method);
  if (f.constraints() == 0 && m && m->unconstrained) return ProblemType::Unconstrained;
  return ProblemType::General;
}

std::vector<RunResult> run_each(const RunSpec& base, const ProblemFacts& facts, const std::vector<std::string>& ids,
                                int jobs, const std::function<void(std::size_t, RunSpec&)>& prepare) {
  // Runs at once must not share a file: the fixed files are refused, and a
  // report file is written by each run apart, then joined in the order of
  // the runs.
  if (ids.size() > 1 && base.fixed_files)
    throw Error("fixed-files: the runs of every method at once would write the same PRNN, DIALOUT2 and "
                "z_KVAM_OTLADKA.txt; run the methods one at a time");
  std::vector<std::string> parts;
  if (!base.report_file.empty() && ids.size() > 1)
    for (std::size_t i = 0; i < ids.size(); ++i) parts.push_back(base.report_file + ".part" + std::to_string(i + 1));
  std::vector<RunResult> results(ids.size());
  std::vector<std::exception_ptr> errors(ids.size());
  // The population search (195000 generations) is by far the longest run:
  // it is handed out first, so that the other runs share the other threads
  // meanwhile instead of waiting for it at the end.  The results keep the
  // order of the methods.
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < ids.size(); ++i)
    if (ids[i] == "population") order.push_back(i);
  for (std::size_t i = 0; i < ids.size(); ++i)
    if (ids[i] != "population") order.push_back(i);
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t k; (k = next.fetch_add(1)) < ids.size();) {
      const std::size_t i = order[k];
      try {
        RunSpec desc = base;
        desc.method = ids[i];
        desc.type = type_for(facts, ids[i]);
        desc.session = nullptr;
        if (!parts.empty()) desc.report_file = parts[i];
        if (prepare) prepare(i, desc);
        results[i] = run(desc);
        // The session is let go at once: the next run of this thread takes
        // its memory again instead of fresh pages.
        results[i].session = nullptr;
      } catch (...) {
        errors[i] = std::current_exception();
      }
    }
  };
  if (jobs <= 0) jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  jobs = std::min<int>(jobs, static_cast<int>(ids.size()));
  // This thread is one of the workers.
  std::vector<std::thread> threads;
  for (int t = 1; t < jobs; ++t) threads.emplace_back(work);
  work();
  for (auto& t : threads) t.join();
  if (!parts.empty()) {
    std::ofstream joined(base.report_file, std::ios::binary | std::ios::trunc);
    for (const std::string& part : parts) {
      std::ifstream in(part, std::ios::binary);
      // An empty part (the population search writes no report) is skipped:
      // inserting nothing from it would mark the joined file as failed.
      if (in && in.peek() != std::ifstream::traits_type::eof()) joined << in.rdbuf();
      std::error_code ec;
      std::filesystem::remove(part, ec);
    }
    joined.flush();
    if (!joined) throw Error("report-file: \"" + base.report_file + "\" cannot be written");
    for (RunResult& r : results)
      for (auto& [name, value] : r.parameters)
        if (name == "report-file") value = base.report_file;
  }
  for (auto& e : errors)
    if (e) std::rethrow_exception(e);
  return results;
}

void sort_results(std::vector<RunResult>& results) {
  // NaN objectives go last among their kind.
  auto key = [](double f) { return std::isnan(f) ? INFINITY : f; };
  std::stable_sort(results.begin(), results.end(), [&](const RunResult& a, const RunResult& b) {
    if (a.feasible != b.feasible) return a.feasible;
    const double fa = key(a.objective), fb = key(b.objective);
    if (fa != fb) return fa < fb;
    if (std::isnan(a.objective) != std::isnan(b.objective)) return !std::isnan(a.objective);
    return a.evaluations < b.evaluations;
  });
}

bool succeeded(const RunResult& r, double feasibility_tolerance) {
  const bool own_end =
      r.stop == StopReason::Converged || r.stop == StopReason::StageLimit || r.stop == StopReason::FeasibleStage;
  return own_end && r.max_violation <= feasibility_tolerance && std::isfinite(r.objective);
}

std::string summary_line(const RunResult& r) {
  return r.method + ": " + std::string(to_string(r.stop)) + ", objective " + fmt("%.10g", r.objective) +
         ", largest violation " + fmt("%.3g", r.max_violation) + ", " + std::to_string(r.evaluations) +
         " evaluations, " + fmt("%.3f", r.wall_seconds) + " s";
}

std::string results_table(const std::vector<RunResult>& sorted) {
  std::size_t wm = 6, ws = 4;
  for (const auto& r : sorted) {
    wm = std::max(wm, r.method.size());
    ws = std::max(ws, to_string(r.stop).size());
  }
  auto pad = [](std::string s, std::size_t w, bool right) {
    if (s.size() >= w) return s;
    return right ? std::string(w - s.size(), ' ') + s : s + std::string(w - s.size(), ' ');
  };
  std::string out = pad("method", wm, false) + "  " + pad("stop", ws, false) + "  feasible  " +
                    pad("objective", 17, true) + "  " + pad("violation", 9, true) + "  " +
                    pad("evaluations", 11, true) + "  " + pad("seconds", 8, true) + "\n";
  for (const auto& r : sorted) {
    out += pad(r.method, wm, false) + "  " + pad(std::string(to_string(r.stop)), ws, false) + "  " +
           pad(r.feasible ? "yes" : "no", 8, false) + "  " + pad(fmt("%.10g", r.objective), 17, true) + "  " +
           pad(fmt("%.2e", r.max_violation), 9, true) + "  " + pad(std::to_string(r.evaluations), 11, true) +
           "  " + pad(fmt("%.3f", r.wall_seconds), 8, true) + "\n";
  }
  return out;
}

namespace {

void result_members(JsonWriter& w, const RunResult& r, double tol) {
  const MethodInfo* m = find_method(r.method);
  w.key("method").value(r.method);
  w.key("name").value(m ? m->name : std::string_view(r.method));
  w.key("success").value(succeeded(r, tol));
  w.key("stop").value(to_string(r.stop));
  w.key("x").numbers(r.x);
  w.key("objective").value(r.objective);
  w.key("constraints").numbers(r.constraints);
  w.key("max_violation").value(r.max_violation);
  w.key("feasible").value(r.feasible);
  w.key("iterations").value(r.iterations);
  w.key("stages").value(r.stages);
  w.key("evaluations").value(r.evaluations);
  w.key("objective_requests").value(r.objective_requests);
  w.key("objective_evaluations").value(r.objective_evaluations);
  w.key("constraint_evaluations").value(r.constraint_evaluations);
  w.key("derivative_evaluations").value(r.derivative_evaluations);
  w.key("seconds").value(r.wall_seconds);
  w.key("parameters").begin_object();
  for (const auto& [name, value] : r.parameters) w.key(name).value(value);
  w.end_object();
}

}  // namespace

std::string result_json(const RunResult& r, double tol, const std::vector<RunResult>& runs,
                        const ProblemFacts* problem) {
  JsonWriter w;
  w.begin_object();
  if (problem) {
    w.key("problem").begin_object();
    w.key("name").value(problem->name);
    w.key("variables").value(problem->variables);
    w.key("equalities").value(problem->equalities);
    w.key("inequalities").value(problem->inequalities);
    w.key("bounds").value(problem->bounds);
    w.end_object();
  }
  result_members(w, r, tol);
  if (!runs.empty()) {
    w.key("runs").begin_array();
    for (const auto& each : runs) {
      w.begin_object();
      result_members(w, each, tol);
      w.end_object();
    }
    w.end_array();
  }
  w.end_object();
  return w.text();
}

namespace {

extern "C" void on_solve_signal(int sig) { g_pending_signal = sig; }

void install_solve_signals() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = on_solve_signal;
  sigemptyset(&sa.sa_mask);
  // A signal ignored when the program started stays ignored (nohup).
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old;
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(sig, &sa, nullptr);
  }
}


// The requests of one run, kept for the trace file.
struct Recorded {
  RequestKind kind;
  std::vector<double> x, values;
  bool computed;
  int generation = 0;  // > 0: a generation row of the population search
};

// The population search's trace has one row per generation, the best member
// after it, as the dialogue's trace of the search has; its requests are not
// kept.  The search admits feasible members only and never drops its best,
// so the best member is the least objective requested so far (the first of
// equal ones, as the ranking keeps it).
struct GenerationRecorder {
  std::vector<Recorded>* rec = nullptr;
  int generation = 0;
  double best = INFINITY;
  std::vector<double> x;

  void request(const Request& q) {
    if (q.kind != RequestKind::Objective) return;
    up_to(q.iteration);
    const double f = q.values.empty() ? NAN : q.values[0];
    if (x.empty() || f < best) {
      best = f;
      x.assign(q.x.begin(), q.x.end());
    }
  }
  // The rows of the generations completed before generation `g`.
  void up_to(int g) {
    for (; generation < g; ++generation)
      if (generation >= 1) rec->push_back({RequestKind::Objective, x, {best}, true, generation});
  }
};

// The observer that records the requests of a run of `method` into `rec`;
// for the population search through `gen`, which the caller completes.
std::function<void(const Request&)> recorder(std::vector<Recorded>* rec, std::string_view method,
                                             std::shared_ptr<GenerationRecorder>& gen) {
  if (method == "population") {
    gen = std::make_shared<GenerationRecorder>();
    gen->rec = rec;
    return [g = gen](const Request& q) { g->request(q); };
  }
  return [rec](const Request& q) {
    rec->push_back({q.kind, {q.x.begin(), q.x.end()}, {q.values.begin(), q.values.end()}, q.computed});
  };
}

Point as_point(std::span<const double> x) {
  Point p;
  for (std::size_t i = 0; i < x.size() && i < static_cast<std::size_t>(MAXVAR); ++i)
    p(static_cast<int>(i) + 1) = x[i];
  return p;
}

// One request (a Request as it happens, or a Recorded one) as its trace row.
void put(Trace& trace, RequestKind kind, std::span<const double> xs, std::span<const double> values, bool computed) {
  const Point x = as_point(xs);
  const int n = static_cast<int>(xs.size());
  switch (kind) {
    case RequestKind::Objective: trace.objective(x, n, values.empty() ? NAN : values[0], computed); break;
    case RequestKind::Inequalities: trace.inequalities(x, n, values); break;
    case RequestKind::Equalities: trace.equalities(x, n, values); break;
  }
}

void begin_traced_run(Trace& trace, const std::string& method, const ProblemFacts& f) {
  const MethodInfo* m = find_method(method);
  trace.set_constraints(f.equalities, f.inequalities + f.bounds);
  trace.begin_run(m ? m->name : std::string_view(method), f.variables);
}

void replay(Trace& trace, const std::string& method, const std::vector<Recorded>& requests, const ProblemFacts& f) {
  begin_traced_run(trace, method, f);
  for (const auto& q : requests) {
    if (q.generation > 0) trace.generation(q.generation, q.values[0], q.x);
    else put(trace, q.kind, q.x, q.values, q.computed);
  }
  trace.end_run();
}

// The traces of the runs of --method all, one file each in a temporary
// folder, written by the runs' own threads as the requests come (so that
// --trace-every bounds what is kept), joined in the order of the runs.
struct TraceParts {
  std::string folder;
  std::vector<std::unique_ptr<Trace>> parts;

  std::string path(std::size_t i) const { return folder + "/run" + std::to_string(i + 1) + ".csv"; }
  // Every part's rows, without its header, into `trace`.
  void join(Trace& trace, int nvar) {
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (!parts[i]) continue;
      std::ifstream in(path(i), std::ios::binary);
      std::string row;
      std::getline(in, row);  // the header
      while (std::getline(in, row)) {
        if (!row.empty() && row.back() == '\r') row.pop_back();
        trace.part_row(nvar, row);
      }
    }
  }
  ~TraceParts() {
    if (folder.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

// A new folder of the temporary folder ($TMPDIR, else /tmp); empty when
// none can be made (errno tells why).
std::string temporary_folder(const char* stem) {
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + stem + "-XXXXXX";
  return ::mkdtemp(folder.data()) ? folder : "";
}

// A new file beside `path` (in its folder, so that a rename reaches it),
// open on `fd`, with the mode a file created by the program gets; empty and
// the reason in `error` when the folder takes none.
std::string file_beside(const std::string& path, int& fd, std::string& error) {
  namespace fs = std::filesystem;
  const fs::path p(path);
  const fs::path folder = p.has_parent_path() ? p.parent_path() : fs::path(".");
  std::string name = (folder / ("." + p.filename().string() + ".kvam-XXXXXX")).string();
  fd = ::mkstemp(name.data());
  if (fd < 0) {
    error = std::strerror(errno);
    return "";
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  return name;
}

bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t w = ::write(fd, text.data(), text.size());
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(w));
  }
  return true;
}

// The files kvam solve writes besides the trace.  The JSON result is written
// whole or not at all: into a new file beside it, renamed over it at the end
// (a device, such as /dev/stdout, is written directly).  The runs write
// their report into a new file of a temporary folder, which is appended to
// the report after them, so that an existing report keeps its text whatever
// the runs do.  `finish` is also what a library's exit() runs.
struct SolveFiles {
  std::string json_target, json_temp;
  int json_fd = -1;
  std::string report, report_dir, report_temp;
  int report_fd = -1;
  // --method all: the runs' reports are report_temp.part1 ... (run_each)
  // until they are joined.
  std::size_t parts = 0;

  // Opens what `o` names; the reason when a file cannot be used.
  std::string open(const SolveOptions& o) {
    std::string error;
    if (o.json && *o.json != "-") {
      struct stat st;
      if (::stat(o.json->c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        json_fd = ::open(o.json->c_str(), O_WRONLY | O_CLOEXEC);
        if (json_fd < 0) return "the JSON file " + *o.json + " cannot be created: " + std::strerror(errno);
      } else {
        // A link is followed: the file it names gets the result.
        std::error_code ec;
        const auto real = std::filesystem::weakly_canonical(*o.json, ec);
        json_target = ec ? *o.json : real.string();
        json_temp = file_beside(json_target, json_fd, error);
        if (json_temp.empty()) return "the JSON file " + *o.json + " cannot be created: " + error;
      }
    }
    if (!o.report.empty()) {
      report = o.report;
      report_fd = ::open(report.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
      if (report_fd < 0) return "the report file " + report + " cannot be written: " + std::strerror(errno);
      // The runs write into a folder of their own, outside the user's: a
      // run still starting on another thread when a library's exit() ends
      // the program may leave a file there, never beside the report.
      const std::string folder = temporary_folder("kvam-report");
      if (folder.empty())
        return "the report file " + report + " cannot be written: no folder for the runs' report: " +
               std::strerror(errno);
      report_dir = folder;
      report_temp = folder + "/report";
    }
    return "";
  }

  // The JSON text in its file; false when it cannot be written.
  bool commit_json(const std::string& text) {
    if (json_fd < 0) return true;
    bool ok = write_all(json_fd, text);
    ok = ::close(json_fd) == 0 && ok;
    json_fd = -1;
    if (!json_temp.empty()) {
      ok = ok && ::rename(json_temp.c_str(), json_target.c_str()) == 0;
      if (!ok) ::unlink(json_temp.c_str());
      json_temp.clear();
    }
    return ok;
  }

  // A JSON file not committed is dropped: the target keeps what it held.
  void drop_json() {
    if (json_fd >= 0) ::close(json_fd);
    json_fd = -1;
    if (!json_temp.empty()) ::unlink(json_temp.c_str());
    json_temp.clear();
  }

  // The runs' report appended to the report (after a library's exit(), the
  // parts of the runs of --method all that were not joined yet, in their
  // order).  False when it could not be written.
  bool append_report() {
    bool ok = true;
    if (!report_temp.empty()) {
      std::vector<std::string> from{report_temp};
      for (std::size_t i = 1; i <= parts; ++i) from.push_back(report_temp + ".part" + std::to_string(i));
      for (const std::string& name : from) {
        const int in = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
        char buf[1 << 16];
        for (ssize_t r; ok && in >= 0 && (r = ::read(in, buf, sizeof buf)) != 0;) {
          if (r < 0 && errno == EINTR) continue;
          ok = r > 0 && write_all(report_fd, {buf, static_cast<std::size_t>(r)});
        }
        if (in >= 0) ::close(in);
      }
      std::error_code ec;
      std::filesystem::remove_all(report_dir, ec);
      report_temp.clear();
    }
    if (report_fd >= 0) ok = ::close(report_fd) == 0 && ok;
    report_fd = -1;
    return ok;
  }

  void finish() {
    append_report();
    drop_json();
  }
  ~SolveFiles() { finish(); }
};

// Why a file of the command line may not be used, or empty: the trace, the
// JSON file and the report must each be a file apart from the problem and
// from each other; the trace and the JSON file also from the files of fixed
// name the program writes (the report is appended to, and the runs of
// fixed-files=yes write those files themselves).
std::string file_clash(const SolveOptions& o, bool library) {
  struct Named {
    const char* option;
    std::string name;
    bool fixed;
  };
  std::vector<Named> files;
  if (!o.trace.empty()) files.push_back({"--trace", o.trace, true});
  if (o.json && *o.json != "-") files.push_back({"--json", *o.json, true});
  if (!o.report.empty()) files.push_back({"--report", o.report, false});
  for (std::size_t i = 0; i < files.size(); ++i) {
    const Named& f = files[i];
    std::string why;
    if (f.fixed) {
      const std::string own = fixed_file_named(f.name);
      if (!own.empty()) why = "it is " + own + ", which the program writes itself";
    }
    if (why.empty() && same_file(f.name, o.problem))
      why = library ? "it is the problem library" : "it is the problem file";
    for (std::size_t j = 0; why.empty() && j < i; ++j)
      if (same_file(f.name, files[j].name)) why = "it is the file of " + std::string(files[j].option) + " as well";
    if (!why.empty()) return std::string(f.option) + " " + f.name + " cannot be used: " + why;
  }
  return "";
}

int usage(const std::string& why) {
  std::cerr << "kvam solve: " << why << "\n(kvam solve --help tells more)\n";
  return EXIT_FATAL;
}

int solve(const SolveOptions& o) {
  RunSpec desc;
  desc.problem = problem_at(o.problem);
  // A file named on the command line that is the problem or another of them
  // would be written over: refused before anything is loaded or written.
  if (const std::string clash = file_clash(o, desc.problem.source == ProblemSource::Library); !clash.empty()) {
    std::cerr << "kvam solve: " << clash << "\n";
    return EXIT_FATAL;
  }

  // What a problem library's exit() leaves behind (common/exit_guard.h): the
  // trace as far as it was written, the runs' report appended, no JSON file;
  // the status is 2.  Armed before the library is first loaded.
  ProblemFacts facts;
  std::unique_ptr<Trace> trace;
  SolveFiles files;
  std::vector<std::string> ids;
  std::vector<std::vector<Recorded>> recorded;
  std::vector<std::shared_ptr<GenerationRecorder>> generations;
  TraceParts trace_parts;
  bool single_thread = false;
  // The method table is built before the handler is registered, so that it
  // outlives the handler at exit().
  (void)methods();
  ExitGuard exit_guard([&] {
    if (trace) {
      if (trace->in_run()) {
        trace->end_run();
      } else if (single_thread) {
        // The parts are this thread's own only when every run went on it.
        for (auto& part : trace_parts.parts)
          if (part) part->close();
        trace_parts.join(*trace, facts.variables);
      }
      // Runs on other threads are still recording: the trace gets its
      // header only.
      if (trace->run_number() == 0 && !ids.empty()) {
        begin_traced_run(*trace, ids[0], facts);
        trace->end_run();
      }
      trace->close();
    }
    std::error_code ec;
    if (!trace_parts.folder.empty()) std::filesystem::remove_all(trace_parts.folder, ec);
    files.finish();
    std::cout.flush();
  });

  try {
    facts = problem_facts(desc.problem);
  } catch (const Error& e) {
    std::cerr << "kvam solve: " << e.what() << "\n";
    return EXIT_FATAL;
  }
  const bool all = o.method == "all";
  if (all) {
    ids = methods_for(facts);
  } else {
    const std::string id = o.method.empty() ? default_method(facts) : o.method;
    if (!find_method(id)) {
      std::string known;
      for (const MethodInfo& m : methods()) known += std::string(known.empty() ? "" : ", ") + std::string(m.id);
      return usage("unknown method " + id + "; the methods are all, " + known);
    }
    ids.push_back(id);
  }
  desc.method = ids.empty() ? "" : ids[0];
  desc.type = type_for(facts, desc.method);
  try {
    for (const auto& [name, value] : o.sets) set_parameter(desc, name, value);
  } catch (const Error& e) {
    return usage(e.what());
  }
  if (o.start) {
    if (static_cast<int>(o.start->size()) != facts.variables)
      return usage("--start gives " + std::to_string(o.start->size()) + " coordinates for " +
                   std::to_string(facts.variables) + " variables");
    desc.start = "point";
    desc.start_point = *o.start;
  }
  desc.max_evaluations = o.max_evaluations;
  desc.max_seconds = o.max_seconds;

  // The files are created before the run: a name that cannot be used is told
  // at once.
  if (!o.trace.empty()) {
    std::string error;
    auto file = CsvFile::create(o.trace, error);
    if (!file) {
      std::cerr << "kvam solve: the trace file " << o.trace << " cannot be created: " << error << "\n";
      return EXIT_FATAL;
    }
    trace = std::make_unique<Trace>(std::move(file));
    if (o.trace_every > 1) trace->set_every(o.trace_every);
  }
  if (const std::string why = files.open(o); !why.empty()) {
    std::cerr << "kvam solve: " << why << "\n";
    return EXIT_FATAL;
  }
  desc.report_file = files.report_temp;
  if (all && ids.size() > 1) files.parts = ids.size();
  const bool json_out = o.json && *o.json == "-";
  std::ostream& summary = json_out ? std::cerr : std::cout;

  install_solve_signals();
  std::vector<RunResult> results;
  recorded.resize(ids.size());
  generations.resize(ids.size());
  single_thread = !all || o.jobs == 1 || ids.size() <= 1;
  try {
    if (all) {
      std::function<void(std::size_t, RunSpec&)> prepare;
      // Each run writes its own part of the trace; the parts are joined in
      // the order of the runs once they have all ended, whatever the threads
      // did.  The population search's generations are recorded and written
      // after its run.
      if (trace) {
        std::string folder = temporary_folder("kvam-trace");
        if (folder.empty()) {
          std::cerr << "kvam solve: the trace file " << o.trace << " cannot be written: no folder for the runs' traces: "
                    << std::strerror(errno) << "\n";
          return EXIT_FATAL;
        }
        trace_parts.folder = folder;
        trace_parts.parts.resize(ids.size());
        prepare = [&](std::size_t i, RunSpec& s) {
          std::string error;
          auto file = CsvFile::create(trace_parts.path(i), error);
          if (!file) throw Error("the trace of " + s.method + " cannot be written: " + error);
          auto part = std::make_unique<Trace>(std::move(file));
          if (o.trace_every > 1) part->set_every(o.trace_every);
          part->set_runs_before(static_cast<int>(i));
          Trace* t = part.get();
          trace_parts.parts[i] = std::move(part);
          if (s.method == "population") {
            s.observer = recorder(&recorded[i], s.method, generations[i]);
          } else {
            begin_traced_run(*t, s.method, facts);
            s.observer = [t](const Request& q) { put(*t, q.kind, q.x, q.values, q.computed); };
          }
        };
      }
      results = run_each(desc, facts, ids, o.jobs, prepare);
    } else {
      // One run goes on this thread: its requests go to the trace as they
      // come, so that --trace-every keeps only its rows in memory (the
      // population search's generations are few, and recorded).
      if (trace && desc.method == "population") {
        desc.observer = recorder(&recorded[0], desc.method, generations[0]);
      } else if (trace) {
        begin_traced_run(*trace, desc.method, facts);
        Trace* t = trace.get();
        desc.observer = [t](const Request& q) { put(*t, q.kind, q.x, q.values, q.computed); };
      }
      results.push_back(run(desc));
      if (trace && trace->in_run()) trace->end_run();
    }
  } catch (const Error& e) {
    if (trace && trace->in_run()) trace->end_run();
    std::cerr << "kvam solve: " << e.what() << "\n";
    return EXIT_FATAL;
  }
  if (trace) {
    for (std::size_t i = 0; i < results.size(); ++i)
      if (generations[i]) generations[i]->up_to(results[i].iterations + 1);
    if (all) {
      for (std::size_t i = 0; i < results.size(); ++i) {
        Trace& part = *trace_parts.parts[i];
        if (generations[i]) replay(part, results[i].method, recorded[i], facts);
        part.close();
      }
      trace_parts.join(*trace, facts.variables);
    } else if (generations[0]) {
      replay(*trace, results[0].method, recorded[0], facts);
    }
    trace->close();
  }
  recorded.clear();
  if (!files.append_report()) {
    std::cerr << "kvam solve: the report file " << o.report << " cannot be written: " << std::strerror(errno) << "\n";
    return EXIT_FATAL;
  }
  // The runs wrote their report into the file beside it.
  if (!o.report.empty())
    for (RunResult& r : results)
      for (auto& [name, value] : r.parameters)
        if (name == "report-file") value = o.report;

  const double tol = desc.feasibility_tolerance;
  const RunResult* best = nullptr;
  std::vector<RunResult> sorted;
  if (all) {
    sorted = results;
    sort_results(sorted);
    summary << results_table(sorted);
    if (!sorted.empty()) best = &sorted.front();
  } else {
    summary << summary_line(results[0]) << "\n";
    best = &results[0];
  }
  summary.flush();
  if (o.json && best) {
    const std::string text = result_json(*best, tol, sorted, &facts);
    bool ok = true;
    if (json_out) {
      std::cout << text;
      std::cout.flush();
      ok = static_cast<bool>(std::cout);
    } else {
      ok = files.commit_json(text);
    }
    if (!ok) {
      std::cerr << "kvam solve: the JSON result cannot be written\n";
      return EXIT_FATAL;
    }
  }
  if (g_pending_signal) return 128 + g_pending_signal;
  if (!best) {
    std::cerr << "kvam solve: no method takes this problem\n";
    return EXIT_FATAL;
  }
  return succeeded(*best, tol) ? 0 : 4;
}

}  // namespace

int solve_main(const std::vector<std::string>& args) {
  const SolveOptions o = parse_solve_options(args);
  switch (o.action) {
    case SolveOptions::Action::Usage: return usage(o.error);
    case SolveOptions::Action::Help: std::cout << solve_help_text(); return 0;
    case SolveOptions::Action::ListMethods: {
      std::size_t w = 2;
      for (const MethodInfo& m : methods()) w = std::max(w, m.id.size());
      for (const MethodInfo& m : methods()) {
        std::string takes;
        if (m.general) takes += "with constraints";
        if (m.unconstrained) takes += std::string(takes.empty() ? "" : ", ") + "without constraints";
        if (!m.equalities && m.general) takes += ", no equalities";
        if (m.needs_box) takes += ", every variable bounded";
        std::cout << std::string(m.id) << std::string(w + 2 - m.id.size(), ' ') << std::string(m.name) << " ("
                  << takes << ")\n";
      }
      return 0;
    }
    case SolveOptions::Action::Solve: break;
  }
  try {
    return solve(o);
  } catch (const ProgramExit& e) {
    return e.status;
  }
}

}  // namespace kvam
