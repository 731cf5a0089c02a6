// The command line of `kvam solve`: what each option sets, and every refusal
// naming the option and what it needs.
#include <gtest/gtest.h>

#include "solve/solve_options.h"

namespace kvam {
namespace {

using Action = SolveOptions::Action;

// Checks the solve command's parser, which takes the words after the program name as a list of
// strings and returns a SolveOptions. One long command line sets the fields together, a bare
// problem name shows their unset values, and a table pairs each bad command line with a piece of
// the expected message. A refusal comes back as Action::Usage with its text in error, so the tests
// read both from the same result.
TEST(SolveOptions, EveryOptionSetsItsField) {
  // Both spellings are mixed on purpose: "--set NAME=VALUE" as two words and "--set=NAME=VALUE" as
  // one. In the joined form only the first equals sign ends the option name, so
  // "--set=conver=1e-8" still yields the pair conver and 1e-8.
  auto o = parse_solve_options({"p.problem", "--method", "penalty/dfp", "--set", "penalty-stages=3", "--set=conver=1e-8",
                                "--start", "1,5,-5.5,1e2", "--max-evaluations", "100", "--max-seconds=2.5", "--jobs",
                                "4", "--json", "-", "--trace", "t.csv", "--trace-every=7", "--report", "r.txt"});
  ASSERT_EQ(o.action, Action::Solve) << o.error;
  EXPECT_EQ(o.problem, "p.problem");
  EXPECT_EQ(o.method, "penalty/dfp");
  // The size is asserted, not just expected, because the next lines index the vector. Repeated
  // --set options add up in the order given.
  ASSERT_EQ(o.sets.size(), 2u);
  EXPECT_EQ(o.sets[0], std::make_pair(std::string("penalty-stages"), std::string("3")));
  EXPECT_EQ(o.sets[1], std::make_pair(std::string("conver"), std::string("1e-8")));
  // The start point is split at commas and takes signs and exponents: 1e2 arrives as 100.
  EXPECT_EQ(*o.start, (std::vector<double>{1, 5, -5.5, 100}));
  EXPECT_EQ(o.max_evaluations, 100);
  EXPECT_EQ(o.max_seconds, 2.5);
  EXPECT_EQ(o.jobs, 4);
  // A lone dash is accepted as the value of --json and is not taken for an option.
  EXPECT_EQ(*o.json, "-");
  EXPECT_EQ(o.trace, "t.csv");
  EXPECT_EQ(o.trace_every, 7);
  EXPECT_EQ(o.report, "r.txt");
}

TEST(SolveOptions, DefaultsLeaveEverythingUnset) {
  auto o = parse_solve_options({"p.problem"});
  ASSERT_EQ(o.action, Action::Solve);
  EXPECT_EQ(o.method, "");
  EXPECT_FALSE(o.start);
  EXPECT_FALSE(o.json);
  // Zero can mean "not given" here and for jobs, because an explicit 0 is refused for both
  // options.
  EXPECT_EQ(o.max_evaluations, 0);
  EXPECT_EQ(o.jobs, 0);
  EXPECT_EQ(o.report, "");
}

TEST(SolveOptions, ListAndHelpNeedNoProblem) {
  EXPECT_EQ(parse_solve_options({"--list-methods"}).action, Action::ListMethods);
  EXPECT_EQ(parse_solve_options({"--help"}).action, Action::Help);
  // Help outranks the method list even when it comes later, and a problem name beside them does no
  // harm.
  EXPECT_EQ(parse_solve_options({"p", "--list-methods", "--help"}).action, Action::Help);
}

TEST(SolveOptions, RefusalsNameTheOptionAndWhatItNeeds) {
  // Each says is a fragment, not the whole message, so wording around it may change freely. The
  // rows probe the edges: 1e999 overflows a double and counts as not finite, and 2.5 is refused as
  // a count of evaluations though it is a valid number of seconds.
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{}, "needs a problem"},
      {{"a", "b"}, "one problem only: a and b"},
      {{"p", "--frobnicate"}, "unknown option --frobnicate"},
      {{"p", "--method"}, "--method needs a value"},
      {{"p", "--set", "penalty-stages"}, "--set needs NAME=VALUE"},
      {{"p", "--set", "=3"}, "--set needs NAME=VALUE"},
      {{"p", "--start", "1,,2"}, "--start needs finite numbers"},
      {{"p", "--start", "1,inf"}, "--start needs finite numbers"},
      {{"p", "--start", "1,2x"}, "--start needs finite numbers"},
      {{"p", "--start", "1e999"}, "--start needs finite numbers"},
      {{"p", "--max-evaluations", "0"}, "--max-evaluations needs a whole number of at least 1"},
      {{"p", "--max-evaluations", "-5"}, "--max-evaluations needs a whole number"},
      {{"p", "--max-evaluations", "2.5"}, "--max-evaluations needs a whole number"},
      {{"p", "--max-seconds", "0"}, "--max-seconds needs a number of seconds above 0"},
      {{"p", "--max-seconds", "nan"}, "--max-seconds needs a number"},
      {{"p", "--jobs", "0"}, "--jobs needs a number of threads"},
      {{"p", "--json="}, "--json needs a file name"},
      {{"p", "--trace"}, "--trace needs a value"},
      {{"p", "--trace", "t.csv", "--trace-every", "0"}, "--trace-every takes a whole number from 1 up, not 0"},
      {{"p", "--trace", "t.csv", "--trace-every", "2.5"}, "--trace-every takes a whole number from 1 up, not 2.5"},
      {{"p", "--trace", "t.csv", "--trace-every", "-3"}, "--trace-every takes a whole number from 1 up, not -3"},
      {{"p", "--trace-every", "5"}, "--trace-every needs --trace FILE"},
  };
  for (const auto& c : cases) {
    auto o = parse_solve_options(c.args);
    EXPECT_EQ(o.action, Action::Usage) << c.says;
    // On failure this prints the message actually produced, while the check above prints the
    // fragment that identifies the row.
    EXPECT_NE(o.error.find(c.says), std::string::npos) << o.error;
  }
}

}  // namespace
}  // namespace kvam
