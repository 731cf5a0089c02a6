// Test support for Powell's, Fletcher-Reeves' and Goldstein-Price's methods:
// a problem without constraints with a criterion of known shape and the
// start state that the run control leaves, the records of a transcript, and
// whole runs through the run layer.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "kvam/kvam.hpp"
#include "penalty/fixture.h"

namespace kvam::test {

struct BaseRun : MinimizerFixture {
  void SetUp() override {
    MinimizerFixture::SetUp();
    s.NINEQ = 0;
    s.IQ_FIRST = 1;
    s.IQ_LAST = 0;
    s.MP = 0;
    s.IOBJ = 1;
    s.STEP_MODE = 12345;
    s.STEP0 = 1000.0;
    s.LINE_MODE = 2;
    s.PRED = 10000.0;
    s.DERIV_MODE = 2;
    // Window (0,0), (1,0), (0,1): PHI about 0.385 at the start.
    s.XSIMP(2, 1) = 1.0;
    s.XSIMP(3, 2) = 1.0;
    s.PHI = 0.3849;
  }
  // The criterion f, the start point x0 with its value in F0, and the point
  // xc where the gradient methods take their first gradient, its value in FC.
  void prepare(std::function<double(const Point&)> f, const Point& x0, const Point& xc) {
    criterion(f);
    s.X0 = x0;
    s.F0 = f(x0);
    s.XC = xc;
    s.FC = f(xc);
  }
  // The records of the transcript so far (CP866, without CR LF).
  std::vector<std::string> records() const {
    std::vector<std::string> r;
    const std::string& tr = ses.con.transcript;
    std::size_t p = 0, q;
    while ((q = tr.find("\r\n", p)) != std::string::npos) {
      r.push_back(tr.substr(p, q - p));
      p = q + 2;
    }
    return r;
  }
  // The records that begin with one of the given texts (UTF-8), in order.
  std::vector<std::string> records_starting(std::initializer_list<std::string_view> heads) const {
    std::vector<std::string> r;
    for (const std::string& rec : records())
      for (std::string_view h : heads)
        if (rec.rfind(cp866(h), 0) == 0) {
          r.push_back(rec);
          break;
        }
    return r;
  }
};

// One run of the built-in problem of two variables through the run layer,
// in a temporary folder: its result, its report and its console text.
struct LayerRun {
  TempDir dir;
  RunResult r;
  std::string report, console;
  explicit LayerRun(RunSpec desc) {
    desc.report_file = "report.txt";
    desc.console = [this](std::string_view bytes) { console.append(bytes); };
    r = run(desc);
    report = dir.read("report.txt");
  }
  // A text (UTF-8) in the report or on the console.
  bool shows(std::string_view utf8) const {
    const std::string t = cp866(utf8);
    return report.find(t) != std::string::npos || console.find(t) != std::string::npos;
  }
  // Occurrences of a text in the report.
  std::size_t count(std::string_view utf8) const {
    std::size_t n = 0;
    const std::string t = cp866(utf8);
    for (std::size_t p = report.find(t); p != std::string::npos; p = report.find(t, p + 1)) ++n;
    return n;
  }
};

// The problem without constraints of `n` variables (numerical derivatives),
// method `id` (powell, powell-extrapolation, fletcher-reeves,
// goldstein-price ...), start choice `start` (1 all 0.5, 4 the problem's),
// standard step, derivative accuracy 1000, scaled search, print mode 2.
inline RunSpec unconstrained_desc(const char* id, int start, int n = 2) {
  RunSpec desc;
  desc.type = ProblemType::Unconstrained;
  desc.variables = n;
  desc.method = id;
  desc.start = start == 1 ? "half" : "problem";
  return desc;
}

// The general problem of 2 variables and their 4 box inequalities, accuracy
// 1 and 1e-4, the penalty method with base `id` (penalty/powell,
// penalty/fletcher-reeves, penalty/goldstein-price ...), coefficient 1 and 3
// stages.
inline RunSpec penalty_desc(const char* id, int start) {
  RunSpec desc;
  desc.variables = 2;
  desc.conver = 0.0001;
  desc.method = id;
  desc.penalty_stages = 3;
  desc.start = start == 1 ? "half" : "problem";
  return desc;
}

}  // namespace kvam::test
