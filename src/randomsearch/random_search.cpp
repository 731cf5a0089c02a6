#include "randomsearch/random_search.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "common/shared_state.h"
#include "common/signals.h"
#include "problem/problem.h"
#include "prompts/prompts.h"
#include "report/reports.h"
#include "textio/text.h"

namespace kvam {

namespace {

// Seed of QND at the start of each search (value of the seeding draw discarded).
constexpr double QND_SEED = 28395403264.0;

// The "no value yet" of the best point: any objective value beats it.
constexpr double FAR = 1e30;

// Penalty value of an infeasible start whose last objective value was 0.
constexpr double START_PENALTY = 1e10;

// An estimated gradient component beyond this is taken as a near-singular
// difference system; its gradient is scaled down by HUGE_CUT in the sideways
// combination.
constexpr double HUGE_GRAD = 1e7;
constexpr double HUGE_CUT = 1e4;
// A sideways component shorter than this (the single-precision 1e-17) grows
// the scale S by 1000.
constexpr double TINY_SIDE = 9.99999983775159e-18;

}  // namespace

RandomSearch::RandomSearch(SharedState& st, Text& tx, Problem& pr, Questions& pp, Reports& rp)
    : s(st), t(tx), problem(pr), questions(pp), reports(rp) {}


// QLUTCH: dialogue, step-control constants of the level, search loop.
// In: N, M (M = 0 becomes 1 here, in the caller's cell too), X (start point).
// Out: X, FRESULT, report lines.
void RandomSearch::QLUTCH(int& N, int& M, Point& X) {
  if (M == 0) M = 1;
  QBNIKO(N, M, X);
  set_level(LEVEL);
  QB70(N, M, X);
}

// The constants of QM by difficulty level: single-precision constants widened
// to double.  C_DEC of level 1 is 1.41431, a little above the square root of
// 2; level 4 multiplies and divides by 1, so the scale never changes.
void RandomSearch::set_level(int level) {
  switch (level) {
    case 2:
      C_INC = 2.0;
      C_DEC = 1.100000023841858;      // 1.1
      D_ADD = 0.6000000238418579;     // 0.6
      D_MUL = 0.9700000286102295;     // 0.97
      P_SUCC = 0.20000000298023224;   // 0.2
      P_FAIL = 0.800000011920929;     // 0.8
      ACC_LIM = 0.10000000149011612;  // 0.1
      break;
    case 3:
      C_INC = 2.0;
      C_DEC = 1.0099999904632568;        // 1.01
      D_ADD = 0.6000000238418579;        // 0.6
      D_MUL = 0.9900000095367432;        // 0.99
      P_SUCC = 0.0013000000035390258;    // 0.0013
      P_FAIL = 0.8999999761581421;       // 0.9
      ACC_LIM = 0.009999999776482582;    // 0.01
      break;
    case 4:
      C_INC = 1.0;
      C_DEC = 1.0;
      D_ADD = 0.4000000059604645;     // 0.4
      D_MUL = 0.949999988079071;      // 0.95
      P_SUCC = 0.5;
      P_FAIL = 0.699999988079071;     // 0.7
      ACC_LIM = 0.30000001192092896;  // 0.3
      break;
    default:  // level 1, and any other value
      C_INC = 2.0;
      C_DEC = 1.4143099784851074;     // 1.41431
      D_ADD = 0.4000000059604645;     // 0.4
      D_MUL = 0.949999988079071;      // 0.95
      P_SUCC = 0.5;
      P_FAIL = 0.699999988079071;     // 0.7
      ACC_LIM = 0.30000001192092896;  // 0.3
      break;
  }
  ACC = 0.6000000238418579;  // 0.6
}

// QBNIKO: the method's questions and set-up.
// In: N, M, X (start point, checked against the box), NINEQ, XLO0/XHI0.
// Out: the method parameters, XL, XU, HALF, SEARCH_SCALE = 1, CNORM, GDIR = 0.
// From question 41 on every question is asked on the console, also in batch
// mode; wrong answers get the input-error notice and the question again.
void RandomSearch::QBNIKO(int N, int M, Point& X) {
  Questions& p = questions;
  GDIR.fill(0.0);
  reports.echo("(/,/,/,/,20X,'*****  ГPAДИEHTHO-CЛУЧAЙHЫЙ ПOИCK  *****',/)");

  p.ask(24, {NREAL, PRCOORD, PRFUNC}, [] { return true; });

  int given = 0;
  s.DIALOG_MODE = 1;
  s.INPUT_SRC = 1;
  p.ask(41, {given}, [&] { return given == 0 || given == 1; });
  bool typed = given == 0;
  if (!typed) {
    for (int i = 1; i <= N; ++i) {
      XL(i) = s.XLO0(i);
      XU(i) = s.XHI0(i);
    }
  }
  for (;;) {
    if (typed) {
      s.DIALOG_MODE = 1;
      s.INPUT_SRC = 1;
      std::vector<Target> targets;
      for (int i = 1; i <= N; ++i) {
        targets.emplace_back(XL(i));
        targets.emplace_back(XU(i));
      }
      p.ask(25, std::span<const Target>(targets.data(), targets.size()), [] { return true; },
            Questions::Options{});
    }
    // Mend: in a box whose half range overflows the draw would repeat forever → the box is refused.
    bool wrong = false;
    for (int i = 1; i <= N && !wrong; ++i)
      wrong = XU(i) < X(i) || XU(i) <= XL(i) || X(i) < XL(i) ||
              !std::isfinite((XU(i) - XL(i)) / 2.0);
    if (!wrong) break;
    p.QDOSHI(s.DIALOG_MODE);
    typed = true;
  }

  for (int i = 1; i <= N; ++i) HALF(i) = (XU(i) - XL(i)) / 2.0;
  SEARCH_SCALE = 1.0;
  for (int kk = 1; kk <= M; ++kk) CNORM(kk) = 0.0;
  if (s.NINEQ != 0) {
    const Point* corners[] = {&XU, &XL, &X};
    for (const Point* c : corners) {
      for (int i = 1; i <= N; ++i) s.XEVAL(i) = (*c)(i);
      problem.QROBLM(2);
      for (int kk = 1; kk <= M; ++kk) CNORM(kk) = CNORM(kk) + std::fabs(s.CVAL(s.NEQ + kk));
    }
    for (int kk = 1; kk <= M; ++kk) CNORM(kk) = CNORM(kk) / 3.0 / 10.0;
  }

  // Mend: a sense other than 1 (minimize) or 0 (maximize) would leave the best value unset and
  // count every trial a success → the answer is refused.
  p.ask(26, {MINMAX, SCALE_RULE, GRAD_GROWS, GCOEF}, [&] { return MINMAX == 0 || MINMAX == 1; });
  if (s.NINEQ == 0) GCOEF = 0.0;
  if (GCOEF == 0.0) GRAD_GROWS = 0;

  p.ask(40, {MULTI}, [&] { return MULTI == 0 || MULTI == 1; });
  p.ask(39, {LEVEL}, [&] { return LEVEL >= 1 && LEVEL <= 4; });
}

// QB70: the search loop.
// In: the parameters of QBNIKO, X (start point).  Out: X = XBASE of the last
// cycle, FRESULT = objective value at XBEST (when it is feasible), the reports.
// A stop request (STOP_FLAG) ends the search at the next check, with its
// last function and coordinate lines.
void RandomSearch::QB70(int N, int M, Point& X) {
  n_ = N;
  m_ = M;
  t.write(s.OUT_UNIT, "(/,/,12X,' ***********************************************',/,12X,'         используемые обозначения               ',/,12X,' ***********************************************',/,12X,'    число попыток на текущий момент  -  П       ',/,12X,'    значение  функции качества       -  F       ',/,12X,'    изменение функции качества       -  DELTAF  ',/,12X,'    масштаб поиска                   -  МП      ',/,12X,'    число удачных попыток            -  ПУ      ',/,12X,' ***********************************************',/,/)");
  for (int i = 1; i <= N; ++i) XBEST(i) = X(i);
  NEVAL = 0;
  NTRIAL = 0;
  NSUCC = 0;
  t.QND(-1, 1, 1, QND_SEED);
  RWEIGHT = 1.0;
  GWEIGHT = 0.0;
  DELTAF = 0.0;
  NEXTF = 0;
  NEXTC = 0;
  ISUCC = 0;
  COORD = 1;
  COORD_LEFT = 10;
  FBEST = MINMAX == 1 ? FAR : -FAR;
  GDIR.fill(0.0);
  ISLOT = 1;
  GRAD_READY = false;
  S = 1.0;
  singular_skips = 0;

  double& f = s.FRESULT;  // the value of the last objective evaluation
  int infeas = 0;
  QNIKOL(X, VLAST, infeas, 0, f, M, N);
  if (infeas == 1) {
    std::vector<Item> items;
    append(items, VIOL_LIST, 1, M);
    t.write(s.OUT_UNIT, layout_of("(' HEBЫПОЛНЕНИЕ OГPAHИЧEHИЙ 2 POДA B HAЧAЛЬHOЙ TOЧKE',/,(1X,15I4))"), items);
    if (f == 0.0) f = START_PENALTY;
    f = MINMAX == 1 ? std::fabs(f) * 10.0 : -std::fabs(f) * 10.0;
  }

  Point x;
  bool done = false;
  while (!done) {
    // A cycle starts from the best point.
    FBASE = f;
    for (int i = 1; i <= N; ++i) {
      XBASE(i) = XBEST(i);
      VBASE(i) = XBEST(i);
    }
    VBASE(N + 1) = f;
    if (cycle_reports(N)) break;
    for (int kk = 1; kk <= M; ++kk) VBASE(N + 1 + kk) = VLAST(kk);

    for (;;) {
      bool made = GEN_TRIAL(x);
      if (made) {
        QNIKOL(x, VLAST, infeas, 0, f, M, N);
        if ((MINMAX == 1 && f < FBEST) || (MINMAX != 1 && f > FBEST)) {
          FBEST = f;
          for (int i = 1; i <= N; ++i) XBEST(i) = x(i);
        }
        NEVAL = NEVAL + 1;
        NTRIAL = NTRIAL + 1;
      }
      if (s.STOP_FLAG == 1) NTRIAL = NREAL;
      RWEIGHT = std::pow(2.0, -10.0 * double(NTRIAL) / double(NREAL));
      GWEIGHT = 1.0 - RWEIGHT;
      if (NTRIAL >= NREAL) {
        NEXTF = 0;
        NEXTC = 0;
        PRFUNC = 0;
        PRCOORD = 0;
        cycle_reports(N);
        done = true;
        break;
      }
      if (infeas == 1) {
        if (s.PRINT_MODE == 1) {
          std::vector<Item> items;
          append(items, VIOL_LIST, 1, M);
          t.write(s.OUT_UNIT, layout_of("(' HEВЫПОЛНЕНИЕ OГPAHИЧEHИЙ 2 POДA ( номеpа фиксиpуют невыполненные огpаничения )',/,(1X,15I4))"), items);
        }
        ISUCC = 0;
        QM(ISUCC, SCALE_RULE, SEARCH_SCALE);
        continue;
      }
      if (!GRAD_UPDATE(x, f, VLAST)) continue;
      DELTAF = f - FBASE;
      // Mend: a trial whose objective is no number compares false with the
      // base, so it passed for a success and doubled the scale until no
      // trial fell inside the box → it counts as a failure.  (A base that
      // is no number is improved on by any trial that is a number.)
      bool failed = std::isnan(f) || (DELTAF > 0.0 && MINMAX == 1) || (DELTAF < 0.0 && MINMAX == 0);
      if (!failed) {
        ISUCC = 1;
        NSUCC = NSUCC + 1;
        break;  // a new cycle
      }
      ISUCC = 0;
      QM(ISUCC, SCALE_RULE, SEARCH_SCALE);
    }
  }

  for (int i = 1; i <= N; ++i) X(i) = XBASE(i);
  QNIKOL(XBEST, VLAST, infeas, 0, f, M, N);
  t.write(s.OUT_UNIT, "(' OПTИMИЗAЦИЯ  OKOHЧEHA',/,' ФУНКЦИЯ КАЧЕСТВА   - ',E14.7)", {s.FRESULT});
  t.write(s.OUT_UNIT, "(' ЧИCЛO PEAЛИЗAЦИЙ   - ',I6)", {Item::count(NEVAL)});
}

bool RandomSearch::cycle_reports(int N) {
  if (NEXTF == 0 || NSUCC == NEXTF) {
    if (s.STOP_FLAG == 1) NTRIAL = NEVAL;
    if (s.PRINT_MODE == 1 || NEXTF == 0) {
      double F = MULTI == 1 ? FBEST : s.FRESULT;
      t.write(s.OUT_UNIT, "(' П=',I6,2X,'F=',E14.7,2X,'DELTAF=',E14.7,2X,'MП=',E14.7,2X,'ПУ=',I6)", {Item::count(NTRIAL), F, DELTAF, SEARCH_SCALE, Item::count(NSUCC)});
    }
    NEXTF = NEXTF + PRFUNC;
  }
  if (NEXTC == 0 || NSUCC == NEXTC) {
    for (int i = 1; i <= N; ++i) {
      if (s.PRINT_MODE == 1 || NEXTC == 0)
        t.write(s.OUT_UNIT, "(1X,I3,'  КООРДИНАТА   -  ',E14.7)", {i, MULTI == 1 ? XBEST(i) : XBASE(i)});
    }
    NEXTC = NEXTC + PRCOORD;
  }
  if (NTRIAL != 0) QM(ISUCC, SCALE_RULE, SEARCH_SCALE);
  if (s.STOP_FLAG == 1) NTRIAL = NREAL;
  return NTRIAL >= NREAL;
}

// ---- trials -------------------------------------------------------------------

double RandomSearch::component_draw(int n) {
  if (s.FEAS_ON != 0) return QRM(0, 0, n);
  return 2.0 * double(t.RANDOM()) - 1.0;
}

bool RandomSearch::draw_component(int i, int n, Point& x) {
  int failed = 0;
  for (;;) {
    RDIR(i) = component_draw(n);
    if (s.STOP_FLAG == 1) return false;
    // Draws outside the box evaluate nothing and so never poll the keys:
    // a terminating signal is looked at here.
    leave_on_signal();
    if (GRAD_GROWS == 0) {
      RWEIGHT = 1.0;
      GWEIGHT = 0.0;
    }
    x(i) = (GWEIGHT * GDIR(i) + RWEIGHT * RDIR(i)) * SEARCH_SCALE * HALF(i) + XBASE(i);
    if (XL(i) <= x(i) && x(i) <= XU(i)) return true;
    failed = failed + 1;
    // After ten failed tries the gradient component of this coordinate is
    // dropped: it is what keeps pushing the trial out of the box.
    if (failed > 10) GDIR(i) = 0.0;
    // Mend: a search scale grown far past the box (on a flat objective every trial succeeds and each success widens it), or a base far outside a box that the search took from the bounds tables with a scale too small to reach it, makes every draw fall outside, and the trial is redrawn for ever without an evaluation → after 1000 draws outside the box the coordinate takes the point of the box nearest its base (the base itself when it lies inside; the middle of the box for a base that is no number).
    if (failed >= 1000) {
      x(i) = std::isnan(XBASE(i)) ? 0.5 * (XL(i) + XU(i)) : std::clamp(XBASE(i), XL(i), XU(i));
      return true;
    }
  }
}

// GEN_TRIAL: multi-coordinate trials move every coordinate by a sum of 12
// uniforms (or a plain uniform when the feasible-start search is off);
// coordinate-wise trials move coordinate COORD by a sum of 2, eleven trials
// on coordinate 1 and twelve on each later one, the others at XBEST.
// In: XBASE, XBEST, GDIR, the weights, SEARCH_SCALE, HALF, the box.
// Out: x, RDIR; GDIR(i) = 0 after ten failed tries of coordinate i.
bool RandomSearch::GEN_TRIAL(Point& x) {
  const int N = n_;
  if (MULTI != 0) {
    for (int i = 1; i <= N; ++i)
      if (!draw_component(i, 12, x)) return false;
    return true;
  }
  if (COORD_LEFT < 0) {
    COORD = COORD + 1;
    COORD_LEFT = 10;
    if (COORD > N) COORD = 1;
  } else {
    COORD_LEFT = COORD_LEFT - 1;
    for (int i = 1; i <= N; ++i) XBASE(i) = XBEST(i);
  }
  for (int i = 1; i <= N; ++i) {
    if (i == COORD) {
      if (!draw_component(i, 2, x)) return false;
    } else {
      x(i) = XBEST(i);
    }
  }
  return true;
}

double RandomSearch::QRM(int, int, int n) {
  double sum = 0.0;
  for (int j = 1; j <= n; ++j) sum = sum + t.QND(-1, 1, 0, 0.0);
  return 0.5 * sum;
}

void RandomSearch::QNIKOL(const Point& x, Values& V, int& INFEAS, int, double& F, int M, int N) {
  for (int kk = 1; kk <= M; ++kk) {
    V(kk) = 1.0;
    VIOL_LIST(kk) = 0;
  }
  INFEAS = 0;
  for (int i = 1; i <= N; ++i) s.XEVAL(i) = x(i);
  if (s.NINEQ != 0) {
    problem.QROBLM(2);
    for (int kk = 1; kk <= M; ++kk) {
      V(kk) = s.CVAL(s.IQ_FIRST + kk - 1);
      if (V(kk) < 0.0) {
        VIOL_LIST(kk) = kk;
        INFEAS = 1;
      }
    }
    if (INFEAS == 1) return;
  }
  problem.QROBLM(3);
  F = s.CVAL(s.IOBJ);
}

// QM: rule 1 multiplies the scale by C_INC after a success and divides it by
// C_DEC after a failure; rule 2 does so only with probabilities P_SUCC and
// P_FAIL; rules 3 and 4 let an accumulator ACC, grown by successes and
// shrunk by failures, decide (rule 4 against a random threshold).
void RandomSearch::QM(int isucc, int MODE, double& STEP) {
  constexpr double ACC_GAIN = 2.0;
  if (MODE == 2) {
    double v = t.QND(0, 1, 0, 0.0);
    if (isucc == 0 && v < P_FAIL)
      STEP = STEP / C_DEC;
    else if (isucc == 1 && v < P_SUCC)
      STEP = STEP * C_INC;
  } else if (MODE == 3 || MODE == 4) {
    double w = MODE == 3 ? 1.0 : t.QND(0, 1, 0, 0.0);
    if (isucc == 1) {
      ACC = ACC + D_ADD;
      if (w * ACC_GAIN < ACC) STEP = STEP * C_INC;
    } else {
      ACC = ACC * D_MUL;
      if (w * ACC < ACC_LIM) STEP = STEP / C_DEC;
    }
  } else {
    if (isucc != 0)
      STEP = STEP * C_INC;
    else
      STEP = STEP / C_DEC;
  }
}

// ---- gradient component ---------------------------------------------------------

// GRAD_UPDATE: the difference set is a rolling window of N slots of
// (trial - base) differences in the coordinates, the objective and the
// constraints.  Once complete, each accepted trial replaces one slot and the
// gradients are estimated again from the N x N systems.  GDIR is then the sum,
// over the constraints whose gradient points along the objective's, of unit
// vectors along the part of the constraint gradient orthogonal to the
// objective's, away from it, each weighted by how near the constraint is to
// its boundary.
// In: x, f, V, VBASE, CNORM, GCOEF, MINMAX.  Out: DXSET, DQSET, ISLOT, S,
// GRAD_READY, GDIR.
// A singular difference system (the independence test compares pairs only)
// skips that gradient update: GDIR keeps the previous direction.
bool RandomSearch::GRAD_UPDATE(const Point& x, double f, const Values& V) {
  const int N = n_, M = m_;
  int sl = ISLOT;
  for (int i = 1; i <= N; ++i) VTRIAL(i) = x(i);
  VTRIAL(N + 1) = f;
  for (int kk = 1; kk <= M; ++kk) VTRIAL(N + 1 + kk) = V(kk);

  for (int i = 1; i <= N; ++i) {
    double d = VTRIAL(i) - VBASE(i);
    if (d == 0.0) return false;
    DXSET(sl, i) = d;
  }
  for (int q = 1; q <= M + 1; ++q) DQSET(sl, q) = VTRIAL(N + q) - VBASE(N + q);

  int last = GRAD_READY ? N : sl;
  for (int c = 1; c <= last; ++c) {
    if (c == sl) continue;
    bool proportional = true;
    double r1 = DXSET(c, 1) / DXSET(sl, 1);
    for (int i = 2; i <= N && proportional; ++i)
      proportional = DXSET(c, i) / DXSET(sl, i) == r1;
    if (proportional) return false;
  }

  ISLOT = sl + 1;
  if (ISLOT <= N && !GRAD_READY) return true;
  if (ISLOT > N) {
    ISLOT = 1;
    S = 1.0;
  }

  Point I, G, g, h;
  Vec<double, MAXVAL + 1> W;  // the objective's weight and one per constraint
  for (int i = 1; i <= N; ++i) I(i) = 0.0;
  for (int q = 1; q <= M + 1; ++q) W(q) = 1.0;
  double GG = 0.0;
  if (GCOEF != 0.0) {
    // The M + 1 systems share their coefficients: solved together.
    ManySides& A = sides_;
    for (int r = 1; r <= N; ++r) {
      for (int i = 1; i <= N; ++i) A(r, i) = DXSET(r, i);
      for (int q = 1; q <= M + 1; ++q) A(r, N + q) = DQSET(r, q);
    }
    if (!solve_sides(N, M + 1, A, grads_)) {
      singular_skips = singular_skips + 1;
      GRAD_READY = true;
      return true;
    }
    for (int q = 1; q <= M + 1; ++q) {
      for (int i = 1; i <= N; ++i) g(i) = grads_(q, i);
      bool huge = false;
      for (int i = 1; i <= N; ++i)
        if (std::fabs(g(i)) > HUGE_GRAD) huge = true;
      if (huge) W(q) = W(q) / HUGE_CUT;
      for (int i = 1; i <= N; ++i) g(i) = g(i) * W(q);
      if (q == 1) {
        GG = 0.0;
        for (int i = 1; i <= N; ++i) {
          G(i) = g(i);
          GG = GG + G(i) * G(i);
        }
        continue;
      }
      const int kk = q - 1;
      double D = 0.0;
      for (int i = 1; i <= N; ++i) D = D + G(i) * g(i);
      if (!(D > 0.0)) continue;
      double L2 = 0.0;
      for (int i = 1; i <= N; ++i) {
        h(i) = (D / GG * G(i) - g(i)) / W(q);
        L2 = L2 + h(i) * h(i);
      }
      double L = std::sqrt(L2);
      if (L == 0.0) continue;
      if (L <= TINY_SIDE) S = S * 1000.0;
      for (int i = 1; i <= N; ++i) h(i) = h(i) / (L * S);
      double cn2 = CNORM(kk) * CNORM(kk);
      double v = VTRIAL(N + q);
      double den = cn2 + v * v;
      // A constraint of typical size 0 exactly on its boundary: 0/0; it is
      // as near its boundary as can be, so it gets the full weight.
      double c = den == 0.0 ? 1.0 : cn2 / den;
      for (int i = 1; i <= N; ++i) I(i) = I(i) + S * h(i) * c;
    }
  }
  for (int i = 1; i <= N; ++i) {
    GDIR(i) = I(i) * GCOEF;
    if (MINMAX == 1) GDIR(i) = -GDIR(i);
  }
  GRAD_READY = true;
  return true;
}

namespace {
// Forward elimination of an N-row system with columns up to C, exchanging
// rows only for a zero pivot; false when a column has no nonzero pivot left.
// The one elimination of Q126 and of the systems solved together, so both
// give the same numbers to the bit.
template <typename Table>
bool eliminate(int N, int C, Table& A) {
  for (int p = 1; p <= N; ++p) {
    int r = p;
    while (r <= N && A(r, p) == 0.0) ++r;
    if (r > N) return false;
    if (r != p) {
      for (int col = p; col <= C; ++col) {
        double tmp = A(p, col);
        A(p, col) = A(r, col);
        A(r, col) = tmp;
      }
    }
    for (int col = C; col >= p; --col) A(p, col) = A(p, col) / A(p, p);
    for (int row = r + 1; row <= N; ++row)
      for (int col = p + 1; col <= C; ++col) A(row, col) = A(row, col) - A(row, p) * A(p, col);
  }
  return true;
}
}  // namespace

// Q126: Gaussian elimination, exchanging rows only for a zero pivot, then
// back substitution.
bool RandomSearch::Q126(int N, int C, Augmented& A, Point& X) {
  if (!eliminate(N, C, A)) return false;
  for (int j = N; j >= 1; --j) {
    X(j) = A(j, C);
    for (int i = j - 1; i >= 1; --i) A(i, C) = A(i, C) - A(i, j) * X(j);
  }
  return true;
}

bool RandomSearch::solve_sides(int N, int R, ManySides& A, Solutions& X) {
  const int C = N + R;
  if (!eliminate(N, C, A)) return false;
  for (int q = 1; q <= R; ++q) {
    const int c = N + q;
    for (int j = N; j >= 1; --j) {
      X(q, j) = A(j, c);
      for (int i = j - 1; i >= 1; --i) A(i, c) = A(i, c) - A(i, j) * X(q, j);
    }
  }
  return true;
}

}  // namespace kvam
