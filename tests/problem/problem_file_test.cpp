// The problem file: its mistakes, each with line and column; the formulas'
// precedence and functions; the constraint order the problem routines give;
// and a loop of random and mutated files that must each give a located
// message or a problem.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "problem/user_problem.h"
#include "support/session.h"

namespace kvam {
namespace {

// Reads a problem from text in memory. The fixed name p.problem is what every expected message
// starts with, and it is also the problem's name when the text has no name statement. A null
// result means refusal, with the reason left in error. The text is a std::string, so the random
// test can pass files with zero bytes in them.
std::unique_ptr<UserProblem> parse(const std::string& text, std::string& error) {
  return parse_problem_file(text, "p.problem", error);
}

// One row of the table below. The message is compared whole, so its line, column and wording are
// all part of the expectation. Lines and columns count from 1: in "objective x1 + y" the keyword
// and its blank take columns 1 to 10, x1 starts at 11 and y stands at 16, hence 2:16. A place just
// past the last character is valid too, as for a missing parenthesis.
struct Mistake {
  // Used only to label a failed expectation, so that the row can be found in the table.
  const char* what;     // the case
  // Converted to std::string from a plain pointer, so a row's text ends at its first zero byte.
  const char* text;     // the file
  const char* message;  // the whole message
};

// One case per mistake the reader knows.
const Mistake kMistakes[] = {
    {"unknown name", "variables 2\nobjective x1 + y\n", "p.problem:2:16: unknown name 'y'"},
    {"unknown function", "variables 2\nobjective sinn(x1)\n", "p.problem:2:11: unknown function 'sinn'"},
    {"the library's own function", "variables 2\nobjective sum(x1, x2)\n", "p.problem:2:11: unknown function 'sum'"},
    {"the library's own constant", "variables 2\nobjective _pi*x1\n", "p.problem:2:11: unknown name '_pi'"},
    {"variable beyond N", "variables 2\nobjective x1 + x3\n", "p.problem:2:16: 'x3' is beyond the 2 variables (x1..x2)"},
    {"no variable x0", "variables 2\nobjective x0\n", "p.problem:2:11: unknown name 'x0'"},
    {"wrong count of values", "variables 3\nlower 1 2\nobjective x1\n", "p.problem:2:7: wrong count of values: 2 given, 1 or 3 expected"},
    {"wrong count in the start", "variables 2\nstart 1 2 3\nobjective x1\n", "p.problem:2:7: wrong count of values: 3 given, 1 or 2 expected"},
    {"wrong count in the optimum", "variables 2\noptimum 0 1\nobjective x1\n",
     "p.problem:2:9: wrong count of values: 2 given, 1 (the value) or 3 (the value and the point) expected"},
    {"lower above upper", "variables 2\nlower 0 4\nupper 5 3\nobjective x1\n",
     "p.problem:3:9: the lower bound 4 of x2 is above its upper bound 3"},
    {"lower above upper, lower last", "variables 1\nupper 1\nlower 2\nobjective x1\n",
     "p.problem:3:7: the lower bound 2 of x1 is above its upper bound 1"},
    {"a lower bound of inf", "variables 1\nlower inf\nobjective x1\n", "p.problem:2:7: a lower bound of inf leaves no point"},
    {"no objective", "# nothing\nvariables 2\n\n", "p.problem:3:1: no 'objective' statement"},
    {"no variables", "objective 1\n", "p.problem:1:1: no 'variables' statement"},
    {"an empty file", "", "p.problem:1:1: no 'variables' statement"},
    {"a statement twice", "variables 2\nobjective x1\n  objective x2\n",
     "p.problem:3:3: a second 'objective' statement (the first is on line 2)"},
    {"N = 0", "variables 0\nobjective 1\n", "p.problem:1:11: there may be 1 to 50 variables, not 0"},
    {"N = 51", "variables 51\nobjective 1\n", "p.problem:1:11: there may be 1 to 50 variables, not 51"},
    {"N = 0 with leading zeros", "variables 0000\nobjective 1\n", "p.problem:1:11: there may be 1 to 50 variables, not 0000"},
    {"N = 51 with leading zeros", "variables 00051\nobjective 1\n", "p.problem:1:11: there may be 1 to 50 variables, not 00051"},
    {"N not whole", "variables 2.5\nobjective 1\n",
     "p.problem:1:11: unreadable number '2.5': the number of variables is a whole number"},
    {"as many equalities as variables", "variables 2\nobjective x1\nequality x1 = 1\nequality x2 = 1\n",
     "p.problem:4:1: there must be fewer equalities than variables (2)"},
    {"more than 100 constraints with the bounds",
     "variables 50\nlower 0\nobjective x1\nupper 1\ninequality x1\n",
     "p.problem:5:1: 101 constraints counting the bound constraints; at most 100 are allowed"},
    {"unreadable number in a list", "variables 2\nstart 1.5.2 0\nobjective x1\n", "p.problem:2:7: unreadable number '1.5.2'"},
    {"NaN", "variables 1\nstart nan\nobjective x1\n", "p.problem:2:7: unreadable number 'nan'"},
    {"inf in the start", "variables 1\nstart inf\nobjective x1\n", "p.problem:2:7: unreadable number 'inf'"},
    {"hexadecimal", "variables 1\nobjective 0x1F*x1\n", "p.problem:2:11: unreadable number '0x1F'"},
    {"unreadable number in a formula", "variables 1\nobjective 2.5e*x1\n", "p.problem:2:11: unreadable number '2.5e'"},
    {"a number beyond the doubles", "variables 1\nobjective 1e400*x1\n", "p.problem:2:11: unreadable number '1e400' (out of range)"},
    {"unknown statement", "variables 1\nminimize x1\n", "p.problem:2:1: unknown statement 'minimize'"},
    {"a comparison", "variables 1\nobjective x1 < 2\n", "p.problem:2:14: unexpected '<': the objective takes no relation"},
    {"an inequality with =", "variables 1\nobjective x1\ninequality x1 = 2\n",
     "p.problem:3:15: unexpected '=': an inequality takes >= or <="},
    {"an equality with >=", "variables 2\nobjective x1\nequality x1 >= 2\n", "p.problem:3:13: unexpected '>=': an equality takes ="},
    {"==", "variables 2\nobjective x1\nequality x1 == 2\n", "p.problem:3:13: unexpected '==': an equality takes ="},
    {"two relations", "variables 1\nobjective x1\ninequality 0 <= x1 <= 1\n", "p.problem:3:20: a second relation '<='"},
    {"nothing before the relation", "variables 1\nobjective x1\ninequality >= 3\n", "p.problem:3:12: nothing before '>='"},
    {"nothing after the relation", "variables 2\nobjective x1\nequality x1 =\n", "p.problem:3:13: nothing after '='"},
    {"a comparison in parentheses", "variables 1\nobjective (x1 > 2)\n", "p.problem:2:15: unexpected character '>'"},
    {"?:", "variables 1\nobjective x1 ? 1 : 2\n", "p.problem:2:14: unexpected character '?'"},
    {"logical and", "variables 1\nobjective x1 && 1\n", "p.problem:2:14: unexpected character '&'"},
    {"a comma outside min and max", "variables 2\nobjective x1, x2\n", "p.problem:2:13: ',' outside the arguments of min or max"},
    {"missing )", "variables 1\nobjective (x1 + 2\n", "p.problem:2:18: missing ')'"},
    {") without (", "variables 1\nobjective x1)\n", "p.problem:2:13: ')' without '('"},
    {"ends too early", "variables 1\nobjective x1 +\n", "p.problem:2:15: the formula ends too early"},
    {"two values side by side", "variables 2\nobjective x1 x2\n", "p.problem:2:14: unexpected variable 'x2'"},
    {"too many arguments", "variables 1\nobjective sin(x1, 2)\n", "p.problem:2:20: too many arguments for 'sin'"},
    // Blanks before a function's parenthesis move no later place.
    {"too many arguments after a blank", "variables 1\nobjective sin  (x1, 2)\n", "p.problem:2:22: too many arguments for 'sin'"},
    {"ends too early after a blank", "variables 1\nobjective cos (x1 +)\n", "p.problem:2:20: unexpected parenthesis"},
    {"a function without parentheses", "variables 1\nobjective sin x1\n",
     "p.problem:2:11: function 'sin' needs its arguments in parentheses"},
    {"a variable called", "variables 1\nobjective x1(2)\n", "p.problem:2:11: 'x1' is a variable, not a function"},
    {"an empty formula", "variables 1\nobjective   \n", "p.problem:2:13: the formula is missing"},
    {"a character beyond ASCII", "variables 1\nobjective x1 × 2\n", "p.problem:2:14: unexpected character '×'"},
    {"not UTF-8", "variables 1\nobjective x1 \xff\n", "p.problem:2:14: not UTF-8 text"},
    {"a keyword glued to its value", "variables=1\n",
     "p.problem:1:1: a statement begins with a keyword: name, variables, lower, upper, start, objective, inequality, "
     "equality or optimum"},
};

// Each row must give both a null problem and the exact message. The expectations are not fatal, so
// one wrong row does not hide the rows after it.
TEST(ProblemFile, EachMistakeIsReportedWithItsLineAndColumn) {
  for (const Mistake& m : kMistakes) {
    // Declared inside the loop so that a message left by the row before cannot satisfy this one.
    std::string error;
    auto p = parse(m.text, error);
    EXPECT_EQ(p, nullptr) << m.what;
    EXPECT_EQ(error, m.message) << m.what;
  }
}

// Takes one file through every keyword, then evaluates it at a point where the results are whole
// numbers and can be compared exactly. The text also mixes what the reader must tolerate: a UTF-8
// byte order mark, CRLF and LF line ends, comments after values, blanks around the name, and lists
// separated by blanks or by commas.
TEST(ProblemFile, ReadsEveryStatement) {
  std::string error;
  auto p = parse(
      "\xEF\xBB\xBF# HS071\r\n"
      "name       HS071  \r\n"
      "variables  4\r\n"
      "lower      1              # one value for every variable\n"
      "upper      5 5 inf 5\n"
      "start      1, 5, 5, 1\n"
      "objective  x1*x4*(x1+x2+x3) + x3\n"
      "inequality x1*x2*x3*x4 >= 25\n"
      "inequality 2 <= x1\n"
      "equality   x1^2 + x2^2 + x3^2 + x4^2 = 40\n"
      "optimum    17.0140173 1 4.7429994 3.8211503 1.3794082\n",
      error);
  ASSERT_NE(p, nullptr) << error;
  EXPECT_EQ(p->name, "HS071");
  EXPECT_EQ(p->n, 4);
  EXPECT_EQ(p->n_ineq, 2);
  EXPECT_EQ(p->n_eq, 1);
  // Only finite bounds count. The single lower value 1 applies to all four variables and gives 4;
  // the upper list has inf for x3 and gives 3; together 7.
  EXPECT_EQ(p->bound_count(), 7);
  EXPECT_EQ(p->upper[2], INFINITY);
  // The last variable shows that the one value given for lower was spread over all of them.
  EXPECT_EQ(p->lower[3], 1.0);
  double x[4] = {1, 5, 5, 1};
  EXPECT_EQ(p->start[1], 5.0);
  // 1*1*(1 + 5 + 5) + 5 = 16, exact in doubles.
  EXPECT_EQ(p->objective(x), 16.0);
  // The routines write into the caller's arrays, which need room for n_ineq and n_eq values, here
  // 2 and 1.
  double g[2], h[1];
  p->inequalities(x, g);
  p->equalities(x, h);
  EXPECT_EQ(g[0], 0.0);   // 25 - 25
  EXPECT_EQ(g[1], -1.0);  // 1 - 2: A <= B is B - A >= 0
  // An equality is stored as left side minus right side: 1 + 25 + 25 + 1 = 52, less 40, leaves 12.
  // The start point is therefore not feasible, which the reader accepts.
  EXPECT_EQ(h[0], 12.0);
  EXPECT_TRUE(p->has_optimum);
  // The first number after optimum is the value; the four that follow are the point, one per
  // variable.
  EXPECT_EQ(p->optimum_value, 17.0140173);
  ASSERT_EQ(p->optimum_point.size(), 4u);
  // A problem made of formulas offers no gradient of its own.
  EXPECT_FALSE(p->has_gradient());
}

// Only variables and objective are given, the two statements whose absence is an error. Everything
// else must take its default.
TEST(ProblemFile, DefaultsAreUnboundedFromTheOriginAndTheNameIsTheFile) {
  std::string error;
  auto p = parse("variables 3\nobjective x1\n", error);
  ASSERT_NE(p, nullptr) << error;
  EXPECT_EQ(p->name, "p.problem");
  // Infinite bounds are not constraints, so a file without lower and upper adds none to the total
  // that is limited to 100.
  EXPECT_EQ(p->bound_count(), 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(p->lower[static_cast<std::size_t>(i)], -INFINITY);
    EXPECT_EQ(p->upper[static_cast<std::size_t>(i)], INFINITY);
    EXPECT_EQ(p->start[static_cast<std::size_t>(i)], 0.0);
  }
}

// The number of variables is read as a number: leading zeros are no digits.
TEST(ProblemFile, LeadingZerosOfTheNumberOfVariablesAreNoDigits) {
  // Values that expose a wrong reading: taken as octal, "015" would be 13 and "050" would be 40.
  // "050" is also the largest number allowed, and the eleven characters of "00000000001" show that
  // the limit applies to the value and not to the length of the text.
  const std::pair<const char*, int> cases[] = {{"0002", 2}, {"015", 15}, {"050", 50}, {"00000000001", 1}};
  for (const auto& [text, n] : cases) {
    std::string error;
    auto p = parse(std::string("variables ") + text + "\nobjective x1^2\n", error);
    ASSERT_NE(p, nullptr) << text << ": " << error;
    EXPECT_EQ(p->n, n) << text;
  }
}

// A formula and its expected value. The values hold only at the point set in the test's loop, so
// changing that point means working out every row that names a variable again.
struct Formula {
  const char* text;
  double value;  // at x1 = 2, x2 = 3, x3 = 0.5
};

// Many rows are chosen so that a wrong precedence or grouping changes the result. "-x1^2" would be
// 4 if the sign bound tighter than the power, "2^3^2" would be 64 if read from the left, "8/2/2"
// would be 8 if read from the right, and "x1*x2^x1" would be 36 if the product came first.
TEST(ProblemFile, PrecedenceAndFunctions) {
  const Formula cases[] = {
      {"-x1^2", -4.0},            // -(x1^2)
      {"2^3^2", 512.0},           // 2^(3^2)
      {"-2^2", -4.0},
      {"2*-3", -6.0},
      {"x1^-1", 0.5},
      {"1 + 2*3", 7.0},
      {"(1 + 2)*3", 9.0},
      {"8/2/2", 2.0},             // left to right
      {"8 - 2 - 1", 5.0},
      {"2*x2^2", 18.0},
      {"-x2 + x1", -1.0},
      {"x1*x2^x1", 18.0},
      {"+x1", 2.0},
      {"1e-3*1000", 1.0},
      {"2.5E+2", 250.0},
      {".5 + 1.", 1.5},
      {"min(x1, x2, x3)", 0.5},
      {"max(x1, x2)", 3.0},
      {"min(x1)", 2.0},
      {"abs(-x2)", 3.0},
      {"sqrt(x1*8)", 4.0},
      {"exp(0) + log(e)", 2.0},
      {"log10(1000)", 3.0},
      {"sin(0) + cos(0) + tan(0)", 1.0},
      {"asin(0) + acos(1) + atan(0)", 0.0},
      {"sinh(0) + cosh(0) + tanh(0)", 1.0},
      {"cos(pi)", -1.0},
      {"sin (0) + cos  (0)", 1.0},  // a blank between a function and its parenthesis
      {"min\t(x1, x2) + max (x1, x3)", 4.0},
      {"sqrt ( x1*8 )", 4.0},
  };
  for (const Formula& f : cases) {
    std::string error;
    // Three variables are declared for each row, even where the formula uses none, so that x1 to
    // x3 are always known names.
    auto p = parse(std::string("variables 3\nobjective ") + f.text + "\n", error);
    ASSERT_NE(p, nullptr) << f.text << ": " << error;
    double x[3] = {2.0, 3.0, 0.5};
    // Allows a difference of a few units in the last place, since functions such as log10, cos and
    // exp need not round to the exact value.
    EXPECT_DOUBLE_EQ(p->objective(x), f.value) << f.text;
  }
}

// Points outside a formula's domain are no error when it is evaluated: the caller gets the
// infinity or NaN that floating-point arithmetic gives, and no clamped value or exception.
TEST(ProblemFile, InfAndNanValuesReachTheMethodUnchanged) {
  std::string error;
  // An inequality may be a bare formula without a relation, as both are here.
  auto p = parse("variables 1\nobjective 1/x1\ninequality sqrt(x1)\ninequality min(x1, log(x1))\n", error);
  ASSERT_NE(p, nullptr) << error;
  double zero[1] = {0.0}, minus[1] = {-1.0};
  // The zero is positive, so 1/x1 is +inf; a negative zero would give -inf.
  EXPECT_EQ(p->objective(zero), INFINITY);
  double g[2];
  // At x1 = -1 both sqrt and log are NaN. The second inequality is then min(-1, NaN), where a
  // plain "is it smaller" comparison is false for NaN and would keep -1, making an undefined value
  // look like an ordinary one.
  p->inequalities(minus, g);
  EXPECT_TRUE(std::isnan(g[0]));
  EXPECT_TRUE(std::isnan(g[1]));  // min hands an undefined argument on
}

// Goes through load_problem, so the example files are read from disk as a user's would be. The
// comparison here is of the objective alone, with an absolute tolerance; the constraints and
// bounds at the same points are checked in example_optima_test.cpp.
TEST(ProblemFile, ReadsWhatTheExamplesHold) {
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(KVAM_SOURCE_DIR) / "examples/problems")) {
    if (e.path().extension() != ".problem") continue;
    std::string error;
    auto p = load_problem(e.path().string(), error);
    ASSERT_NE(p, nullptr) << error;
    EXPECT_TRUE(p->has_optimum) << e.path();
    // Fatal, because the objective reads n values through a bare pointer to this vector.
    ASSERT_EQ(p->optimum_point.size(), static_cast<std::size_t>(p->n)) << e.path();
    // The recorded optimum is a minimum the formulas agree with.
    EXPECT_NEAR(p->objective(p->optimum_point.data()), p->optimum_value, 1e-5) << e.path();
  }
}

