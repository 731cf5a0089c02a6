#include "problem/problem.h"

#include <algorithm>
#include <cmath>

#include "common/shared_state.h"
#include "common/signals.h"
#include "problem/gate.h"
#include "textio/text.h"
#include "problem/trace.h"

namespace kvam {

namespace {
// The constants of the built-in objective as the original stores them, not
// the full-precision values: at the origin the objective is 2.718282 - e,
// about 1.7e-7, not 0.
constexpr double PI_STORED = 3.141593;
constexpr double E_STORED = 2.718282;
// The single-precision value nearest to 1e30, compared in double precision.
constexpr double DIVERGENCE_BOUND = 1.0000000150474662e30;
}  // namespace

Problem::Problem(SharedState& st, Text& tx) : s(st), t(tx) {}

void Problem::QROBLM(int K) {
  s.KEYCODE = QLSKEY();
  if (s.KEYCODE != 0) {
    s.STOP_FLAG = 1;
    s.STOP_DIVERGED = 0;
    // A key after a divergence makes the stop the user's, as its notice says.
    if (s.RUN_END == RunEnd::Diverged) s.RUN_END = RunEnd::None;
    note_end(s.RUN_END, RunEnd::Key);
  }
  if (watch != nullptr) watch_request(K);
  if (K == 3) {
    if (s.METHOD == 1 || s.METHOD == 5) s.NFCALL = s.NFCALL + 1;
    const int calls = s.NKCALL;
    QROBLK(s.XEVAL, s.FOBJ, s.NVAR);
    s.CVAL(s.IOBJ) = s.FOBJ;
    if (!observers.empty()) observe(K, {&s.CVAL(s.IOBJ), 1}, s.NKCALL != calls);
    check_divergence();
  } else if (K == 2) {
    QROBLH(s.XEVAL, s.GH, s.NVAR, s.NINEQ);
    for (int i = 1; i <= s.NINEQ; ++i) s.CVAL(s.NEQ + i) = s.GH(i);
    if (!observers.empty()) observe(K, {&s.CVAL(s.NEQ + 1), std::size_t(s.NINEQ)}, true);
  } else {
    QROBLP(s.XEVAL, s.GE, s.NVAR, s.NEQ);
    for (int i = 1; i <= s.NEQ; ++i) s.CVAL(i) = s.GE(i);
    if (!observers.empty()) observe(K, {&s.CVAL(1), std::size_t(s.NEQ)}, true);
  }
}

// The limits of the run: the one reached first raises STOP_FLAG at this
// request and notes its cause.
void Problem::watch_request(int K) {
  GateWatch& w = *watch;
  if (K == 3) ++w.requests;
  // The first stop of the run tells its cause in one line by the report
  // echo rule, and is not the user's (the notice of a user's stop is left
  // out, as after a divergence).
  auto stop = [&](RunEnd why, std::string_view line, Item item) {
    if (s.STOP_FLAG == 1) return;
    s.STOP_FLAG = 1;
    s.STOP_DIVERGED = 1;
    note_end(s.RUN_END, why);
    t.write(s.OUT_UNIT, line, {item});
    if (s.OUT_UNIT != DISPLAY) t.write(CONSOLE, line, {item});
    if (s.OUT_UNIT == DISPLAY) t.write(LOG, line, {item});
  };
  if (K == 3 && w.max_requests > 0 && w.requests >= w.max_requests)
    stop(RunEnd::MaxEvaluations, "(1X,'ДОСТИГНУТ ПРЕДЕЛ ЧИСЛА ВЫЧИСЛЕНИЙ ФУНКЦИИ КАЧЕСТВА -',I12)",
         Item::count(static_cast<std::int32_t>(std::min<long long>(w.max_requests, 2147483647))));
  if (w.timed && std::chrono::steady_clock::now() >= w.deadline)
    stop(RunEnd::MaxSeconds, "(1X,'ДОСТИГНУТ ПРЕДЕЛ ВРЕМЕНИ РАСЧЕТА, СЕКУНД -',F12.3)", w.seconds);
  if (w.cancel != nullptr && w.cancel->load(std::memory_order_relaxed))
    stop(RunEnd::Cancelled, "(1X,'ОПТИМИЗАЦИЯ ПРЕКРАЩЕНА ИЗВНЕ',A)", "");
  if (w.stop_on_signal && g_pending_signal)
    stop(RunEnd::Signal, "(1X,'ОПТИМИЗАЦИЯ ПРЕКРАЩЕНА СИГНАЛОМ',I4)", std::int32_t{g_pending_signal});
}

void Problem::observe(int K, std::span<const double> values, bool computed) {
  for (RequestObserver* o : observers) o->request(K, s.XEVAL, s.NVAR, values, computed);
}

void Problem::attach_trace(Trace* t) {
  std::erase(observers, static_cast<RequestObserver*>(trace));
  trace = t;
  if (t) observers.push_back(t);
}

void Problem::values_at(const Point& X, int N, double& f, Values& G, Values& H) {
  double joint = 0.0;
  PROG_H(X, G, joint, N, 0);
  if (user_) {
    f = user_->objective(X.data());
    if (user_->n_eq > 0) user_->equalities(X.data(), H.data());
  } else {
    PROG_K(X, f, N);
  }
}

void Problem::check_divergence() {
  // A NaN compares as not greater and passes.
  if (std::fabs(s.CVAL(s.IOBJ)) > DIVERGENCE_BOUND) {
    // Mend: the line went to OUT_UNIT alone, which is the log during the start listing, and the
    // run then seemed stopped by the user → it goes by the report echo rule (the console sees
    // it), and the stop is marked as the run's divergence, not the user's.
    const std::string_view line =
        "(1X,'AБCOЛЮTHOE ЗHAЧEHИЕ ФУНКЦИИ KAЧЕСТВА ПPEBЫШAET 10**30 -  ',E10.3)";
    t.write(s.OUT_UNIT, line, {s.CVAL(s.IOBJ)});
    if (s.OUT_UNIT != DISPLAY) t.write(CONSOLE, line, {s.CVAL(s.IOBJ)});
    if (s.OUT_UNIT == DISPLAY) t.write(LOG, line, {s.CVAL(s.IOBJ)});
    // A stop the user asked for stays the user's.
    if (s.STOP_FLAG != 1) s.STOP_DIVERGED = 1;
    s.STOP_FLAG = 1;
    note_end(s.RUN_END, RunEnd::Diverged);
  }
}

double Problem::mapped(const Point& X, int i) const {
  if (s.RUN_MODE == 1 && s.SCALE_ON == 1) return X(i) * s.SCALE(i) + s.SHIFT(i);
  return X(i);
}

void Problem::QROBLH(const Point& X, Values& G, int N, int M) {
  for (int i = 1; i <= N; ++i) {
    s.XH(i) = mapped(X, i);
    s.XJOINT(i) = s.XH(i);
  }
  PROG_H(s.XH, G, s.FJOINT, N, M);
  s.NHCALL = s.NHCALL + 1;
  s.NINCALL = s.NHCALL;
  if (watch_direct) direct_request(2, s.XH, N, {&G(1), static_cast<std::size_t>(M)}, true);
}

void Problem::QROBLK(const Point& X, double& F, int N) {
  for (int i = 1; i <= N; ++i) s.XK(i) = mapped(X, i);
  if (s.EVAL_JOINT == 1) {
    bool same = true;
    for (int i = 1; i <= N; ++i) {
      if (s.XK(i) != s.XJOINT(i)) {
        same = false;
        break;
      }
    }
    // The built-in problem takes the initial FJOINT of 0.0 for an objective
    // asked at the origin before any constraint call; a loaded problem's
    // objective is computed then.
    if (same && (!user_ || s.NHCALL > 0)) {
      F = s.FJOINT;
      if (watch_direct) direct_request(3, s.XK, N, {&F, 1}, false);
      return;
    }
  }
  if (user_) F = user_->objective(s.XK.data());
  else PROG_K(s.XK, F, N);
  s.NKCALL = s.NKCALL + 1;
  if (watch_direct) direct_request(3, s.XK, N, {&F, 1}, true);
}

void Problem::direct_request(int K, const Point& x, int n, std::span<const double> values, bool computed) {
  if (watch != nullptr) watch_request(K);
  for (RequestObserver* o : observers) o->request(K, x, n, values, computed);
}

void Problem::QROBLP(const Point& X, Values& G, int, int NEQ) {
  if (user_ && NEQ > 0) user_->equalities(X.data(), G.data());
  s.NEQCALL = s.NEQCALL + 1;
}

void Problem::PROG_K(const Point& X, double& F, int N) {
  double S1 = 0.0;
  double S2 = 0.0;
  for (int i = 1; i <= N; ++i) {
    S1 = S1 + X(i) * X(i);
    S2 = S2 + std::cos(2.0 * PI_STORED * X(i));
  }
  // The square root applies to 1/N only, not to the sum.
  double A = std::exp(-(0.2 * std::sqrt(1.0 / N) * S1));
  F = -20.0 * A - std::exp(S2 / N) + 20.0 + E_STORED;
}

void Problem::PROG_H(const Point& X, Values& G, double& F, int N, int) {
  if (user_) {
    user_constraints(X, G, F, N);
    return;
  }
  for (int i = 1; i <= N; ++i) {
    G(2 * i - 1) = 30.0 - X(i);
    G(2 * i) = X(i) + 30.0;
  }
  if (s.EVAL_JOINT == 1) PROG_K(X, F, N);
}

// Kept out of line, so that the built-in problem's routines stay as small as
// they were.
void Problem::user_constraints(const Point& X, Values& G, double& F, int N) {
  const UserProblem& u = *user_;
  user_->inequalities(X.data(), G.data());
  int k = u.n_ineq;
  for (int i = 1; i <= N; ++i) {
    const std::size_t j = static_cast<std::size_t>(i - 1);
    if (std::isfinite(u.upper[j])) G(++k) = u.upper[j] - X(i);
    if (std::isfinite(u.lower[j])) G(++k) = X(i) - u.lower[j];
  }
  if (s.EVAL_JOINT == 1) F = user_->objective(X.data());
}

void Problem::QXGXGX(const Point& X, Point& G, int) {
  if (user_ && user_->has_gradient()) user_->gradient(X.data(), G.data());
}

void Problem::use(std::unique_ptr<UserProblem> p) {
  user_ = std::move(p);
  for (int i = 1; i <= user_->n; ++i) {
    const std::size_t j = static_cast<std::size_t>(i - 1);
    s.XLO0(i) = user_->lower[j];
    s.XHI0(i) = user_->upper[j];
    s.XPROG(i) = user_->start[j];
  }
}

std::int16_t Problem::look_at_keys() {
  std::int16_t code = 0;
  bool pause = false;
  if (t.key_waiting()) {
    int key = t.read_key();
    if (key == ' ') pause = true;
    else if (key == '9') code = 9;
    else if (key == '8') code = 8;
    else if (key == '1') code = 1;
  }
  if (pause) {
    t.notice("paused - press Enter to go on");
    t.wait_enter();
  }
  // In the population search 8 and 9 change the jump scale; only 1 stops it.
  if (code == 1 || (code != 0 && s.RUN_MODE != 1)) t.notice("stop requested");
  if (code == 0 && watch_direct && s.STOP_FLAG == 1) code = 1;
  return code;
}

void Problem::QODSBS() {
  s.NEQCALL = 0;
  s.NINCALL = 0;
}

}  // namespace kvam
