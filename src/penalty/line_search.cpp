// The one-dimensional search QEARCH of every gradient minimizer.
#include <cmath>

#include "penalty/penalty.h"
#include "penalty/texts.h"
#include "common/shared_state.h"
#include "textio/text.h"

namespace kvam {

// QEARCH: minimizes QUN along X0 + alpha*DIR: brackets by doubling steps,
// places a midpoint, fits parabolas and refines until the relative accuracy
// holds; when the result is the entry point it repeats with a tenfold
// stricter accuracy, at most five times.  In the objective phase of the
// gradient method it also watches the violation measure along the line.
// In: X0, DIR, FC = QUN(X0) (and F2C), SVEC, STEP_MODE, STEP0, LINE_MODE.
// Out: XC, FC (best point and value), F0 (entry value); SVEC on the first
// iteration.  Fails with MFAIL = 1 (direction unpromising, NBAD counted) or
// MQUIT = 1 (stop request, or nothing better along the anti-gradient).
//
// The first search of a penalty stage (or of the run of a base method) gets
// as its entry value the criterion at the stage start's shifted point
// X0 + PHI/10, not at X0.
// Mend: a first search that found nothing better than that other point's value gave up, and the
// stage fell back to its start and ended there as if solved → such a search is made once more
// with the entry value QUN(X0) of the stage start (its give-up notices held back for the second
// try); a search whose entry value is QUN(X0) already, and every later search, is made once.
void Penalty::QEARCH() {
  const bool first = stage_first_search;
  stage_first_search = false;
  bool at_start = first && s.GG_FLAG == 0 && s.FC != stage_start_value;
  for (int i = 1; at_start && i <= s.NX; ++i) at_start = s.X0(i) == stage_start(i);
  if (!at_start) {
    search_line(false, false);
    return;
  }
  search_line(true, false);
  if (s.MQUIT == 1 || s.STOP_FLAG == 1 || s.FC < s.F0) return;
  s.FC = stage_start_value;
  search_line(false, true);
}

// One search along the line.  With `give_up_quietly` a search that finds
// no better point returns without its notices and without MQUIT; a
// `repeated` search does not report the start-step correction again.
// The labels follow the steps of the method; the jumps between them are the
// method's own, kept as jumps so that the order of the steps stays visible.
void Penalty::search_line(bool give_up_quietly, bool repeated) {
  // 1e-3 as the single-precision constant it was.
  constexpr double EPS_START = 0.0010000000474974513;
  const bool ggobj = s.GG_FLAG == 1 && s.MCRIT != 0;  // objective phase of the gradient method

  s.MFAIL = 0;
  bool accuracy_met = false;
  int r = 0;
  double eps = EPS_START;
  const double eps0 = eps / 100.0;

  double fa = s.FC;
  s.F0 = s.FC;
  double ta = 0.0, tb = 0.0, tc = 0.0;
  if (ggobj) ta = tb = tc = s.F2C;
  double fb = fa, fc = fa;
  double a = 0.0, b = 0.0, c = 0.0;
  int j = -2;
  double delta = 1.0;
  double alpha = 1.0;
  double tbest = s.F2C;
  int zero_dens = 0, enlargements = 0;
  constexpr int HALVINGS = 10;
  int halvings = 0;
  double fc_saved = fa, c_saved = 0.0, tc_saved = s.F2C;
  double ft = 0.0, tt = 0.0;
  int q = 0;
  double den = 0.0;

  // XC = X0 + step*DIR, ft = criterion there; a stop request abandons.
  auto evaluate = [&](double step) {
    for (int i = 1; i <= s.NX; ++i) s.XC(i) = s.X0(i) + step * s.DIR(i);
    QUN(s.XC, ft);
    return s.STOP_FLAG == 1;
  };
  auto take = [&](double step) {
    for (int i = 1; i <= s.NX; ++i) s.XC(i) = s.X0(i) + step * s.DIR(i);
  };

  // Start step: the first iteration of a run sizes SVEC by DIR, limited by
  // STEP0 (or takes the user's step in mode 77).
  bool start_set = false;
  if (s.STEP_MODE != 55 && s.STEP_MODE != 88 && s.NITER <= 0 &&
      !(s.PENALTY_FLAG == 1 && s.PEN_STAGE > 1)) {
    if (s.STEP_MODE == 77) {
      for (int i = 1; i <= s.NX; ++i) s.SVEC(i) = s.STEP0;
      start_set = true;
    } else {
      double big = 0.0;
      for (int i = 1; i <= s.NX; ++i) {
        s.SVEC(i) = s.DIR(i);
        if (std::fabs(s.DIR(i)) > big) big = std::fabs(s.DIR(i));
      }
      if (big > s.STEP0) {
        if (!repeated) t.write(s.OUT_UNIT, penalty_text::SEARCH_START_CORRECTED);
        for (int i = 1; i <= s.NX; ++i) s.SVEC(i) = s.STEP0;
        start_set = true;
      }
    }
  }
  // The first trial gets about the length of the previous step: the scaled
  // mode only shortens it, the unscaled mode also lengthens it.
  if (start_set || (s.PEN_STAGE >= 2 && s.PENALTY_FLAG == 1 && s.GG_FLAG == 0) ||
      (s.GG_FLAG == 1 && s.MCRIT == 0) || (s.LINE_MODE != 2 && s.NITER != 0)) {
    double ss = 0.0, dd = 0.0;
    for (int i = 1; i <= s.NX; ++i) {
      ss = ss + s.SVEC(i) * s.SVEC(i);
      dd = dd + s.DIR(i) * s.DIR(i);
    }
    if (s.PENALTY_FLAG == 1 && s.GG_FLAG == 0) {
      double sa = 0.0, da = 0.0;
      for (int i = 1; i <= s.NX; ++i) {
        sa = sa + std::fabs(s.SVEC(i));
        da = da + std::fabs(s.DIR(i));
      }
      ss = ss + sa;
      dd = dd + da;
    }
    if (!(s.LINE_MODE == 1 && ss >= dd) && dd != 0.0) {
      delta = std::sqrt(ss / dd);
      if (delta == 0.0) delta = 1.0;
      alpha = delta;
    }
  }
  q = 0;

T:  // bracketing trial
  if (evaluate(alpha)) {
    s.MQUIT = 1;
    return;
  }
  if (ggobj) {
    s.XEVAL = s.XC;
    QUMR();
    tt = std::sqrt(s.SVIOL);
  }
  j = j + 1;
  if (ft > fc) {
    if (j == -1) {  // the first trial is worse: try the other side
      fb = ft;
      b = alpha;
      alpha = -alpha;
      delta = -delta;
      goto T;
    }
    if (j == 0) goto SECOND_WORSE;
    goto OVERSHOOT;
  }
  if (ft < fc) {
    fc_saved = fc;
    c_saved = c;
    tc_saved = tc;
    fa = fb;
    fb = fc;
    fc = ft;
    a = b;
    b = c;
    c = alpha;
    s.FC = ft;
    if (ggobj) {
      if (q > 0 && tt <= s.PHIMIN) return;
      if (tt > s.PHIMIN) {
        if (tt <= tbest) {
          tbest = tt;
        } else {
          if (j == -1) goto SECOND_WORSE;
          goto OVERSHOOT;
        }
      }
      if (tt < tbest) tbest = tt;
      ta = tb;
      tb = tc;
      tc = tt;
    }
    if (s.NBAD != 2 && s.FC < s.PHIMIN && s.GG_FLAG == 1 && s.MCRIT == 0) return;
    alpha = 2.0 * alpha + delta;
    goto T;
  }
  // Equal to the bracket end.
  take(c);
  s.FC = fc;
  if (s.PRINT_MODE == 1) t.write(s.OUT_UNIT, penalty_text::SEARCH_CONSTANT);
  goto FINAL;

SECOND_WORSE:
  if (ggobj) {
    ta = tb;
    tb = tc;
    tc = tt;
    if (q < 3 && tt >= s.PHIMIN) {
      // Mend: with the bracket end restored and the increment kept, a retry after the step had
      // grown to 2a + d = 3a tried a again and then 3a again, the same two points up to four
      // times → the increment is divided by 3 with the step, so the retries try new points.
      alpha = alpha / 3.0;
      delta = delta / 3.0;
      fc = fc_saved;
      c = c_saved;
      tc = tc_saved;
      j = -2;
      q = q + 1;
      goto T;
    }
    if (q == 3 && tt >= s.PHIMIN) s.NBAD = s.NBAD + 1;
    if (s.NBAD > 0) {
      s.MFAIL = 1;
      return;
    }
  }
  fa = fb;
  fb = fc;
  fc = ft;
  a = b;
  b = c;
  c = alpha;
  goto INTERPOLATE;

OVERSHOOT:
  if (ggobj) {
    ta = tb;
    tb = tc;
    tc = tt;
    if (tt >= s.PHIMIN && ta <= tb && tb <= tc) goto TREND;
    if (tt >= s.PHIMIN) goto INTERPOLATE;
  }
  a = b;
  b = c;
  c = alpha;
  fa = fb;
  fb = fc;
  fc = ft;

MIDPOINT:
  alpha = (c + b) / 2.0;
  if (evaluate(alpha)) {
    s.MQUIT = 1;
    return;
  }
  goto REBRACKET;

TREND:  // the violation keeps rising along the line
  s.FC = fb;
  if (s.FC >= s.F0) s.NBAD = s.NBAD + 1;
  take(b);
  if (s.FC >= s.F0) s.MFAIL = 1;
  return;

REBRACKET: {
  double p = (a - alpha) * (alpha - b);
  if (p > 0.0) {  // alpha between a and b
    if (ft > fb) {
      fa = ft;
      a = alpha;
    } else if (ft < fb) {
      fc = fb;
      fb = ft;
      c = b;
      b = alpha;
    } else {
      goto TAKE_B;
    }
  } else if (p < 0.0) {  // alpha beyond b
    if (ft > fb) {
      fc = ft;
      c = alpha;
    } else if (ft < fb) {
      fa = fb;
      fb = ft;
      a = b;
      b = alpha;
    } else {
      goto TAKE_B;
    }
  } else {
    goto TAKE_B;
  }
}

INTERPOLATE:
  den = (a - c) * fb + (b - a) * fc + (c - b) * fa;
  if (tt >= s.PHIMIN && s.GG_FLAG == 1 && s.MCRIT == 1) goto INTERPOLATE_VIOLATION;
  if (den == 0.0) {
    zero_dens = zero_dens + 1;
    if (zero_dens == 1) goto MIDPOINT;
    goto TAKE_B;
  }
  alpha = 0.5 * ((a * a - c * c) * fb + (b * b - a * a) * fc + (c * c - b * b) * fa) / den;
  // Mend: a parabola through a bracket end whose criterion is beyond every
  // number (the gate in QUN: a trial where the criterion is no number) has
  // no vertex, and the search would end where the run could go on → the
  // bracket is halved towards that end instead, up to HALVINGS times in one
  // search (a bracket a thousand times shorter).
  if (std::isnan(alpha) && (std::isinf(fa) || std::isinf(fb) || std::isinf(fc)) &&
      halvings < HALVINGS) {
    halvings = halvings + 1;
    goto MIDPOINT;
  }
  if ((c - alpha) * (alpha - a) <= 0.0) goto TAKE_B;
  if (evaluate(alpha)) {
    s.MQUIT = 1;
    return;
  }
  {
    double rho = std::fabs(fb) > eps0 ? 1.0 / std::fabs(fb) : 1.0;
    if (std::fabs(fb - ft) * rho <= eps) {
      accuracy_met = true;
      if (ft >= fb) goto TAKE_B;
      s.FC = ft;
      goto MOVED;
    }
  }
  goto REBRACKET;

TAKE_B:
  take(b);
  s.FC = fb;
  if (!accuracy_met) {
    if (s.PRINT_MODE == 1) t.write(s.OUT_UNIT, penalty_text::SEARCH_ROUNDING);
    goto FINAL;
  }

MOVED:
  for (int i = 1; i <= s.NX; ++i)
    if (s.XC(i) != s.X0(i)) goto FINAL;
  if (r == 5) {
    if (give_up_quietly) return;
    t.write(s.OUT_UNIT, penalty_text::SEARCH_NO_BETTER);
    if (ggobj) {
      s.NBAD = s.NBAD + 1;
      s.MFAIL = 1;
    } else {
      s.MQUIT = 1;
    }
    return;
  }
  accuracy_met = false;
  r = r + 1;
  if (s.PRINT_MODE == 1) t.write(s.OUT_UNIT, penalty_text::SEARCH_REPEAT, {r});
  eps = eps / 10.0;
  goto REBRACKET;

FINAL:
  if (s.FC < s.F0) return;
  if (s.GG_FLAG == 1 && j == -1 && ft == fc) {
    bool moving = false;
    for (int i = 1; i <= s.NX; ++i)
      if (s.DIR(i) != 0.0) moving = true;
    if (moving) {
      alpha = 5.0 * alpha;
      j = -2;
      enlargements = enlargements + 1;
      if (enlargements < 10) goto T;
    }
  }
  if (ggobj) s.NBAD = s.NBAD + 1;
  {
    // Mend: a gradient taken from criterion values beyond every number (the
    // gate in QUN) may have components that are no number, which differ from
    // themselves, and the failed anti-gradient would be retried for ever →
    // such components count as equal.
    bool anti_gradient = true;
    for (int i = 1; i <= s.NX; ++i) {
      const double d = s.DIR(i), g = -s.GRADW(i);
      if (d != g && !(std::isnan(d) && std::isnan(g))) anti_gradient = false;
    }
    if (anti_gradient && !give_up_quietly) {
      t.write(s.OUT_UNIT, penalty_text::SEARCH_NO_STEP);
      if (ggobj) s.MFAIL = 1;
      else s.MQUIT = 1;
    }
  }
  return;

INTERPOLATE_VIOLATION: {
  double den2 = (a - c) * tb + (b - a) * tc + (c - b) * ta;
  if (den2 == 0.0) {
    alpha = (c + b) / 2.0;
    if (evaluate(alpha)) {
      s.MQUIT = 1;
      return;
    }
    s.FC = ft;
    return;
  }
  alpha = 0.5 * ((a * a - c * c) * tb + (b * b - a * a) * tc + (c * c - b * b) * ta) / den2;
  if ((c - alpha) * (alpha - a) > 0.0) {
    if (evaluate(alpha)) {
      s.MQUIT = 1;
      return;
    }
    s.FC = ft;
  } else {
    take(b);
    s.FC = fb;
  }
  return;
}
}

}  // namespace kvam
