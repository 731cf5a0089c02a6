/* A problem library built for another interface version: refused. */
#include "kvam/problem.h"

/* Reports one more than the header's version constant, while the sizes (1 variable, no
   constraints), the bounds and the start agree with each other, so a rejection points to the
   version number alone. */
int kvam_problem_interface_version(void) { return KVAM_PROBLEM_INTERFACE_VERSION + 1; }
void kvam_problem_sizes(int *n, int *inequalities, int *equalities) { *n = 1, *inequalities = 0, *equalities = 0; }
void kvam_problem_bounds(double *lower, double *upper) { lower[0] = -1.0, upper[0] = 1.0; }
void kvam_problem_start(double *x) { x[0] = 0.0; }
double kvam_problem_objective(const double *x) { return x[0]; }
void kvam_problem_inequalities(const double *x, double *g) { (void)x, (void)g; }
void kvam_problem_equalities(const double *x, double *h) { (void)x, (void)h; }
