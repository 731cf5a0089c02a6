// Whole runs of the gradient-random search on a scripted console: its
// dialogue with the answer checks and the batch-mode switch, the search loop
// and its reports.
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

// Texts of the search's reports.
const char* const HEADING = "*****  ГPAДИEHTHO-CЛУЧAЙHЫЙ ПOИCK  *****";
const char* const START_VIOLATED = " HEBЫПОЛНЕНИЕ OГPAHИЧEHИЙ 2 POДA B HAЧAЛЬHOЙ TOЧKE";
const char* const TRIAL_VIOLATED = " HEВЫПОЛНЕНИЕ OГPAHИЧEHИЙ 2 POДA ( номеpа фиксиpуют невыполненные огpаничения )";
const char* const DONE = " OПTИMИЗAЦИЯ  OKOHЧEHA";
const char* const QUALITY = " ФУНКЦИЯ КАЧЕСТВА   - ";
const char* const TRIALS = " ЧИCЛO PEAЛИЗAЦИЙ   - ";
const char* const LEGEND[] = {" ***********************************************", "         используемые обозначения               ", " ***********************************************", "    число попыток на текущий момент  -  П       ", "    значение  функции качества       -  F       ",
                              "    изменение функции качества       -  DELTAF  ", "    масштаб поиска                   -  МП      ", "    число удачных попыток            -  ПУ      ", " ***********************************************"};
const char* const FLINE = " П=";
const char* const COORD = "  КООРДИНАТА   -  ";
const std::string CRLF = "\r\n";

// The function line: П, F, DELTAF, МП, ПУ.
std::string function_line(const std::string& n, const std::string& f, const std::string& df,
                          const std::string& mp, const std::string& nu) {
  return cp866(" П=") + n + "  " + cp866("F=") + f + "  " + cp866("DELTAF=") + df +
         "  " + cp866("MП=") + mp + "  " + cp866("ПУ=") + nu + CRLF;
}
std::string coordinate_line(const std::string& i, const std::string& x) {
  return " " + i + cp866("  КООРДИНАТА   -  ") + x + CRLF;
}

// A session with the built-in problem of N variables and 2N inequalities, M
// of them functional, as the driver leaves it before a run, from X0 = 0.5.
struct SearchRun {
  TempDir dir;
  Session ses;
  Kvam& k;
  SharedState& s;
  RandomSearch& rs;
  int status = 0;
  SearchRun(int N, int M, std::vector<std::string> lines)
      : ses(std::move(lines)), k(*ses.k), s(ses.k->s), rs(ses.k->random_search) {
    k.text.open(2, "CON", OpenMode::Replace, CodePage::CP866);
    k.text.open(4, "DIALOUT2", OpenMode::Replace, CodePage::CP866);
    s.RUN_MODE = 777;
    s.EVAL_JOINT = 2;
    s.METHOD = 5;
    s.NVAR = s.NX = N;
    s.NEQ = 0;
    s.NINEQ = 2 * N;
    s.NFUNC = M;
    s.IQ_FIRST = 1;
    s.IQ_LAST = s.MP = 2 * N;
    s.IOBJ = 2 * N + 1;
    s.OUT_UNIT = 2;
    s.DIALOG_MODE = 1;
    s.INPUT_SRC = 1;
    s.BATCH_UNIT = 5;
    s.PRINT_MODE = 1;
    s.FEAS_ON = 1;
    for (int i = 1; i <= N; ++i) s.X0(i) = 0.5;
  }
  void go() {
    status = ses.run([&] { rs.QLUTCH(s.NVAR, s.NFUNC, s.X0); });
    ASSERT_EQ(status, -1);
  }
  const std::string& out() const { return ses.con.transcript; }
  // The records of the console transcript.
  std::vector<std::string> records() const {
    std::vector<std::string> r;
    std::size_t at = 0;
    const std::string& t = out();
    for (;;) {
      std::size_t e = t.find(CRLF, at);
      if (e == std::string::npos) break;
      r.push_back(t.substr(at, e - at));
      at = e + 2;
    }
    return r;
  }
  std::vector<std::string> starting(const std::string& utf8) const {
    std::vector<std::string> r;
    std::string p = cp866(utf8);
    for (const std::string& rec : records())
      if (rec.compare(0, p.size(), p) == 0) r.push_back(rec);
    return r;
  }
  int count(const std::string& bytes) const {
    int n = 0;
    for (std::size_t at = out().find(bytes); at != std::string::npos;
         at = out().find(bytes, at + 1))
      ++n;
    return n;
  }
  std::string prompt(int msg) const {
    Session p;
    p.k->prompts.QVFORT(msg);
    return p.con.transcript;
  }
};

