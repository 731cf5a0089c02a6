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

}  // namespace
}  // namespace kvam
