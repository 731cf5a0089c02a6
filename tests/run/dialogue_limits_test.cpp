// The dialogue's limits (--max-evaluations, --max-seconds): every run of the
// session ends at its limit with its own line instead of the notice of a
// user's stop, then its reports, and the dialogue goes on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/dialogue_texts.h"
#include "shell/options.h"
#include "support/session.h"

namespace kvam {
namespace {

using namespace test;

// Two runs of the flexible tolerance method on the built-in problem, the
// reports in rep1.txt and rep2.txt.
std::vector<std::string> two_runs() {
  std::vector<std::string> a = {"1", "2", "1", "2 0 4 0", "0"};
  for (const char* file : {"rep1.txt", "rep2.txt"}) {
    for (const char* l : {"1", "2"}) a.push_back(l);
    a.push_back(file);
    for (const char* l : {"1 1e-8", "1", "0", "2", "1"}) a.push_back(l);
    a.push_back("1");  // continue (the second time: finish below)
  }
  a.back() = "0";
  return a;
}

TEST(DialogueLimits, EveryRunEndsAtItsLimitWithItsLineAndItsReports) {
  TempDir dir;
  test::Session ses(two_runs());
  ses.k->limits.max_requests = 10;
  ses.k->problem.watch = &ses.k->limits;
  ASSERT_EQ(ses.run_main(), EXIT_FINISHED);
  const std::string limit = cp866(" ДОСТИГНУТ ПРЕДЕЛ ЧИСЛА ВЫЧИСЛЕНИЙ ФУНКЦИИ КАЧЕСТВА -          10\r\n");
  const std::string user_stop = cp866("OПTИMИЗAЦИЯ ПPEKPAЩEHA ПO TPEБOBAHИЮ ПOЛЬЗOBATEЛЯ");
  for (const char* file : {"rep1.txt", "rep2.txt"}) {
    const std::string rep = dir.read(file);
    EXPECT_EQ(count(rep, limit), 1) << file;
    EXPECT_EQ(count(rep, user_stop), 0) << file;
    // The unfinished final report follows the line.
    const std::size_t at = rep.find(limit);
    ASSERT_NE(at, std::string::npos);
    EXPECT_NE(rep.find(cp866("ЭTO HEOKOHЧATEЛЬHЫE OTBETЫ"), at), std::string::npos) << file;
  }
  // The console shows the line too (the report device is a file).
  EXPECT_EQ(count(ses.con.transcript, limit), 2);
  EXPECT_EQ(ses.k->s.RUN_END, RunEnd::MaxEvaluations);
}

TEST(DialogueLimits, OptionsTakeOnlySensibleValues) {
  auto parse = [](std::vector<const char*> args) {
    args.insert(args.begin(), "kvam");
    return parse_options(static_cast<int>(args.size()), args.data());
  };
  Options o = parse({"--max-evaluations", "500", "--max-seconds=2.5"});
  EXPECT_EQ(o.action, Options::Action::Run);
  EXPECT_EQ(o.max_evaluations, 500);
  EXPECT_EQ(o.max_seconds, 2.5);
  for (auto bad : {std::vector<const char*>{"--max-evaluations", "0"}, {"--max-evaluations", "1e3"},
                   {"--max-seconds", "-1"}, {"--max-seconds", "soon"}, {"--max-seconds=inf"}}) {
    o = parse(bad);
    EXPECT_EQ(o.action, Options::Action::Usage) << bad[0];
    EXPECT_NE(o.error.find(std::string(bad[0]).substr(0, std::string(bad[0]).find('='))), std::string::npos) << o.error;
  }
}

}  // namespace
}  // namespace kvam