// П, ПУ and the three E14.7 fields of a function line.
struct FLine {
  int n, nu;
  double f, df, mp;
};
FLine parse(const std::string& rec) {
  // ' П=' is 3 bytes in CP866, then I6, 2X, 'F=', E14.7, 2X, 'DELTAF=', ...
  FLine l{};
  l.n = std::stoi(rec.substr(3, 6));
  l.f = std::stod(rec.substr(3 + 6 + 2 + 2, 14));
  l.df = std::stod(rec.substr(3 + 6 + 2 + 2 + 14 + 2 + 7, 14));
  l.mp = std::stod(rec.substr(3 + 6 + 2 + 2 + 14 + 2 + 7 + 14 + 2 + 3, 14));
  l.nu = std::stoi(rec.substr(3 + 6 + 2 + 2 + 14 + 2 + 7 + 14 + 2 + 3 + 14 + 2 + 3, 6));
  return l;
}

double objective(const Point& x, int N) {
  double f;
  Problem::PROG_K(x, f, N);
  return f;
}

TEST(RandomSearchRun, ExactTranscriptOfARunWithoutTrials) {
  // No trials: the start is evaluated, listed once and is the result.
  SearchRun r(2, 0, {"0,1,1", "1", "1,1,0,0", "1", "1"});
  r.go();
  std::string want;
  want += CRLF + CRLF + CRLF + CRLF + std::string(20, ' ') + cp866(HEADING) + CRLF + CRLF;
  want += r.prompt(24);
  want += r.prompt(41);
  want += r.prompt(26);
  want += r.prompt(40);
  want += r.prompt(39);
  want += CRLF + CRLF;
  for (const char* l : LEGEND) want += std::string(12, ' ') + cp866(l) + CRLF;
  want += CRLF + CRLF;
  // MULTI = 1 lists the best value, 1e30 before the first trial.
  want += function_line("     0", " 0.1000000E+31", " 0.0000000E+00", " 0.1000000E+01", "     0");
  want += coordinate_line("  1", " 0.5000000E+00");
  want += coordinate_line("  2", " 0.5000000E+00");
  // The objective at (0.5, 0.5): 3.7157740903606444.
  want += cp866(DONE) + CRLF + cp866(QUALITY) + " 0.3715774E+01" + CRLF;
  want += cp866(TRIALS) + "     0" + CRLF;
  EXPECT_EQ(r.out(), want);

  EXPECT_EQ(r.s.NFUNC, 1);  // no functional constraint is taken as one
  EXPECT_EQ(r.s.FRESULT, objective(r.s.X0, 2));
  EXPECT_EQ(r.s.X0(1), 0.5);
  EXPECT_EQ(r.s.X0(2), 0.5);
  EXPECT_EQ(r.s.NFCALL, 2);  // the start and the final evaluation of the best point
  // The typical size of constraint 1 (30 - x1) from the corners and the start.
  EXPECT_EQ(r.rs.CNORM(1), (0.0 + 60.0 + 29.5) / 3.0 / 10.0);
  EXPECT_EQ(r.rs.HALF(1), 30.0);
  r.k.text.flush_all();
  std::string heading = CRLF + CRLF + CRLF + CRLF + std::string(20, ' ') + cp866(HEADING) + CRLF +
                        CRLF;
  EXPECT_EQ(r.dir.read("DIALOUT2"), heading);  // the display's copy goes to the log
}

TEST(RandomSearchRun, HeadingGoesToTheDeviceAndTheConsole) {
  SearchRun r(2, 1, {"0,1,1", "1", "1,1,0,0", "1", "1"});
  r.k.text.open(3, "report.txt", OpenMode::New, CodePage::CP866);
  r.s.OUT_UNIT = 3;
  r.go();
  r.k.text.flush_all();
  std::string file = r.dir.read("report.txt");
  EXPECT_EQ(file.find(CRLF + CRLF + CRLF + CRLF + std::string(20, ' ') + cp866(HEADING)), 0u);
  EXPECT_EQ(r.count(cp866(HEADING)), 1);
  EXPECT_EQ(r.count(cp866(LEGEND[1])), 0);  // the legend and the lines go to the device only
  EXPECT_NE(file.find(cp866(LEGEND[1])), std::string::npos);
  EXPECT_NE(file.find(cp866(TRIALS)), std::string::npos);
  EXPECT_EQ(r.dir.read("DIALOUT2"), "");
}

