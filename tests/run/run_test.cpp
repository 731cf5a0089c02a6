// The run layer through its C++ interface: a run of every method writes the
// report that the dialogue writes with the same answers in batch mode, and
// its result is the report's; the parameters by name; the errors of a
// description that cannot run; limits, cancel and observers; sessions.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <tuple>
#include <string>
#include <vector>

#include "e2e/dialogue_texts.h"
#include "kvam/kvam.hpp"
#include "population/population.h"
#include "problem/user_problem.h"
#include "common/signals.h"
#include "support/session.h"

namespace kvam {
namespace {

using namespace test;

// The path is built from KVAM_SOURCE_DIR and not from the current folder, because the tests work
// in temporary folders that hold only what they write themselves.
std::string example(const std::string& name) {
  return (std::filesystem::path(KVAM_SOURCE_DIR) / "examples" / "problems" / name).string();
}

// The dialogue's answers for a method id with the RunSpec defaults: batch
// mode from an answer file (`file`), then the answers read on the console
// (`console`).  As the method comparison answered them.
struct Answers {
  // dialogue_report writes `file` to ans.txt, one answer to a line, and appends `console` to the
  // lines typed after startup. An answer moved from one list to the other is read at the wrong
  // prompt.
  std::vector<std::string> file, console;
};

// The ids are compared whole before any prefix is tried, and an id that matches nothing falls
// through to the last return of its branch. A new method therefore needs its own line above that
// return, unless it belongs to the family handled there.
Answers answers_for(const std::string& id, bool general) {
  // These values have to equal the defaults of RunSpec, since spec_for sets nothing but the
  // problem, the type and the method. A default changed there without a change here makes the two
  // reports differ.
  const std::string acc = "1 1e-8", pred = "1000", stages = "1 10";
  // The first string goes a different way in the two branches: the general problem reads all five
  // on the console, the unconstrained one takes grs[0] from the answer file and the other four on
  // the console.
  const std::vector<std::string> grs = {"2000 2000 2000", "1", "1 3 0 0", "1", "1"};
  const char* vms[] = {"broyden", "projective-newton", "pearson-2", "pearson-3", "dfp", "steepest-descent"};
  // Turns the tail of an id into the number of the menu answer, its place in vms counted from 1:
  // "dfp" stands at index 4 and gives "5". The order of vms is thus part of the test. An unknown
  // tail gives "?".
  auto vm_of = [&](const std::string& tail) {
    for (int k = 0; k < 6; ++k)
      if (tail == vms[k]) return std::to_string(k + 1);
    return std::string("?");
  };
  if (general) {
    if (id == "flexible-tolerance") return {{acc, "1", "0", "2", "4"}, {}};
    if (id == "gradient-random") {
      std::vector<std::string> c = {"1"};
      c.insert(c.end(), grs.begin(), grs.end());
      return {{acc, "2", "0", "2", "4"}, c};
    }
    if (id == "penalty/powell") return {{acc, "3", "0", "2", "1", "1", "2", stages, "4"}, {}};
    if (id == "penalty/fletcher-reeves") return {{acc, "3", "0", "3", "1", pred, "1", "2", stages, "4"}, {}};
    if (id == "penalty/goldstein-price") return {{acc, "3", "0", "4", "1", pred, "1", "2", stages, "4"}, {}};
    // Must stay below the three whole ids above, which carry the same prefix: "penalty/powell"
    // would reach vm_of as "powell" and come back as "?". The 8 is the length of "penalty/", so
    // "penalty/dfp" leaves "dfp".
    if (id.rfind("penalty/", 0) == 0)
      return {{acc, "3", "0", "1", vm_of(id.substr(8)), "1", pred, "1", "2", stages, "4"}, {}};
    // What is left of the general ids is taken to start with "gradients/", 10 characters:
    // "gradients/dfp" leaves "dfp" and the answer "5". The caller skips "population" before it
    // gets here.
    return {{acc, "4", "0", vm_of(id.substr(10)), "1", pred, "2", "0.2", "4"}, {}};
  }
  if (id == "flexible-tolerance") return {{"1", "2", "4"}, {}};
  if (id == "gradient-random") return {{"2", "2", "4", grs[0]}, {grs.begin() + 1, grs.end()}};
  if (id == "powell") return {{"3", "1", "1", "2", "1", "4"}, {}};
  if (id == "powell-extrapolation") return {{"3", "1", "1", "2", "2", "4"}, {}};
  if (id == "fletcher-reeves") return {{"5", "1", pred, "1", "2", "4"}, {}};
  if (id == "goldstein-price") return {{"6", "1", pred, "1", "2", "4"}, {}};
  // The prefix cut off is "variable-metric/", 16 characters. substr throws std::out_of_range when
  // the id is shorter than that, so a short new id without a line of its own stops the test with
  // an exception.
  return {{"4", vm_of(id.substr(16)), "1", pred, "1", "2", "4"}, {}};
}

struct Case {
  const char* problem;  // example file, or "" for the built-in problem
  bool general;
  std::vector<std::string> startup;  // engine and evaluation answers, type, sizes, model run
};

// In the general rows the sizes begin with variables, equalities and inequalities, with the bounds
// counted among the inequalities: hs071 has 4 variables, 1 equality, and 1 + 8 = 9 inequalities.
// Booth has no constraint but its 2 * 2 = 4 bounds. The unconstrained rows give just the number of
// variables.
const Case kCases[] = {
    {"hs071.problem", true, {"1", "2", "1", "4 1 9 1", "0"}},
    {"booth.problem", true, {"1", "2", "1", "2 0 4 0", "0"}},
    {"", true, {"1", "2", "1", "2 0 4 0", "0"}},
    {"trid10.problem", false, {"1", "2", "2", "1", "10", "0"}},
    {"booth.problem", false, {"1", "2", "2", "1", "2", "0"}},
};

std::string dialogue_report(const Case& c, const std::string& id) {
  const Answers a = answers_for(id, c.general);
  std::string file;
  for (const std::string& l : a.file) file += l + "\n";
  write_file("ans.txt", file);
  std::vector<std::string> lines = c.startup;
  // The order of the lines is the order of the prompts: startup first, then the names of the
  // report and of the answer file, then what the method still asks on the console, and the closing
  // "0" that lets run_main come back with EXIT_FINISHED.
  for (const char* l : {"0", "2", "dialogue.txt", "1", "ans.txt"}) lines.push_back(l);
  lines.insert(lines.end(), a.console.begin(), a.console.end());
  lines.push_back("0");
  test::Session ses(lines);
  // An empty name leaves the session with its built-in problem. A loaded one has to be handed over
  // before run_main, and the session takes ownership of it.
  if (*c.problem) {
    std::string error;
    auto u = load_problem(example(c.problem), error);
    // EXPECT is used because gtest's ASSERT macros return without a value, which does not compile
    // in a function that returns a string.
    EXPECT_TRUE(u) << error;
    ses.k->problem.use(std::move(u));
  }
  EXPECT_EQ(ses.run_main(), EXIT_FINISHED) << id;
  // Binary mode leaves the line ends as they were written, so the comparison covers them too. The
  // empty braces below make the end-of-stream iterator.
  std::ifstream in("dialogue.txt", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sets only what tells one case from another, so all other fields keep their defaults, the ones
// answers_for spells out. The built-in problem needs its size stated: 2 variables, as in the "2 0
// 4 0" and not from a file.
RunSpec spec_for(const Case& c, const std::string& id) {
  RunSpec desc;
  if (*c.problem) desc.problem = ProblemSpec::file(example(c.problem));
  else desc.variables = 2;
  desc.type = c.general ? ProblemType::General : ProblemType::Unconstrained;
  desc.method = id;
  return desc;
}

TEST(RunLayer, EveryMethodWritesTheDialoguesReportAndReturnsItsResult) {
  for (const Case& c : kCases) {
    for (const MethodInfo& m : methods()) {
      if (!(c.general ? m.general : m.unconstrained)) continue;
      const std::string where = std::string(c.problem) + (c.general ? " general " : " unconstrained ") +
                                std::string(m.id);
      const bool hs071 = std::string(c.problem) == "hs071.problem";
      // The box of these methods comes from the problem's bounds by default. Neither problem suits
      // them: hs071 has an equality constraint and trid10 has no finite bounds. The errors they
      // give are checked in DescriptionsThatCannotRunAreErrorsInWords.
      if (m.needs_box && (hs071 || std::string(c.problem) == "trid10.problem")) continue;
      // The population search writes no report: RunLayerPopulation below.
      if (m.id == "population") continue;
      // A new folder for each pair of problem and method, so that a report left by the pair before
      // cannot be compared by mistake.
      TempDir dir;
      const std::string expected = dialogue_report(c, std::string(m.id));
      RunSpec desc = spec_for(c, std::string(m.id));
      desc.report_file = "api.txt";
      const RunResult r = run(desc);
      const std::string got = dir.read("api.txt");
      // The dialogue's report ends with the closing banner of the session.
      ASSERT_FALSE(got.empty()) << where;
      // The run's report must be a prefix of the dialogue's. If it were longer, substr would
      // return the shorter whole and the comparison would fail; if it were empty it would match
      // anything, hence the ASSERT before. The banner is then looked for only behind the prefix.
      EXPECT_EQ(expected.substr(0, got.size()), got) << where;
      EXPECT_NE(expected.find(cp866("К В А М  ЗABEPШИЛA PAБOTУ"), got.size()), std::string::npos) << where;
      EXPECT_EQ(r.method, m.id);
      // A request may be answered with a value computed earlier, so requests can outnumber
      // evaluations but not the other way round.
      EXPECT_GE(r.objective_requests, r.objective_evaluations) << where;
      EXPECT_GT(r.wall_seconds, 0.0);
    }
  }
}

// The result is the point of the final report with the problem's values
// there, and the counts are those of the report.
TEST(RunLayer, ResultOfFlexibleToleranceOnHs071) {
  TempDir dir;
  RunSpec desc;
  desc.problem = ProblemSpec::file(example("hs071.problem"));
  desc.method = "flexible-tolerance";
  desc.report_file = "r.txt";
  const RunResult r = run(desc);
  ASSERT_EQ(r.x.size(), 4u);
  ASSERT_EQ(r.constraints.size(), 10u);  // 1 equality, 1 inequality, 8 bounds
  const auto& x = r.x;
  // The objective is computed again from the returned x, which shows that the point and the value
  // belong together and were not taken from different steps of the search.
  EXPECT_DOUBLE_EQ(r.objective, x[0] * x[3] * (x[0] + x[1] + x[2]) + x[2]);
  // The equalities stand before the inequalities in `constraints`, so index 0 is the sum of
  // squares less 40.
  EXPECT_DOUBLE_EQ(r.constraints[0], x[0] * x[0] + x[1] * x[1] + x[2] * x[2] + x[3] * x[3] - 40);
  // Only the upper side is checked, here 17.0340173: a point allowed to violate a constraint by up
  // to 1e-6 may lie slightly below the true minimum.
  EXPECT_LE(r.objective, 17.0140173 + 0.02);
  EXPECT_LE(r.max_violation, 1e-6);
  EXPECT_TRUE(r.feasible);
  EXPECT_EQ(r.stop, StopReason::Converged);
  EXPECT_EQ(r.stages, 0);
  const std::string rep = dir.read("r.txt");
  EXPECT_NE(rep.find(cp866(" ЧИСЛО ИТЕРАЦИЙ                 -") + iform(r.iterations, 6)), std::string::npos);
  // The report prints the count in a field of 6 characters, and the label and the number are
  // searched as one string, so a right number under another label does not pass.
  EXPECT_NE(rep.find(cp866(" ЧИСЛО ВЫЧИСЛЕННЫХ ФУНКЦИЙ      -") + iform(static_cast<int>(r.evaluations), 6)),
            std::string::npos);
  EXPECT_NE(rep.find(eform(x[0], 26, 15, 'D')), std::string::npos);
  // Nothing else in the folder: the files of fixed name were not asked for.
  EXPECT_FALSE(dir.exists("PRNN"));
  EXPECT_FALSE(dir.exists("DIALOUT2"));
  EXPECT_FALSE(dir.exists("z_KVAM_OTLADKA.txt"));
}

TEST(RunLayer, PenaltyStagesAndTheirStopReasons) {
  TempDir dir;
  RunSpec desc;
  desc.problem = ProblemSpec::file(example("hs071.problem"));
  desc.method = "penalty/dfp";
  desc.penalty_stages = 3;
  desc.report_file = "r.txt";
  RunResult r = run(desc);
  EXPECT_EQ(r.stop, StopReason::StageLimit);
  EXPECT_EQ(r.stages, 3);
  // The heading is printed once a stage, so three headings confirm the stage count independently
  // of r.stages.
  EXPECT_EQ(count(dir.read("r.txt"), cp866("HOMEP ИTEPAЦИИ B METОДЕ ШTPAФHЫX ФУНКЦИЙ")), 3);
  // From a feasible start of the built-in problem the first stage ends at a
  // feasible point.
  RunSpec b;
  b.method = "penalty/dfp";
  b.start = "half";
  r = run(b);
  EXPECT_EQ(r.stop, StopReason::FeasibleStage);
  EXPECT_EQ(r.stages, 1);
}

// A problem of C++ callables runs as the same problem from a file.
TEST(RunLayer, CallablesRunAsTheProblemFile) {
  TempDir dir;
  RunSpec f;
  f.problem = ProblemSpec::file(example("hs071.problem"));
  f.method = "penalty/powell";
  // Copying f keeps the method and all other settings the same, so that the source of the problem
  // is the only difference between the two runs.
  RunSpec c = f;
  c.problem = ProblemSpec{};
  c.problem.source = ProblemSource::Callables;
  c.problem.variables = 4;
  // Only the constraints computed by the callables are counted here. The bounds are given through
  // `lower` and `upper` below and are not part of this number.
  c.problem.inequalities = 1;
  c.problem.equalities = 1;
  c.problem.objective = [](std::span<const double> x) { return x[0] * x[3] * (x[0] + x[1] + x[2]) + x[2]; };
  // An inequality is met when its value is not negative, so "the product is at least 25" is
  // written as the product less 25.
  c.problem.inequality = [](std::span<const double> x, std::span<double> g) { g[0] = x[0] * x[1] * x[2] * x[3] - 25; };
  c.problem.equality = [](std::span<const double> x, std::span<double> h) {
    h[0] = x[0] * x[0] + x[1] * x[1] + x[2] * x[2] + x[3] * x[3] - 40;
  };
  // A single value serves for all the variables: with 4 of them, {1} and {5} give the same eight
  // bounds as the file.
  c.problem.lower = {1};
  c.problem.upper = {5};
  c.problem.start = {1, 5, 5, 1};
  const RunResult a = run(f), b = run(c);
  // These comparisons are exact. They hold because the callables do the same arithmetic as the
  // file's formulas; a rearranged sum could round differently and send the search along another
  // path.
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.objective, b.objective);
  EXPECT_EQ(a.evaluations, b.evaluations);
  EXPECT_EQ(a.iterations, b.iterations);
}

TEST(RunLayer, DescriptionsThatCannotRunAreErrorsInWords) {
  TempDir dir;
  struct Bad {
    // Changes a default RunSpec into one that run() must refuse. `words` is a part of the message,
    // not the whole of it.
    std::function<void(RunSpec&)> set;
    const char* words;
  };
  const Bad bad[] = {
      {[](RunSpec& s) { s.method = "newton"; }, "method: unknown id"},
      {[](RunSpec& s) { s.method = "powell"; }, "does not run on the general problem"},
      {[](RunSpec& s) { s.variables = 51; }, "51 variables; 1 to 50"},
      {[](RunSpec& s) {
         // 50 variables are still allowed, so the check of the variables passes and the sum of
         // constraints is what fails: 1 + 100 = 101.
         s.variables = 50;
         s.equalities = 1;
         s.inequalities = 100;
       },
       "101 constraints; at most 100"},
      {[](RunSpec& s) {
         // As many equalities as variables is already too many: 2 for 2 is refused, 1 for 2 would
         // pass this check.
         s.variables = 2;
         s.equalities = 2;
       },
       "fewer equalities than variables"},
      {[](RunSpec& s) { s.print_mode = 3; s.method = "penalty/dfp"; }, "print-mode"},
      {[](RunSpec& s) { s.size = 0; }, "size, conver"},
      {[](RunSpec& s) {
         s.method = "gradient-random";
         s.problem = ProblemSpec::file(example("trid10.problem"));
         s.type = ProblemType::Unconstrained;
       },
       "bounds: the problem's bounds of x1 are not both finite"},
      {[](RunSpec& s) {
         s.method = "gradient-random";
         // Without this the box below would not be the one in use. x1 has the proper range -1 to
         // 1, x2 has -1 to -2, so the message has to name x2.
         s.bounds_from_problem = false;
         s.box_lower = {-1, -1};
         s.box_upper = {1, -2};
       },
       "box: x2: the lower bound must lie below the upper"},
      {[](RunSpec& s) {
         s.method = "gradient-random";
         s.problem = ProblemSpec::file(example("hs071.problem"));
       },
       "takes no equality constraints"},
      {[](RunSpec& s) { s.problem = ProblemSpec::file(example("hs071.problem")); s.inequalities = 10; },
       "the sizes must describe it"},
      {[](RunSpec& s) { s.problem = ProblemSpec::file("no-such.problem"); }, "no-such.problem"},
      {[](RunSpec& s) { s.start = "middle"; }, "start: \"middle\""},
      {[](RunSpec& s) { s.start = "point"; s.start_point = {1}; }, "start-point: 1 coordinates for 2"},
  };
  for (const Bad& b : bad) {
    RunSpec desc;
    b.set(desc);
    try {
      run(desc);
      // Reached only when run() did not throw. The failure is not fatal, so the remaining
      // descriptions are still tried; an exception of a type other than Error leaves the loop and
      // fails the test.
      ADD_FAILURE() << "no error for " << b.words;
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(b.words), std::string::npos) << e.what();
    }
  }
}

TEST(RunLayer, ParametersByName) {
  RunSpec s;
  set_parameter(s, "penalty-stages", "3");
  set_parameter(s, "method", "gradients/dfp");
  set_parameter(s, "line-search", "unscaled");
  // The text goes coordinate by coordinate, lower bound then upper: x1 in [-1, 1], x2 in [-2, 2].
  // The lower bounds collected from it are {-1, -2}. Setting a box also switches
  // bounds_from_problem off, and the text read back has no comma.
  set_parameter(s, "box", "-1 1, -2 2");
  set_parameter(s, "variables", "7");
  EXPECT_EQ(s.penalty_stages, 3.0);
  EXPECT_EQ(s.method, "gradients/dfp");
  EXPECT_FALSE(s.scaled_search);
  EXPECT_EQ(s.box_lower, (std::vector<double>{-1, -2}));
  EXPECT_FALSE(s.bounds_from_problem);
  EXPECT_EQ(s.variables, 7);
  EXPECT_EQ(get_parameter(s, "penalty-stages"), "3");
  EXPECT_EQ(get_parameter(s, "box"), "-1 1 -2 2");
  // Every parameter reads back what it gives, and its default is the
  // RunSpec's.
  for (const ParameterInfo& p : parameters()) {
    RunSpec fresh, again;
    set_parameter(again, p.name, get_parameter(fresh, p.name));
    // The texts are compared and not the fields, so this catches a parameter whose printed form
    // cannot be parsed or parses to something that prints differently.
    EXPECT_EQ(get_parameter(again, p.name), get_parameter(fresh, p.name)) << p.name;
  }
  for (auto [name, value, words] : {std::tuple{"level", "5", "parameter level: \"5\" is not allowed; allowed: 1, 2, 3, 4"},
                                    std::tuple{"method", "x", "allowed: flexible-tolerance, gradient-random"},
                                    std::tuple{"size", "abc", "parameter size"},
                                    std::tuple{"colour", "red", "unknown parameter \"colour\""}}) {
    try {
      set_parameter(s, name, value);
      ADD_FAILURE() << name;
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(words), std::string::npos) << e.what();
    }
  }
}

TEST(RunLayer, MethodTableAndStopReasonNames) {
  std::vector<std::string> ids;
  for (const MethodInfo& m : methods()) ids.emplace_back(m.id);
  // The ids known to answers_for add up to 27: 9 with "penalty/", 6 with "gradients/", 6 with
  // "variable-metric/" and 6 without a prefix. "population" is the 28th. A method added to the
  // table changes this number.
  EXPECT_EQ(ids.size(), 28u);
  // ASSERT, because the next line dereferences the pointer; find_method returns null for an
  // unknown id.
  ASSERT_NE(find_method("penalty/dfp"), nullptr);
  EXPECT_EQ(find_method("penalty/dfp")->name, "penalty/Davidon-Fletcher-Powell");
  EXPECT_EQ(find_method("powell-extrapolation")->name, "Powell with extrapolation");
  EXPECT_EQ(find_method("nothing"), nullptr);
  EXPECT_EQ(to_string(StopReason::MaxEvaluations), "max-evaluations");
  EXPECT_EQ(to_string(StopReason::WriteFailed), "write-failed");
}

TEST(RunLayer, LimitsCancelAndObserver) {
  TempDir dir;
  RunSpec desc;
  desc.method = "penalty/steepest-descent";
  desc.max_evaluations = 25;
  long long objective = 0, constraints = 0, last = 0;
  desc.observer = [&](const Request& q) {
    if (q.kind == RequestKind::Objective) {
      ++objective;
      // The number counts objective requests alone, starting at 1, so the last one seen equals the
      // total in the result.
      last = q.number;
      EXPECT_EQ(q.values.size(), 1u);
    } else {
      ++constraints;
    }
    EXPECT_EQ(q.x.size(), 2u);
  };
  RunResult r = run(desc);
  EXPECT_EQ(r.stop, StopReason::MaxEvaluations);
  // The limit ends the run at the request that reaches it; the reports may
  // ask once more.
  EXPECT_GE(r.objective_requests, 25);
  EXPECT_LE(r.objective_requests, 27);
  EXPECT_EQ(objective, r.objective_requests);
  EXPECT_EQ(last, r.objective_requests);
  EXPECT_GT(constraints, 0);

  // Set before the run starts, so the first check finds it. The RunSpec holds just a pointer, and
  // the flag must outlive the run.
  std::atomic<bool> cancel{true};
  RunSpec c;
  c.method = "flexible-tolerance";
  c.cancel = &cancel;
  r = run(c);
  EXPECT_EQ(r.stop, StopReason::Cancelled);
  EXPECT_LE(r.objective_requests, 3);

  RunSpec t;
  t.method = "gradient-random";
  // Far more trials than 0.05 seconds allow, yet still below 2147483647, the largest 32-bit int.
  // With print steps of the same size the run is not slowed by listings, and the clock is what
  // ends it.
  t.trials = 2000000000;
  t.coordinate_print_step = t.function_print_step = 2000000000;
  t.max_seconds = 0.05;
  r = run(t);
  EXPECT_EQ(r.stop, StopReason::MaxSeconds);
  EXPECT_LT(r.wall_seconds, 5.0);
}

// A session carries the previous result (start = previous) and the random
// generator (drawn by the gradient-random search without the feasible-start
// search); a fresh session starts over.
TEST(RunLayer, SessionsCarryWhatTheDialogueCarries) {
  TempDir dir;
  RunSpec desc;
  desc.method = "gradient-random";
  desc.trials = 200;
  desc.feasible_start = false;
  const RunResult first = run(desc);
  RunSpec next = desc;
  // Handing over the session is what makes the second run go on from the first. `desc` itself has
  // none, so running it again starts a new session and must repeat the first result.
  next.session = first.session;
  const RunResult second = run(next);  // the generator goes on
  const RunResult fresh = run(desc);
  EXPECT_EQ(fresh.x, first.x);
  EXPECT_EQ(fresh.objective, first.objective);
  EXPECT_NE(second.x, first.x);
  EXPECT_EQ(second.session, first.session);

  RunSpec prev;
  prev.method = "flexible-tolerance";
  prev.start = "previous";
  prev.session = first.session;
  // Has to run after `second`: the session's previous result is then second.x, the same point that
  // `point` is given explicitly below. As second.x differs from first.x, a session that kept the
  // older result would start elsewhere.
  const RunResult p = run(prev);
  RunSpec point;
  point.method = "flexible-tolerance";
  point.start = "point";
  point.start_point = second.x;
  const RunResult q = run(point);
  EXPECT_EQ(p.x, q.x);
}

}  // namespace
}  // namespace kvam

