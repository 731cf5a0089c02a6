// The population search in English: the console and every file hold the
// records of the Russian run with the same numbers, in ASCII, under the
// same file names.
#include <gtest/gtest.h>

#include <functional>

#include "population/population_support.h"
#include "support/english_compare.h"

namespace kvam {
namespace {

using test::PopRun;

struct Case {
  const char* name;
  std::vector<std::string> lines;        // console input (the pause's Enter)
  std::function<void(PopRun&)> prepare;  // settings, keys
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class PopulationInEnglish : public ::testing::TestWithParam<Case> {};

TEST_P(PopulationInEnglish, SameRecordsAndNumbersInEveryFile) {
  const Case& c = GetParam();
  const char* const files[] = {WARMUP_FILE, INTERIM_BEFORE_FILE, INTERIM_AFTER_FILE, RESULT_FILE_NAME, TARGET_FILE};
  std::map<std::string, std::string> ru, en;
  for (Language lang : {Language::Russian, Language::English}) {
    PopRun run(c.lines);
    run.ses.k->text.set_language(lang);
    c.prepare(run);
    ASSERT_EQ(run.run(3, 6), -1);
    auto& out = lang == Language::English ? en : ru;
    out["console"] = run.ses.con.transcript;
    for (const char* f : files)
      if (run.dir.exists(f)) out[f] = run.dir.read(f);
  }
  ASSERT_EQ(en.size(), ru.size());
  for (const auto& [name, bytes] : ru) {
    ASSERT_TRUE(en.count(name)) << name;
    test::expect_same_but_english(bytes, en[name], name);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, PopulationInEnglish,
    ::testing::Values(
        // Every optional file, the zero-area notes of the target file.
        Case{"EveryFile", {}, [](PopRun& r) {
               PopulationSettings& st = r.pop.settings;
               st.START_SIZE = 20;
               st.POP_SIZE = 4;
               st.GENERATIONS = 3;
               st.GROUP_SIZE = 5;
               st.INTERIM_FILES = 1;
               st.RESULT_FILE = 1;
             }},
        // No member accepted: the shortfall lines and the console pause.
        Case{"ShortfallAndPause", {"x", ""}, [](PopRun& r) {
               r.pop.settings.START_POINT_FIRST = 1;
               r.pop.settings.START_TRIES = 30;
               for (int j = 1; j <= 50; ++j) r.s.XREL(j) = 1.5;
             }},
        // The jump-scale keys and the stop key.
        Case{"Keys", {}, [](PopRun& r) {
               r.pop.settings.GENERATIONS = 20;
               r.ses.con.key_at(5, '9');
               r.ses.con.key_at(40, '8');
               r.ses.con.key_at(200, '1');
             }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kvam
