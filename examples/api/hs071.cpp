// HS071 through the C++ interface of КВАМ: the problem as C++ functions,
// solved by the flexible tolerance method; the result is printed.
//
//     minimize   x1 x4 (x1 + x2 + x3) + x3
//     subject to x1 x2 x3 x4 >= 25
//                x1^2 + x2^2 + x3^2 + x4^2 = 40
//                1 <= xi <= 5,  start (1, 5, 5, 1)
//
// Known optimum: f* = 17.0140173 at (1, 4.7429994, 3.8211503, 1.3794082).
#include <cstdio>
#include <exception>

#include <kvam/kvam.hpp>

int main() {
  kvam::RunSpec desc;
  kvam::ProblemSpec& p = desc.problem;
  p.source = kvam::ProblemSource::Callables;
  p.name = "HS071";
  p.variables = 4;
  p.inequalities = 1;
  p.equalities = 1;
  p.objective = [](std::span<const double> x) { return x[0] * x[3] * (x[0] + x[1] + x[2]) + x[2]; };
  p.inequality = [](std::span<const double> x, std::span<double> g) {
    g[0] = x[0] * x[1] * x[2] * x[3] - 25.0;
  };
  p.equality = [](std::span<const double> x, std::span<double> h) {
    h[0] = x[0] * x[0] + x[1] * x[1] + x[2] * x[2] + x[3] * x[3] - 40.0;
  };
  p.lower = {1.0};
  p.upper = {5.0};
  p.start = {1.0, 5.0, 5.0, 1.0};
  desc.method = "flexible-tolerance";
  try {
    kvam::set_parameter(desc, "conver", "1e-8");
    const kvam::RunResult r = kvam::run(desc);
    std::printf("method       %s (%s)\n", r.method.c_str(),
                std::string(kvam::find_method(r.method)->name).c_str());
    std::printf("stop         %s\n", std::string(kvam::to_string(r.stop)).c_str());
    std::printf("objective    %.10g\n", r.objective);
    std::printf("x           ");
    for (double v : r.x) std::printf(" %.10g", v);
    std::printf("\nviolation    %.3g (%s)\n", r.max_violation, r.feasible ? "feasible" : "infeasible");
    std::printf("iterations   %d\n", r.iterations);
    std::printf("evaluations  %lld (objective %lld, constraints %lld)\n", r.evaluations,
                r.objective_evaluations, r.constraint_evaluations);
    std::printf("time         %.3f s\n", r.wall_seconds);
    return r.feasible && r.objective <= 17.0140173 + 0.02 ? 0 : 1;
  } catch (const kvam::Error& e) {
    std::fprintf(stderr, "hs071: %s\n", e.what());
    return 2;
  }
}