TEST(RandomSearchRun, WrongAnswersAreAskedAgain) {
  SearchRun r(2, 1,
        {"abc",            // unreadable: question 24 again, no notice
         "10,1,1", "2",    // question 41 takes 0 or 1
         "0",              // bounds typed in
         "-1,0,-1,1",      // XU(1) = 0 < X0(1) = 0.5
         "1,-1,-1,1",      // XU(1) <= XL(1)
         "-1,1,-2,2",      // accepted
         "2,1,0,0",        // MINMAX 2 is neither minimize nor maximize
         "0,1,1,1.5",      // maximize
         "3", "0",         // question 40 takes 0 or 1
         "0", "5", "4"});  // question 39 takes 1 to 4
  r.go();
  std::string notice = r.prompt(23);
  EXPECT_EQ(r.count(notice), 7);
  EXPECT_EQ(r.count(r.prompt(24)), 2);
  EXPECT_EQ(r.count(r.prompt(41)), 2);
  EXPECT_EQ(r.count(r.prompt(25)), 3);
  EXPECT_EQ(r.count(r.prompt(26)), 2);
  EXPECT_EQ(r.count(r.prompt(40)), 2);
  EXPECT_EQ(r.count(r.prompt(39)), 3);
  EXPECT_EQ(r.rs.NREAL, 10);
  EXPECT_EQ(r.rs.XL(1), -1.0);
  EXPECT_EQ(r.rs.XU(2), 2.0);
  EXPECT_EQ(r.rs.HALF(2), 2.0);
  EXPECT_EQ(r.rs.MINMAX, 0);
  EXPECT_EQ(r.rs.GCOEF, 1.5);
  EXPECT_EQ(r.rs.MULTI, 0);
  EXPECT_EQ(r.rs.LEVEL, 4);
  EXPECT_EQ(r.rs.SEARCH_SCALE, 1.0);  // level 4 never changes it
}

TEST(RandomSearchRun, StartOutsideTheBuiltInBoxAsksForBounds) {
  SearchRun r(2, 1, {"0,1,1", "1", "-50,50,-50,50", "1,1,0,0", "1", "1"});
  r.s.X0(1) = 40.0;
  r.go();
  EXPECT_EQ(r.count(r.prompt(23)), 1);
  EXPECT_EQ(r.count(r.prompt(25)), 1);
  EXPECT_EQ(r.rs.XU(1), 50.0);
}

TEST(RandomSearchRun, BoxWithoutAFiniteRangeIsRefused) {
  // Its half range overflows: every trial would fall outside and be drawn
  // again for ever.
  SearchRun r(2, 1, {"5,1,1", "0", "-1e308,1e308,-1,1", "-1e300,1e300,-1,1", "1,1,0,0", "1", "1"});
  r.go();
  EXPECT_EQ(r.count(r.prompt(23)), 1);
  EXPECT_EQ(r.count(r.prompt(25)), 2);
  EXPECT_EQ(r.rs.HALF(1), 1e300);
  EXPECT_EQ(r.rs.NEVAL, 5);
}

TEST(RandomSearchRun, BatchModeReadsOnlyQuestion24FromTheAnswerFile) {
  SearchRun r(2, 1, {"1", "1,1,0,0", "1", "1"});
  {
    std::ofstream f("answers.txt");
    f << "5,1,1\n0\n-1,1,-1,1\n1,1,0,0\n";
  }
  r.k.text.open(5, "answers.txt", OpenMode::Existing, CodePage::CP866);
  r.s.DIALOG_MODE = 0;
  r.s.INPUT_SRC = 2;
  r.go();
  EXPECT_EQ(r.count(r.prompt(24)), 0);  // batch: not shown
  EXPECT_EQ(r.count(r.prompt(41)), 1);
  EXPECT_EQ(r.rs.NREAL, 5);
  EXPECT_EQ(r.rs.XL(1), -30.0);  // question 41 answered 1 on the console, not 0 from the file
  EXPECT_EQ(r.s.DIALOG_MODE, 1);
  EXPECT_EQ(r.s.INPUT_SRC, 1);
  EXPECT_EQ(r.ses.con.lines_read(), 4u);
  int next = -1;
  EXPECT_EQ(r.k.text.read_free(5, {next}), 0);
  EXPECT_EQ(next, 0);  // the file's second record is still unread
  EXPECT_EQ(r.starting(TRIALS).size(), 1u);
}

