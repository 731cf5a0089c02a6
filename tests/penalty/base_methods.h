// Test support for Powell's, Fletcher-Reeves' and Goldstein-Price's methods:
// a problem without constraints with a criterion of known shape and the
// start state that the run control leaves, the records of a transcript, and
// whole sessions on the scripted console.
#pragma once

#include <functional>
#include <string>
#include <vector>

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

// A whole session of the program on the scripted console, in a temporary
// folder, answered by `lines`.
struct WholeSession {
  TempDir dir;
  Session ses;
  int status = -1;
  explicit WholeSession(std::vector<std::string> lines) : ses(std::move(lines)) {
    status = ses.run_main();
  }
  SharedState& s() { return ses.k->s; }
  const std::string& out() const { return ses.con.transcript; }
  bool shows(std::string_view utf8) const { return out().find(cp866(utf8)) != std::string::npos; }
  std::size_t count(std::string_view utf8) const {
    std::size_t n = 0;
    const std::string t = cp866(utf8);
    for (std::size_t p = out().find(t); p != std::string::npos; p = out().find(t, p + 1)) ++n;
    return n;
  }
};

// Answers of a session with the problem without constraints of `n`
// variables (numerical derivatives), one run of method answer `method` (3
// Powell, 5 Fletcher-Reeves, 6 Goldstein-Price), start choice `start`,
// scaled search, print mode 2; `powell_mode` answers the Powell question.
inline std::vector<std::string> unconstrained_answers(int method, int start, int powell_mode = 1,
                                                      int n = 2) {
  std::vector<std::string> a = {"1", "2", "2", "1", std::to_string(n), "0", "1", "1",
                                std::to_string(method), "1"};
  if (method != 3) a.push_back("1000");  // accuracy of the derivatives
  a.push_back("1");                      // scaled search
  a.push_back("2");                      // print mode
  if (method == 3) a.push_back(std::to_string(powell_mode));
  a.push_back(std::to_string(start));
  a.push_back("0");  // finish
  return a;
}

// Answers of a session with the general problem of 2 variables and their 4
// box inequalities, one run of the penalty method with base answer `base` (2
// Powell, 3 Fletcher-Reeves, 4 Goldstein-Price), coefficient 1 and 3 stages.
inline std::vector<std::string> penalty_answers(int base, int start) {
  std::vector<std::string> a = {"1", "2", "1", "2,0,4,0", "0", "1", "1", "1,0.0001",
                                "3", "0", std::to_string(base), "1"};
  if (base != 2) a.push_back("1000");  // accuracy of the derivatives
  a.push_back("1");                    // scaled search
  a.push_back("2");                    // print mode
  a.push_back("1,3");                  // coefficient, stages
  a.push_back(std::to_string(start));
  a.push_back("0");  // finish
  return a;
}

}  // namespace kvam::test
