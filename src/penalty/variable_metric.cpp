// The variable-metric group and steepest descent (QIALL), which is also the
// generalized-gradient method, and the five updates of its matrix H.
#include <cmath>

#include "penalty/penalty.h"
#include "penalty/texts.h"
#include "common/shared_state.h"
#include "textio/text.h"

namespace kvam {

namespace pt = penalty_text;

// QIALL: minimizes QUN from the start prepared by the stage control: X0 the
// start point, F0 its value, XC = X0 + PHI/10, FC = QUN(XC) (F2C too in the
// gradient method).  MV: 1 Broyden, 2 projective Newton, 3 Pearson 2,
// 4 Pearson 3, 5 Davidon-Fletcher-Powell, 6 steepest descent (H stays I).
// A search without improvement restarts from the last accepted point along
// the anti-gradient with H = I.  With GG_FLAG = 1 objective steps along the
// generalized gradient alternate with steps on the violation measure.
// Out: XC, FC, NITER; MQUIT = 1 when the run was abandoned.
//
// The labels are the steps of the method, the jumps its own.
void Penalty::QIALL(int& MV) {
  const bool gg = s.GG_FLAG == 1;
  int objective_step = 0;

  s.MQUIT = 0;
  switch (MV) {
    case 6: echo(pt::HEAD_GRADIENT); break;
    case 1: echo(pt::HEAD_BROYDEN); break;
    case 2: echo(pt::HEAD_NEWTON); break;
    case 3: echo(pt::HEAD_PEARSON2); break;
    case 4: echo(pt::HEAD_PEARSON3); break;
    case 5: echo(pt::HEAD_DFP); break;
    default: break;
  }
  if (s.GG_FLAG == 1 || s.PENALTY_FLAG == 1) echo(pt::HEAD_GENERAL);
  if (s.GG_FLAG == 0 && s.PENALTY_FLAG == 0) echo(pt::HEAD_UNCONSTRAINED);
  if (s.PENALTY_FLAG == 1) echo(pt::HEAD_PENALTY);
  if (s.GG_FLAG == 1 && s.PENALTY_FLAG != 1) echo(pt::HEAD_GG);
  t.write(s.OUT_UNIT, pt::LEGEND);

  if (!gg) XBASE = s.XC;
  s.NBAD = 0;
  NSTALL = 0;
  s.NITER = 0;
  stall_phi_ = 0.0;
  stall_count_ = 0;
  cycle_filled_ = cycle_next_ = 0;

R0:
  if (gg) s.PHASE = 1;
  XSAVE = s.X0;
  s.MCRIT = 1;

R1:
  if (gg || s.NITER != 0) QUN(s.XC, s.FC);
  if (!gg && s.PENALTY_FLAG == 0 && s.NITER == 0 && s.DERIV_MODE == 1) s.F0 = s.FC;
  if (gg && s.MCRIT == 0) goto P;

R2:
  s.X0 = XSAVE;

P:
  if (s.NITER == 0 && !gg) iteration_line(s.OUT_UNIT, s.NITER, s.F0, s.X0);
  if (gg && (s.NITER == 0 || (s.PRINT_MODE == 1 && (s.MCRIT == 0 || s.NBAD == 2))))
    iteration_line(s.OUT_UNIT, s.NITER, s.FC, s.XC);
  if (!gg) {
    if (s.NITER == 0) goto G0;
    goto S;
  }
  if (s.NBAD == 2 && s.MCRIT == 0) goto F;
  if (s.MCRIT == 0) goto G0;
  s.PHASE = 2;
  QUN(s.XC, s.F2C);

F:  // back to the point before the failed search
  if (gg && s.NBAD == 0) goto F2;
  s.XC = s.X0;
  s.X0 = XSAVE;
  if (s.MCRIT == 0) goto G0;

F2:
  if (s.NBAD > 0 && s.PRINT_MODE == 1) t.write(s.OUT_UNIT, pt::GG_UNPROMISING);
  if (s.NBAD == 1 && s.NITER == 0) s.NBAD = 2;
  if (s.NBAD == 2) goto C;
  QERR(s.GRADW);
  if (s.NBAD == 2 && s.RVIOL(s.NVERT) == 0.0) return;
  goto S;

G0:
  QER(s.X0, s.GRADW);

S:  // restart along the anti-gradient with H = I
  for (int i = 1; i <= s.NX; ++i)
    for (int j = 1; j <= s.NX; ++j) s.HMAT(i, j) = i == j ? 1.0 : 0.0;
  if (s.PRINT_MODE == 1) {
    if (gg) t.write(s.OUT_UNIT, s.MCRIT == 1 ? pt::GG_ON_OBJECTIVE : pt::GG_ON_CONSTRAINTS);
    t.write(s.OUT_UNIT, pt::GRADIENT_STEP);
  }
  for (int i = 1; i <= s.NX; ++i) {
    XSAVE(i) = s.X0(i);
    s.X0(i) = gg ? s.XC(i) : XBASE(i);
    s.DIR(i) = -s.GRADW(i);
  }
  if (gg && s.MCRIT == 1) {
    s.PHASE = 1;
    NSTALL = NSTALL + 1;
  }
  if (gg && NSTALL >= 4) {
    s.NBAD = 2;
    if (s.MCRIT == 1) goto R2;
  }

L:
  QEARCH();
  if (s.MFAIL == 1) goto F;
  if (s.MQUIT == 1) return;
  if (s.FC >= s.F0 && (!gg || s.MCRIT == 1)) goto R2;  // no improvement: restart
  NSTALL = 0;
  s.NBAD = 0;

C:
  if (!(gg && s.NBAD == 2)) {
    s.NITER = s.NITER + 1;
    if (s.PRINT_MODE == 1) iteration_line(s.OUT_UNIT, s.NITER, s.FC, s.XC);
    QGR();
    if (s.GG_GO == 0 || s.STOP_FLAG == 1) return;
    if (gg && window_stalled()) {
      note_end(s.RUN_END, RunEnd::NoProgress);
      return;
    }
  }

  // E: the gradient at the new point
  if (gg && s.MCRIT == 0) {
    s.PHASE = 1;
    QUN(s.XC, s.FC);
    s.F2C = s.FC;
  }
  if (gg && s.MCRIT == 1) {
    s.PHASE = 2;
    QUN(s.XC, s.F2C);
  }
  objective_step = gg && s.MCRIT == 1 ? 1 : 0;
  if (gg) {
    QERR(GNEW);
    if (s.NBAD == 2 && s.RVIOL(s.NVERT) == 0.0) return;
    if (s.MCRIT == 1) {
      s.PHASE = 1;
    } else {
      XSAVE = s.XC;
      s.PHASE = 2;
      goto R1;  // a constraint step follows
    }
  }
  if (!gg) QER(s.X0, GNEW);
  if (gg && objective_step != 1) goto B;

  QONVRG(GNEW, KEY);
  if (KEY == 1) {
    iteration_line_echo(s.NITER, s.FC, s.XC);
    return;
  }
  for (int i = 1; i <= s.NX; ++i) {
    YVEC(i) = GNEW(i) - s.GRADW(i);
    s.SVEC(i) = s.XC(i) - s.X0(i);
    s.GRADW(i) = GNEW(i);
    XSAVE(i) = s.X0(i);
    if (!gg) XBASE(i) = s.XC(i);
    s.X0(i) = s.XC(i);
  }
  s.F0 = s.FC;
  switch (MV) {
    case 1: QTBROY(); break;
    case 2: QTNEWP(); break;
    case 3: QTPES2(); break;
    case 4: QTPES3(); break;
    case 5: QTDAVI(); break;
    default: break;
  }
  for (int i = 1; i <= s.NX; ++i) {
    double d = 0.0;
    for (int j = 1; j <= s.NX; ++j) d = d - s.HMAT(i, j) * s.GRADW(j);
    s.DIR(i) = d;
  }
  goto L;

B:
  s.X0 = XSAVE;
  goto R0;
}

// The gradient method ends only when the spread PHI of its window of recent
// points falls below CONVER.
// Mend: objective and constraint steps that undo
// each other (a switching coefficient above 2, which no component of a sum of
// two unit vectors can exceed, leaves the objective side only to feasible
// points) visit the same two points for ever, and PHI never changes → a
// window whose spread has kept its first ten digits for STALL_ITERATIONS
// iterations ends the run with the point reached and its reports.  Counted
// only from iteration 500 on, where the line search's bound PHIMIN changes
// for the last time.
// Mend: steps that go round a cycle of states (the points drifting by a few
// units in their last digits, or round a corner of the feasible region) give
// a spread that goes round as well, never the same for two iterations running,
// and the run went on for ever → an iteration whose spread comes back, to its
// first ten digits, to one of the last CYCLE_WINDOW spreads counts towards the
// same limit.
bool Penalty::window_stalled() {
  constexpr int STALL_ITERATIONS = 1000;
  constexpr double STALL_DIGITS = 1e-10;
  if (s.NITER <= 500) return false;
  const bool kept = std::fabs(s.PHI - stall_phi_) <= STALL_DIGITS * std::fabs(stall_phi_);
  if (!kept) stall_phi_ = s.PHI;
  bool cycling = false;
  for (std::size_t k = 0; k < cycle_filled_ && !cycling; ++k)
    cycling = std::fabs(s.PHI - cycle_phi_[k]) <= STALL_DIGITS * std::fabs(cycle_phi_[k]);
  cycle_phi_[cycle_next_] = s.PHI;
  cycle_next_ = (cycle_next_ + 1) % CYCLE_WINDOW;
  if (cycle_filled_ < CYCLE_WINDOW) cycle_filled_ = cycle_filled_ + 1;
  if (kept || cycling) {
    stall_count_ = stall_count_ + 1;
    return stall_count_ >= STALL_ITERATIONS;
  }
  stall_count_ = 0;
  return false;
}

// The updates from s = SVEC and y = YVEC; the work vectors are formed from
// H before H changes, and a denominator of exactly 0 skips the update.

// Broyden: z = s - Hy, H += z z' / z'y.
void Penalty::QTBROY() {
  Point z;
  double c = 0.0;
  for (int i = 1; i <= s.NX; ++i) {
    double hy = 0.0;
    for (int j = 1; j <= s.NX; ++j) hy = hy + s.HMAT(i, j) * YVEC(j);
    z(i) = s.SVEC(i) - hy;
  }
  for (int i = 1; i <= s.NX; ++i) c = c + z(i) * YVEC(i);
  if (c == 0.0) return;
  for (int i = 1; i <= s.NX; ++i)
    for (int j = 1; j <= s.NX; ++j) s.HMAT(i, j) = s.HMAT(i, j) + z(i) * z(j) / c;
}

// Projective Newton: p = Hy, q = H'y, H -= q p' / y'Hy.
void Penalty::QTNEWP() {
  Point p, q;
  for (int i = 1; i <= s.NX; ++i)
    for (int j = 1; j <= s.NX; ++j) {
      p(i) = p(i) + s.HMAT(i, j) * YVEC(j);
      q(i) = q(i) + s.HMAT(j, i) * YVEC(j);
    }
  double c = 0.0;
  for (int i = 1; i <= s.NX; ++i) c = c + YVEC(i) * p(i);
  if (c == 0.0) return;
  for (int i = 1; i <= s.NX; ++i)
    for (int j = 1; j <= s.NX; ++j) s.HMAT(i, j) = s.HMAT(i, j) - q(i) * p(j) / c;
}

// Pearson 2: z = s - Hy, H += z s' / s'y.
void Penalty::QTPES2() {
  Point z;
  for (int i = 1; i <= s.NX; ++i) {
    double hy = 0.0;
    for (int j = 1; j <= s.NX; ++j) hy = hy + s.HMAT(i, j) * YVEC(j);
    z(i) = s.SVEC(i) - hy;
  }
  double c = 0.0;
  for (int i = 1; i <= s.NX; ++i) c = c + s.SVEC(i) * YVEC(i);
  if (c == 0.0) return;
  for (int i = 1; i <= s.NX; ++i)
    for (int j = 1; j <= s.NX; ++j) s.HMAT(i, j) = s.HMAT(i, j) + z(i) * s.SVEC(j) / c;
}

// Pearson 3: z = s - Hy, q = H'y, H += z q' / q'y.
void Penalty::QTPES3() {
  Point z, q;
  for (int i = 1; i <= s.NX; ++i) {
    double hy = 0.0;
    for (int j = 1; j <= s.NX; ++j) {
      hy = hy + s.HMAT(i, j) * YVEC(j);
      q(i) = q(i) + s.HMAT(j, i) * YVEC(j);
    }
    z(i) = s.SVEC(i) - hy;
  }
  double c = 0.0;
  for (int i = 1; i <= s.NX; ++i) c = c + q(i) * YVEC(i);
  if (c == 0.0) return;
  for (int i = 1; i <= s.NX; ++i)
    for (int j = 1; j <= s.NX; ++j) s.HMAT(i, j) = s.HMAT(i, j) + z(i) * q(j) / c;
}

// Davidon-Fletcher-Powell: a = -Hy, b = H'y, H += s s'/s'y + a b'/b'y.
void Penalty::QTDAVI() {
  Point a, b;
  for (int i = 1; i <= s.NX; ++i)
    for (int j = 1; j <= s.NX; ++j) {
      a(i) = a(i) - s.HMAT(i, j) * YVEC(j);
      b(i) = b(i) + s.HMAT(j, i) * YVEC(j);
    }
  double sigma = 0.0, tau = 0.0;
  for (int i = 1; i <= s.NX; ++i) {
    sigma = sigma + s.SVEC(i) * YVEC(i);
    tau = tau + b(i) * YVEC(i);
  }
  if (sigma == 0.0 || tau == 0.0) return;
  for (int i = 1; i <= s.NX; ++i)
    for (int j = 1; j <= s.NX; ++j)
      s.HMAT(i, j) = s.HMAT(i, j) + s.SVEC(i) * s.SVEC(j) / sigma + a(i) * b(j) / tau;
}

}  // namespace kvam
