/* kvam/problem.h: the C interface of a problem library.
 *
 * A problem library is a shared object that describes one nonlinear
 * programming problem
 *
 *     minimize f(x) over x in R^n
 *     subject to g_j(x) >= 0       (j = 1..m, the inequalities)
 *                h_k(x)  = 0       (k = 1..p, the equalities)
 *                lower_i <= x_i <= upper_i   (the bounds)
 *
 * and is run by `kvam --problem ./libmyproblem.so`.  The program loads it
 * with dlopen by the path given (a name without a folder is taken from the
 * current folder, never through the loader's search path) and looks up the
 * symbols below.  Any language with a C calling convention will do: C, C++
 * (declare the routines extern "C"), Fortran (bind(C) with the names below).
 *
 * Arrays are 0-based C arrays of double: x[0] is the first variable.
 * Every routine may be called at any point, outside the bounds too, in any
 * order and any number of times; a routine that cannot compute a value at a
 * point should return inf or NaN there rather than fail (the methods cope).
 * The program calls the routines from one thread only; the C++ interface
 * (kvam/kvam.hpp) may run several sessions at once, see
 * kvam_problem_thread_safe below.
 *
 * Required symbols (a missing one is an error):
 *
 *   int  kvam_problem_interface_version(void);
 *        Returns KVAM_PROBLEM_INTERFACE_VERSION of the header the library
 *        was built with.  Another version is refused.
 *
 *   void kvam_problem_sizes(int *n, int *inequalities, int *equalities);
 *        The number of variables n (1..50), of inequalities m and of
 *        equalities p (fewer than n).  m + p plus the number of bound
 *        constraints (one for each finite bound) must be at most 100.
 *
 *   void kvam_problem_bounds(double *lower, double *upper);
 *        Fills lower[0..n-1] and upper[0..n-1].  -INFINITY / INFINITY mean
 *        no bound on that side; lower[i] <= upper[i].
 *
 *   void kvam_problem_start(double *x);
 *        Fills x[0..n-1] with the problem's start point (start choice 4 of
 *        the dialogue).
 *
 *   double kvam_problem_objective(const double *x);
 *        The objective f(x).
 *
 *   void kvam_problem_inequalities(const double *x, double *g);
 *        Fills g[0..m-1] with the inequalities, each satisfied when >= 0.
 *        Not called with m = 0 but must be present.
 *
 *   void kvam_problem_equalities(const double *x, double *h);
 *        Fills h[0..p-1] with the equalities, each satisfied when = 0.
 *        Not called with p = 0 but must be present.
 *
 * Optional symbols:
 *
 *   void kvam_problem_gradient(const double *x, double *grad);
 *        Fills grad[0..n-1] with the analytic gradient of the objective at
 *        x.  Used only for the problem without constraints when the user has
 *        answered that analytic derivatives are available and chosen them.
 *
 *   const char *kvam_problem_name(void);
 *        A short name shown when the problem is loaded (ASCII or UTF-8); its
 *        first 64 characters are shown, a control character or a byte that is
 *        no UTF-8 as "?".
 *
 *   int kvam_problem_thread_safe(void);
 *        Nonzero when the routines may be called from several threads at
 *        once.  Without it (or with 0) runs of the C++ interface that go on
 *        at once in several threads call the routines under one lock.
 *
 * Build:   cc -shared -fPIC -I<kvam>/include -o libmyproblem.so myproblem.c
 */
#ifndef KVAM_PROBLEM_H
#define KVAM_PROBLEM_H

#define KVAM_PROBLEM_INTERFACE_VERSION 1

#ifdef __cplusplus
extern "C" {
#endif

int kvam_problem_interface_version(void);
void kvam_problem_sizes(int *n, int *inequalities, int *equalities);
void kvam_problem_bounds(double *lower, double *upper);
void kvam_problem_start(double *x);
double kvam_problem_objective(const double *x);
void kvam_problem_inequalities(const double *x, double *g);
void kvam_problem_equalities(const double *x, double *h);
void kvam_problem_gradient(const double *x, double *grad);
const char *kvam_problem_name(void);
int kvam_problem_thread_safe(void);

#ifdef __cplusplus
}
#endif

#endif /* KVAM_PROBLEM_H */