namespace kvam {
namespace {

// A signal, a failed write and joint evaluation: the run comes back with
// its stop reason, and the observer tells computed from reused values.
TEST(RunLayerStops, SignalAndFailedWriteComeBackAsStopReasons) {
  test::TempDir dir;
  RunSpec desc;
  desc.method = "gradient-random";
  desc.trials = 100000;
  // The flag is set by hand instead of raising a signal, so no handler is needed and the run finds
  // it at its first check.
  g_pending_signal = SIGTERM;
  RunResult r = run(desc);
  // The flag is global to the process: left set, it would end the next run here and those of later
  // tests too.
  g_pending_signal = 0;
  EXPECT_EQ(r.stop, StopReason::Signal);
  EXPECT_LE(r.objective_requests, 3);

  RunSpec w;
  w.method = "flexible-tolerance";
  w.print_mode = 1;
  // On Linux this device can be opened, but writing to it fails with "no space left", which gives
  // a write error without filling a disk.
  w.report_file = "/dev/full";
  r = run(w);
  EXPECT_EQ(r.stop, StopReason::WriteFailed);
}

TEST(RunLayerStops, ObserverTellsComputedFromReusedValues) {
  RunSpec desc;
  desc.method = "flexible-tolerance";
  desc.joint = true;
  long long computed = 0, reused = 0;
  desc.observer = [&](const Request& q) {
    // Both branches are variables of the same type, so the conditional yields the variable itself
    // and the increment reaches the counter chosen.
    if (q.kind == RequestKind::Objective) ++(q.computed ? computed : reused);
  };
  const RunResult r = run(desc);
  EXPECT_GT(reused, 0);
  EXPECT_EQ(computed, r.objective_evaluations);
  EXPECT_EQ(computed + reused, r.objective_requests);
}

// ---- the population search -----------------------------------------------------

// The files of fixed name in the current folder.
std::vector<std::string> files_here() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::current_path()))
    names.push_back(e.path().filename().string());
  // directory_iterator gives the names in no particular order; sorting makes the result the same
  // each time.
  std::sort(names.begin(), names.end());
  return names;
}

