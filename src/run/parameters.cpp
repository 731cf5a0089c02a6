// The parameter table of the C++ interface: every field of a RunSpec that a
// text can set, by its English name, with its meaning, its default and its
// allowed values.
#include "run/parameters.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <limits>

#include "common/methods.h"
#include "kvam/kvam.hpp"

namespace kvam {

namespace {

// A row carries its own reading and writing code beside the public description. The setter is
// handed the row it belongs to, so a lambda that captured just a field and its limits can still
// name the parameter and its allowed values when it refuses.
struct Row {
  // Text for messages and listings. Nothing here assigns the default to a field or enforces the
  // allowed text: the defaults in force are those a RunSpec is created with, and the checks sit in
  // the setter, so a change to either must be repeated in these words.
  ParameterInfo info;
  std::function<void(RunSpec&, std::string_view, const Row&)> set;
  std::function<std::string(const RunSpec&)> get;
};

// Setters call this before they touch the RunSpec, so a refused value leaves the description as it
// was. Since it never returns, the code after a failed check may rely on the value having been
// read.
[[noreturn]] void refuse(const Row& r, std::string_view value) {
  throw Error("parameter " + std::string(r.info.name) + ": \"" + std::string(value) +
              "\" is not allowed; allowed: " + std::string(r.info.allowed));
}

// Takes off blanks and tabs at both ends, but not line ends. The result is a view into the
// caller's text and lives no longer than that text.
std::string_view trim(std::string_view v) {
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
  return v;
}

// Reads one number independently of the locale. It succeeds for infinities, and from_chars also
// takes "nan", so a caller that needs a finite number has to test for that itself.
bool read_double(std::string_view v, double& x) {
  v = trim(v);
  if (v == "inf" || v == "+inf") {
    x = std::numeric_limits<double>::infinity();
    return true;
  }
  if (v == "-inf") {
    x = -std::numeric_limits<double>::infinity();
    return true;
  }
  // from_chars knows a leading minus but no leading plus; without this step "+2.5" would fail.
  if (!v.empty() && v.front() == '+') v.remove_prefix(1);
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), x);
  // The number must use up the whole text: for "1.5x" the reading stops at the x and the result is
  // false. A number too large for a double, such as "1e999", fails through ec.
  return ec == std::errc() && end == v.data() + v.size() && !v.empty();
}

// The integer counterpart of read_double. "10.0" and "2e3" are refused, because the reading stops
// at the point or the e; a value beyond long long is reported in ec instead of wrapping.
bool read_long(std::string_view v, long long& n) {
  v = trim(v);
  if (!v.empty() && v.front() == '+') v.remove_prefix(1);
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  return ec == std::errc() && end == v.data() + v.size() && !v.empty();
}

// Numbers separated by blanks or commas; "none" or "" for none.
bool read_list(std::string_view v, std::vector<double>& out) {
  out.clear();
  v = trim(v);
  if (v == "none" || v.empty()) return true;
  std::size_t p = 0;
  // Each round skips a run of separators and then takes the text up to the next one, so "1, 2  3"
  // gives 1, 2, 3, and "1,,2" gives two numbers, not an empty one between them.
  while (p < v.size()) {
    while (p < v.size() && (v[p] == ' ' || v[p] == ',' || v[p] == '\t')) ++p;
    // Reached when the text ends in commas, as in "1 2,": the trimming above removes blanks and
    // tabs but not commas.
    if (p >= v.size()) break;
    std::size_t q = p;
    while (q < v.size() && v[q] != ' ' && v[q] != ',' && v[q] != '\t') ++q;
    double x;
    // One bad number fails the whole list, and out then still holds the numbers before it. That is
    // why the setters read into a local vector first.
    if (!read_double(v.substr(p, q - p), x)) return false;
    out.push_back(x);
    p = q;
  }
  return true;
}

std::string number(double x) {
  if (std::isnan(x)) return "nan";
  if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x);
  return std::string(buf, end);
}

// The inverse of read_list: an empty vector becomes "none", and {1, 2.5} becomes "1 2.5".
std::string list(const std::vector<double>& v) {
  if (v.empty()) return "none";
  std::string s;
  for (double x : v) s += (s.empty() ? "" : " ") + number(x);
  return s;
}

