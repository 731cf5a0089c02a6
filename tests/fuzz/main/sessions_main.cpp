// kvam_fuzz_sessions: runs generated sessions of the whole system in this
// process, for a number of sessions or a time, and stops at the first fault:
// a hang (a session silent for longer than the limit), an exception that is
// not the program's own end, or, in a sanitizer build, the sanitizer's report.
// The failing session is saved as a case file that the regression test
// replays (tests/fuzz/regressions/).
//
//   kvam_fuzz_sessions [--seed S] [--first I] [--sessions N] [--seconds T]
//                      [--silent-ms MS] [--time-ms MS] [--polls N]
//                      [--save DIR] [--keep-abandoned N] [--print]
//   kvam_fuzz_sessions --replay FILE...      runs saved cases, prints how each ended
//   kvam_fuzz_sessions --from-bytes FILE...  prints the case an in-process fuzzer input makes
//
// --keep-abandoned N saves the first N sessions abandoned past their work
// budget although their answers asked for no long run: each is a loop that
// evaluates for ever, or a run that is slow for what it was asked, to be
// looked at.
//
// Session I of seed S is the same session on every machine: a fault found
// is given as its seed and number as well as its file.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "fuzz/answer_writer.h"
#include "fuzz/fuzz_session.h"
#include "fuzz/session_plan.h"

using namespace kvam::fuzz;

namespace {


std::uint64_t mix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    std::fprintf(stderr, "kvam_fuzz_sessions: cannot read %s\n", path.c_str());
    std::exit(2);
  }
  std::ostringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::filesystem::path g_save_dir;
std::filesystem::path g_work_dir;
const SessionPlan* g_plan = nullptr;
std::uint64_t g_seed = 0;
long g_index = 0;

std::string save_case(const SessionPlan& plan, const std::string& kind, const std::string& what) {
  std::filesystem::create_directories(g_save_dir);
  const std::string name = kind + "-" + std::to_string(g_seed) + "-" + std::to_string(g_index) + ".txt";
  const auto path = g_save_dir / name;
  std::ofstream f(path, std::ios::binary);
  f << "# " << kind << ": " << what << " (seed " << g_seed << ", session " << g_index << ")\n";
  SessionPlan copy = plan;
  f << to_text(copy);
  return path.string();
}

[[noreturn]] void fail(const std::string& kind, const std::string& what) {
  const std::string path = g_plan ? save_case(*g_plan, kind, what) : std::string("(no session)");
  std::fprintf(stderr, "\nkvam_fuzz_sessions: %s in session %ld of seed %llu: %s\n  saved as %s\n",
               kind.c_str(), g_index, static_cast<unsigned long long>(g_seed), what.c_str(),
               path.c_str());
  std::error_code ec;
  std::filesystem::remove_all(g_work_dir, ec);
  std::_Exit(1);
}

// A crash or a sanitizer's report ends the process inside the session: the
// case is saved on the way out (best effort: the state may be broken).
void save_on_death() {
  static bool once = false;
  if (once || !g_plan) return;
  once = true;
  const std::string path = save_case(*g_plan, "crash", "the process died in this session");
  std::fprintf(stderr, "kvam_fuzz_sessions: the process died in session %ld of seed %llu; saved as %s\n",
               g_index, static_cast<unsigned long long>(g_seed), path.c_str());
}

void on_fatal_signal(int sig) {
  save_on_death();
  signal(sig, SIG_DFL);
  raise(sig);
}