TEST(RandomSearchRun, UnreadableBatchAnswerSwitchesToTheConsole) {
  SearchRun r(2, 1, {"3,1,1", "1", "1,1,0,0", "1", "1"});
  {
    std::ofstream f("answers.txt");
    f << "x,y,z\n";
  }
  r.k.text.open(5, "answers.txt", OpenMode::Existing, CodePage::CP866);
  r.s.DIALOG_MODE = 0;
  r.s.INPUT_SRC = 2;
  r.go();
  EXPECT_EQ(r.count(r.prompt(24)), 1);
  EXPECT_EQ(r.rs.NREAL, 3);
}

TEST(RandomSearchRun, PrintModeTwoListsOnlyTheStartAndTheEnd) {
  SearchRun r(2, 1, {"2000,1,1", "1", "1,1,0,0", "1", "1"});
  r.s.PRINT_MODE = 2;
  r.go();
  auto f = r.starting(FLINE);
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(r.starting(std::string("   1") + COORD).size(), 2u);
  EXPECT_EQ(r.starting(std::string("   2") + COORD).size(), 2u);
  FLine first = parse(f[0]), last = parse(f[1]);
  EXPECT_EQ(first.n, 0);
  EXPECT_EQ(last.n, 2000);
  EXPECT_EQ(last.nu, r.rs.NSUCC);
  EXPECT_GT(last.nu, 0);
  EXPECT_LT(last.f, objective(r.s.X0, 2) + 1.0);
  auto trials = r.starting(TRIALS);
  ASSERT_EQ(trials.size(), 1u);
  EXPECT_EQ(trials[0], cp866(TRIALS) + "  2000");
  // Every trial lies in the built-in box, so every one is evaluated.
  EXPECT_EQ(r.rs.NEVAL, 2000);
  EXPECT_EQ(r.s.NFCALL, 2002);
  // The result: X0 is the base of the last cycle, FRESULT the best value.
  EXPECT_EQ(r.s.FRESULT, r.rs.FBEST);
  EXPECT_EQ(r.s.FRESULT, objective(r.rs.XBEST, 2));
  for (int i = 1; i <= 2; ++i) EXPECT_EQ(r.s.X0(i), r.rs.XBASE(i));
  EXPECT_EQ(r.rs.PRFUNC, 0);  // the caller's print steps are cleared at the end
  EXPECT_EQ(r.rs.PRCOORD, 0);
}

TEST(RandomSearchRun, PrintStepsInDetailedMode) {
  // PRFUNC 0: a function line at every cycle start and at the end;
  // PRCOORD 3: coordinates at 0, 3, 6, ... successes and at the end.
  SearchRun r(2, 1, {"300,3,0", "1", "1,1,0,0", "1", "1"});
  r.go();
  int nsucc = r.rs.NSUCC;
  ASSERT_GT(nsucc, 3);
  auto f = r.starting(FLINE);
  EXPECT_EQ(int(f.size()), nsucc + 2);
  for (int j = 0; j <= nsucc; ++j) EXPECT_EQ(parse(f[j]).nu, j);
  EXPECT_EQ(parse(f.back()).n, 300);
  EXPECT_EQ(int(r.starting(std::string("   1") + COORD).size()), nsucc / 3 + 2);
}

TEST(RandomSearchRun, StopKeyEndsWithTheTrialsMade) {
  SearchRun r(2, 1, {"500,1,1", "1", "1,1,0,0", "1", "1"});
  // Polls: three for the constraint sizes, two for the start, two per trial:
  // the key arrives during the constraint evaluation of trial 11.
  r.ses.con.key_at(3 + 2 + 2 * 10 + 1, '1');
  r.go();
  EXPECT_EQ(r.s.STOP_FLAG, 1);
  EXPECT_EQ(r.rs.NEVAL, 11);
  auto f = r.starting(FLINE);
  ASSERT_GE(f.size(), 2u);
  EXPECT_EQ(parse(f.back()).n, 11);
  EXPECT_EQ(r.starting(TRIALS)[0], cp866(TRIALS) + "    11");
}