// The words are matched in lower case as they stand here. b is left untouched when none of them
// fits.
bool read_bool(std::string_view v, bool& b) {
  v = trim(v);
  if (v == "yes" || v == "true" || v == "1" || v == "on") return b = true, true;
  if (v == "no" || v == "false" || v == "0" || v == "off") return b = false, true;
  return false;
}

// Rows of each kind.
Row real(std::string_view name, std::string_view meaning, std::string_view def, std::string_view allowed,
         double RunSpec::*field, double lo = -INFINITY, bool finite = true) {
  // The member pointer lets one function serve all the plain double fields. Of the limits, lo and
  // finite are the ones enforced; the allowed text is merely shown.
  return {{name, meaning, def, allowed},
          [field, lo, finite](RunSpec& s, std::string_view v, const Row& r) {
            double x;
            // The lower limit is tested as !(x >= lo) and not as x < lo, because a comparison with
            // nan is false and x < lo would let it through. With lo = 0, the value 0 itself is
            // accepted.
            if (!read_double(v, x) || (finite && !std::isfinite(x)) || !(x >= lo)) refuse(r, v);
            s.*field = x;
          },
          [field](const RunSpec& s) { return number(s.*field); }};
}

Row integer(std::string_view name, std::string_view meaning, std::string_view def, std::string_view allowed,
            int RunSpec::*field, long long lo, long long hi) {
  return {{name, meaning, def, allowed},
          [field, lo, hi](RunSpec& s, std::string_view v, const Row& r) {
            long long n;
            // The range is tested while the value is still a long long. A row open to the full int
            // range therefore refuses 2147483648, where narrowing first would have changed the
            // number.
            if (!read_long(v, n) || n < lo || n > hi) refuse(r, v);
            s.*field = static_cast<int>(n);
          },
          [field](const RunSpec& s) { return std::to_string(s.*field); }};
}

Row flag(std::string_view name, std::string_view meaning, std::string_view def, bool RunSpec::*field) {
  // Reading accepts the synonyms of read_bool, but the getter answers in yes and no: a flag set
  // with "on" is reported as "yes".
  return {{name, meaning, def, "yes, no"},
          [field](RunSpec& s, std::string_view v, const Row& r) {
            bool b;
            if (!read_bool(v, b)) refuse(r, v);
            s.*field = b;
          },
          [field](const RunSpec& s) { return std::string(s.*field ? "yes" : "no"); }};
}

// A choice between two words for a boolean field.
Row choice(std::string_view name, std::string_view meaning, std::string_view yes, std::string_view no,
           std::string_view def, std::string_view allowed, bool RunSpec::*field) {
  // The first word stands for true and the second for false, whichever is the default: "sense"
  // passes maximize first because its field is true for maximizing. The lambdas keep views of both
  // words, so these must outlive the table, as string literals do.
  return {{name, meaning, def, allowed},
          [field, yes, no](RunSpec& s, std::string_view v, const Row& r) {
            v = trim(v);
            if (v == yes) s.*field = true;
            else if (v == no) s.*field = false;
            else refuse(r, v);
          },
          [field, yes, no](const RunSpec& s) { return std::string(s.*field ? yes : no); }};
}

Row size(std::string_view name, std::string_view meaning, std::optional<int> RunSpec::*field) {
  // An empty optional means that the problem's own number is taken. It differs from 0, which is a
  // number the user has set.
  return {{name, meaning, "the problem's", "problem, or 0 to 100"},
          [field](RunSpec& s, std::string_view v, const Row& r) {
            long long n;
            if (trim(v) == "problem") s.*field = std::nullopt;
            else if (read_long(v, n) && n >= 0 && n <= 100) s.*field = static_cast<int>(n);
            else refuse(r, v);
          },
          [field](const RunSpec& s) {
            return (s.*field) ? std::to_string(*(s.*field)) : std::string("problem");
          }};
}

