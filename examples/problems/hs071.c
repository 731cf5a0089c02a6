/* HS071 as a problem library in C: the problem of hs071.txt.
 *
 *   minimize   x1*x4*(x1+x2+x3) + x3
 *   subject to x1*x2*x3*x4 >= 25
 *              x1^2 + x2^2 + x3^2 + x4^2 = 40
 *              1 <= xi <= 5
 *
 * Minimum 17.0140173 at (1, 4.7429994, 3.8211503, 1.3794082).
 * Build: cc -shared -fPIC -I../../include -o libhs071_c.so hs071.c
 * Run:   kvam --problem ./libhs071_c.so
 */
#include "kvam/problem.h"

int kvam_problem_interface_version(void) { return KVAM_PROBLEM_INTERFACE_VERSION; }

const char *kvam_problem_name(void) { return "HS071"; }

void kvam_problem_sizes(int *n, int *inequalities, int *equalities) {
  *n = 4;
  *inequalities = 1;
  *equalities = 1;
}

void kvam_problem_bounds(double *lower, double *upper) {
  for (int i = 0; i < 4; ++i) {
    lower[i] = 1.0;
    upper[i] = 5.0;
  }
}

void kvam_problem_start(double *x) {
  x[0] = 1.0;
  x[1] = 5.0;
  x[2] = 5.0;
  x[3] = 1.0;
}

double kvam_problem_objective(const double *x) { return x[0] * x[3] * (x[0] + x[1] + x[2]) + x[2]; }

void kvam_problem_inequalities(const double *x, double *g) { g[0] = x[0] * x[1] * x[2] * x[3] - 25.0; }

void kvam_problem_equalities(const double *x, double *h) {
  h[0] = x[0] * x[0] + x[1] * x[1] + x[2] * x[2] + x[3] * x[3] - 40.0;
}

/* The analytic gradient of the objective (used for the problem without
   constraints when analytic derivatives are chosen). */
void kvam_problem_gradient(const double *x, double *grad) {
  grad[0] = x[3] * (x[0] + x[1] + x[2]) + x[0] * x[3];
  grad[1] = x[0] * x[3];
  grad[2] = x[0] * x[3] + 1.0;
  grad[3] = x[0] * (x[0] + x[1] + x[2]);
}
