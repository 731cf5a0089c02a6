// The driver's checks of sizes and accuracy values, the derived values, the
// method dialogues' answer order, the dispatch and the report layouts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/dialogue_texts.h"
#include "support/session.h"

namespace kvam {
namespace {

using namespace test;

// Feeds scripted answers to a Session, from the console or from an answer file, calls one entry
// point such as start-up, a method dialogue, the dispatch or a report, and compares the exact
// transcript, the written files and the cells of the shared state `k->s`. The dialogue tests seed
// by hand the cells that start-up would otherwise have filled, so a new cell read by a dialogue
// has to be seeded here as well. `ses.run` is expected to give -1 when the call simply comes back,
// even with script lines left over, while `run_main` gives an exit code. Texts are compared
// together with their line ends and spacing.
struct SizeCase {
  // Also becomes the last part of the test's name through the generator lambda, so it must be
  // unique within the suite and made of ASCII letters and digits only, as GoogleTest requires.
  const char* name;
  // Four numbers on one line: variables, equalities, inequalities and functional constraints, in
  // that order.
  std::string sizes;
  bool wrong;
  // GoogleTest finds this overload by argument-dependent lookup and uses it to describe the
  // parameter. Without it the raw bytes of the struct would be printed.
  friend void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }
};

class SizeCheck : public ::testing::TestWithParam<SizeCase> {};

// A wrong group of sizes prints the input-error notice and asks the size
// question and the model-run question again.
TEST_P(SizeCheck, WrongSizesAreAskedAgain) {
  const SizeCase& c = GetParam();
  TempDir dir;
  // The first "0" answers the model-run question, which is read before the sizes are judged. The
  // last two lines serve only the second round after a wrong group.
  Session ses({"1", c.sizes, "0", "2 0 4 0", "0"});
  ASSERT_EQ(ses.run([&] { ses.k->driver.startup(); }), -1);
  const std::string& tr = ses.con.transcript;
  std::string once = msg(2) + msg(5) + msg(37);
  // The notice stands after message 37, not after message 5: both answers are taken first, and a
  // refusal then repeats both questions.
  std::string again = once + ERR() + msg(5) + msg(37);
  if (c.wrong) {
    EXPECT_NE(tr.find(again), std::string::npos);
    // None of the wrong groups has 4 inequalities, so this value can only come from the second
    // group, "2 0 4 0".
    EXPECT_EQ(ses.k->s.NINEQ, 4);
  } else {
    EXPECT_NE(tr.find(once + constants_done()), std::string::npos);
    // Problem type, sizes and model run make three lines. The two spare lines must stay unread,
    // otherwise an accepted group was asked for twice.
    EXPECT_EQ(ses.con.lines_read(), 3u);
  }
}

// The cases sit on both sides of each limit. 50 variables pass and 51 fail; 49 equalities pass
// with 50 variables, but 3 with 3 fail; 40 + 61 = 101 constraints fail while 100 pass; the
// functional count may equal the inequalities (100 of 100) but not exceed them or be negative.
INSTANTIATE_TEST_SUITE_P(
    Sizes, SizeCheck,
    ::testing::Values(SizeCase{"EqualitiesAsManyAsVariables", "3 3 0 0", true},
                      SizeCase{"FiftyOneVariables", "51 0 0 0", true},
                      SizeCase{"NoVariables", "0 0 0 0", true},
                      SizeCase{"SumOverOneHundred", "50 40 61 0", true},
                      SizeCase{"MoreFunctionalThanInequalities", "2 0 2 3", true},
                      SizeCase{"NegativeFunctional", "2 0 2 -1", true},
                      SizeCase{"NegativeEqualities", "2 -1 2 0", true},
                      // The sum of the two counts lies beyond the 4-byte range.
                      SizeCase{"SumBeyondTheIntegerRange", "2147483647 2000000000 2000000000 0", true},
                      SizeCase{"FiftyVariablesFortyNineEqualities", "50 49 0 0", false},
                      SizeCase{"OneVariableHundredInequalities", "1 0 100 100", false},
                      SizeCase{"TwoVariablesFourInequalities", "2 0 4 0", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Startup, ProblemWithoutConstraintsAsksTheNumberOfVariablesOnly) {
  TempDir dir;
  // In order: problem type 2, the derivative answer 2, seven variables and the model-run answer 1.
  // Message 1 takes no answer of its own.
  Session ses({"2", "2", "7", "1"});
  ASSERT_EQ(ses.run([&] { ses.k->driver.startup(); }), -1);
  const SharedState& s = ses.k->s;
  EXPECT_EQ(ses.con.transcript, title() + msg(1) + msg(2) + msg(3) + msg(36) + msg(37) + constants_done());
  EXPECT_EQ(s.NVAR, 7);
  EXPECT_EQ(s.NEQ + s.NINEQ + s.NFUNC, 0);
  // The typed answer was 2, so this cell holds a code and not the number that was entered.
  EXPECT_EQ(s.DERIV_AVAIL, 1);
  EXPECT_EQ(s.DERIV_MODE, 1);
  EXPECT_EQ(s.FINAL_RUN, 1);
  EXPECT_EQ(s.SIZE, 1.0);
  // EXPECT_EQ allows no tolerance between doubles. A cell holding the plain double 1e-35 would
  // fail, since the expected value departs from it in the ninth digit.
  EXPECT_EQ(s.CONVER, 1.0000000180025095e-35);
  EXPECT_EQ(s.CONT_ANS, 123);
  EXPECT_EQ(s.PASS_MARK, 123);
}

TEST(Startup, WrongProblemTypeAndModelRunAnswers) {
  TempDir dir;
  // "3" is a number out of range and brings the notice before message 2 is repeated; "x" is no
  // number and repeats message 2 without a notice. The sizes are accepted, so the wrong model-run
  // answer "2" repeats message 37 alone and not the size question.
  Session ses({"3", "x", "1", "2 0 4 0", "2", "1"});
  ASSERT_EQ(ses.run([&] { ses.k->driver.startup(); }), -1);
  EXPECT_EQ(ses.con.transcript, title() + msg(1) + msg(2) + ERR() + msg(2) + msg(2) + msg(5) + msg(37) +
                                    ERR() + msg(37) + constants_done());
  EXPECT_EQ(ses.k->s.DERIV_MODE, 2);
}

struct AccuracyCase {
  const char* name;
  // Size first, then accuracy, typed on one line.
  std::string answer;
  bool wrong;
  friend void PrintTo(const AccuracyCase& c, std::ostream* os) { *os << c.name; }
};

class AccuracyCheck : public ::testing::TestWithParam<AccuracyCase> {};

TEST_P(AccuracyCheck, WrongValuesAreAskedAgain) {
  const AccuracyCase& c = GetParam();
  // Start-up, dialogue mode, display, the accuracy answer, then the input
  // ends at the method question.
  TempDir dir;
  // The last pair is the retry for a wrong answer. When the first pair is accepted, that line is
  // left for the method question instead, and the run still ends for want of input.
  Session ses({"1", "1", "1", "2 0 4 0", "0", "1", "1", c.answer, "0.25 0.125"});
  ASSERT_EQ(ses.run_main(), EXIT_END_OF_INPUT);
  const std::string& tr = ses.con.transcript;
  if (c.wrong) {
    EXPECT_NE(tr.find(msg(38) + ERR() + msg(38) + msg(8)), std::string::npos);
    // Proves that the retry pair was stored and that nothing of the refused pair remained in the
    // cell.
    EXPECT_EQ(ses.k->s.SIZE, 0.25);
  } else {
    EXPECT_NE(tr.find(msg(38) + msg(8)), std::string::npos);
  }
}

// The accepted range is 0 <= accuracy <= size with size above zero. "0.5 0.5" and "1 0" are its
// two ends; "0 0" satisfies the comparison between the two and is refused for the zero size alone.
INSTANTIATE_TEST_SUITE_P(
    Accuracy, AccuracyCheck,
    ::testing::Values(AccuracyCase{"EqualValues", "0.5 0.5", false},
                      AccuracyCase{"AccuracyAboveSize", "0.5 0.6", true},
                      AccuracyCase{"ZeroSize", "0 0", true},
                      AccuracyCase{"NegativeAccuracy", "1 -1e-6", true},
                      AccuracyCase{"ZeroAccuracy", "1 0", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Driver, DerivedValues) {
  Session ses;
  SharedState& s = ses.k->s;
  s.NVAR = 2;
  s.NEQ = 1;
  s.NINEQ = 4;
  ses.k->runner.derived_values();
  // The expected numbers fit NVAR - NEQ + 1 with a floor of 3: here 2 - 1 + 1 = 2 gives 3, and
  // further down 6 - 1 + 1 = 6 stands as it is.
  EXPECT_EQ(s.NVERT, 3);  // raised from 2
  EXPECT_EQ(s.NVERT1, 4);
  EXPECT_EQ(s.DIMF, 2.0);
  // One table of values holds the constraints and then the objective: the single equality takes
  // slot 1, the four inequalities slots 2 to 5, and the objective slot 6, which is NEQ + NINEQ +
  // 1.
  EXPECT_EQ(s.IQ_FIRST, 2);
  EXPECT_EQ(s.IQ_LAST, 5);
  EXPECT_EQ(s.IOBJ, 6);
  EXPECT_EQ(s.MP, 5);
  EXPECT_EQ(s.N5, 7);
  EXPECT_EQ(s.C9, 11);
  // These three constants must match to the last bit, so shortening them or computing them in
  // another precision breaks the test.
  EXPECT_EQ(s.GR1, 0.6180339824798444);
  EXPECT_EQ(s.GR2, 0.3819660034998966);
  EXPECT_EQ(s.GR3, 0.2360679703149513);
  // A second call on the same state must recompute the vertex counts from the new NVAR and not
  // keep the raised value of the first call.
  s.NVAR = 6;
  ses.k->runner.derived_values();
  EXPECT_EQ(s.NVERT, 6);
  EXPECT_EQ(s.NVERT1, 7);
  EXPECT_EQ(s.DIMF, 5.0);
}

// The method dialogues read from an answer file in batch mode: each path
// takes exactly its answers in its order, prints no question, and leaves the
// codes of the method in the shared cells.
struct DialogueCase {
  const char* name;
  // 1 runs QDONLP on a problem with four inequalities; 2 runs QDNLPB on one without constraints.
  int problem_type;
  int deriv_avail;
  std::vector<std::string> answers;
  // Called last, after the checks common to all paths, with the state as the dialogue left it.
  std::function<void(const SharedState&)> check;
  friend void PrintTo(const DialogueCase& c, std::ostream* os) { *os << c.name; }
};

class AnswerOrder : public ::testing::TestWithParam<DialogueCase> {};

TEST_P(AnswerOrder, EachPathTakesItsAnswers) {
  const DialogueCase& c = GetParam();
  TempDir dir;
  std::string file;
  for (auto& a : c.answers) file += a + "\n";
  write_file("answers", file + "99\n");
  Session ses;
  SharedState& s = ses.k->s;
  Text& t = ses.k->text;
  t.open(5, "answers", OpenMode::Existing, CodePage::CP866);
  t.open(1, "PRNN", OpenMode::Replace, CodePage::CP866);
  s.OUT_UNIT = 1;
  s.BATCH_UNIT = 5;
  // Source 2 takes the answers from the unit in BATCH_UNIT; the console tests below use source 1.
  // A refused answer would move the dialogue to the console, which is why the source and the empty
  // transcript are checked after the run.
  s.INPUT_SRC = 2;
  s.DIALOG_MODE = 0;
  s.PROBLEM_TYPE = c.problem_type;
  s.DERIV_AVAIL = c.deriv_avail;
  // The seed matters to the unconstrained cases: those expecting 0 or 2 show that the dialogue
  // changed the cell, while the analytical case expects the seeded 1 to remain.
  s.DERIV_MODE = c.problem_type == 1 ? 2 : 1;
  s.NVAR = 2;
  s.NINEQ = c.problem_type == 1 ? 4 : 0;
  // NCON counts equalities and inequalities together; no equalities are set here, so the two are
  // equal.
  s.NCON = s.NINEQ;
  ASSERT_EQ(ses.run([&] {
              if (c.problem_type == 1) ses.k->driver.QDONLP();
              else ses.k->driver.QDNLPB();
            }),
            -1);
  EXPECT_EQ(ses.con.transcript, "");
  EXPECT_EQ(s.INPUT_SRC, 2);
  int rest = 0;
  EXPECT_EQ(t.read_free(5, {rest}), 0);
  EXPECT_EQ(rest, 99);
  c.check(s);
}

INSTANTIATE_TEST_SUITE_P(
    Dialogues, AnswerOrder,
    ::testing::Values(
        DialogueCase{"GeneralFlexibleTolerance", 1, 0, {"1", "0", "3"},
                     [](const SharedState& s) {
                       EXPECT_EQ(s.METHOD, 1);
                       EXPECT_EQ(s.BASE, 0);
                       EXPECT_EQ(s.PRINT_MODE, 3);
                     }},
        DialogueCase{"GeneralRandomSearchWithParetoMultipliers", 1, 0, {"2", "1", "1 2 3 4", "2"},
                     [](const SharedState& s) {
                       // The codes stored are not the answers typed: choice 2 of the general
                       // dialogue becomes METHOD 5.
                       EXPECT_EQ(s.METHOD, 5);
                       EXPECT_EQ(s.PARETO_ON, 1);
                       EXPECT_EQ(s.PARETO(4), 4.0);
                       EXPECT_EQ(s.PRINT_MODE, 2);
                     }},
        DialogueCase{"GeneralPenaltyVariableMetric", 1, 0,
                     {"3", "0", "1", "5", "1", "1000", "2", "1", "2 5"},
                     [](const SharedState& s) {
                       // METHOD 0 leaves the choice to BASE, and PENALTY_FLAG marks the penalty
                       // run around it. In the script, 5 goes to VM_METHOD, 1000 to PRED, and the
                       // closing pair "2 5" to PEN_COEF and PEN_STAGES.
                       EXPECT_EQ(s.METHOD, 0);
                       EXPECT_EQ(s.BASE, 3);
                       EXPECT_EQ(s.PENALTY_FLAG, 1);
                       EXPECT_EQ(s.VM_METHOD, 5);
                       EXPECT_EQ(s.STEP_MODE, 12345);
                       EXPECT_EQ(s.PRED, 1000.0);
                       EXPECT_EQ(s.LINE_MODE, 2);
                       EXPECT_EQ(s.PRINT_MODE, 1);
                       EXPECT_EQ(s.PEN_COEF, 2.0);
                       EXPECT_EQ(s.PEN_STAGES, 5.0);
                     }},
        DialogueCase{"GeneralPenaltyPowellTypedStep", 1, 0, {"3", "0", "2", "4", "2.5", "1", "2", "2 4"},
                     [](const SharedState& s) {
                       EXPECT_EQ(s.BASE, 2);
                       EXPECT_EQ(s.STEP_MODE, 77);
                       EXPECT_EQ(s.STEP0, 2.5);
                       EXPECT_EQ(s.POWELL_MODE, 1);
                       EXPECT_EQ(s.LINE_MODE, 1);
                       EXPECT_EQ(s.PEN_STAGES, 4.0);
                     }},
        DialogueCase{"GeneralPenaltyStandardAssignments", 1, 0, {"3", "0", "3", "2", "1", "1"},
                     [](const SharedState& s) {
                       // The base question of the penalty path stores 1, 2 and 3 as BASE 3, 2 and
                       // 6. The unconstrained dialogue reaches the same three codes from the
                       // choices 4, 3 and 5. With these standard assignments no closing pair of
                       // penalty values is read.
                       EXPECT_EQ(s.BASE, 6);
                       EXPECT_EQ(s.STEP_MODE, 55);
                     }},
        DialogueCase{"GeneralGradients", 1, 0, {"4", "0", "6", "3", "500", "1", "0.3"},
                     [](const SharedState& s) {
                       // BASE is 3 here as on the penalty path with the variable metric method, so
                       // GG_FLAG is what tells the two runs apart.
                       EXPECT_EQ(s.GG_FLAG, 1);
                       EXPECT_EQ(s.BASE, 3);
                       EXPECT_EQ(s.VM_METHOD, 6);
                       EXPECT_EQ(s.STEP_MODE, 88);
                       EXPECT_EQ(s.PRED, 500.0);
                       EXPECT_EQ(s.LINE_MODE, 1);
                       EXPECT_EQ(s.MG_SWITCH, 0.3);
                     }},
        DialogueCase{"UnconstrainedFlexibleTolerance", 2, 2, {"1", "3"},
                     [](const SharedState& s) {
                       EXPECT_EQ(s.METHOD, 1);
                       EXPECT_EQ(s.PRINT_MODE, 3);
                       EXPECT_EQ(s.DERIV_MODE, 0);
                     }},
        DialogueCase{"UnconstrainedPowell", 2, 1, {"3", "1", "2", "2", "2"},
                     [](const SharedState& s) {
                       EXPECT_EQ(s.BASE, 2);
                       EXPECT_EQ(s.DERIV_MODE, 0);  // no differentiation question
                       EXPECT_EQ(s.LINE_MODE, 2);
                       EXPECT_EQ(s.POWELL_MODE, 2);
                     }},
        DialogueCase{"UnconstrainedVariableMetricAnalytical", 2, 1, {"4", "2", "2", "1", "1", "1"},
                     [](const SharedState& s) {
                       EXPECT_EQ(s.BASE, 3);
                       EXPECT_EQ(s.VM_METHOD, 2);
                       EXPECT_EQ(s.DERIV_MODE, 1);  // analytical: no accuracy value
                     }},
        DialogueCase{"UnconstrainedFletcherReevesNumerical", 2, 2, {"5", "1", "100", "1", "2"},
                     [](const SharedState& s) {
                       EXPECT_EQ(s.BASE, 6);
                       EXPECT_EQ(s.DERIV_MODE, 2);
                       EXPECT_EQ(s.PRED, 100.0);
                     }}),
    [](const auto& info) { return std::string(info.param.name); });

// Both differentiation lines and the accuracy line go to the report device
// only.
TEST(Dialogues, DifferentiationAndAccuracyLinesOnTheReportDevice) {
  TempDir dir;
  // The same answers as in the Fletcher-Reeves case above, now to look at what the dialogue
  // writes.
  write_file("answers", "5\n1\n100\n1\n2\n");
  Session ses;
  SharedState& s = ses.k->s;
  ses.k->text.open(5, "answers", OpenMode::Existing, CodePage::CP866);
  ses.k->text.open(1, "PRNN", OpenMode::Replace, CodePage::CP866);
  s.OUT_UNIT = 1;
  s.BATCH_UNIT = 5;
  s.INPUT_SRC = 2;
  s.PROBLEM_TYPE = 2;
  s.DERIV_AVAIL = 2;
  ASSERT_EQ(ses.run([&] { ses.k->driver.QDNLPB(); }), -1);
  ses.k->text.close(1);
  // The text mixes Latin and Cyrillic letters of the same shape, which have different bytes in
  // CP866. Retyping a word on one keyboard layout would break the comparison although it looks the
  // same.
  EXPECT_EQ(dir.read("PRNN"), cp866(" ЧИCЛEHHOE ДИФФEPEHЦИPOBAHИE\r\n ПPEДEЛЬНОЕ ЗНАЧЕНИE (PRED) =     100.000\r\n\r\n"));
  EXPECT_EQ(ses.con.transcript, "");
}

TEST(Dialogues, PrintModeThreeOnlyForTheFlexibleToleranceMethod) {
  // Method 2, no multipliers, then print mode 3, which this method refuses, and print mode 1. Only
  // the print question is repeated; the method and multiplier answers are kept.
  Session ses({"2", "0", "3", "1"});
  SharedState& s = ses.k->s;
  s.DIALOG_MODE = 1;
  s.INPUT_SRC = 1;
  s.NINEQ = 4;
  s.NCON = 4;
  ASSERT_EQ(ses.run([&] { ses.k->driver.QDONLP(); }), -1);
  EXPECT_EQ(ses.con.transcript, msg(8) + msg(9) + msg(17) + ERR() + msg(17));
  EXPECT_EQ(s.PRINT_MODE, 1);
}

TEST(Dialogues, RandomSearchRefusedWithEqualityConstraints) {
  TempDir dir;
  write_file("answers", "2\n");
  // These lines are reached only after the file's "2" is refused because of the equality
  // constraint: method 1, no multipliers, print mode 1.
  Session ses({"1", "0", "1"});
  SharedState& s = ses.k->s;
  ses.k->text.open(5, "answers", OpenMode::Existing, CodePage::CP866);
  s.BATCH_UNIT = 5;
  s.INPUT_SRC = 2;
  s.DIALOG_MODE = 0;
  s.NEQ = 1;
  s.NINEQ = 4;
  s.NCON = 5;
  ASSERT_EQ(ses.run([&] { ses.k->driver.QDONLP(); }), -1);
  // From the file: the input-error notice and dialogue mode first, then the
  // refusal and the question on the console.
  EXPECT_EQ(ses.con.transcript, ERR() + msg(35) + msg(8) + msg(9) + msg(17));
  // Comes from the "1" typed on the console; the random search asked for in the file would have
  // left 5.
  EXPECT_EQ(s.METHOD, 1);
}

TEST(Dialogues, ParetoQuestionWithoutConstraintsConsumesOneLine) {
  // The second "1" asks for multipliers although there are no constraints. Message 10 is still
  // shown and its line is read and dropped, so "whatever" raises no error and the "2" reaches the
  // print question.
  Session ses({"1", "1", "whatever", "2"});
  SharedState& s = ses.k->s;
  s.DIALOG_MODE = 1;
  s.INPUT_SRC = 1;
  s.NCON = 0;
  ASSERT_EQ(ses.run([&] { ses.k->driver.QDONLP(); }), -1);
  EXPECT_EQ(ses.con.transcript, msg(8) + msg(9) + msg(10) + msg(17));
  EXPECT_EQ(s.PRINT_MODE, 2);
}

TEST(Dispatch, StopFlagSetDoesNothing) {
  TempDir dir;
  Session ses;
  SharedState& s = ses.k->s;
  s.STOP_FLAG = 1;
  // A valid method is chosen, so the set stop flag is the only reason for nothing to start.
  s.METHOD = 1;
  ASSERT_EQ(ses.run([&] {
              ses.k->dispatch.QDBEGI(s.NVAR, s.NFUNC, s.X0, s.CONT_ANS, s.METHOD, s.BASE, s.POWELL_MODE,
                                   s.VM_METHOD);
            }),
            -1);
  EXPECT_EQ(ses.con.transcript, "");
  // A method that starts leaves this debug file behind, so its absence shows that none was begun.
  EXPECT_FALSE(dir.exists("z_KVAM_OTLADKA.txt"));
}

// The coordinate blocks of the summaries: four per line in 4E17.7, three per
// line in 3D26.15, with seven variables.
TEST(Reports, CoordinateBlocksOfSevenVariables) {
  Session ses;
  SharedState& s = ses.k->s;
  // With a criterion that replaces the problem the summaries report the values set below.
  ses.k->criterion.criterion_override = [](const Point&) { return 0.0; };
  Text& t = ses.k->text;
  // Output to the unit opened as CON arrives in the session's transcript, while unit 4 receives
  // the log copy.
  t.open(2, "CON", OpenMode::Replace, CodePage::CP866);
  TempDir dir;
  t.open(4, "DIALOUT2", OpenMode::Replace, CodePage::CP866);
  s.OUT_UNIT = 2;
  s.NX = 7;
  for (int i = 1; i <= 7; ++i) {
    // Opposite signs tell the sources apart: the first summary must print XC, 1 to 7, with FC, and
    // Powell's must print X0, -1 to -7, with F0.
    s.XC(i) = i;
    s.X0(i) = -i;
  }
  s.FC = 0.5;
  s.F0 = 2.0;
  s.NITER = 3;
  s.NFCALL = 40;
  s.NDCALL = 5;
  s.BASE = 3;
  ses.k->reports.QPT1();
  std::string e = cp866("\r\n\r\n ЧИСЛО ИТЕРАЦИЙ                 -     3\r\n"
                        " ЧИСЛО ВЫЧИСЛЕННЫХ ФУНКЦИЙ      -    40\r\n"
                        " ЧИСЛО ВЫЧИСЛЕННЫХ ПРОИЗВОДНЫХ  -     5\r\n"
                        " ЗНАЧЕНИЕ ФУНКЦИИ КАЧЕСТВА      -  0.50000000E+00\r\n"
                        " КООРДИНАТЫ ВЕКТОРА ПОИСКА :\r\n") +
                  " " + eform(1, 17, 7) + eform(2, 17, 7) + eform(3, 17, 7) + eform(4, 17, 7) + CRLF +
                  " " + eform(5, 17, 7) + eform(6, 17, 7) + eform(7, 17, 7) + CRLF;
  EXPECT_EQ(ses.con.transcript, e);
  // Powell's summary: an iteration count of 0 is reported as 1.
  ses.con.transcript.clear();
  // Powell's summary leaves out the derivative count, so NDCALL, still 5, must not appear.
  s.BASE = 2;
  s.NITER = 0;
  ses.k->reports.QPT1();
  std::string p = cp866("\r\n\r\n ЧИСЛО ИТЕРАЦИЙ                 -     1\r\n"
                        " ЧИСЛО ВЫЧИСЛЕННЫХ ФУНКЦИЙ      -    40\r\n"
                        " ЗНАЧЕНИЕ ФУНКЦИИ КАЧЕСТВА      -   0.200000000000000D+01\r\n"
                        " КООРДИНАТЫ ВЕКТОРА ПОИСКА :\r\n") +
                  "     -0.100000000000000D+01    -0.200000000000000D+01    -0.300000000000000D+01\r\n"
                  "     -0.400000000000000D+01    -0.500000000000000D+01    -0.600000000000000D+01\r\n"
                  "     -0.700000000000000D+01\r\n";
  EXPECT_EQ(ses.con.transcript, p);
  // The log is closed before it is read back, and also before `dir` goes out of scope, which
  // happens ahead of the Session declared above it.
  t.close(4);
  EXPECT_EQ(dir.read("DIALOUT2"), e + p);  // the log copy of the display
}

// Counts beyond their fields are printed in full: the summary of the base
// methods, the flexible tolerance method's and the gradient-random search's,
// the stage line and the listing's count.
TEST(Reports, CountsBeyondTheirFieldsPrintInFull) {
  Session ses;
  SharedState& s = ses.k->s;
  ses.k->criterion.criterion_override = [](const Point&) { return 0.0; };
  Text& t = ses.k->text;
  t.open(2, "CON", OpenMode::Replace, CodePage::CP866);
  TempDir dir;
  t.open(4, "DIALOUT2", OpenMode::Replace, CodePage::CP866);
  s.OUT_UNIT = 2;
  s.NX = s.NVAR = 1;
  s.IOBJ = 1;  // QPT2 evaluates the objective at the result (FINAL_REPORT is 1 at start)
  s.XC(1) = s.X0(1) = s.XEVAL(1) = 1.0;
  s.FC = 0.5;
  s.IOBJ = 1;
  // The counts have a field of six characters. 1000000 and 4781047 need seven and must widen it,
  // while 123456 fills it exactly, so in all three lines the digits touch the dash.
  s.NITER = 1000000;
  s.NFCALL = 4781047;
  s.NDCALL = 123456;
  s.BASE = 3;
  ses.k->reports.QPT1();
  EXPECT_NE(ses.con.transcript.find(cp866(" ЧИСЛО ИТЕРАЦИЙ                 -1000000\r\n"
                                          " ЧИСЛО ВЫЧИСЛЕННЫХ ФУНКЦИЙ      -4781047\r\n"
                                          " ЧИСЛО ВЫЧИСЛЕННЫХ ПРОИЗВОДНЫХ  -123456\r\n")),
            std::string::npos);
  // Cleared so that the next search cannot match text of the previous report.
  ses.con.transcript.clear();
  s.BASE = 0;
  s.METHOD = 5;
  s.FRESULT = 0.5;
  int pm = 0;
  ses.k->reports.QPT2(pm);
  EXPECT_NE(ses.con.transcript.find(cp866(" ЧИCЛO BЫЧИСЛЕННЫХ ФУНКЦИЙ KAЧЕСТВА B   М Г С П   -4781047\r\n")),
            std::string::npos);
  ses.con.transcript.clear();
  s.NFCALL = 100000;
  s.METHOD = 1;
  ses.k->reports.QRITE1();
  EXPECT_NE(ses.con.transcript.find(cp866(" ЧИCЛO BЫЧИCЛEHHЫX ФУHKЦИЙ=100000\r\n")), std::string::npos);
  ses.con.transcript.clear();
  // The two sides of five digits: 99999 is printed without a leading blank, and 100000 above
  // without losing a digit.
  s.NFCALL = 99999;
  ses.k->reports.QRITE1();
  EXPECT_NE(ses.con.transcript.find(cp866(" ЧИCЛO BЫЧИCЛEHHЫX ФУHKЦИЙ=99999\r\n")), std::string::npos);
  t.close(4);
}

// After a penalty run X0 takes XC; after Powell and the gradient-random
// search it is unchanged; the stop notice comes last and the flag survives.
TEST(Reports, FinalPointAndStopNotice) {
  Session ses;
  SharedState& s = ses.k->s;
  Text& t = ses.k->text;
  TempDir dir;
  t.open(3, "report", OpenMode::New, CodePage::CP866);
  s.OUT_UNIT = 3;
  s.NX = 1;
  s.NVAR = 1;
  s.XC(1) = 7.0;
  s.X0(1) = 1.0;
  s.PENALTY_FLAG = 1;
  s.LINE_MODE = 2;
  s.STOP_FLAG = 1;
  // Slot IOBJ of the values holds the criterion, so 0.25 is the number expected in the first
  // report line.
  s.CVAL(1) = 0.25;
  s.IOBJ = 1;
  int pm = 1;
  ses.k->reports.QPT2(pm);
  EXPECT_EQ(s.X0(1), 7.0);
  EXPECT_EQ(s.STOP_FLAG, 1);
  std::string e = cp866("\r\n ЧИCTOE ЗHAЧEHИE КРИТЕРИЯ KAЧЕСТВА B  М Ш Ф  РАВНО    0.25000E+00\r\n"
                        "\r\n\r\n ИCПOЛЬЗOBAЛCЯ HEMACШTAБИPOBAHHЫЙ OДHOMEPHЫЙ ПOИCK\r\n\r\n\r\n") +
                  user_stop();
  // The report goes to unit 3, a file, and is echoed to the console as well, so the same text is
  // expected in both places.
  EXPECT_EQ(ses.con.transcript, e);
  s.PENALTY_FLAG = 0;
  s.BASE = 2;
  // The first call has overwritten X0 with 7. Without this reset the check below could not show
  // that Powell's branch leaves the point alone.
  s.X0(1) = 1.0;
  ses.k->reports.QPT2(pm);
  EXPECT_EQ(s.X0(1), 1.0);
  t.close(3);
  // Only the beginning is compared, because the second QPT2 call went to the same file.
  EXPECT_EQ(dir.read("report").substr(0, e.size()), e);
}

}  // namespace
}  // namespace kvam