TEST(RandomSearchRun, LevelFourKeepsTheScaleAtOne) {
  for (int rule = 1; rule <= 4; ++rule) {
    SearchRun r(2, 1, {"200,1,0", "1", "1," + std::to_string(rule) + ",0,0", "1", "4"});
    r.go();
    auto f = r.starting(FLINE);
    ASSERT_GT(f.size(), 2u);
    for (const std::string& l : f) EXPECT_EQ(parse(l).mp, 1.0) << rule;
  }
}

TEST(RandomSearchRun, MaximizingClimbs) {
  SearchRun r(2, 1, {"1000,1,1", "1", "0,3,1,1", "1", "2"});
  r.go();
  auto f = r.starting(FLINE);
  ASSERT_GE(f.size(), 2u);
  EXPECT_EQ(f[0].substr(3 + 6 + 2 + 2, 14), "-0.1000000E+31");
  EXPECT_GT(r.rs.FBEST, objective(r.s.X0, 2) - 1e-12);
  EXPECT_GT(r.rs.FBEST, 15.0);  // the built-in objective rises to about 22 away from 0
  EXPECT_EQ(r.s.FRESULT, r.rs.FBEST);
}

TEST(RandomSearchRun, InfeasibleStartIsReportedAndPenalized) {
  // X0 = (40, 0) violates 30 - x1 >= 0; the typed box holds it.
  for (int minmax = 0; minmax <= 1; ++minmax) {
    SearchRun r(2, 1,
          {"50,1,0", "0", "-50,50,-50,50", std::to_string(minmax) + ",1,0,0", "0", "1"});
    r.s.X0(1) = 40.0;
    r.s.X0(2) = 0.0;
    r.go();
    std::string viol = cp866(START_VIOLATED) + CRLF + "    1" + CRLF;
    EXPECT_EQ(r.count(viol), 1);
    auto f = r.starting(FLINE);
    ASSERT_GE(f.size(), 2u);
    // Coordinate-wise trials list the last objective value: no objective
    // value yet, so 1e10, then ten times its size, signed by the direction.
    EXPECT_EQ(f[0].substr(3 + 6 + 2 + 2, 14), minmax == 1 ? " 0.1000000E+12" : "-0.1000000E+12");
    // Trials with x1 above 30 violate the constraint too; detailed mode lists them.
    EXPECT_GT(r.count(cp866(TRIAL_VIOLATED) + CRLF + "    1" + CRLF), 0);
  }
}

TEST(RandomSearchRun, WithoutInequalitiesTheSearchIsPurelyRandom) {
  SearchRun r(2, 0, {"100,1,1", "1", "1,1,1,2.5", "1", "1"});
  r.s.NINEQ = 0;
  r.s.IOBJ = 1;
  r.go();
  EXPECT_EQ(r.rs.GCOEF, 0.0);
  EXPECT_EQ(r.rs.GRAD_GROWS, 0);
  EXPECT_EQ(r.s.NHCALL, 0);
  EXPECT_EQ(r.rs.GDIR(1), 0.0);
  EXPECT_EQ(r.rs.NEVAL, 100);
}

TEST(RandomSearchRun, GradientComponentRunsStayFinite) {
  for (int multi = 0; multi <= 1; ++multi) {
    SearchRun r(3, 6, {"1500,50,50", "1", "1,2,1,1", std::to_string(multi), "1"});
    r.go();
    EXPECT_EQ(r.rs.NEVAL, 1500);
    EXPECT_EQ(r.count("NaN"), 0);
    EXPECT_EQ(r.count("nan"), 0);
    for (int i = 1; i <= 3; ++i) EXPECT_TRUE(std::isfinite(r.s.X0(i)));
    EXPECT_TRUE(std::isfinite(r.s.FRESULT));
    if (multi == 1) {
      EXPECT_TRUE(r.rs.GRAD_READY);  // the difference set was filled
    }
  }
}

}  // namespace
}  // namespace kvam