// Covers failures that come before any statement is read. These messages quote the path as it was
// given and have no line or column, unlike those of a file whose text is wrong.
TEST(ProblemFile, FilesThatCannotBeReadAreNamedWithTheReason) {
  test::TempDir dir;
  std::string error;
  EXPECT_EQ(load_problem("nosuchfile", error), nullptr);
  EXPECT_EQ(error, "kvam: cannot read the problem file \"nosuchfile\": No such file or directory");
  std::filesystem::create_directory("folder");
  EXPECT_EQ(load_problem("folder", error), nullptr);
  EXPECT_EQ(error, "kvam: cannot read the problem file \"folder\": it is a folder");
  // An ELF header makes it a library, whatever the name; a broken one is
  // named with the loader's reason.
  std::ofstream("broken.problem", std::ios::binary) << "\x7f" "ELF garbage";
  // The header above is split into two literals because E is a hexadecimal digit and would
  // otherwise be taken into the \x7f escape. The stream is a temporary, closed at the end of its
  // statement, so the bytes are on disk before this call.
  EXPECT_EQ(load_problem("broken.problem", error), nullptr);
  // Tests only that the message starts this way, since the text after it comes from the system's
  // loader and differs between systems.
  EXPECT_EQ(error.rfind("kvam: problem library \"broken.problem\": cannot be loaded: ", 0), 0u) << error;
}

