/* A problem library with as many equalities as variables: refused. */
#include "kvam/problem.h"

/* Version, bounds, start and both equality values are filled consistently for 2 variables, so the
   counts from kvam_problem_sizes (2 equalities where at most 1 may stand) are the one ground for
   turning the library away. */
int kvam_problem_interface_version(void) { return KVAM_PROBLEM_INTERFACE_VERSION; }
void kvam_problem_sizes(int *n, int *inequalities, int *equalities) { *n = 2, *inequalities = 0, *equalities = 2; }
void kvam_problem_bounds(double *lower, double *upper) { lower[0] = lower[1] = -1.0, upper[0] = upper[1] = 1.0; }
void kvam_problem_start(double *x) { x[0] = x[1] = 0.0; }
double kvam_problem_objective(const double *x) { return x[0]; }
void kvam_problem_inequalities(const double *x, double *g) { (void)x, (void)g; }
void kvam_problem_equalities(const double *x, double *h) { h[0] = x[0], h[1] = x[1]; }