// The number after the last "label" of a population report file (CP1251).
double last_number_after(const std::string& text, const std::string& label_utf8) {
  // The report is in CP1251, one byte to a letter, so the label must be converted before the
  // search. Its converted length is also what is skipped to reach the number.
  const std::string label = cp1251(label_utf8);
  const std::size_t at = text.rfind(label);
  EXPECT_NE(at, std::string::npos) << label_utf8;
  // stod skips the blanks before the number and stops behind it. For a missing label the result is
  // NAN, with which a comparison such as EXPECT_NEAR fails.
  return at == std::string::npos ? NAN : std::stod(text.substr(at + label.size()));
}

TEST(RunLayerPopulation, FindsWhatModeTwoOfTheProgramFinds) {
  const std::string warmup = WARMUP_FILE, target = TARGET_FILE;
  std::string dialogue_warmup, dialogue_target;
  {
    TempDir dir;
    test::Session ses({"2", "2"});
    std::string error;
    auto u = load_problem(example("booth.problem"), error);
    ASSERT_TRUE(u) << error;
    ses.k->problem.use(std::move(u));
    ASSERT_EQ(ses.run_main(), EXIT_FINISHED);
    // The files must be read inside this block, while the temporary folder still exists; the
    // strings declared outside carry them to the comparison.
    dialogue_warmup = dir.read(warmup);
    dialogue_target = dir.read(target);
  }
  RunSpec desc;
  desc.problem = ProblemSpec::file(example("booth.problem"));
  desc.method = "population";
  RunResult with_files;
  {
    TempDir dir;
    // Makes the run write the two report files under their fixed names, which it does not do by
    // default. The third run below switches this off and must leave its folder empty.
    desc.fixed_files = true;
    with_files = run(desc);
    // The same search: its two report files byte for byte.
    EXPECT_EQ(dir.read(warmup), dialogue_warmup);
    EXPECT_EQ(dir.read(target), dialogue_target);
  }
  TempDir dir;
  desc.fixed_files = false;
  std::string console;
  desc.console = [&](std::string_view text) { console += text; };
  const RunResult r = run(desc);
  EXPECT_TRUE(files_here().empty());
  EXPECT_NE(console.find(cp866("195000итерация")), std::string::npos);
  // The result is the best member the target file gives.
  EXPECT_EQ(r.x, with_files.x);
  EXPECT_EQ(r.objective, with_files.objective);
  ASSERT_EQ(r.x.size(), 2u);
  const double best = last_number_after(dialogue_target, "значение целевой функции -");
  // The printed number is rounded, so it is compared with a relative tolerance of 1e-14. The
  // 1e-300 keeps the tolerance above zero should the best value be exactly 0.
  EXPECT_NEAR(r.objective, best, 1e-14 * std::fabs(best) + 1e-300);
  EXPECT_LT(r.objective, 1e-10);
  EXPECT_NEAR(r.x[0], 1.0, 1e-6);
  EXPECT_NEAR(r.x[1], 3.0, 1e-6);
  EXPECT_EQ(r.evaluations, static_cast<long long>(last_number_after(dialogue_target, "обращений к целевой функции -")));
  EXPECT_EQ(r.constraint_evaluations,
            static_cast<long long>(last_number_after(dialogue_target, "обращений к оганичениям     -")));
  EXPECT_EQ(r.iterations, 195000);
  EXPECT_EQ(r.stop, StopReason::Converged);
  EXPECT_TRUE(r.feasible);
  EXPECT_EQ(r.constraints.size(), 4u);  // the four bound constraints
  EXPECT_GT(r.wall_seconds, 0.0);
}

