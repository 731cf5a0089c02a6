// Generated sessions as ordinary tests: every saved case of
// tests/fuzz/regressions/ replayed, and a few hundred sessions of a fixed
// seed, each of which must end (finished, a fatal diagnostic or the end of
// the answers, or abandoned past its work budget) without a fault.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "fuzz/answer_writer.h"
#include "fuzz/fuzz_session.h"
#include "fuzz/session_plan.h"
#include "support/session.h"

namespace kvam::fuzz {
namespace {

using test::slurp;

// The expected ending a case names on a line "# expect: ENDING", if any.
std::string expected_ending(const std::string& text) {
  const std::string tag = "# expect: ";
  const std::size_t at = text.find(tag);
  if (at == std::string::npos) return "";
  const std::size_t end = text.find('\n', at);
  return text.substr(at + tag.size(), end - at - tag.size());
}

// A watchdog for the tests: a session that goes silent cannot be left, so
// the test program ends with the case's name.
struct Guard {
  explicit Guard(std::string name)
      : name_(std::move(name)),
        dog(monitor, std::chrono::seconds(20), std::chrono::seconds(300), [this] {
          std::fprintf(stderr, "hang: %s went silent\n", name_.c_str());
          std::_Exit(1);
        }) {}
  std::string name_;
  Monitor monitor;
  Watchdog dog;
};

TEST(GeneratedSessions, TextFormKeepsEveryByte) {
  SessionPlan plan;
  std::string all;
  for (int b = 0; b < 256; ++b)
    if (b != '\n') all.push_back(static_cast<char>(b));
  plan.console = {"1", "", " 2 ", all, "\\x41", "trailing "};
  plan.files["ans1"] = {"0.5 1e-6", ""};
  plan.keys = {{12, '1'}, {300, 224}};
  plan.generations = 7;
  plan.trace = true;
  plan.long_run = true;
  plan.problem = "p 1.problem";
  plan.budget = 12345678;
  plan.summary = "every byte";
  plan.trace_name = "DIALOUT2";
  plan.record = "r \x1b.rec";
  plan.links["zero"] = "/dev/zero";
  plan.console_file = "zero";
  const SessionPlan back = from_text(to_text(plan));
  EXPECT_EQ(back.trace_name, plan.trace_name);
  EXPECT_EQ(back.record, plan.record);
  EXPECT_EQ(back.links, plan.links);
  EXPECT_EQ(back.console_file, plan.console_file);
  EXPECT_EQ(back.console, plan.console);
  EXPECT_EQ(back.files, plan.files);
  EXPECT_EQ(back.keys, plan.keys);
  EXPECT_EQ(back.generations, 7);
  EXPECT_TRUE(back.trace);
  EXPECT_TRUE(back.long_run);
  EXPECT_EQ(back.problem, "p 1.problem");
  EXPECT_EQ(back.budget, 12345678);
  EXPECT_EQ(back.summary, "every byte");
}

// A source of choices that has run dry builds the most ordinary session: it
// answers every question and finishes.
TEST(GeneratedSessions, DryChoicesMakeAnOrdinarySessionThatFinishes) {
  test::TempDir dir;
  QuietDiagnostics quiet;
  ByteChoices none(nullptr, 0);
  const SessionPlan plan = write_session(none);
  const Outcome o = run_plan(plan, Budget{});
  EXPECT_EQ(o.ending, Ending::Finished) << to_text(plan);
  EXPECT_GT(o.polls, 0);
}

TEST(GeneratedSessions, SavedCasesEndAsTheyShould) {
  const std::filesystem::path dir = std::filesystem::path(KVAM_SOURCE_DIR) / "tests/fuzz/regressions";
  test::TempDir tmp;
  QuietDiagnostics quiet;
  int cases = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.path().extension() != ".txt") continue;
    ++cases;
    const std::string text = slurp(e.path());
    SCOPED_TRACE(e.path().filename().string());
    Guard guard(e.path().filename().string());
    const Outcome o = run_plan(from_text(text), Budget{}, &guard.monitor);
    EXPECT_NE(o.ending, Ending::Status) << "status " << o.status;
    const std::string want = expected_ending(text);
    if (!want.empty()) {
      EXPECT_EQ(name_of(o.ending), want) << o.why;
    }
  }
  EXPECT_GT(cases, 0);
}

TEST(GeneratedSessions, FixedSeedSessionsEndWithoutFault) {
  test::TempDir tmp;
  QuietDiagnostics quiet;
  Guard guard("a session of seed 20261224");
  SeededChoices c(20261224);
  int finished = 0;
  for (int i = 0; i < 300; ++i) {
    const SessionPlan plan = write_session(c);
    const Outcome o = run_plan(plan, Budget{}, &guard.monitor);
    ASSERT_NE(o.ending, Ending::Status) << to_text(plan);
    if (o.ending == Ending::Finished) ++finished;
  }
  // Mostly valid answers: most sessions get to their end.
  EXPECT_GT(finished, 200);
}

}  // namespace
}  // namespace kvam::fuzz