// The libraries are built beforehand into the build folder, so this test depends on those targets.
// Each one breaks a single rule of the interface and must be refused with a null result and a
// message that names the library's path and the broken rule.
TEST(ProblemLibrary, ALibraryOfAnotherVersionWithoutARoutineOrWithWrongSizesIsRefused) {
  const std::filesystem::path dir = std::filesystem::path(KVAM_BUILD_DIR) / "tests/problem";
  struct Case {
    const char* file;
    const char* why;
  };
  const Case cases[] = {
      {"libproblem_wrong_version.so", "has interface version 2; this program reads version 1"},
      {"libproblem_missing_routine.so", "lacks the routine kvam_problem_equalities"},
      {"libproblem_bad_sizes.so",
       "gives 0 inequalities and 2 equalities; neither may be negative and there must be fewer equalities than "
       "variables"},
  };
  for (const Case& c : cases) {
    const std::string path = (dir / c.file).string();
    std::string error;
    EXPECT_EQ(load_problem(path, error), nullptr) << c.file;
    // Compared whole, with the path exactly as it was passed in.
    EXPECT_EQ(error, "kvam: problem library \"" + path + "\": " + c.why);
  }
}

// The loader's checks of the bounds and the start point (tests/problem/libs/
// variant.c): no NaN, no lower bound of +inf, no lower bound above its upper,
// a finite start; a lower bound equal to its upper is a fixed variable.
TEST(ProblemLibrary, BoundsAndStartsAreChecked) {
  // Holds the libraries that CMake makes from variant.c, one for each macro; the lower-case
  // variant name completes the file name.
  const std::filesystem::path dir = std::filesystem::path(KVAM_BUILD_DIR) / "tests/problem";
  // Messages number variables from 1 while the library's arrays start at 0: crossed_bounds sets
  // lower[0] to 2 and is reported for x1. nan_bound needs a check of its own, because "lower above
  // upper" is false when either side is NaN.
  const std::pair<const char*, const char*> refused[] = {
      {"nan_start", "gives the start value nan for x1; it must be a finite number"},
      {"infinite_start", "gives the start value -inf for x2; it must be a finite number"},
      {"nan_bound", "gives the bounds nan and 1 for x2; the lower must not be above the upper and neither may be NaN"},
      {"crossed_bounds", "gives the bounds 2 and 1 for x1; the lower must not be above the upper and neither may be NaN"},
      {"infinite_lower", "gives the bounds inf and 1 for x2; the lower must not be above the upper and neither may be NaN"},
  };
  for (const auto& [variant, why] : refused) {
    const std::string path = (dir / ("libproblem_" + std::string(variant) + ".so")).string();
    std::string error;
    EXPECT_EQ(load_problem(path, error), nullptr) << variant;
    EXPECT_EQ(error, "kvam: problem library \"" + path + "\": " + why);
  }
  // The variant that must load: x2 has 1 as both of its bounds, which the rule "not above"
  // permits.
  std::string error;
  auto p = load_problem((dir / "libproblem_equal_bounds.so").string(), error);
  ASSERT_NE(p, nullptr) << error;
  EXPECT_EQ(p->lower[1], 1.0);
  EXPECT_EQ(p->upper[1], 1.0);
  // A fixed variable still counts both of its bounds, so two variables with finite bounds give 4.
  EXPECT_EQ(p->bound_count(), 4);
}

