// Whole sessions of the dialogue system through the scripted console.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/dialogue_texts.h"
#include "support/session.h"
#include "tolerance/reference_msd.h"

namespace kvam {
namespace {

using namespace test;

std::string pad(const std::string& utf8, std::size_t col) {
  std::string s = cp866(utf8);
  return s + std::string(col - s.size(), ' ');
}

// The parameter block and start lines of a run on the built-in problem with
// N variables and p inequalities from the start point x.
std::string msd_opening(int N, int p, double t, double conver, const std::vector<double>& x,
                        double phi, double viol) {
  std::string out = " \r\n\r\n\r\n";
  out += CRLF + pad(" KOЛИЧECTBO HEЗABИCИMЫX ПEPEMEHHЫX  ", 54) + iform(N, 5) + CRLF;
  out += pad(" KOЛИЧECTBO OГPAHИЧEHИЙ B BИДE PABEHCTB  ", 54) + iform(0, 5) + CRLF;
  out += pad(" KOЛИЧECTBO OГPAHИЧEHИЙ B BИДE HEPABEHCTB  ", 54) + iform(p, 5) + CRLF;
  out += pad(" HAЧAЛЬHOЙ ДОПУСК", 54) + eform(t, 25, 15) + CRLF;
  out += pad(" ЖEЛAEMAЯ TOЧНОСТЬ", 54) + eform(conver, 25, 15) + CRLF;
  out += CRLF + cp866(" HAЧAЛЬHЫЙ BEKTOP BЫБPAHHЫЙ ПOЛЬЗОВАТЕЛЕМ") + CRLF;
  for (std::size_t i = 0; i < x.size(); i += 3) {
    out += " ";
    for (std::size_t j = i; j < x.size() && j < i + 3; ++j) out += eform(x[j], 26, 15);
    out += CRLF;
  }
  out += CRLF + cp866(" KPИTEPИЙ HAЧAЛЬHOГO ДOПУCKA    ") + eform(phi, 25, 15) + CRLF;
  out += cp866(" CУMMA HAPУШEHHЫX OГPAHИЧEHИЙ     ") + eform(viol, 25, 15) + CRLF;
  return out;
}

std::string star_and_count(int niter, double phi) {
  return CRLF + std::string(20, ' ') + " * * * * * * * * * * * * * * * * * * * * * * * *" + CRLF + CRLF +
         "     " + cp866("KOЛИЧECTBO PACЧETOB =") + iform(niter, 5) + cp866("     KPИTEPИЙ ДOПУCKA =") +
         eform(phi, 25, 15) + CRLF;
}

// The start-up answers of the sessions: mode 1, joint evaluation, general
// problem, 2 variables and 4 inequalities, no model run, then per run.
const std::vector<std::string> STARTUP = {"1", "1", "1", "2 0 4 0", "0"};
std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::string START_DIALOGUE = startup_questions() + title() + msg(1) + msg(2) + msg(5) +
                                   msg(37) + constants_done();

TEST(DialogueSession, DisplayRunThenFinish) {
  TempDir dir;
  Session ses(with(STARTUP, {"1", "1", "1.0 1e-6", "1", "0", "1", "1", "10", "0"}));
  ASSERT_EQ(ses.run_main(), EXIT_FINISHED);
  const std::string& tr = ses.con.transcript;

  MsdResult ref = reference_msd(2, 1.0, 1e-6, {0.5, 0.5});
  ASSERT_TRUE(ref.inside);
  const SharedState& s = ses.k->s;
  EXPECT_EQ(s.NITER, ref.niter);
  EXPECT_EQ(s.NFCALL, ref.nfcall);
  EXPECT_EQ(s.PHI, ref.phi);
  EXPECT_EQ(s.X0(1), ref.best[0]);
  EXPECT_EQ(s.X0(2), ref.best[1]);

  std::string prefix = START_DIALOGUE + msg(4) + msg(31) + msg(38) + msg(8) + msg(9) + msg(17) +
                       msg(6) + msd_title() + msg(28) +
                       msd_opening(2, 4, 1.0, 1e-6, {0.5, 0.5}, 2.0, 0.0) + star_and_count(1, 2.0);
  ASSERT_GE(tr.size(), prefix.size());
  EXPECT_EQ(tr.substr(0, prefix.size()), prefix);

  std::string suffix = finished() + msd_summary(ref.niter, ref.nfcall, ref.fbest, ref.best) +
                       msg(15) + CLEAR + " \r\n" + closing_banner() + goodbye();
  ASSERT_GE(tr.size(), suffix.size());
  EXPECT_EQ(tr.substr(tr.size() - suffix.size()), suffix);
  // Print step 10: the set-up report, the periodic reports of iterations
  // 10, 20, 30 ..., the final line.
  EXPECT_EQ(count(tr, cp866("KOЛИЧECTBO PACЧETOB =")), 2 + ref.niter / 10);
  std::string final_line = CRLF + cp866("OБЩEE KOЛИЧECTBO PACЧETOB =") + iform(ref.niter, 5) +
                           cp866("  KPИTEPИЙ ДOПУCKA =") + eform(ref.phi, 25, 15) + CRLF;
  EXPECT_EQ(count(tr, final_line), 1);

  // The log holds the run's mark, the start listing and every report line
  // that the display showed, from the title on; the debug file the counts.
  std::string log = dir.read("DIALOUT2");
  std::string listing = CRLF + cp866(" ЗHAЧEHИE OБЬEKTHOЙ ФУHKЦИИ = ");
  EXPECT_EQ(log.substr(0, run_mark().size()), run_mark());
  EXPECT_EQ(log.substr(run_mark().size(), listing.size()), listing);
  EXPECT_NE(log.find(msd_title()), std::string::npos);
  EXPECT_NE(log.find(msd_summary(ref.niter, ref.nfcall, ref.fbest, ref.best)), std::string::npos);
  EXPECT_EQ(log.substr(log.size() - closing_banner().size()), closing_banner());
  EXPECT_EQ(count(log, msg(28)), 0);  // prompts never reach the log
  EXPECT_EQ(dir.read("z_KVAM_OTLADKA.txt"),
            cp1251(" количество обращений к ограничениям-неравенствам =") + iform(s.NINCALL, 12) +
                CRLF + cp1251(" количество обращений к ограничениям-равенствам =") + iform(0, 12) +
                CRLF);
  EXPECT_GT(s.NINCALL, 0);
  EXPECT_EQ(dir.read("PRNN"), "");
}

// The same run with the report in a file, typed in dialogue mode and read
// from an answer file in batch mode: the same report, no prompts in batch.
TEST(DialogueSession, BatchRunFromAnAnswerFileWritesTheSameReport) {
  TempDir dir;
  std::vector<std::string> run = {"1.0 1e-6", "1", "0", "1", "1", "10"};
  std::string dialogue_report, dialogue_console;
  {
    Session ses(with(STARTUP, with({"1", "2", "typed.txt"}, with(run, {"0"}))));
    ASSERT_EQ(ses.run_main(), EXIT_FINISHED);
    dialogue_report = dir.read("typed.txt");
    dialogue_console = ses.con.transcript;
  }
  std::string answers;
  for (auto& a : run) answers += a + "\r\n";
  write_file("answers.txt", answers);
  Session ses(with(STARTUP, {"0", "2", "batch.txt", "1", "answers.txt", "0"}));
  ASSERT_EQ(ses.run_main(), EXIT_FINISHED);
  std::string batch_report = dir.read("batch.txt");
  EXPECT_EQ(batch_report, dialogue_report);
  EXPECT_EQ(batch_report.substr(0, run_mark().size()), run_mark());
  EXPECT_NE(batch_report.find(finished()), std::string::npos);
  EXPECT_EQ(batch_report.substr(batch_report.size() - closing_banner().size()), closing_banner());

  // Console: only the per-run questions, then the echoed report lines.
  std::string tr = ses.con.transcript;
  std::string head = START_DIALOGUE + msg(4) + msg(31) + msg(33) + msg(32) + msg(34);
  EXPECT_EQ(tr.substr(0, head.size()), head);
  for (int n : {38, 8, 9, 17, 6, 28}) EXPECT_EQ(count(tr, msg(n)), 0) << n;
  // The method's title is echoed to the console; its report lines are not.
  EXPECT_EQ(count(tr, msd_title()), 1);
  EXPECT_EQ(count(tr, cp866("KOЛИЧECTBO HEЗABИCИMЫX")), 0);
  // The dialogue run showed the prompts that the batch run did not.
  for (int n : {38, 8, 9, 17, 6, 28}) EXPECT_EQ(count(dialogue_console, msg(n)), 1) << n;
  EXPECT_EQ(dir.read("DIALOUT2"), "");  // the log copies only display reports
}

TEST(DialogueSession, WrongValueInTheAnswerFileSwitchesToTheConsole) {
  TempDir dir;
  // Print mode 3 is for the flexible tolerance method only; 7 is no mode.
  write_file("answers.txt", "1.0 1e-6\n1\n0\n7\n");
  Session ses(with(STARTUP, {"0", "3", "1", "answers.txt", "2", "1", "0"}));
  ASSERT_EQ(ses.run_main(), EXIT_FINISHED);
  const std::string& tr = ses.con.transcript;
  // The start listing goes to the display when the device is not.
  std::string expected = msg(34) + ERR() + msg(17) + msg(6) + CRLF + cp866(" ЗHAЧEHИE OБЬEKTHOЙ ФУHKЦИИ = ");
  EXPECT_NE(tr.find(expected), std::string::npos);
  EXPECT_EQ(ses.k->s.PRINT_MODE, 2);
  EXPECT_EQ(ses.k->s.DIALOG_MODE, 1);
  // Print mode 2: no print-step question, no periodic report.
  EXPECT_EQ(count(tr, msg(28)), 0);
  EXPECT_EQ(count(dir.read("PRNN"), cp866("KOЛИЧECTBO PACЧETOB =")), 2);  // set-up, final
  EXPECT_NE(dir.read("PRNN").find(finished()), std::string::npos);
}

// File names are taken whole: a report file of 22 characters is created
// under that name, and an answer file named with a folder is read from there
// (the first 12 characters would name "a_long_repor" and "../batch/msd").
TEST(DialogueSession, FileNamesAreTakenWhole) {
  TempDir dir;
  std::filesystem::create_directory("batch");
  std::filesystem::create_directory("work");
  write_file("batch/msd_gen.txt", "1.0 1e-6\n1\n0\n2\n1\n");
  std::filesystem::current_path("work");
  Session ses(with(STARTUP, {"0", "2", "a_long_report_name.txt", "1", "../batch/msd_gen.txt", "0"}));
  ASSERT_EQ(ses.run_main(), EXIT_FINISHED);
  std::filesystem::current_path("..");
  EXPECT_TRUE(dir.exists("work/a_long_report_name.txt"));
  EXPECT_FALSE(dir.exists("work/a_long_repor"));
  EXPECT_NE(dir.read("work/a_long_report_name.txt").find(finished()), std::string::npos);
  EXPECT_EQ(count(ses.con.transcript, ERR()), 0);
}

// Batch mode with the answers typed on the console: no prompts at all.
TEST(DialogueSession, BatchFromTheConsoleShowsNoPrompts) {
  TempDir dir;
  Session ses(with(STARTUP, {"0", "3", "2", "1.0 1e-6", "1", "0", "2", "1", "0"}));
  ASSERT_EQ(ses.run_main(), EXIT_FINISHED);
  const std::string& tr = ses.con.transcript;
  std::string head = START_DIALOGUE + msg(4) + msg(31) + msg(32) + CRLF +
                     cp866(" ЗHAЧEHИE OБЬEKTHOЙ ФУHKЦИИ = ");
  EXPECT_EQ(tr.substr(0, head.size()), head);
  for (int n : {38, 8, 9, 17, 6}) EXPECT_EQ(count(tr, msg(n)), 0) << n;
  EXPECT_NE(dir.read("PRNN").find(finished()), std::string::npos);
}

// The end of the answer file at the start choice: the question is shown on
// the console and the run goes on there.
TEST(DialogueSession, EndOfTheAnswerFileAtTheStartChoice) {
  TempDir dir;
  write_file("short.txt", "1.0 1e-6\n1\n0\n2\n");
  Session ses(with(STARTUP, {"0", "3", "1", "short.txt", "1", "0"}));
  ASSERT_EQ(ses.run_main(), EXIT_FINISHED);
  const std::string& tr = ses.con.transcript;
  EXPECT_NE(tr.find(msg(34) + msg(6) + CRLF + cp866(" ЗHAЧEHИE OБЬEKTHOЙ ФУHKЦИИ = ")), std::string::npos);
  EXPECT_EQ(count(tr, ERR()), 0);
}

// One answer file for two runs: choosing it again reads on after the
// answers the first run used.
TEST(DialogueSession, SameAnswerFileAgainReadsOn) {
  TempDir dir;
  write_file("two.txt", "1.0 1e-3\n1\n0\n2\n1\n0.5 1e-2\n1\n0\n2\n4\n");
  Session ses(with(STARTUP, {"0", "3", "1", "two.txt", "1", "0", "3", "1", "two.txt", "0"}));
  ASSERT_EQ(ses.run_main(), EXIT_FINISHED);
  std::string prn = dir.read("PRNN");
  EXPECT_EQ(count(prn, finished()), 2);
  EXPECT_NE(prn.find(pad(" ЖEЛAEMAЯ TOЧНОСТЬ", 54) + eform(1e-3, 25, 15)), std::string::npos);
  EXPECT_NE(prn.find(pad(" ЖEЛAEMAЯ TOЧНОСТЬ", 54) + eform(1e-2, 25, 15)), std::string::npos);
  // The second run starts from the built-in point (1, 1).
  EXPECT_NE(prn.find(cp866(" HAЧAЛЬHЫЙ BEKTOP BЫБPAHHЫЙ ПOЛЬЗОВАТЕЛЕМ") + CRLF + " " + eform(1.0, 26, 15) +
                     eform(1.0, 26, 15)),
            std::string::npos);
  EXPECT_EQ(count(ses.con.transcript, ERR()), 0);
}

// Start choices 2 (typed), 3 (the last result), 4 (built-in) in three runs
// of one session, each continued, then finish.
TEST(DialogueSession, StartChoicesAcrossContinuedRuns) {
  TempDir dir;
  std::vector<std::string> a = STARTUP;
  a = with(a, {"1", "1", "1.0 1e-3", "1", "0", "2", "2", "0.25 -0.5"});  // typed
  a = with(a, {"1", "1", "1", "1.0 1e-3", "1", "0", "2", "3"});               // reuse
  a = with(a, {"1", "1", "1", "1.0 1e-3", "1", "0", "2", "4", "0"});          // built-in
  Session ses(a);
  ASSERT_EQ(ses.run_main(), EXIT_FINISHED);
  const std::string& tr = ses.con.transcript;
  const std::string& log = dir.read("DIALOUT2");
  MsdResult typed = reference_msd(2, 1.0, 1e-3, {0.25, -0.5});
  MsdResult reused = reference_msd(2, 1.0, 1e-3, typed.best);
  MsdResult builtin = reference_msd(2, 1.0, 1e-3, {1.0, 1.0});
  for (const MsdResult* r : {&typed, &reused, &builtin}) {
    EXPECT_NE(tr.find(msd_summary(r->niter, r->nfcall, r->fbest, r->best)), std::string::npos);
    EXPECT_NE(log.find(msd_summary(r->niter, r->nfcall, r->fbest, r->best)), std::string::npos);
  }
  EXPECT_EQ(count(tr, msg(7)), 1);
  EXPECT_EQ(count(tr, msg(15)), 3);
  EXPECT_EQ(count(tr, CLEAR), 3);
  EXPECT_EQ(count(log, run_mark()), 3);
  // The start vector of each run is the one chosen.
  for (auto x : {std::vector<double>{0.25, -0.5}, typed.best, std::vector<double>{1.0, 1.0}}) {
    std::string line = cp866(" HAЧAЛЬHЫЙ BEKTOP BЫБPAHHЫЙ ПOЛЬЗОВАТЕЛЕМ") + CRLF + " " +
                       eform(x[0], 26, 15) + eform(x[1], 26, 15) + CRLF;
    EXPECT_EQ(count(tr, line), 1);
  }
  // Three method starts, two debug lines each.
  EXPECT_EQ(count(dir.read("z_KVAM_OTLADKA.txt"), CRLF), 6);
}

TEST(DialogueSession, PrinterDeviceAndProblemWithoutConstraints) {
  TempDir dir;
  // Problem without constraints, numerical derivatives only, 3 variables.
  Session ses({"1", "2", "2", "1", "3", "0", "1", "3", "1", "2", "1", "0"});
  ASSERT_EQ(ses.run_main(), EXIT_FINISHED);
  const std::string& tr = ses.con.transcript;
  std::string head = startup_questions() + title() + msg(1) + msg(2) + msg(3) + msg(36) + msg(37) +
                     constants_done() + msg(4) + msg(31) + msg(14) + msg(17) + msg(6) + CRLF +
                     cp866(" ЗHAЧEHИE OБЬEKTHOЙ ФУHKЦИИ = ");
  EXPECT_EQ(tr.substr(0, head.size()), head);
  std::string prn = dir.read("PRNN");
  EXPECT_EQ(prn.substr(0, run_mark().size()), run_mark());
  // The size and accuracy defaults of a problem without constraints.
  EXPECT_NE(prn.find(pad(" HAЧAЛЬHOЙ ДОПУСК", 54) + eform(1.0, 25, 15)), std::string::npos);
  EXPECT_NE(prn.find(pad(" ЖEЛAEMAЯ TOЧНОСТЬ", 54) + eform(1.0000000180025095e-35, 25, 15)),
            std::string::npos);
  EXPECT_NE(prn.find(pad(" KOЛИЧECTBO OГPAHИЧEHИЙ B BИДE HEPABEHCTB  ", 54) + iform(0, 5)),
            std::string::npos);
  // No constraint listing without constraints.
  EXPECT_EQ(count(prn, cp866(" ЗHAЧEHИЯ OГPAHИЧEHИЙ")), 0);
  EXPECT_NE(prn.find(cp866("ЧИСЛО ИТЕРАЦИЙ")), std::string::npos);
  // The closing banner goes to the printer file and the display.
  EXPECT_EQ(prn.substr(prn.size() - closing_banner().size()), closing_banner());
  EXPECT_NE(tr.find(closing_banner() + goodbye()), std::string::npos);
  EXPECT_EQ(dir.read("DIALOUT2"), "");
}

// An infeasible start: the feasibility search brings the point inside
// before the polyhedron is built.
TEST(DialogueSession, InfeasibleStartIsMovedInside) {
  TempDir dir;
  Session ses(with(STARTUP, {"1", "1", "1.0 1e-4", "1", "0", "1", "2", "40 40", "0", "0"}));
  ASSERT_EQ(ses.run_main(), EXIT_FINISHED);
  const std::string& tr = ses.con.transcript;
  EXPECT_NE(tr.find(cp866("\r\n HAЧAЛЬHЫЙ BEKTOP X HE УДOBЛETBOPЯET KPИTEPИЮ ДOПУCKA \r\n")),
            std::string::npos);
  EXPECT_NE(tr.find(cp866("\r\n BEKTOP HAЙДEHHЫЙ ПPOГPAMMOЙ,KOTOPЫЙ УДOBЛETBOPЯET HAЧAЛЬHOMУ ДOПУCKУ \r\n")),
            std::string::npos);
  EXPECT_NE(tr.find(finished()), std::string::npos);
  const SharedState& s = ses.k->s;
  for (int i = 1; i <= 2; ++i) {
    EXPECT_LE(s.X0(i), 30.0);
    EXPECT_GE(s.X0(i), -30.0);
  }
}

TEST(DialogueSession, StopKeyEndsTheRunWithTheUnfinishedReportThenNextRun) {
  TempDir dir;
  // A tiny accuracy: without the key the run would go on for a long time.
  std::vector<std::string> a = with(STARTUP, {"1", "1", "1.0 0", "1", "0", "1", "1", "1"});
  a = with(a, {"1", "1", "1", "1.0 1e-3", "1", "0", "2", "1", "0"});
  Session ses(a);
  ses.con.key_at(400, '1');
  ASSERT_EQ(ses.run_main(), EXIT_FINISHED);
  const std::string& tr = ses.con.transcript;
  std::size_t stop = tr.find(unfinished());
  ASSERT_NE(stop, std::string::npos);
  std::size_t notice = tr.find(user_stop(), stop);
  ASSERT_NE(notice, std::string::npos);
  EXPECT_EQ(tr.find(msg(15), stop), notice + user_stop().size());
  // The next run starts with the stop flag cleared and finishes.
  EXPECT_NE(tr.find(finished(), notice), std::string::npos);
  EXPECT_EQ(count(tr, user_stop()), 1);
}

// A key pressed during the start listing: the method does not start; the
// final report shows the start point and the stop notice.
TEST(DialogueSession, StopKeyDuringTheStartListing) {
  TempDir dir;
  Session ses(with(STARTUP, {"1", "1", "1.0 1e-6", "1", "0", "2", "2", "0.25 0.75", "0"}));
  ses.con.key_at(1, '8');
  ASSERT_EQ(ses.run_main(), EXIT_FINISHED);
  const std::string& tr = ses.con.transcript;
  double f = 0.0;
  Problem::PROG_K(ses.k->s.X0, f, 2);
  EXPECT_NE(tr.find(msg(7) + msd_summary(0, 1, f, {0.25, 0.75}) + user_stop() + msg(15)), std::string::npos);
  EXPECT_EQ(count(tr, msd_title()), 0);
  EXPECT_EQ(ses.k->s.X0(1), 0.25);
  EXPECT_FALSE(dir.exists("z_KVAM_OTLADKA.txt"));
}

// The gradient-random search's answers after the feasible-start question:
// 50 trials printed every 10, bounds given by the program, minimize with
// rule 3 and no gradient part, multi-coordinate search, normal level.
const std::vector<std::string> GRS = {"50 10 10", "1", "1 3 0 0", "1", "1"};

std::string start_check(double phi, double viol) {
  return cp866("\r\n\r\n HAЧAЛЬHOE ЗHAЧEHИE KPИTEPИЯ CXOДИMOCTИ - ") + eform(phi, 12, 5) + CRLF +
         cp866(" CУMMA HAPУШEHHЫX OГPAHИЧEHИЙ           - ") + eform(viol, 12, 5) + CRLF;
}

TEST(DialogueSession, GradientRandomSearchFeasibleStartInside) {
  TempDir dir;
  Session ses(with(STARTUP, with({"1", "1", "1.0 1e-6", "2", "0", "1", "1", "0"}, with(GRS, {"0"}))));
  ASSERT_EQ(ses.run_main(), EXIT_FINISHED);
  const std::string& tr = ses.con.transcript;
  // Inside the tolerance: the two lines and the question, nothing moved.
  EXPECT_NE(tr.find(msg(6) + start_check(2.0, 0.0) + msg(42)), std::string::npos);
  EXPECT_EQ(count(tr, cp866("HAЧAЛЬHЫЙ BEKTOP HE УДOBЛETBOPЯET")), 0);
  EXPECT_NE(tr.find(cp866("\r\n ЧИCЛO BЫЧИСЛЕННЫХ ФУНКЦИЙ KAЧЕСТВА B   М Г С П   -")), std::string::npos);
  EXPECT_EQ(count(dir.read("z_KVAM_OTLADKA.txt"), CRLF), 2);
}

TEST(DialogueSession, GradientRandomSearchFeasibleStartIsMovedInside) {
  TempDir dir;
  // Start (40, 40): 10 beyond two bounds, violation sqrt(200); search on.
  Session ses(with(STARTUP, with({"1", "1", "1.0 1e-6", "2", "0", "1", "2", "40 40", "1"},
                                 with(GRS, {"0"}))));
  ASSERT_EQ(ses.run_main(), EXIT_FINISHED);
  const std::string& tr = ses.con.transcript;
  EXPECT_NE(tr.find(start_check(2.0, std::sqrt(200.0)) + msg(42)), std::string::npos);
  EXPECT_NE(tr.find(cp866(" HAЧAЛЬHЫЙ BEKTOP HE УДOBЛETBOPЯET KPИTEPИЮ CXOДИMOCТИ! ! !\r\n")),
            std::string::npos);
  EXPECT_NE(tr.find(cp866("\r\n BEKTOP HAЙДEHHЫЙ ПPOГPAMMOЙ И УДOBЛETBOPЯЮЩИЙ KPИTEPИЮ ДOПУCKA:\r\n")),
            std::string::npos);
  EXPECT_EQ(count(tr, cp866("FEASBL HE HAXOДИT")), 0);
  const SharedState& s = ses.k->s;
  // The point handed to the search: found by FEASBL, inside the tolerance.
  std::string found = " " + eform(s.POLY(s.KF, 1), 16, 8) + eform(s.POLY(s.KF, 2), 16, 8) + CRLF +
                      cp866(" CУMMA HAPУШEHHЫX OГPAHИЧEHИЙ   - ") + eform(s.RVIOL(s.KF), 10, 3) + CRLF;
  EXPECT_NE(tr.find(found), std::string::npos);
  EXPECT_LE(s.RVIOL(s.KF), 2.0);
  for (int i = 1; i <= 2; ++i) EXPECT_LE(s.POLY(s.KF, i), 30.0 + 2.0);
}

TEST(DialogueSession, FeasibleStartSwitchedOffKeepsTheTypedPoint) {
  TempDir dir;
  // Search off: X0 stays (40, 40); the gradient-random search then refuses
  // the start outside its box and asks for bounds, which end the input.
  Session ses(with(STARTUP, {"1", "1", "1.0 1e-6", "2", "0", "1", "2", "40 40", "0", "50 10 10", "1"}));
  EXPECT_EQ(ses.run_main(), EXIT_END_OF_INPUT);
  const SharedState& s = ses.k->s;
  EXPECT_EQ(s.X0(1), 40.0);
  EXPECT_EQ(s.X0(2), 40.0);
  const std::string& tr = ses.con.transcript;
  EXPECT_NE(tr.find(cp866(" HAЧAЛЬHЫЙ BEKTOP HE УДOBЛETBOPЯET KPИTEPИЮ CXOДИMOCТИ! ! !\r\n")),
            std::string::npos);
  EXPECT_EQ(count(tr, cp866("BEKTOP HAЙДEHHЫЙ")), 0);
}

}  // namespace
}  // namespace kvam
