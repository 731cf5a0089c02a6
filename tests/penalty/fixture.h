// A system on a scripted console set up for the gradient minimizers: two
// variables in the box -30..30 (four inequalities), report device the
// console, and a criterion of known shape when a test gives one.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/session.h"

namespace kvam::test {

struct MinimizerFixture : ::testing::Test {
  Session ses;
  SharedState& s = ses.k->s;
  Penalty& pen = ses.k->penalty;
  std::vector<Point> seen;  // points the replacement criterion was asked for

  void SetUp() override {
    s.RUN_MODE = 777;
    s.EVAL_JOINT = 2;
    s.NVAR = s.NX = 2;
    s.NEQ = 0;
    s.NINEQ = 4;
    s.IQ_FIRST = 1;
    s.IQ_LAST = 4;
    s.IOBJ = 5;
    s.MP = 4;
    s.NVERT = 3;
    s.NVERT1 = 4;
    s.KQ = 3;
    s.OUT_UNIT = CONSOLE;
    s.PEN_COEF = 1.0;
    s.DERIV_MODE = 2;
    s.PRINT_MODE = 2;
  }
  // Replaces the problem by f; every point asked for is kept in `seen`.
  void criterion(std::function<double(const Point&)> f) {
    ses.k->criterion.criterion_override = [this, f](const Point& x) {
      seen.push_back(x);
      return f(x);
    };
  }
  static Point pt(double x1, double x2 = 0.0) {
    Point p;
    p(1) = x1;
    p(2) = x2;
    return p;
  }
  std::string out() const { return ses.con.transcript; }
};

}  // namespace kvam::test
