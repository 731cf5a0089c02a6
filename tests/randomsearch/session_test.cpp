// Whole sessions of the dialogue system with the gradient-random search: the
// report records of each run are compared with those of a second,
// independent model of the method (data/model.py writes data/*.lines).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "support/session.h"

namespace kvam {
namespace {

using test::cp866;
using test::Session;
using test::TempDir;

std::vector<std::string> model_lines(const std::string& name) {
  std::ifstream in(KVAM_SOURCE_DIR "/tests/randomsearch/data/" + name + ".lines");
  EXPECT_TRUE(in) << name;
  std::vector<std::string> r;
  std::string line;
  while (std::getline(in, line)) r.push_back(cp866(line));
  return r;
}

std::vector<std::string> records(const std::string& t) {
  std::vector<std::string> r;
  std::size_t at = 0;
  for (;;) {
    std::size_t e = t.find("\r\n", at);
    if (e == std::string::npos) break;
    r.push_back(t.substr(at, e - at));
    at = e + 2;
  }
  return r;
}

// The records of the search's reports: from the first after its legend on.
std::vector<std::string> reports(const std::string& transcript, std::size_t n) {
  auto recs = records(transcript);
  std::string last_legend = std::string(12, ' ') + cp866("    число удачных попыток            -  ПУ      ");
  for (std::size_t i = 0; i < recs.size(); ++i) {
    if (recs[i] != last_legend) continue;
    std::size_t from = i + 4;  // the closing stars and two empty records
    if (from + n > recs.size()) break;
    return std::vector<std::string>(recs.begin() + long(from), recs.begin() + long(from + n));
  }
  ADD_FAILURE() << "no legend, or too few records after it";
  return {};
}

// The answers of a session up to the search: mode 1, objective and
// constraints apart, the general problem of the given sizes, no final run,
// dialogue mode on the display, accuracy 0.3 and 0.001, method 2, no Pareto
// multipliers, the print mode, start choice 1, the feasible-start switch.
std::vector<std::string> session_start(const std::string& sizes, const std::string& print_mode,
                                       const std::string& feas_on) {
  return {"1", "2", "1", sizes, "0", "1", "1", "0.3,0.001", "2", "0", print_mode, "1", feas_on};
}

struct Case {
  std::string name, sizes, print_mode, feas_on;
  std::vector<std::string> method;  // questions 24, 41, [25], 26, 40, 39
};

TEST(RandomSearchSession, RunsMatchTheIndependentModel) {
  const Case cases[] = {
      {"done_when", "2,0,4,0", "1", "1", {"2000,100,100", "1", "1,1,0,0", "1", "1"}},
      {"coordinatewise", "2,0,4,4", "1", "0", {"1000,50,25", "1", "1,4,1,1", "0", "2"}},
      {"maximize",
       "3,0,6,6",
       "1",
       "1",
       {"1500,100,100", "0", "-40,40,-35,35,-31,31", "0,3,1,1", "1", "3"}},
      {"print_mode_2", "2,0,4,2", "2", "1", {"800,10,10", "1", "1,2,0,1", "1", "1"}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    auto lines = session_start(c.sizes, c.print_mode, c.feas_on);
    lines.insert(lines.end(), c.method.begin(), c.method.end());
    lines.push_back("0");  // finish
    Session ses(lines);
    EXPECT_EQ(ses.run_main(), 0) << c.name;
    auto want = model_lines(c.name);
    ASSERT_GT(want.size(), 10u);
    auto got = reports(ses.con.transcript, want.size());
    ASSERT_EQ(got.size(), want.size()) << c.name;
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << c.name << " record " << i;
    EXPECT_EQ(ses.con.lines_read(), lines.size()) << c.name;
  }
}

std::string prompt(int msg) {
  Session q;
  q.k->prompts.QVFORT(msg);
  return q.con.transcript;
}

TEST(RandomSearchSession, BatchRunTakesQuestion24FromTheAnswerFileAndTheRestFromTheConsole) {
  // The problem without constraints in batch mode: the method (2), the print
  // mode, the start choice and question 24 come from the answer file; what
  // follows in it would change the run if it were read.
  TempDir dir;
  {
    std::ofstream f("answers.txt");
    f << "2\n1\n1\n2000,100,100\n0\n-1,1,-1,1\n";
  }
  std::vector<std::string> lines = {"1", "2", "2", "1", "2", "0",
                                    "0",            // batch mode
                                    "1",            // the display
                                    "1",            // answers from a file
                                    "answers.txt",  //
                                    "1", "1,1,1,1", "1", "1",  // questions 41, 26, 40, 39
                                    "0"};
  Session ses(lines);
  EXPECT_EQ(ses.run_main(), 0);
  EXPECT_EQ(ses.con.lines_read(), lines.size());
  auto want = model_lines("unconstrained");
  auto got = reports(ses.con.transcript, want.size());
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << "record " << i;
  const std::string& t = ses.con.transcript;
  EXPECT_EQ(t.find(prompt(24)), std::string::npos);  // batch: not shown
  EXPECT_NE(t.find(prompt(41)), std::string::npos);  // from here on the console
  EXPECT_EQ(ses.k->s.DIALOG_MODE, 1);
}

TEST(RandomSearchSession, OnTheGeneralProblemTheFeasibleStartQuestionEndsBatchMode) {
  // The feasible-start question is asked on the console and leaves the
  // dialogue there, so question 24 is asked on the console too.
  TempDir dir;
  {
    std::ofstream f("answers.txt");
    f << "0.3,0.001\n2\n0\n1\n1\n7,7,7\n";
  }
  std::vector<std::string> lines = {"1", "2", "1", "2,0,4,0", "0",
                                    "0", "1", "1", "answers.txt",
                                    "1",  // the feasible-start switch
                                    "2000,100,100", "1", "1,1,0,0", "1", "1", "0"};
  Session ses(lines);
  EXPECT_EQ(ses.run_main(), 0);
  EXPECT_EQ(ses.con.lines_read(), lines.size());
  EXPECT_NE(ses.con.transcript.find(prompt(24)), std::string::npos);
  auto want = model_lines("done_when");
  auto got = reports(ses.con.transcript, want.size());
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << "record " << i;
}

TEST(RandomSearchSession, InfeasibleStartKeptByTheUser) {
  // Start choice 2 at (40, 0), the feasible-start search off: the box of the
  // program does not hold the start, so the bounds are typed; the start is
  // reported as violating the constraint and given a penalty value.
  TempDir dir;
  std::vector<std::string> lines = {"1", "2", "1", "2,0,4,1", "0", "1", "1", "0.3,0.001", "2",
                                    "0", "2", "2", "40,0",
                                    "0",  // the feasible-start search off
                                    "600,5,5", "1", "-50,50,-50,50", "1,1,0,0", "1", "1", "0"};
  Session ses(lines);
  EXPECT_EQ(ses.run_main(), 0);
  EXPECT_EQ(ses.con.lines_read(), lines.size());
  EXPECT_NE(ses.con.transcript.find(prompt(23) + prompt(25)), std::string::npos);
  auto want = model_lines("infeasible_start");
  auto got = reports(ses.con.transcript, want.size());
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << "record " << i;
}

TEST(RandomSearchSession, FeasibleStartSearchHandsItsPointToTheSearch) {
  TempDir dir;
  std::vector<std::string> lines = {"1", "2", "1", "2,0,4,1", "0", "1", "1", "0.3,0.001", "2",
                                    "0", "2", "2", "40,0",
                                    "1",  // the feasible-start search on
                                    "600,5,5", "0", "-50,50,-50,50", "1,1,0,0", "1", "1", "0"};
  Session ses(lines);
  EXPECT_EQ(ses.run_main(), 0);
  EXPECT_EQ(ses.con.lines_read(), lines.size());
  auto recs = records(ses.con.transcript);
  // The point found, listed in 8E16.8, is the search's start: its first
  // coordinate lines.
  std::vector<double> found, listed;
  std::string coord = cp866("  КООРДИНАТА   -  ");
  for (std::size_t i = 0; i < recs.size(); ++i) {
    if (recs[i].find(cp866("BEKTOP HAЙДEHHЫЙ ПPOГPAMMOЙ")) != std::string::npos && i + 1 < recs.size()) {
      found.push_back(std::stod(recs[i + 1].substr(1, 16)));
      found.push_back(std::stod(recs[i + 1].substr(17, 16)));
    }
    if (recs[i].size() > 4 + coord.size() && recs[i].compare(4, coord.size(), coord) == 0 &&
        listed.size() < 2)
      listed.push_back(std::stod(recs[i].substr(4 + coord.size())));
  }
  ASSERT_EQ(found.size(), 2u);
  ASSERT_EQ(listed.size(), 2u);
  for (int i = 0; i < 2; ++i) EXPECT_NEAR(listed[i], found[i], 1e-6 * std::fabs(found[i]) + 1e-12);
  EXPECT_LE(found[0], 30.0);  // inside the constraint now: no start violation
  EXPECT_EQ(ses.con.transcript.find(cp866(" HEBЫПОЛНЕНИЕ OГPAHИЧEHИЙ 2 POДA B HAЧAЛЬHOЙ TOЧKE")),
            std::string::npos);
  EXPECT_NE(ses.con.transcript.find(cp866(" OПTИMИЗAЦИЯ  OKOHЧEHA")), std::string::npos);
}

// From (40, 40), ten beyond two bounds, the feasible-start search moves the
// start inside the tolerance: the point it lists, its violation measure and
// then the whole run from there are those of the model (which renders the
// feasibility search as well).
TEST(RandomSearchSession, FeasibleStartSearchFromBeyondTwoBoundsMatchesTheModel) {
  for (const char* start : {"40,40", "35,-60"}) {
    SCOPED_TRACE(start);
    const std::string name = std::string(start) == "40,40" ? "feasible_start" : "feasible_start_35_m60";
    TempDir dir;
    std::vector<std::string> lines = {"1", "2", "1", "2,0,4,1", "0", "1", "1", "0.3,0.001", "2",
                                      "0", "1", "2", start,
                                      "1",  // the feasible-start search on
                                      "500,50,50", "0", "-50,50,-50,50", "1,1,0,0", "1", "1", "0"};
    Session ses(lines);
    EXPECT_EQ(ses.run_main(), 0);
    EXPECT_EQ(ses.con.lines_read(), lines.size());
    const std::string& t = ses.con.transcript;
    EXPECT_NE(t.find(cp866(" HAЧAЛЬHЫЙ BEKTOP HE УДOBЛETBOPЯET KPИTEPИЮ CXOДИMOCТИ! ! !\r\n")), std::string::npos);
    EXPECT_EQ(t.find(cp866("*** FEASBL HE HAXOДИT TOЧKУ ЛУЧШУЮ ЧEM BXOДHAЯ ***")), std::string::npos);
    std::string block;
    for (const std::string& rec : model_lines(name + ".block")) block += rec + "\r\n";
    ASSERT_EQ(block.substr(0, 2), "\r\n");
    std::size_t at = t.find(block);
    EXPECT_NE(at, std::string::npos);
    EXPECT_EQ(t.find(block, at + 1), std::string::npos);
    auto want = model_lines(name);
    auto got = reports(t, want.size());
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << "record " << i;
  }
}

TEST(RandomSearchSession, ASecondRunStartsAfresh) {
  // A coordinate-wise run with the gradient component, then a
  // multi-coordinate one: each as the model has it on its own.
  TempDir dir;
  auto lines = session_start("2,0,4,2", "1", "1");
  for (const char* a : {"700,20,10", "1", "1,4,1,1", "0", "2"}) lines.push_back(a);
  lines.push_back("1");  // continue
  for (const char* a : {"1", "1", "0.3,0.001", "2", "0", "1", "1", "1",  // the run's questions
                        "900,30,30", "1", "1,3,1,1", "1", "1", "0"})
    lines.push_back(a);
  Session ses(lines);
  EXPECT_EQ(ses.run_main(), 0);
  EXPECT_EQ(ses.con.lines_read(), lines.size());
  std::string t = ses.con.transcript;
  auto first = model_lines("first_of_two");
  auto got = reports(t, first.size());
  ASSERT_EQ(got.size(), first.size());
  for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(got[i], first[i]) << "first run, record " << i;
  // The second run's records follow its own legend.
  std::string legend = std::string(12, ' ') + cp866("    число удачных попыток            -  ПУ      ");
  std::size_t at = t.find(legend, t.find(legend) + 1);
  ASSERT_NE(at, std::string::npos);
  auto second = model_lines("second_of_two");
  got = reports(t.substr(at), second.size());
  ASSERT_EQ(got.size(), second.size());
  for (std::size_t i = 0; i < second.size(); ++i)
    EXPECT_EQ(got[i], second[i]) << "second run, record " << i;
}

TEST(RandomSearchSession, ProblemWithoutConstraintsAndAStoppedRun) {
  // The problem without constraints: method 2 of its dialogue, no
  // feasible-start question; the stop key ends the run with its reports and
  // the stop notice.
  TempDir dir;
  std::vector<std::string> lines = {"1", "2", "2", "1", "2", "0", "1", "1",
                                    "2",  // МГСП
                                    "1",  // print mode
                                    "1",  // start choice
                                    "5000,1,1", "1", "1,1,1,1", "1", "1", "0"};
  Session ses(lines);
  ses.con.key_at(40, '8');
  EXPECT_EQ(ses.run_main(), 0);
  EXPECT_EQ(ses.con.lines_read(), lines.size());
  const std::string& t = ses.con.transcript;
  EXPECT_NE(t.find(cp866(" OПTИMИЗAЦИЯ  OKOHЧEHA")), std::string::npos);
  EXPECT_NE(t.find(cp866("!*!*!   OПTИMИЗAЦИЯ ПPEKPAЩEHA ПO TPEБOBAHИЮ ПOЛЬЗOBATEЛЯ   !*!*!")),
            std::string::npos);
  auto& rs = ses.k->random_search;
  EXPECT_LT(rs.NEVAL, 40);
  EXPECT_EQ(rs.GCOEF, 0.0);  // no inequalities: purely random
  EXPECT_EQ(ses.k->s.NFUNC, 1);
}

}  // namespace
}  // namespace kvam