Row values(std::string_view name, std::string_view meaning, std::string_view def,
           std::string_view allowed, std::vector<double> RunSpec::*field) {
  return {{name, meaning, def, allowed},
          [field](RunSpec& s, std::string_view v, const Row& r) {
            // Reading into a local keeps a half-read list out of the RunSpec. The count is not
            // compared with the number of variables or constraints, since this setter looks at its
            // own value alone.
            std::vector<double> x;
            if (!read_list(v, x)) refuse(r, v);
            s.*field = x;
          },
          [field](const RunSpec& s) { return list(s.*field); }};
}

const std::vector<Row>& rows() {
  // Built once, at the first call, and then shared. The order of the rows is the order in which
  // parameters() lists them and in which the message for an unknown name gives them.
  static const std::vector<Row> table = [] {
    std::vector<Row> t;
    // Static, so that views of this text stay valid after the lambda that builds the table has
    // returned.
    static const std::string ids = method_ids();
    t.push_back({{"method", "the method by its id", "flexible-tolerance", ids},
                 [](RunSpec& s, std::string_view v, const Row& r) {
                   // The id is looked up in the method table, so a method added there is accepted
                   // and listed here without a change to this row.
                   if (!method_row(trim(v))) refuse(r, v);
                   s.method = std::string(trim(v));
                 },
                 [](const RunSpec& s) { return s.method; }});
    t.push_back({{"problem-type", "the general problem, or the problem without constraints",
                  "general", "general, unconstrained"},
                 [](RunSpec& s, std::string_view v, const Row& r) {
                   v = trim(v);
                   if (v == "general") s.type = ProblemType::General;
                   else if (v == "unconstrained") s.type = ProblemType::Unconstrained;
                   else refuse(r, v);
                 },
                 [](const RunSpec& s) {
                   return std::string(s.type == ProblemType::General ? "general" : "unconstrained");
                 }});
    t.push_back(size("variables", "the number of variables (the built-in problem: 2)", &RunSpec::variables));
    t.push_back(size("equalities", "the number of equalities", &RunSpec::equalities));
    t.push_back(size("inequalities", "the number of inequalities, the problem's own first, then its bound constraints",
                     &RunSpec::inequalities));
    t.push_back(size("functional", "the number of the problem's own (functional) inequalities", &RunSpec::functional));
    t.push_back(choice("evaluation", "objective and constraints computed together (joint) or apart", "joint",
                       "separate", "separate", "joint, separate", &RunSpec::joint));
    t.push_back(real("size", "the initial approximation (10-30 % of the expected range)", "1",
                     "a number above 0, not below conver", &RunSpec::size));
    t.push_back(real("conver", "the accuracy of the parameters", "1e-08", "a number, 0 or above",
                     &RunSpec::conver, 0.0));
    t.push_back(flag("final-run", "the model is run once more at the result", "no", &RunSpec::final_run));
    t.push_back(values("pareto", "the Pareto multipliers, one per constraint", "none",
                       "none, or one number per constraint", &RunSpec::pareto));
    t.push_back(integer("print-mode", "1 detailed, 2 start and end, 3 full (flexible tolerance only)", "2",
                        "1, 2, 3", &RunSpec::print_mode, 1, 3));
    t.push_back({{"step-mode", "how the start step is chosen", "standard",
                  "standard, standard-settings, gradient, typed"},
                 [](RunSpec& s, std::string_view v, const Row& r) {
                   static const char* const w[] = {"standard", "standard-settings", "gradient", "typed"};
                   // The stored number is the position of the word plus one: "gradient" is at
                   // index 2 and gives step mode 3. A match returns at once, so the refusal below
                   // is reached when no word fitted.
                   for (int k = 0; k < 4; ++k)
                     if (trim(v) == w[k]) return void(s.step_mode = k + 1);
                   refuse(r, v);
                 },
                 [](const RunSpec& s) {
                   // The same words in the same order as in the setter; the two lists must be
                   // changed together, or a mode would be reported under another name.
                   static const char* const w[] = {"standard", "standard-settings", "gradient", "typed"};
                   // Code may fill the field without going through the setter; a number outside 1
                   // to 4 gives "?" and not a read beyond the array.
                   return std::string(s.step_mode >= 1 && s.step_mode <= 4 ? w[s.step_mode - 1] : "?");
                 }});
    t.push_back(real("start-step", "the start step (step-mode typed)", "1", "a number", &RunSpec::start_step));
    t.push_back(real("derivative-accuracy", "the accuracy value of numerical derivatives (PRED)", "1000",
                     "a number", &RunSpec::derivative_accuracy));
    t.push_back(choice("line-search", "the one-dimensional search", "scaled", "unscaled", "scaled",
                       "scaled, unscaled", &RunSpec::scaled_search));
    t.push_back(choice("derivatives", "numerical or analytic derivatives (problem without constraints)",
                       "analytic", "numerical", "numerical", "numerical, analytic",
                       &RunSpec::analytic_derivatives));
    t.push_back(real("penalty-coefficient", "the penalty coefficient factor", "1", "a number",
                     &RunSpec::penalty_coefficient));
    t.push_back(real("penalty-stages", "the number of penalty stages", "10", "a number",
                     &RunSpec::penalty_stages));
    t.push_back(real("switching-coefficient", "the switching coefficient of the method of gradients", "0.2",
                     "a number", &RunSpec::switching_coefficient));
    t.push_back(integer("print-step", "the print step of the flexible tolerance method (print modes 1, 3)",
                        "10", "an integer", &RunSpec::print_step, -2147483648LL, 2147483647LL));
    t.push_back(integer("trials", "gradient-random search: the number of trials", "2000", "an integer",
                        &RunSpec::trials, -2147483648LL, 2147483647LL));
    t.push_back(integer("coordinate-print-step", "gradient-random search: coordinates printed every so many successes",
                        "2000", "an integer", &RunSpec::coordinate_print_step, -2147483648LL, 2147483647LL));
    t.push_back(integer("function-print-step", "gradient-random search: the function line every so many successes",
                        "2000", "an integer", &RunSpec::function_print_step, -2147483648LL, 2147483647LL));
    t.push_back(choice("bounds", "gradient-random search: the box from the problem's bounds or the box below",
                       "problem", "box", "problem", "problem, box", &RunSpec::bounds_from_problem));
    t.push_back({{"box", "gradient-random search: the box, lower and upper bound of each variable in turn",
                  "none", "2N numbers: l1 u1 l2 u2 ..."},
                 [](RunSpec& s, std::string_view v, const Row& r) {
                   std::vector<double> x;
                   // An odd count leaves a lower bound without its upper one and is refused. The
                   // order of the two bounds in a pair is not examined here.
                   if (!read_list(v, x) || x.size() % 2 != 0) refuse(r, v);
                   s.box_lower.clear();
                   s.box_upper.clear();
                   // The numbers are taken in pairs: "0 1 -5 5" gives the lower bounds 0, -5 and
                   // the upper bounds 1, 5.
                   for (std::size_t k = 0; k < x.size(); k += 2) {
                     s.box_lower.push_back(x[k]);
                     s.box_upper.push_back(x[k + 1]);
                   }
                   // Giving a box also selects it, and "none" returns to the problem's bounds. The
                   // "bounds" parameter writes the same field, so of the two the one set last
                   // decides.
                   s.bounds_from_problem = x.empty();
                 },
                 [](const RunSpec& s) {
                   std::vector<double> x;
                   // The two vectors can differ in length when code fills them directly; stopping
                   // at the shorter one avoids reading past its end.
                   for (std::size_t k = 0; k < s.box_lower.size() && k < s.box_upper.size(); ++k) {
                     x.push_back(s.box_lower[k]);
                     x.push_back(s.box_upper[k]);
                   }
                   return list(x);
                 }});
    t.push_back(choice("sense", "gradient-random search: minimize or maximize", "maximize", "minimize",
                       "minimize", "minimize, maximize", &RunSpec::maximize));
    t.push_back(integer("scale-rule", "gradient-random search: the rule of the scale change", "3", "1, 2, 3, 4",
                        &RunSpec::scale_rule, 1, 4));
    t.push_back(flag("gradient-grows", "gradient-random search: the gradient component's weight grows", "no",
                     &RunSpec::gradient_grows));
    t.push_back(real("gradient-coefficient", "gradient-random search: the coefficient of the gradient component",
                     "0", "a number", &RunSpec::gradient_coefficient));
    t.push_back(choice("coordinates", "gradient-random search: all coordinates move in a trial, or one",
                       "all", "one", "all", "all, one", &RunSpec::all_coordinates));
    t.push_back(integer("level", "gradient-random search: the difficulty of the global search", "1",
                        "1, 2, 3, 4", &RunSpec::level, 1, 4));
    t.push_back(flag("feasible-start", "gradient-random search: an infeasible start is moved inside first",
                     "yes", &RunSpec::feasible_start));
    t.push_back({{"start", "the start point", "problem", "problem, half, point, previous"},
                 [](RunSpec& s, std::string_view v, const Row& r) {
                   v = trim(v);
                   if (v != "problem" && v != "half" && v != "point" && v != "previous") refuse(r, v);
                   s.start = std::string(v);
                 },
                 [](const RunSpec& s) { return s.start; }});
    t.push_back(values("start-point", "the start point of start = point", "none", "N numbers",
                       &RunSpec::start_point));
    t.push_back({{"report-file", "the file the reports are written to", "none", "a file name, or none"},
                 [](RunSpec& s, std::string_view v, const Row&) {
                   // "none" is stored as an empty name. Another name is kept exactly as given,
                   // outer blanks included, because the trimming serves the comparison alone. A
                   // file really called none can still be reached as "./none".
                   s.report_file = trim(v) == "none" ? std::string() : std::string(v);
                 },
                 [](const RunSpec& s) { return s.report_file.empty() ? std::string("none") : s.report_file; }});
    t.push_back(flag("fixed-files", "PRNN, DIALOUT2 and z_KVAM_OTLADKA.txt are written as the dialogue writes them",
                     "no", &RunSpec::fixed_files));
    t.push_back({{"max-evaluations", "the run ends at this many objective requests", "0 (none)",
                  "an integer, 0 or above"},
                 [](RunSpec& s, std::string_view v, const Row& r) {
                   long long n;
                   // 0 is accepted and stands for no limit, as the default text says. The field
                   // takes the long long as read, without narrowing to int.
                   if (!read_long(v, n) || n < 0) refuse(r, v);
                   s.max_evaluations = n;
                 },
                 [](const RunSpec& s) { return std::to_string(s.max_evaluations); }});
    t.push_back(real("max-seconds", "the run ends after this many seconds", "0 (none)", "a number, 0 or above",
                     &RunSpec::max_seconds, 0.0));
    t.push_back(real("feasibility-tolerance", "a result is feasible within this violation", "1e-06",
                     "a number, 0 or above", &RunSpec::feasibility_tolerance, 0.0));
    return t;
  }();
  return table;
}

}  // namespace