long arg_long(int& i, int argc, char** argv) {
  if (i + 1 >= argc) {
    std::fprintf(stderr, "kvam_fuzz_sessions: %s needs a value\n", argv[i]);
    std::exit(2);
  }
  return std::strtol(argv[++i], nullptr, 10);
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
#define KVAM_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define KVAM_SANITIZED 1
#endif
#endif
#ifdef KVAM_SANITIZED
extern "C" void __sanitizer_set_death_callback(void (*callback)(void));
#endif

int main(int argc, char** argv) {
#ifdef KVAM_SANITIZED
  __sanitizer_set_death_callback(save_on_death);
#endif
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) signal(sig, on_fatal_signal);
  std::uint64_t seed = 1;
  long first = 0, sessions = -1, seconds = -1, keep_abandoned = 0;
  long silent_ms = 2000, time_ms = 10000;
  Budget budget;
  bool print = false;
  std::vector<std::string> replay, from_bytes;
  g_save_dir = "fuzz-cases";
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--seed") seed = std::strtoull(argv[i + 1 < argc ? ++i : i], nullptr, 10);
    else if (a == "--first") first = arg_long(i, argc, argv);
    else if (a == "--sessions") sessions = arg_long(i, argc, argv);
    else if (a == "--seconds") seconds = arg_long(i, argc, argv);
    else if (a == "--silent-ms") silent_ms = arg_long(i, argc, argv);
    else if (a == "--time-ms") time_ms = arg_long(i, argc, argv);
    else if (a == "--polls") budget.polls = arg_long(i, argc, argv);
    else if (a == "--keep-abandoned") keep_abandoned = arg_long(i, argc, argv);
    else if (a == "--save" && i + 1 < argc) g_save_dir = std::filesystem::absolute(argv[++i]);
    else if (a == "--print") print = true;
    else if (a == "--replay") while (i + 1 < argc && argv[i + 1][0] != '-') replay.push_back(std::filesystem::absolute(argv[++i]));
    else if (a == "--from-bytes") while (i + 1 < argc && argv[i + 1][0] != '-') from_bytes.push_back(argv[++i]);
    else {
      std::fprintf(stderr, "kvam_fuzz_sessions: unknown argument %s\n", a.c_str());
      return 2;
    }
  }
  g_save_dir = std::filesystem::absolute(g_save_dir);
  g_seed = seed;

  for (const auto& path : from_bytes) {
    const std::string bytes = read_file(path);
    ByteChoices c(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    std::cout << to_text(write_session(c));
  }
  if (!from_bytes.empty()) return 0;
  if (sessions < 0 && seconds < 0 && replay.empty()) sessions = 1000;

  // The program's diagnostics (a report file that exists already, ...) are
  // expected endings here; the sanitizers write to the descriptor, not to
  // this stream, and are still seen.
  QuietDiagnostics quiet;

  std::string tmpl = (std::filesystem::temp_directory_path() / "kvam-fuzz-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) {
    std::perror("mkdtemp");
    return 2;
  }
  g_work_dir = tmpl;
  std::filesystem::current_path(g_work_dir);

  Monitor monitor;
  Watchdog watchdog(monitor, std::chrono::milliseconds(silent_ms), std::chrono::milliseconds(time_ms),
                    [&] {
                      fail("hang", "no evaluation, no output and no answer read for " +
                                       std::to_string(silent_ms) + " ms");
                    });

  std::map<std::string, long> endings;
  long done = 0, max_polls = 0, abandoned_kept = 0;
  const auto start = std::chrono::steady_clock::now();
  auto last_report = start;
  auto elapsed = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };

  auto run_one = [&](const SessionPlan& plan) {
    g_plan = &plan;
    Outcome o;
    try {
      o = run_plan(plan, budget, &monitor);
    } catch (const std::exception& e) {
      fail("fault", std::string("exception: ") + e.what());
    } catch (...) {
      fail("fault", "an exception of unknown type");
    }
    std::string key = name_of(o.ending);
    if (o.ending == Ending::Abandoned) {
      key += " (" + o.why + (plan.long_run ? ", long run asked)" : ")");
      if (!plan.long_run && abandoned_kept < keep_abandoned) {
        ++abandoned_kept;
        save_case(plan, "abandoned", o.why + ", " + std::to_string(o.polls) + " polls, " +
                                         std::to_string(o.output) + " console bytes");
      }
    } else if (o.polls > max_polls) {
      max_polls = o.polls;
    }
    if (o.ending == Ending::Status) fail("fault", "exit status " + std::to_string(o.status));
    if (!plan.problem.empty()) key = (plan.problem.rfind("lib:", 0) == 0 ? "problem library: " : "problem file: ") + key;
    ++endings[key];
    // The sessions of the command line's files and of the inputs without
    // line ends, counted apart as well.
    const std::string ending = name_of(o.ending);
    if (!plan.trace_name.empty()) ++endings["  (of them) trace named " + plan.trace_name + ": " + ending];
    if (!plan.record.empty()) ++endings["  (of them) record " + plan.record + ": " + ending];
    if (plan.console_file == "zero") ++endings["  (of them) console input ends in /dev/zero: " + ending];
    if (plan.links.count("zero") && plan.console_file != "zero")
      ++endings["  (of them) /dev/zero as the answer file: " + ending];
    // The generator names the trace only as a file the program keeps (its
    // own files, the problem file, the record) and the record other than
    // "s.rec" only so: each must be refused before the first question.
    if ((!plan.trace_name.empty() || (!plan.record.empty() && plan.record != "s.rec")) && o.ending != Ending::Fatal)
      fail("fault", "a trace or record file that is a file of the program was not refused");
    ++done;
    return o;
  };

  if (!replay.empty()) {
    for (const auto& path : replay) {
      SessionPlan plan = from_text(read_file(path));
      Outcome o = run_one(plan);
      std::printf("%s: %s%s%s, %ld polls, %zu console bytes\n", path.c_str(), name_of(o.ending),
                  o.why.empty() ? "" : " ", o.why.c_str(), o.polls, o.output);
    }
  } else {
    for (long i = first;; ++i) {
      if (sessions >= 0 && i >= first + sessions) break;
      if (seconds >= 0 && elapsed() >= static_cast<double>(seconds)) break;
      g_index = i;
      SeededChoices c(mix(seed ^ mix(static_cast<std::uint64_t>(i))));
      SessionPlan plan = write_session(c);
      if (print) std::cout << "## session " << i << "\n" << to_text(plan);
      run_one(plan);
      const auto now = std::chrono::steady_clock::now();
      if (now - last_report > std::chrono::seconds(30)) {
        last_report = now;
        std::fprintf(stderr, "kvam_fuzz_sessions: %ld sessions, %.0f s, %.1f sessions/s\n", done,
                     elapsed(), static_cast<double>(done) / elapsed());
      }
    }
  }

  const double t = elapsed();
  std::printf("seed %llu: %ld sessions in %.1f s (%.1f sessions/s), 0 hangs, 0 faults\n",
              static_cast<unsigned long long>(seed), done, t, t > 0 ? static_cast<double>(done) / t : 0.0);
  for (const auto& [k, n] : endings) std::printf("  %-24s %ld\n", k.c_str(), n);
  std::printf("  most polls of a session that ended: %ld\n", max_polls);
  std::error_code ec;
  std::filesystem::current_path(std::filesystem::temp_directory_path(), ec);
  std::filesystem::remove_all(g_work_dir, ec);
  return 0;
}