// A variable whose lower bound equals its upper bound is fixed, not refused.
TEST(ProblemFile, EqualBoundsFixAVariable) {
  // The same rule for a problem file: x2 has lower 1 and upper 1, and x1 the ordinary range 0 to
  // 5.
  std::string error;
  auto p = parse("variables 2\nlower 0 1\nupper 5 1\nobjective x1 + x2\n", error);
  ASSERT_NE(p, nullptr) << error;
  EXPECT_EQ(p->lower[1], 1.0);
  EXPECT_EQ(p->upper[1], 1.0);
  // Two lower and two upper bounds, all finite; the equal pair is not merged into one.
  EXPECT_EQ(p->bound_count(), 4);
}

// Random and mutated files: every one gives a problem or a message located
// at a line and a column of the file; none crashes or hangs.
TEST(ProblemFile, RandomAndMutatedFilesGiveAProblemOrALocatedMessage) {
  // Two valid files to damage, used in turn by even and odd rounds. Between them they cover every
  // keyword, nested functions, both constants, and an inequality with formulas on both sides.
  const std::string seeds[] = {
      "name HS071\nvariables 4\nlower 1\nupper 5\nstart 1 5 5 1\nobjective x1*x4*(x1+x2+x3) + x3\n"
      "inequality x1*x2*x3*x4 >= 25\nequality x1^2 + x2^2 + x3^2 + x4^2 = 40\noptimum 17.01 1 4.74 3.82 1.38\n",
      "variables 2\nobjective -20*exp(-(0.2*sqrt(1/2)*(x1^2 + x2^2))) - exp((cos(2*pi*x1) + cos(2*pi*x2))/2) + 20 + e\n"
      "inequality min(x1, x2, 3) <= max(x1^2, 1e-3)\n",
  };
  // Fragments aimed at the reader's edges: blanks before a parenthesis, relations, unfinished and
  // out-of-range numbers, bytes that are not valid UTF-8 by themselves, repeated statements, and
  // variable names with a zero index, a leading zero or an index too large for an int.
  const std::string pieces[] = {"x1", "x9", "(", ")", "sin (", "max  (", "variables 0002\n", "^", "-", "+", "*", "/", ",", ">=", "<=", "=", "==", "#",
                                "\n", " ", "1e", "1e308", "1e-400", ".", "inf", "-inf", "nan", "sin(", "min(",
                                "pi", "e", "?", "\xff", "\xd0", "\r", "\t", "variables 50\n", "equality ",
                                "lower 3 2\n", "0x10", "__", "x0", "x01", "x99999999999"};
  // The standard fixes the output of mt19937 for a given seed, and the code below reduces it with
  // % instead of a library distribution, so every run makes the same 3000 files and a failure can
  // be repeated.
  std::mt19937 rng(20261224);
  std::printf("seed 20261224\n");
  for (int round = 0; round < 3000; ++round) {
    std::string text = seeds[static_cast<std::size_t>(round) % 2];
    // One to six edits, each applied to the result of the one before.
    int edits = 1 + static_cast<int>(rng() % 6);
    for (int k = 0; k < edits; ++k) {
      // May equal the text's length. An insertion there appends, while erasing and overwriting
      // need an existing character and are skipped. An empty text gives 0, which also avoids
      // drawing a position from nothing.
      std::size_t at = text.empty() ? 0 : rng() % (text.size() + 1);
      switch (rng() % 3) {
        case 0: text.insert(at, pieces[rng() % std::size(pieces)]); break;
        case 1: if (at < text.size()) text.erase(at, 1 + rng() % 4); break;
        // Any byte value may be written, including zero and parts of UTF-8 sequences.
        default: if (at < text.size()) text[at] = static_cast<char>(rng() % 256); break;
      }
    }
    std::string error;
    auto p = parse(text, error);
    if (p) {
      // The arrays have the size of the reader's limits, 50 variables and 100 constraints, so an
      // accepted file must keep within them.
      double x[50] = {}, g[100], h[100];
      // Gives -1, -0.5, 0, 0.5 and so on, so that roots, logarithms and divisions also meet
      // negative and zero arguments. The results are not examined; evaluating them must simply
      // return.
      for (int i = 0; i < p->n; ++i) x[i] = 0.5 * i - 1.0;
      (void)p->objective(x);
      p->inequalities(x, g);
      p->equalities(x, h);
      // An accepted file must also keep the limits whose breach is reported as a mistake: fewer
      // equalities than variables, and at most 100 constraints with the finite bounds counted.
      EXPECT_LE(p->n_eq, p->n - 1);
      EXPECT_LE(p->n_eq + p->n_ineq + p->bound_count(), 100);
    } else {
      // p.problem:LINE:COLUMN: what
      std::size_t a = error.find(':'), b = error.find(':', a + 1), c = error.find(':', b + 1);
      // Worked on "p.problem:2:16: unknown name 'y'": the colons are at 9, 11 and 14, so the line
      // is the text between the first two, "2", and the column the text between the last two,
      // "16". Fatal, since the lines below cut the message at these places.
      ASSERT_TRUE(error.rfind("p.problem:", 0) == 0 && c != std::string::npos) << error;
      EXPECT_GE(std::stoi(error.substr(a + 1, b - a - 1)), 1) << error;
      EXPECT_GE(std::stoi(error.substr(b + 1, c - b - 1)), 1) << error;
      // A colon and a blank follow the column, so a size above c + 2 means that at least one
      // character of explanation is there.
      EXPECT_GT(error.size(), c + 2) << error;
      // Every verdict is worded by the reader, none is muParser's own.
      EXPECT_EQ(error.find("position"), std::string::npos) << error;
      // These two checks search the whole message, so a new message of the reader's own must avoid
      // the words "position" and "found" as well.
      EXPECT_EQ(error.find("found"), std::string::npos) << error;
    }
  }
}

}  // namespace
}  // namespace kvam