// Runs while the table of rows is being built, so it must not call rows() itself: entering a
// static's initialization again from within is undefined behaviour.
std::string method_ids() {
  std::string s;
  for (const MethodRow& r : method_rows()) s += (s.empty() ? "" : ", ") + std::string(r.id);
  return s;
}

std::span<const ParameterInfo> parameters() {
  // The descriptions are copied out of the rows once, because a span needs them side by side
  // without the setters and getters. Being static, the vector keeps the returned span valid after
  // the call.
  static const std::vector<ParameterInfo> infos = [] {
    std::vector<ParameterInfo> v;
    for (const Row& r : rows()) v.push_back(r.info);
    return v;
  }();
  return infos;
}

// The name must match exactly, without trimming or change of case; the value is left to the row.
// Settings act one after another on the same RunSpec, so a repeated name overwrites the earlier
// value.
void set_parameter(RunSpec& desc, std::string_view name, std::string_view value) {
  for (const Row& r : rows())
    if (r.info.name == name) return r.set(desc, value, r);
  // The list of names is put together after the search has failed, so a known name does not pay
  // for it.
  std::string names;
  for (const Row& r : rows()) names += (names.empty() ? "" : ", ") + std::string(r.info.name);
  throw Error("unknown parameter \"" + std::string(name) + "\"; the parameters: " + names);
}

// Reads the current field and not the default text, so it also shows values that were written to
// the RunSpec directly.
std::string get_parameter(const RunSpec& desc, std::string_view name) {
  for (const Row& r : rows())
    if (r.info.name == name) return r.get(desc);
  throw Error("unknown parameter \"" + std::string(name) + "\"");
}

}  // namespace kvam
