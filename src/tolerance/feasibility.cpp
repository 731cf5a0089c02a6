// QEASBL: the feasibility search FEASBL.  Moves the point in XEVAL until its
// violation measure sqrt(T) is no larger than PHI, minimizing T over all
// NVAR variables with a Nelder-Mead simplex in XSIMP.  The first collapse of
// the simplex restarts it with contraction 0.8 and size 20 PHI; every later
// collapse runs the coordinate golden-section search, and the third
// unsuccessful one gives up (PHIMIN = 1e-32 tells the caller to stop).
#include <cmath>
#include <vector>

#include "common/shared_state.h"
#include "criterion/criterion.h"
#include "textio/text.h"
#include "tolerance/tolerance.h"

namespace kvam {

namespace {
constexpr double BETA_RAISED = 0.800000011920929;   // 0.8 in single precision
constexpr double GIVE_UP = 1.000000023742228e-32;   // 1e-32 in single precision
// Iterations per vertex without a lower sum after which the simplex counts as
// collapsed: a simplex that still works lowers its best sum far more often.
constexpr int STALL_PER_VERTEX = 100;
}  // namespace

// T(slot): the violation sum of the point now in XEVAL, filed as TV(slot).
void Tolerance::evaluate_T(int slot) {
  s.KQ = slot;
  criterion.QUMR();
}

// In: XEVAL (the point), KF (the slot of POLY for the result), PHI, STEP
// (edge of the first simplex), PRINT_MODE, STOP_FLAG, METHOD.
// Out: POLY(KF) and XEVAL the point found (or reached), RVIOL(KF), PHIMIN on
// failure or stop, DIMF = NVAR, STEP changed.
void Tolerance::QEASBL() {
  const int N = s.NVAR;
  const int C = N + 2, R = N + 3, E = N + 4;
  auto& X = s.XSIMP;
  auto& T = s.TV;
  auto to_xeval = [&](int slot) {
    for (int i = 1; i <= N; ++i) s.XEVAL(i) = X(slot, i);
  };

  // 1. Entry.
  fa_ = 1.0;
  fb_ = 0.5;
  fg_ = 2.0;
  s.DIMF = N;
  iter_ = 0;
  restarts_ = 0;

  enum class Exit { Saving, Plain };
  Exit exit = Exit::Plain;

  // 10. Giving up: the run must stop (PHIMIN), with the report of the point
  // in XEVAL; the caller then takes the saving exit.
  auto give_up = [&] {
    s.PHIMIN = GIVE_UP;
    note_end(s.RUN_END, RunEnd::FeasibilityFailed);
    t.write(s.OUT_UNIT, "(/,1X,'* * * * * * ПOДПPOГPAMMA FEASBL HE MOЖET HAЙTИ ДOПУCTИMУЮ TOЧKУ * * * * * *')");
    t.write(s.OUT_UNIT, "(/,/,1X,'HEBOЗMOЖHO УДOBЛETBOPИTЬ HAPУШEHHOE OГPAHИЧEHИE ИCXOДЯ ИЗ ЭTOГO BEKTOPA',/,' ПOИCK CЛEДУET ПPEKPATИTЬ, BЫБPATЬ HOBЫЙ BEКТOP И ПOBTOPИTЬ PEШEHИE BHOBЬ')");
    std::vector<Item> x;
    append(x, s.XEVAL, 1, N);
    t.write(s.OUT_UNIT, layout_of("(/,' BEKTOP ДЛЯ KOTOPOГO OГPAHИЧEHИЯ HE MOГУT БЫTЬ УДOBЛETBOPEHЫ ',/,(1X,3E25.16))"), x);
    t.write(s.OUT_UNIT, "(/,1X,'KPИTEPИЙ ДOПУCKA =',E25.16,/,1X,'CУMMA HAPУШEHHЫX OГPAHИЧEHИЙ = ',E25.16)",
            {s.PHI, s.RVIOL(s.KF)});
  };

  for (bool restart = true;;) {
    // 2. (Re)start.
    if (restart) {
      criterion.QTART();
      for (int kk = 1; kk <= N + 1; ++kk) {
        to_xeval(kk);
        evaluate_T(kk);
      }
      restart = false;
      simplex_watch_.reset();
      best_t_ = INFINITY;
      stall_ = 0;
    }

    // 3. Iteration.
    if (s.STOP_FLAG == 1) {
      s.PHIMIN = GIVE_UP;
      note_end(s.RUN_END, RunEnd::FeasibilityFailed);
      exit = Exit::Saving;
      break;
    }

    // 4. Ranking: ties keep the earlier slot.
    ih_ = 1;
    th_ = T(1);
    il_ = 1;
    tl_ = T(1);
    for (int kk = 2; kk <= N + 1; ++kk) {
      if (T(kk) > th_) {
        ih_ = kk;
        th_ = T(kk);
      }
      if (T(kk) < tl_) {
        il_ = kk;
        tl_ = T(kk);
      }
    }
    if (tl_ < best_t_) {
      best_t_ = tl_;
      stall_ = 0;
    } else {
      stall_ = stall_ + 1;
    }

    // 5. Reflection through the centroid of all vertices but the highest.
    for (int i = 1; i <= N; ++i) {
      double sum = 0.0;
      for (int kk = 1; kk <= N + 1; ++kk) sum = sum + X(kk, i);
      X(C, i) = (sum - X(ih_, i)) * (1 / s.DIMF);
      X(R, i) = X(C, i) + fa_ * (X(C, i) - X(ih_, i));
    }
    to_xeval(R);
    evaluate_T(R);


    // 6. Move.
    auto take = [&](int to, int from) {
      for (int i = 1; i <= N; ++i) X(to, i) = X(from, i);
      T(to) = T(from);
    };
    auto replace_by_reflected = [&] {
      take(ih_, R);
      to_xeval(ih_);
      s.RVIOL(s.KF) = std::sqrt(T(R));
    };
    bool reflect = false;
    if (T(R) < tl_) {
      for (int i = 1; i <= N; ++i) X(E, i) = X(C, i) + fg_ * (X(R, i) - X(C, i));
      to_xeval(E);
      evaluate_T(E);
      if (T(E) < tl_) {
        take(ih_, E);
        to_xeval(ih_);
        s.RVIOL(s.KF) = std::sqrt(T(E));
      } else {
        reflect = true;
      }
    } else {
      is_ = ih_ == 1 ? 2 : 1;
      ts_ = T(is_);
      for (int kk = 1; kk <= N + 1; ++kk) {
        if (kk != ih_ && T(kk) > ts_) {
          is_ = kk;
          ts_ = T(kk);
        }
      }
      if (std::isinf(T(R)) && std::isinf(ts_)) {
        // Mend: with the violation sums of the reflected point and of the two highest vertices
        // overflowed (constraints beyond about 1e74) the reflection would be taken and undone
        // forever → FEASBL gives up from the lowest vertex.
        to_xeval(il_);
        s.RVIOL(s.KF) = std::sqrt(tl_);
        give_up();
        exit = Exit::Saving;
        break;
      }
      if (T(R) <= ts_) {
        reflect = true;
      } else {
        // Contraction.
        if (T(R) <= th_)
          for (int i = 1; i <= N; ++i) X(ih_, i) = X(R, i);
        for (int i = 1; i <= N; ++i) X(E, i) = X(C, i) + fb_ * (X(ih_, i) - X(C, i));
        to_xeval(E);
        evaluate_T(E);
        if (th_ > T(E)) {
          take(ih_, E);
        } else {
          // Shrink towards the lowest vertex.
          for (int kk = 1; kk <= N + 1; ++kk)
            for (int i = 1; i <= N; ++i) X(kk, i) = (X(kk, i) + X(il_, i)) * 0.5;
          for (int kk = 1; kk <= N + 1; ++kk) {
            to_xeval(kk);
            evaluate_T(kk);
          }
        }
        // The lowest vertex again; here ties go to the later slot.
        il_ = 1;
        tl_ = T(1);
        for (int kk = 2; kk <= N + 1; ++kk) {
          if (T(kk) <= tl_) {
            il_ = kk;
            tl_ = T(kk);
          }
        }
        s.RVIOL(s.KF) = std::sqrt(T(il_));
        to_xeval(il_);
      }
    }
    if (reflect) replace_by_reflected();

    // 7. Collapse test.
    iter_ = iter_ + 1;
    // Mend: a simplex on a violation sum too flat for its size (a vertex
    // 1e15 out, edges of 0.1) reflects a tied vertex back and forth, and the
    // literal search repeats the same states for ever → a simplex whose
    // vertices and sums come back bit for bit is treated as collapsed, so the
    // search goes on by its own fallbacks (a larger restart, the coordinate
    // search, and giving up after the third failure).
    simplex_state_.clear();
    for (int kk = 1; kk <= N + 1; ++kk) {
      for (int i = 1; i <= N; ++i) simplex_state_.push_back(X(kk, i));
      simplex_state_.push_back(T(kk));
    }
    bool repeating = simplex_watch_.repeated(simplex_state_);
    // Mend: with one coordinate far out (1e30 beside a simplex edge of 0.1)
    // every vertex has the same sum, and the simplex wanders along the other
    // coordinates without ever repeating itself or collapsing, evaluating
    // for ever → a simplex whose best sum has not fallen for 100 iterations
    // per vertex is treated as collapsed as well.
    const bool stalled = stall_ > STALL_PER_VERTEX * (N + 1);
    if (repeating || stalled || coincident(C, N + 1, X)) {
      stall_ = 0;
      best_t_ = tl_;
      if (fb_ < BETA_RAISED) {
        fb_ = BETA_RAISED;
        s.STEP = 20 * s.PHI;
        restart = true;
        continue;
      }
      if (s.PRINT_MODE == 3) {
        t.write(s.OUT_UNIT, "(1X,'MHOГOГPAHHИK CЖAЛCЯ NELDER-MID - FEASBL')");
        t.write(s.OUT_UNIT, "(1X,'ИДET OПTИMИЗAЦИЯ ПO METOДУ ЗOЛOTOГO CEЧEHИЯ B ПPOГPAMMЕ FEASBL ')");
      }
      if (!coordinate_search()) {
        fb_ = BETA_RAISED;
        restarts_ = restarts_ + 1;
        s.STEP = 10 * s.PHI;
        if (restarts_ == 3) {
          give_up();
          exit = Exit::Saving;
          break;
        }
        restart = true;
        continue;
      }
    } else {
      // 8. No collapse.
      for (int i = 1; i <= N; ++i) s.POLY(s.KF, i) = s.XEVAL(i);
      if (iter_ >= 2 * (N + 1)) {
        iter_ = 0;
        to_xeval(C);
        evaluate_T(C);
        double sum = 0.0;
        for (int kk = 1; kk <= N + 1; ++kk) sum = sum + (T(kk) - T(C)) * (T(kk) - T(C));
        double spread = std::sqrt(sum) * (1 / (s.IQ_FIRST * s.DIMF));
        if (s.PRINT_MODE == 3) {
          t.write(s.OUT_UNIT, "(1X,' ИДET OПTИMИЗAЦИЯ ПO METOДУ HEЛДEPA И MИДA B ПPOГPAMME FEASBL',/,' ПEЧATЬ ЧEPEЗ (2*NX) ШAГOB ')");
          t.write(s.OUT_UNIT, "(1X,' ПEЧATЬ квадратов CУMMЫ HAPУШЕН. OГPAHИЧEHИЙ,CPEДHEГO PACCT. OT ЦEHTPA TЯЖECTИ И',/,' KOOPДИHAT MHOГOГPAHHИKA ')");
          std::vector<Item> v;
          append(v, T, 1, N + 2);
          v.emplace_back(spread);
          t.write(s.OUT_UNIT, layout_of("(1X,5E16.8)"), v);
          v.clear();
          for (int kk = 1; kk <= N + 2; ++kk)
            append(v, X, kk, 1, N);
          t.write(s.OUT_UNIT, layout_of("(1X,3E25.16)"), v);
        }
      }
    }

    // 9. Success test.
    if (s.RVIOL(s.KF) <= s.PHI) {
      // 12. Success; the interpolation only without equality constraints and
      // outside the gradient-random search.
      if (s.NEQ == 0 && s.METHOD != 2 && s.METHOD != 5)
        exit = interpolation(il_) ? Exit::Saving : Exit::Plain;
      break;
    }
  }

  // 11. Saving exit, 13. exit.
  if (exit == Exit::Saving)
    for (int i = 1; i <= N; ++i) s.POLY(s.KF, i) = s.XEVAL(i);
  for (int i = 1; i <= N; ++i) s.XEVAL(i) = s.POLY(s.KF, i);
  if (s.PRINT_MODE == 3) t.write(s.OUT_UNIT, "(30X,'BЫXOД ИЗ ПPOГPAMMЫ FEASBL ')");
  fb_ = 0.5;
}

}  // namespace kvam
