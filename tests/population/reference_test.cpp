// Whole runs of the population search against the tables of a second,
// independent rendering of the search (data/reference_search.py): every
// generation's lines of the target file, the zero-area notices, the final
// listing and the call counts, byte for byte; in the relative mode also the
// bounds file and its companion.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "population/population_support.h"

namespace kvam {
namespace {

using test::PopRun;

std::string table(const std::string& name) {
  std::ifstream in(KVAM_SOURCE_DIR "/tests/population/data/" + name, std::ios::binary);
  EXPECT_TRUE(in) << "missing " << name;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The first line where two files differ, for the failure message.
std::string first_difference(const std::string& got, const std::string& want) {
  std::size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  const std::size_t line = static_cast<std::size_t>(std::count(want.begin(), want.begin() + i, '\n')) + 1;
  return "first difference in line " + std::to_string(line);
}

TEST(Reference, DefaultSettingsFourHundredGenerations) {
  PopRun run;
  run.pop.settings.GENERATIONS = 400;
  run.pop.settings.INTERIM_FILES = 1;
  ASSERT_EQ(run.run(), -1);
  const std::string got = run.dir.read(TARGET_FILE);
  const std::string want = table("default_400_target.txt");
  EXPECT_TRUE(got == want) << first_difference(got, want);
}

TEST(Reference, RelativeModeFromTheStartPointThreeHundredGenerations) {
  PopRun run;
  PopulationSettings& st = run.pop.settings;
  st.GENERATIONS = 300;
  st.INTERIM_FILES = 1;
  st.SCALE_ON = 1;
  st.COORD_FORM = 0;
  st.START_POINT_FIRST = 1;
  ASSERT_EQ(run.run(), -1);
  const struct {
    const char* file;
    const char* table;
  } cases[] = {{TARGET_FILE, "relative_300_target.txt"},
               {BOUNDS_FILE, "relative_300_bounds.txt"},
               {BOUNDS_OTL_FILE, "relative_300_bounds_otl.txt"}};
  for (const auto& c : cases) {
    const std::string got = run.dir.read(c.file);
    const std::string want = table(c.table);
    EXPECT_TRUE(got == want) << c.file << ": " << first_difference(got, want);
  }
}

// Key 9 at the fifth gene (jump scale 1.0: a jump is then a move of up to
// half the range from the crossed-over value when r3 < 0.5), key 9 again in
// generation 101 (0.1) and key 8 in generation 201 (1.0 again): the target
// file of the whole run is the rendering's, and the console shows each new
// scale.
TEST(Reference, JumpScaleChangedByKeysNineAndEight) {
  PopRun run;
  run.pop.settings.GENERATIONS = 300;
  run.pop.settings.INTERIM_FILES = 1;
  run.ses.con.key_at(5, '9');
  run.ses.con.key_at(30001, '9');
  run.ses.con.key_at(60002, '8');
  ASSERT_EQ(run.run(), -1);
  const std::string got = run.dir.read(TARGET_FILE);
  const std::string want = table("keys_300_target.txt");
  EXPECT_TRUE(got == want) << first_difference(got, want);
  EXPECT_EQ(run.pop.JUMP, 1.0);
  const std::string& tr = run.ses.con.transcript;
  const std::string one = test::cp866(test::rec({1.0})) + "\r\n", tenth = test::cp866(test::rec({0.1})) + "\r\n";
  const std::size_t a = tr.find(one), b = tr.find(tenth), c = tr.find(one, a + 1);
  ASSERT_NE(a, std::string::npos);
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  EXPECT_NE(c, std::string::npos);
  // Without the keys the same run ends elsewhere.
  PopRun plain;
  plain.pop.settings.GENERATIONS = 300;
  plain.pop.settings.INTERIM_FILES = 1;
  ASSERT_EQ(plain.run(), -1);
  EXPECT_NE(plain.dir.read(TARGET_FILE), want);
}

}  // namespace
}  // namespace kvam
