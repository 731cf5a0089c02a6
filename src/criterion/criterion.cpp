// The criterion of the penalty-function minimizers (QUN) and the violation
// measure of the constraints (QUMR), with the divergence guard that switches
// the line search to its scaled mode.
#include <cmath>

#include "common/shared_state.h"
#include "criterion/criterion.h"
#include "problem/problem.h"
#include "textio/text.h"

namespace kvam {

Criterion::Criterion(SharedState& st, Text& tx, Problem& pr) : s(st), t(tx), problem(pr) {}

namespace {
// -1e16 as the single-precision constant it was: exactly -10000000272564224.
constexpr double HUGE_VIOLATION = -10000000272564224.0;
// 1e32 as the single-precision constant it was.
constexpr double DIVERGENT_SUM = 1.0000000331813535e32;
}  // namespace

// The gate for an undefined criterion.
// Mend: a criterion or violation sum
// that is no number (an objective of infinite arguments, a user's logarithm
// probed outside its domain) makes every comparison false, so the minimizers
// neither accept nor reject it and retried the same step for ever → where
// QUN and QUMR form such a value it becomes +infinity: worse than every
// number, never an improvement, equal to itself, so each minimizer's own
// tests reject the trial and end a run that cannot go on.  An inequality
// whose value is no number counts as violated.
constexpr double UNDEFINED = INFINITY;

// QUMR: the weighted sum of squared violations at XEVAL into SVIOL and TV(KQ).
// In: XEVAL, KQ, PENALTY_FLAG (321: every inequality counts), PARETO_ON, METHOD.
// Out: CVAL (constraints, huge violations replaced), PARETO, SVIOL, TV(KQ);
// LINE_MODE = 1 when the penalty function diverges.
void Criterion::QUMR() {
  s.TV(s.KQ) = 0.0;
  problem.QROBLM(2);
  s.SVIOL = 0.0;
  // A value at or below the bound is replaced by one still farther out, so
  // that the sum keeps growing with the violation instead of overflowing.
  auto add = [&](int i) {
    if (s.CVAL(i) <= HUGE_VIOLATION)
      s.CVAL(i) = HUGE_VIOLATION - std::pow(10.0, std::log(-s.CVAL(i)) - 16.0);
    if (s.PARETO_ON != 1) s.PARETO(i) = 1.0;
    s.SVIOL = s.SVIOL + s.CVAL(i) * s.CVAL(i) * s.PARETO(i);
  };
  if (s.NINEQ != 0) {
    for (int i = s.IQ_FIRST; i <= s.IQ_LAST; ++i)
      if (s.PENALTY_FLAG == 321 || s.CVAL(i) < 0.0 || std::isnan(s.CVAL(i))) add(i);
  }
  if (s.NEQ != 0 && s.METHOD != 5) {
    problem.QROBLM(1);
    for (int i = 1; i <= s.NEQ; ++i) add(i);
  }
  s.TV(s.KQ) = s.SVIOL;

  bool diverging = s.SVIOL >= DIVERGENT_SUM && s.PENALTY_FLAG == 1;
  if (diverging && s.LINE_MODE == 2) {
    // The report device's copy has the misspelt word of the original.
    t.write(CONSOLE, "(80('!'),/,' РАСХОДЯЩИЙСЯ ПРОЦЕСС, делается попытка изменить ситуацию',/,' c использованием масштабируемого поиска',/,80('!'))");
    t.write(s.OUT_UNIT, "(80('!'),/,' РАСХОДЯЩИЙСЯ ПРОЦЕСС, делается попытка изенить ситуацию',/,' c использованием масштабируемого поиска',/,80('!'))");
  }
  if (diverging) s.LINE_MODE = 1;
  if (std::isnan(s.SVIOL)) {
    s.SVIOL = UNDEFINED;
    s.TV(s.KQ) = UNDEFINED;
  }
}

// QUN: the criterion at X: the objective, the penalty function or the
// violation measure, as PENALTY_FLAG, GG_FLAG and PHASE select.
// In: X(1..NX).  Out: F; XEVAL = X, CVAL, SVIOL, WOBJ, WPEN, NFCALL.
// After a stop request it returns at once and F keeps its value.
void Criterion::QUN(const Point& X, double& F) {
  if (s.STOP_FLAG == 1 && s.METHOD != 1 && s.METHOD != 5) return;
  for (int i = 1; i <= s.NX; ++i) s.XEVAL(i) = X(i);
  if (criterion_override) {
    F = criterion_override(s.XEVAL);
    s.NFCALL = s.NFCALL + 1;
    if (std::isnan(F)) F = UNDEFINED;
    return;
  }
  bool objective = s.GG_FLAG != 1 || s.PHASE == 1;
  if (objective) problem.QROBLM(3);
  if (s.PENALTY_FLAG == 1 || (s.GG_FLAG == 1 && s.PHASE == 2)) QUMR();
  if (s.KEEP_WEIGHTS != 1) {
    s.WPEN = 1.0;
    s.WOBJ = 1.0;
  }
  if (s.GG_FLAG == 0 && s.PENALTY_FLAG == 0) s.WPEN = 0.0;
  double term = std::sqrt(s.SVIOL) * (s.PEN_R * s.PEN_COEF + s.PEN_OFFSET) * s.WPEN;
  // Mend: no violation times a coefficient beyond the doubles is 0·∞, no number → it costs 0.
  if (s.SVIOL == 0.0 && std::isnan(term)) term = 0.0;
  F = term + s.WOBJ * s.CVAL(s.IOBJ);
  if (s.PENALTY_FLAG != 1 && s.GG_FLAG == 1 && s.PHASE == 1) F = s.CVAL(s.IOBJ);
  if (s.GG_FLAG == 1 && s.PHASE == 2) F = std::sqrt(s.SVIOL);
  if (std::isnan(F)) F = UNDEFINED;
  if (objective) s.NFCALL = s.NFCALL + 1;
}

double Criterion::value_at(const Point& X, double F_known) {
  if (criterion_override) return F_known;
  double f = s.CVAL(s.IOBJ);
  Values G, H;
  problem.values_at(X, s.NVAR, f, G, H);
  const bool objective = s.GG_FLAG != 1 || s.PHASE == 1;
  if (!objective) f = s.CVAL(s.IOBJ);
  double sviol = s.SVIOL;
  if (s.PENALTY_FLAG == 1 || (s.GG_FLAG == 1 && s.PHASE == 2)) {
    sviol = 0.0;
    auto add = [&](double c, int i) {
      if (c <= HUGE_VIOLATION) c = HUGE_VIOLATION - std::pow(10.0, std::log(-c) - 16.0);
      const double w = s.PARETO_ON == 1 ? s.PARETO(i) : 1.0;
      sviol = sviol + c * c * w;
    };
    for (int i = 1; i <= s.NINEQ; ++i) {
      const double c = G(i);
      if (s.PENALTY_FLAG == 321 || c < 0.0 || std::isnan(c)) add(c, s.NEQ + i);
    }
    if (s.NEQ != 0 && s.METHOD != 5)
      for (int i = 1; i <= s.NEQ; ++i) add(H(i), i);
    if (std::isnan(sviol)) sviol = UNDEFINED;
  }
  double wpen = s.WPEN, wobj = s.WOBJ;
  if (s.KEEP_WEIGHTS != 1) wpen = wobj = 1.0;
  if (s.GG_FLAG == 0 && s.PENALTY_FLAG == 0) wpen = 0.0;
  double term = std::sqrt(sviol) * (s.PEN_R * s.PEN_COEF + s.PEN_OFFSET) * wpen;
  if (sviol == 0.0 && std::isnan(term)) term = 0.0;
  double F = term + wobj * f;
  if (s.PENALTY_FLAG != 1 && s.GG_FLAG == 1 && s.PHASE == 1) F = f;
  if (s.GG_FLAG == 1 && s.PHASE == 2) F = std::sqrt(sviol);
  if (std::isnan(F)) F = UNDEFINED;
  return F;
}

}  // namespace kvam
