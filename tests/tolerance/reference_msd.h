// A second, plain rendering of the flexible tolerance method for a start
// strictly inside the box of the built-in problem, with no equality
// constraints, where every point the method visits stays feasible (the
// violation sum is 0, so the feasibility search is never entered).  It
// follows the method's steps with its own data layout, to pin the number of
// iterations, the number of objective evaluations, the tolerance criterion
// and the best vertex of a run exactly.  The print step only matters through
// its counter: from iteration 1500 on, every time the counter reaches the
// step, the smallest tolerance so far is halved (nothing is printed here).
#pragma once

#include <cmath>
#include <vector>

#include "problem/problem.h"

namespace kvam::test {

struct MsdResult {
  int niter = 0;
  int nfcall = 0;     // as reported after the final listing
  double phi = 0.0;   // the criterion of the final report
  std::vector<double> best;
  double fbest = 0.0;
  bool inside = true;  // every visited point stayed in the box
  int reports = 0;     // periodic reports (print modes 1 and 3)
};

inline MsdResult reference_msd(int N, double t, double conver, const std::vector<double>& x0,
                               int print_step = 0) {
  using V = std::vector<double>;
  MsdResult res;
  auto f = [&](const V& x) {
    Point p;
    for (int i = 0; i < N; ++i) {
      p(i + 1) = x[i];
      if (!(x[i] >= -30.0 && x[i] <= 30.0)) res.inside = false;
    }
    double v = 0.0;
    Problem::PROG_K(p, v, N);
    ++res.nfcall;
    return v;
  };
  const double sq2 = 1.4142135381698608;
  const int nv = N + 1;  // vertices
  const double n = N;

  f(x0);  // the listing of the set-up report evaluates the start point
  res.nfcall = 0;
  f(x0);

  // The polyhedron: a regular simplex of edge t whose first vertex is the
  // start point moved back by the offset c in every coordinate.
  double D1 = (std::sqrt(n + 1) + n - 1) * t / (n * sq2);
  double D2 = (std::sqrt(n + 1) - 1) * t / (n * sq2);
  double c = ((n - 1) * D2 + D1) / (n + 1);
  double q = t / (n * sq2);
  double d1 = (std::sqrt(n + 1) + n - 1) * q;
  double d2 = (std::sqrt(n + 1) - 1) * q;
  std::vector<V> P(nv, V(N));
  for (int k = 0; k < nv; ++k)
    for (int i = 0; i < N; ++i) P[k][i] = (x0[i] - c) + (k == 0 ? 0.0 : (i == k - 1 ? d1 : d2));
  V F(nv);
  for (int k = 0; k < nv; ++k) F[k] = f(P[k]);

  double phi = 2 * t, phimin = phi, beta = 0.5;
  V cen(N, 0.0);
  int niter = 1;
  int counter = 1;
  for (;;) {
    ++niter;
    if (niter != 2) {
      bool all = true;
      for (int i = 0; i < N && all; ++i) {
        double a = std::fabs(cen[i]);
        if (a == 0.0) { all = false; break; }
        double ss = 0.0;
        for (int k = 0; k < nv; ++k) ss += (P[k][i] - cen[i]) * (P[k][i] - cen[i]);
        double sg = std::sqrt(ss / nv);
        if (a <= 1.0) {
          while (a < 0.10000000149011612) { a /= 0.10000000149011612; sg /= 0.10000000149011612; }
        } else {
          double p10 = 1.0;
          while (std::trunc(a) >= p10) p10 *= 10.0;
          sg /= p10;
        }
        if (sg >= 9.9999998245167e-15) all = false;
      }
      if (all && beta < 0.800000011920929) beta = 0.800000011920929;
    }
    int H = 0, L = 0;
    for (int k = 1; k < nv; ++k) {
      if (F[k] >= F[H]) H = k;
      if (F[k] <= F[L]) L = k;
    }
    for (int i = 0; i < N; ++i) {
      double s = 0.0;
      for (int k = 0; k < nv; ++k) s += P[k][i];
      cen[i] = (s - P[H][i]) * (1.0 / N);
    }
    double ss = 0.0;
    for (int k = 0; k < nv; ++k)
      for (int i = 0; i < N; ++i) ss += (P[k][i] - cen[i]) * (P[k][i] - cen[i]);
    phi = 1.0 / nv * std::sqrt(ss);
    if (phi < phimin) phimin = phi;
    else phi = phimin;
    if (++counter >= print_step) {
      counter = 0;
      ++res.reports;
      if (niter >= 1500) phimin = phimin / 2;
    }
    if (phi < conver) {
      res.niter = niter;
      res.phi = phi;
      res.best = P[L];
      res.fbest = F[L];
      f(P[L]);  // the final listing evaluates XEVAL, here the lowest vertex
      return res;
    }
    int S = H == 0 ? 1 : 0;
    for (int k = 0; k < nv; ++k)
      if (k != H && F[k] >= F[S]) S = k;
    V R(N), E(N);
    for (int i = 0; i < N; ++i) R[i] = cen[i] + 1.0 * (cen[i] - P[H][i]);
    double fr = f(R);
    if (fr < F[L]) {
      for (int i = 0; i < N; ++i) E[i] = R[i] + 2.0 * (R[i] - cen[i]);
      double fe = f(E);
      if (F[L] >= fe) { P[H] = E; F[H] = fe; }
      else { P[H] = R; F[H] = fr; }
    } else if (fr < F[S]) {
      P[H] = R;
      F[H] = fr;
    } else {
      if (fr <= F[H]) P[H] = R;
      for (int i = 0; i < N; ++i) E[i] = (1 - beta) * cen[i] + beta * P[H][i];
      double fe = f(E);
      if (F[H] > fe) {
        P[H] = E;
        F[H] = fe;
      } else {
        for (int k = 0; k < nv; ++k)
          for (int i = 0; i < N; ++i) P[k][i] = (P[k][i] + P[L][i]) * 0.5;
        for (int k = 0; k < nv; ++k) F[k] = f(P[k]);
      }
    }
  }
}

}  // namespace kvam::test
