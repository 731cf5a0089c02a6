// QID: the flexible tolerance method.  A flexible polyhedron of r + 1
// vertices (r = NVAR - NEQ) is reflected, expanded, contracted and shrunk on
// objective values alone, while the tolerance criterion PHI, which only
// decreases, decides which points count as nearly feasible: a point whose
// violation measure is not below PHI is first moved inside by FEASBL.
#include <cmath>
#include <cstdint>
#include <vector>

#include "common/shared_state.h"
#include "criterion/criterion.h"
#include "problem/problem.h"
#include "prompts/prompts.h"
#include "report/reports.h"
#include "textio/text.h"
#include "tolerance/tolerance.h"
#include "tolerance/decimal_scale.h"

namespace kvam {

namespace {
// Single-precision constants of the original, as the doubles they widen to.
constexpr double FIVE_PERCENT = 0.05000000074505806;
constexpr double BETA_RAISED = 0.800000011920929;
constexpr double SQRT2 = 1.4142135381698608;
constexpr double COINCIDENT = 9.9999998245167e-15;  // 1e-14
constexpr double STOP_LIMIT = 1.0000000031710769e-29;  // 1e-29: FEASBL ordered a stop

constexpr const char* STAR_LINE = "(/,20X,' * * * * * * * * * * * * * * * * * * * * * * * *')";
constexpr const char* COUNT_LINE = "(/,5X,'KOЛИЧECTBO PACЧETOB =',I5,'     KPИTEPИЙ ДOПУCKA =',E25.15)";
}  // namespace

Tolerance::Tolerance(SharedState& st, Text& tx, Problem& pr, Questions& pp, Criterion& cr,
                     Reports& rp)
    : s(st), t(tx), problem(pr), questions(pp), criterion(cr), reports(rp) {}

// The coincidence test of the polyhedron (and of FEASBL's simplex): for every
// coordinate the spread of the vertices about the centroid, scaled to the
// centroid's decimal magnitude, is below 1e-14, i.e. the vertices agree to
// about 13 significant digits.  A centroid coordinate of exactly 0 fails.
bool Tolerance::coincident(int centroid, int vertices, const PointTable& p) const {
  for (int i = 1; i <= s.NVAR; ++i) {
    double c = p(centroid, i);
    double a = std::fabs(c);
    if (a == 0.0) return false;
    double sum = 0.0;
    for (int kk = 1; kk <= vertices; ++kk) sum = sum + (p(kk, i) - c) * (p(kk, i) - c);
    double sigma = std::sqrt(sum / vertices);
    sigma = decimal_scale(c, sigma);
    if (sigma >= COINCIDENT) return false;
  }
  return true;
}

// Evaluate a slot: its violation measure first (FEASBL moves it inside when
// it is not below PHI), then its objective.  False when FEASBL ordered the
// run to stop.
bool Tolerance::evaluate(int slot) {
  for (int i = 1; i <= s.NVAR; ++i) s.XEVAL(i) = s.POLY(slot, i);
  s.KQ = slot;
  criterion.QUMR();
  s.RVIOL(slot) = std::sqrt(s.SVIOL);
  if (!(s.RVIOL(slot) <= rviol_max_)) rviol_max_ = s.RVIOL(slot);
  if (s.RVIOL(slot) >= s.PHI) {
    s.KF = slot;
    QEASBL();
    if (s.PHIMIN < STOP_LIMIT) return false;
  }
  problem.QROBLM(3);
  s.FPOLY(slot) = s.CVAL(s.IOBJ);
  return true;
}

void Tolerance::take(int to, int from) {
  for (int i = 1; i <= s.NVAR; ++i) s.POLY(to, i) = s.POLY(from, i);
  s.RVIOL(to) = s.RVIOL(from);
  s.FPOLY(to) = s.FPOLY(from);
}

// The one final report of a run: finished (PHI below the desired accuracy)
// or unfinished (key stop, divergence, or FEASBL gave up).
void Tolerance::final_report(bool finished) {
  t.write(s.OUT_UNIT, "(/,'OБЩEE KOЛИЧECTBO PACЧETOB =',I5,'  KPИTEPИЙ ДOПУCKA =',E25.15)",
          {Item::count(s.NITER), s.PHI});
  reports.QRITEX();
  if (!low_set_) {
    // Stopped before the first ranking of the vertices: the final report
    // names the start vertex r + 1, which then holds the point reached
    // (QRITEX has just evaluated its objective).
    s.LOWX = r_ + 1;
    for (int i = 1; i <= s.NVAR; ++i) s.POLY(s.LOWX, i) = s.XEVAL(i);
    s.FPOLY(s.LOWX) = s.CVAL(s.IOBJ);
  }
  if (finished) t.write(s.OUT_UNIT, "(/,/,1X,' ЭTO OKOHЧATEЛЬHЫE OTBETЫ ')");
  else t.write(s.OUT_UNIT, "(/,/,1X,' ЭTO HEOKOHЧATEЛЬHЫE OTBETЫ ')");
}

// Mend: a polyhedron that has coincided as far as the numbers allow repeats
// the same iterations, its tolerance held at PHIMIN, and only the halving of
// PHIMIN at the print step can still bring the run to its end; with a print
// step near the largest integer that halving comes once in 2^31 iterations
// and the run never ends (NITER would overflow first), printing the
// coincidence notice every iteration → once the state at the top of an
// iteration (vertices, their values and violations, the centroid, BETA, PHI,
// PHIMIN) has come back bit for bit, the iterations ahead are known up to the
// halving after which the run would end, or after which PHIMIN would reach a
// violation met in the cycle (a FEASBL call could then change the course);
// when that iteration lies beyond the largest count, the run stops unfinished
// now, with its reports.  Runs that can end go on exactly as before.
bool Tolerance::cannot_end() {
  if (s.PHIMIN != phimin_watched_) {
    poly_watch_.reset();
    phimin_watched_ = s.PHIMIN;
    rviol_max_ = 0.0;
  }
  const int V = r_ + 1, C = r_ + 2;
  poly_state_.clear();
  for (int kk = 1; kk <= V; ++kk) {
    for (int i = 1; i <= s.NVAR; ++i) poly_state_.push_back(s.POLY(kk, i));
    poly_state_.push_back(s.FPOLY(kk));
    poly_state_.push_back(s.RVIOL(kk));
  }
  for (int i = 1; i <= s.NVAR; ++i) poly_state_.push_back(s.POLY(C, i));
  poly_state_.push_back(beta_);
  poly_state_.push_back(s.PHI);
  poly_state_.push_back(s.PHIMIN);
  if (!poly_watch_.repeated(poly_state_)) return false;

  // The iterations ahead, as step 7.7 counts them: iteration j (NITER after
  // its increment) raises the print counter and, when it reaches the print
  // step, halves PHIMIN from iteration 1500 on; PHI takes the new PHIMIN in
  // the next iteration, whose end test may then hold.
  constexpr std::int64_t LAST = 2147483647;
  const std::int64_t period = print_step_ > 1 ? print_step_ : 1;
  std::int64_t j = s.NITER + 1;
  std::int64_t count = print_count_ + 1;
  if (count < print_step_) j = j + (print_step_ - count);
  double phimin = s.PHIMIN;
  for (; j <= LAST; j = j + period) {
    if (j < 1500) continue;
    phimin = phimin / 2;
    if (phimin < s.CONVER || phimin <= rviol_max_) return j + 1 > LAST;
  }
  return true;
}

// QID.  In: NVAR, NEQ, NINEQ, SIZE (t), CONVER, PRINT_MODE, XEVAL (the start
// point).  Out: POLY, FPOLY, RVIOL, LOWX (the best vertex), PHI, PHIMIN,
// NITER, NFCALL.  Ends with "ЭTO OKOHЧATEЛЬHЫE OTBETЫ" when PHI falls below
// CONVER, with "ЭTO HEOKOHЧATEЛЬHЫE OTBETЫ" on a stop.
void Tolerance::QID() {
  const int N = s.NVAR;
  const int m = s.NEQ;
  low_set_ = false;

  // 1. Title and print step.
  reports.echo("(/,/,27X,'METOД CKOЛЬЗЯЩEГO ДOПУCKA',/)");
  if (s.PRINT_MODE != 2) questions.ask(28, {print_step_}, [] { return true; });

  // 2. Coefficients and the parameter block.
  alpha_ = 1.0;
  beta_ = 0.5;
  gamma_ = 2.0;
  s.NFCALL = 0;
  s.STEP = s.SIZE;
  t.write(s.OUT_UNIT, "(1X,2(/))");
  t.write(s.OUT_UNIT, "(/,1X,'KOЛИЧECTBO HEЗABИCИMЫX ПEPEMEHHЫX  ',T55,I5,/,1X,'KOЛИЧECTBO OГPAHИЧEHИЙ B BИДE PABEHCTB  ',T55,I5,/,1X,'KOЛИЧECTBO OГPAHИЧEHИЙ B BИДE HEPABEHCTB  ',T55,I5,/,1X,'HAЧAЛЬHOЙ ДОПУСК',T55,E25.15,/,1X,'ЖEЛAEMAЯ TOЧНОСТЬ',T55,E25.15)",
          {N, m, s.NINEQ, s.SIZE, s.CONVER});

  // 3. Slots: vertices 1..r+1, centroid r+2, reflection r+3, expansion or
  // contraction r+4.
  r_ = N - m;
  const int r = r_, V = r + 1, C = r + 2, R = r + 3, E = r + 4;
  s.DIMF = r;
  s.NITER = 1;
  print_count_ = 1;
  std::vector<Item> x;
  append(x, s.XEVAL, 1, N);
  t.write(s.OUT_UNIT, "(/,' HAЧAЛЬHЫЙ BEKTOP BЫБPAHHЫЙ ПOЛЬЗОВАТЕЛЕМ')");
  t.write(s.OUT_UNIT, layout_of("(1X,3E26.15)"), x);

  // 4. Initial tolerance.
  s.PHI = 2 * (m + 1) * s.STEP;
  s.PHIMIN = s.PHI;
  s.KQ = V;
  criterion.QUMR();
  s.RVIOL(V) = std::sqrt(s.SVIOL);
  t.write(s.OUT_UNIT, "(/,1X,'KPИTEPИЙ HAЧAЛЬHOГO ДOПУCKA    ',E25.15,/,1X,'CУMMA HAPУШEHHЫX OГPAHИЧEHИЙ     ',E25.15)",
          {s.PHI, s.RVIOL(V)});
  if (s.RVIOL(V) >= s.PHI) {
    reports.QRITE1();
    t.write(s.OUT_UNIT, "(/,' HAЧAЛЬHЫЙ BEKTOP X HE УДOBЛETBOPЯET KPИTEPИЮ ДOПУCKA ')");
    s.KF = V;
    s.STEP = FIVE_PERCENT * s.PHI;
    QEASBL();
    t.write(s.OUT_UNIT, "(/,' BEKTOP HAЙДEHHЫЙ ПPOГPAMMOЙ,KOTOPЫЙ УДOBЛETBOPЯET HAЧAЛЬHOMУ ДOПУCKУ ')");
    x.clear();
    append(x, s.POLY, V, 1, N);
    t.write(s.OUT_UNIT, layout_of("(1X,3E26.15)"), x);
    t.write(s.OUT_UNIT, "(' CУMMA HAPУШEHHЫX OГPAHИЧEHИЙ = ',E25.15)", {s.RVIOL(V)});
    if (s.PHIMIN < STOP_LIMIT) return final_report(false);
  }

  // 5. The set-up report.
  t.write(s.OUT_UNIT, STAR_LINE);
  t.write(s.OUT_UNIT, COUNT_LINE, {Item::count(s.NITER), s.PHI});
  reports.QRITEX();

  // 6. The polyhedron, centred on XEVAL with the size and dimension that
  // STEP and DIMF hold now (FEASBL leaves DIMF = N and may change STEP).
  {
    double n = s.DIMF;
    double sv = s.STEP;
    double D1 = (std::sqrt(n + 1) + n - 1) * sv / (n * SQRT2);
    double D2 = (std::sqrt(n + 1) - 1) * sv / (n * SQRT2);
    double c = ((n - 1) * D2 + D1) / (n + 1);
    for (int i = 1; i <= N; ++i) s.XEVAL(i) = s.XEVAL(i) - c;
  }
  s.STEP = s.SIZE;
  criterion.QTART();
  for (int kk = 1; kk <= V; ++kk)
    for (int i = 1; i <= N; ++i) s.POLY(kk, i) = s.XSIMP(kk, i);
  for (int kk = 1; kk <= V; ++kk)
    if (!evaluate(kk)) return final_report(false);

  // 7. Iterations.
  const double r_inv = 1.0 / r;
  const double phi_scale = static_cast<double>(m + 1) / static_cast<double>(r + 1);
  poly_watch_.reset();
  phimin_watched_ = s.PHIMIN;
  rviol_max_ = 0.0;
  for (;;) {
    s.STEP = FIVE_PERCENT * s.PHI;
    if (s.STOP_FLAG == 1) return final_report(false);
    // Mend: an overflowed tolerance could never fall below the accuracy → the run stops unfinished.
    if (std::isinf(s.PHI) || cannot_end()) {
      note_end(s.RUN_END, RunEnd::NoProgress);
      return final_report(false);
    }
    s.NITER = s.NITER + 1;
    if (s.NITER != 2 && coincident(C, V, s.POLY)) {
      if (beta_ < BETA_RAISED) {
        beta_ = BETA_RAISED;
      } else if (beta_ == BETA_RAISED && (s.PRINT_MODE == 1 || s.PRINT_MODE == 3)) {
        t.write(s.OUT_UNIT, "(1X,39('*!'),/,1X,'ПAPAMETP CЖATИЯ BETA ПPИ OПTИMИЗAЦИИ ФУHKЦИИ KAЧECTBA CTAЛ PABHЫM 0,8',/,1X,'OБHAPУЖEHO COBПAДEHИE KOOPДИHAT MHOГOГPAHHИKA ПO 13 ЗHAKAM',/,' ECTЬ CMЫCЛ ПPEKPATИTЬ PEШEHИE',/,39('!*'))");
      }
    }

    // 7.3 The highest vertex, 7.4 the lowest one (inside the tolerance).
    high_ = 1;
    for (int kk = 2; kk <= V; ++kk)
      if (s.FPOLY(kk) >= s.FPOLY(high_)) high_ = kk;
    for (;;) {
      low_ = 1;
      for (int kk = 2; kk <= V; ++kk)
        if (s.FPOLY(kk) <= s.FPOLY(low_)) low_ = kk;
      for (int i = 1; i <= N; ++i) s.XEVAL(i) = s.POLY(low_, i);
      s.KQ = low_;
      criterion.QUMR();
      s.RVIOL(low_) = std::sqrt(s.SVIOL);
      if (!(s.RVIOL(low_) <= rviol_max_)) rviol_max_ = s.RVIOL(low_);
      if (s.RVIOL(low_) < s.PHI) break;
      s.KF = low_;
      QEASBL();
      if (s.PHIMIN < STOP_LIMIT) return final_report(false);
      problem.QROBLM(3);
      s.FPOLY(low_) = s.CVAL(s.IOBJ);
    }
    s.LOWX = low_;
    low_set_ = true;
    const int H = high_, L = low_;

    // 7.5 The centroid of all vertices but the highest.
    for (int i = 1; i <= N; ++i) {
      double sum = 0.0;
      for (int kk = 1; kk <= V; ++kk) sum = sum + s.POLY(kk, i);
      s.POLY(C, i) = (sum - s.POLY(H, i)) * r_inv;
    }

    // 7.6 The new tolerance, never above the smallest so far.
    phi_old_ = s.PHI;
    double sum = 0.0;
    for (int kk = 1; kk <= V; ++kk)
      for (int i = 1; i <= N; ++i) sum = sum + (s.POLY(kk, i) - s.POLY(C, i)) * (s.POLY(kk, i) - s.POLY(C, i));
    s.PHI = phi_scale * std::sqrt(sum);
    if (s.PHI < s.PHIMIN) s.PHIMIN = s.PHI;
    else s.PHI = s.PHIMIN;

    // 7.7 The periodic report.
    print_count_ = print_count_ + 1;
    if (print_count_ >= print_step_) {
      if (s.NITER >= 1500) s.PHIMIN = s.PHIMIN / 2;
      print_count_ = 0;
      if (s.PRINT_MODE == 1 || s.PRINT_MODE == 3) {
        t.write(s.OUT_UNIT, STAR_LINE);
        t.write(s.OUT_UNIT, COUNT_LINE, {Item::count(s.NITER), phi_old_});
      }
      s.CVAL(s.IOBJ) = s.FPOLY(L);
      if (s.PRINT_MODE == 1 || s.PRINT_MODE == 3) reports.QRITE2();
    }

    // 7.8 Convergence.
    if (s.PHI < s.CONVER) return final_report(true);

    // 7.9 The second highest vertex.
    second_ = H == 1 ? 2 : 1;
    for (int kk = 1; kk <= V; ++kk)
      if (kk != H && s.FPOLY(kk) >= s.FPOLY(second_)) second_ = kk;
    const int S = second_;

    // 7.10 Reflection.
    for (int i = 1; i <= N; ++i)
      s.POLY(R, i) = s.POLY(C, i) + alpha_ * (s.POLY(C, i) - s.POLY(H, i));
    if (!evaluate(R)) return final_report(false);

    if (s.FPOLY(R) < s.FPOLY(L)) {
      // 7.11 Expansion.
      for (int i = 1; i <= N; ++i)
        s.POLY(E, i) = s.POLY(R, i) + gamma_ * (s.POLY(R, i) - s.POLY(C, i));
      if (!evaluate(E)) return final_report(false);
      if (s.FPOLY(L) >= s.FPOLY(E)) take(H, E);
      else take(H, R);
      continue;
    }
    if (s.FPOLY(R) < s.FPOLY(S)) {
      take(H, R);  // 7.13
      continue;
    }
    // 7.12 Contraction.
    if (s.FPOLY(R) <= s.FPOLY(H))
      for (int i = 1; i <= N; ++i) s.POLY(H, i) = s.POLY(R, i);
    for (int i = 1; i <= N; ++i)
      s.POLY(E, i) = (1 - beta_) * s.POLY(C, i) + beta_ * s.POLY(H, i);
    if (!evaluate(E)) return final_report(false);
    if (s.FPOLY(H) > s.FPOLY(E)) {
      take(H, E);
      continue;
    }
    // Shrink towards the lowest vertex.
    for (int kk = 1; kk <= V; ++kk)
      for (int i = 1; i <= N; ++i) s.POLY(kk, i) = (s.POLY(kk, i) + s.POLY(L, i)) * 0.5;
    for (int kk = 1; kk <= V; ++kk)
      if (!evaluate(kk)) return final_report(false);
  }
}

}  // namespace kvam
