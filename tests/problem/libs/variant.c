/* A problem library of two variables in variants, one macro each, built by
 * CMake as libproblem_<variant>.so: bounds, start points and names the loader
 * must take or refuse, and a library that ends the program from a routine.
 *
 *   EQUAL_BOUNDS    x2 fixed: lower = upper = 1 (loads)
 *   NAN_START       x1 starts at NaN (refused)
 *   INFINITE_START  x2 starts at -inf (refused)
 *   NAN_BOUND       x2's lower bound is NaN (refused)
 *   CROSSED_BOUNDS  x1's lower bound 2 is above its upper bound 1 (refused)
 *   INFINITE_LOWER  x2's lower bound is +inf (refused)
 *   CONTROL_NAME    a name of screen controls and 100 letters (loads)
 *   CALLS_EXIT      the objective calls exit(0) at its third call
 *   EXIT_AT_LOAD    the sizes routine calls exit(0) while the library loads
 */
#include <math.h>
#include <stdlib.h>

#include "kvam/problem.h"

int kvam_problem_interface_version(void) { return KVAM_PROBLEM_INTERFACE_VERSION; }
void kvam_problem_sizes(int *n, int *inequalities, int *equalities) {
#if defined(EXIT_AT_LOAD)
  exit(0);
#endif
  *n = 2, *inequalities = 1, *equalities = 0;
}

void kvam_problem_bounds(double *lower, double *upper) {
  lower[0] = lower[1] = -1.0, upper[0] = upper[1] = 1.0;
#if defined(EQUAL_BOUNDS)
  lower[1] = upper[1] = 1.0;
#elif defined(NAN_BOUND)
  lower[1] = NAN;
#elif defined(CROSSED_BOUNDS)
  lower[0] = 2.0;
#elif defined(INFINITE_LOWER)
  lower[1] = INFINITY;
#endif
}

void kvam_problem_start(double *x) {
  x[0] = x[1] = 0.5;
#if defined(NAN_START)
  x[0] = NAN;
#elif defined(INFINITE_START)
  x[1] = -INFINITY;
#endif
}

double kvam_problem_objective(const double *x) {
#if defined(CALLS_EXIT)
  static int calls = 0;
  if (++calls == 3) exit(0);
#endif
  return (x[0] - 0.25) * (x[0] - 0.25) + (x[1] - 0.5) * (x[1] - 0.5);
}

void kvam_problem_inequalities(const double *x, double *g) { g[0] = 1.0 - x[0] - x[1]; }
void kvam_problem_equalities(const double *x, double *h) { (void)x, (void)h; }

#if defined(CONTROL_NAME)
/* Clears the screen, sets the window's title, rings the bell, then letters. */
const char *kvam_problem_name(void) {
  return "\033[2J\033]0;owned\007Quadratic\t\x7f\xc2\x9b"
         "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuv";
}
#endif