TEST(RunLayerPopulation, LimitsCancelAndTheObserverEndOrWatchIt) {
  TempDir dir;
  RunSpec desc;
  desc.problem = ProblemSpec::file(example("booth.problem"));
  desc.method = "population";
  desc.max_evaluations = 500;
  long long objective = 0, constraints = 0, last = 0;
  int generation = 0;
  desc.observer = [&](const Request& q) {
    if (q.kind == RequestKind::Objective) {
      ++objective;
      last = q.number;
    } else {
      ++constraints;
    }
    // Many requests share one generation, so equal numbers are allowed, but the number may not go
    // back.
    EXPECT_GE(q.iteration, generation);
    generation = q.iteration;
  };
  RunResult r = run(desc);
  EXPECT_EQ(r.stop, StopReason::MaxEvaluations);
  // The search ends at its next key poll, before the next child is drawn.
  EXPECT_EQ(r.objective_requests, 500);
  EXPECT_EQ(objective, 500);
  EXPECT_EQ(last, 500);
  EXPECT_EQ(constraints, r.constraint_evaluations);
  // 100 members of the initial population, then 10 children a generation:
  // the 500th is the last child of generation 40.
  EXPECT_EQ(r.iterations, 40);
  EXPECT_EQ(generation, 40);
  EXPECT_TRUE(r.feasible);

  // The initial population is drawn whole; the search ends at its first gene.
  std::atomic<bool> cancel{true};
  RunSpec c = desc;
  // Zero means no limit. Without it the copied limit of 500 would still stand in this run.
  c.max_evaluations = 0;
  // The copied observer would go on with the counters of the first run: its `generation` stands at
  // 40, and the requests of a new run start again at 0 and would fail the check.
  c.observer = nullptr;
  c.cancel = &cancel;
  r = run(c);
  EXPECT_EQ(r.stop, StopReason::Cancelled);
  EXPECT_EQ(r.objective_requests, 100);
  EXPECT_EQ(r.iterations, 0);

  RunSpec t = desc;
  t.max_evaluations = 0;
  t.observer = nullptr;
  t.max_seconds = 0.02;
  r = run(t);
  EXPECT_EQ(r.stop, StopReason::MaxSeconds);
  // Leaves fifteen times the limit for a slow machine, while a search that ignored the clock
  // should still be noticed.
  EXPECT_LT(r.wall_seconds, 0.3);
  EXPECT_TRUE(files_here().empty());
}

TEST(RunLayerPopulation, ProblemsItCannotTakeAreErrorsInWords) {
  struct Bad {
    const char* problem;
    ProblemType type;
    const char* words;
  };
  const Bad cases[] = {
      {"hs071.problem", ProblemType::General, "takes no equality constraints"},
      {"trid10.problem", ProblemType::General, "x1 has no finite lower and upper bound"},
      {"booth.problem", ProblemType::Unconstrained, "does not run on the problem without constraints"},
  };
  TempDir dir;
  for (const Bad& b : cases) {
    RunSpec desc;
    desc.problem = ProblemSpec::file(example(b.problem));
    desc.type = b.type;
    desc.method = "population";
    try {
      run(desc);
      ADD_FAILURE() << b.problem << " ran";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(b.words), std::string::npos) << e.what();
    }
  }
  // The refusals come before anything is written, so the folder is still empty after all three.
  EXPECT_TRUE(files_here().empty());
}

}  // namespace
}  // namespace kvam
