// The files of the population search: the optional report files line by
// line, the coordinate forms, the bounds file and its companion.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "population/population_support.h"

namespace kvam {
namespace {

using test::ANY_REAL;
using test::like;
using test::PopRun;
using test::rec;

// Checks the member listing at L[i..]: P members of N coordinates with the
// labels; returns the index after it.
std::size_t expect_listing(const std::vector<std::string>& L, std::size_t i, int P, int N,
                           const char* obj, const char* coord) {
  // A member takes 2 + N lines: its value, a title, then one line per coordinate. The returned
  // index is therefore P * (2 + N) further on, 20 for 4 members of 3 coordinates. Numbers are
  // checked for their shape only, and at() throws when the file runs out of lines.
  for (int k = 1; k <= P; ++k) {
    EXPECT_TRUE(like(L.at(i), rec({k, obj, ANY_REAL}))) << i << ": " << L[i];
    ++i;
    EXPECT_EQ(L.at(i++), rec({"значения координат вектора поиска "}));
    for (int j = 1; j <= N; ++j) {
      EXPECT_TRUE(like(L.at(i), rec({j, coord, ANY_REAL}))) << i << ": " << L[i];
      ++i;
    }
  }
  return i;
}

// The last 24 characters are one real field, the width ANY_REAL stands for; strtod skips its
// leading blanks. The line must have at least 24 characters, or the pointer lands before its
// start.
double real_at_end(const std::string& line) { return std::strtod(line.c_str() + line.size() - 24, nullptr); }

// One cursor walks each of the first three files and has to end at the file's size, so a missing
// or an extra line fails the test.
TEST(Files, ShortRunWithEveryOptionalFileLineByLine) {
  PopRun run;
  PopulationSettings& st = run.pop.settings;
  st.START_SIZE = 20;
  st.POP_SIZE = 4;
  st.GENERATIONS = 3;
  st.GROUP_SIZE = 5;
  st.INTERIM_FILES = 1;
  st.RESULT_FILE = 1;
  ASSERT_EQ(run.run(3, 6), -1);
  const int P = 4, N = 3;
  const char* OBJ = "значениe целевой функции -";
  const char* VAR = " переменная -";

  // Each generation takes 4 heading lines, a listing of 20 and 4 closing lines, 84 lines for the
  // three.
  auto B = run.lines(INTERIM_BEFORE_FILE);
  std::size_t i = 0;
  for (int g = 1; g <= 3; ++g) {
    EXPECT_EQ(B.at(i++), "");
    EXPECT_EQ(B.at(i++), rec({g, "итерация"}));
    EXPECT_EQ(B.at(i++), rec({"ПРОМЕЖ_ФАЙЛ до ранжирования"}));
    EXPECT_EQ(B.at(i++), "");
    i = expect_listing(B, i, P, N, OBJ, VAR);
    EXPECT_EQ(B.at(i++), rec({g, "итерация"}));
    // The record is longer than a free-form record: the number starts a new one.
    EXPECT_EQ(B.at(i++), rec({"степень отличия элементов промеж. массива от лучшего решения"}));
    EXPECT_TRUE(like(B.at(i++), rec({ANY_REAL, " процентов"})));
    EXPECT_TRUE(like(B.at(i++), rec({"значение параметра области сходимости -", ANY_REAL})));
  }
  EXPECT_EQ(i, B.size());

  auto A = run.lines(INTERIM_AFTER_FILE);
  i = 0;
  for (int g = 1; g <= 3; ++g) {
    EXPECT_EQ(A.at(i++), "");
    EXPECT_EQ(A.at(i++), rec({g, "итерация"}));
    EXPECT_EQ(A.at(i++), rec({"ПРОМЕЖ_ФАЙЛ после ранжирования"}));
    EXPECT_EQ(A.at(i++), "");
    EXPECT_EQ(A.at(i++), rec({"В ПРОМЕЖУТОЧНОМ массиве размером", 4, "единиц"}));
    // DUPLICATES is read after the run and holds the last generation's count, so only that block
    // can be compared with it.
    if (g == 3) {
      EXPECT_EQ(A.at(i), rec({run.pop.DUPLICATES, " совнадающих  решений (по блокам)"}));
    }
    // Skips the leading blank and the 12-character integer field, leaving only the text to
    // compare.
    EXPECT_EQ(A.at(i++).substr(13), " совнадающих  решений (по блокам)");
    EXPECT_EQ(A.at(i++), "");
    const std::size_t first = i;
    i = expect_listing(A, i, P, N, OBJ, VAR);
    // A member spans 2 + N = 5 lines and its first line ends with the objective value, so the
    // values at first, first + 5, first + 10 and first + 15 must not decrease. Equal neighbours
    // pass.
    for (int k = 1; k < P; ++k)  // ranked
      EXPECT_LE(real_at_end(A[first + (k - 1) * 5]), real_at_end(A[first + k * 5]));
  }
  EXPECT_EQ(i, A.size());

  auto R = run.lines(RESULT_FILE_NAME);
  i = 0;
  for (int g = 1; g <= 3; ++g) {
    EXPECT_EQ(R.at(i++), "");
    EXPECT_EQ(R.at(i++), rec({g, "ИТЕРАЦИЯ - популяция (результаты оптимизации)"}));
    if (g == 3) {
      // The last block is the final population itself.
      const Population::Arrays& a = *run.pop.a;
      // Reads ahead without moving i, because expect_listing walks the same lines afterwards.
      // Column N + 1 = 4 of INTERIM holds the objective value. The title follows the value line,
      // so coordinate j stands at offset 1 + j.
      for (int k = 1; k <= P; ++k) {
        EXPECT_EQ(R.at(i + 5 * (k - 1)),
                  rec({k, " решение(особь), значениe целевой функции -", a.INTERIM(k, 4)}));
        for (int j = 1; j <= N; ++j)
          EXPECT_EQ(R.at(i + 5 * (k - 1) + 1 + j), rec({j, " КООРДИНАТА -", a.INTERIM(k, j)}));
      }
    }
    i = expect_listing(R, i, P, N, " решение(особь), значениe целевой функции -", " КООРДИНАТА -");
  }
  EXPECT_EQ(R.at(i++), rec({"обращений к целевой функции -", run.s.NKCALL}));
  // 20 starting points plus 4 for each of 3 generations make 32, the count that TARGET_FILE must
  // end with too.
  EXPECT_EQ(R.at(i++), rec({"обращений к оганичениям     -", 20 + 3 * 4}));
  EXPECT_EQ(i, R.size());

  auto T = run.lines(TARGET_FILE);
  ASSERT_EQ(T.size(), 6 + 2 + 2 + N + 2 + N + 3u);
  EXPECT_EQ(T.back(), rec({"обращений к оганичениям     -", 32}));
  auto W = run.lines(WARMUP_FILE);
  EXPECT_EQ(W.size(), 1 + 4 + 1 + 2 * N + 2 + 20 * (2 + N) + 0u);
}

TEST(Files, CoordinateFormsZeroAndOther) {
  for (int form : {0, 7}) {
    PopRun run;
    run.pop.settings.COORD_FORM = form;
    run.pop.settings.RESULT_FILE = 1;
    run.pop.settings.GENERATIONS = 2;
    ASSERT_EQ(run.run(2, 4), -1);
    auto R = run.lines(RESULT_FILE_NAME);
    const Population::Arrays& a = *run.pop.a;
    if (form == 0) {
      // The last block: each coordinate as its position in the range.
      std::size_t i = R.size() - 2 - 10 * (2 + 2);
      // Counting back from the end passes the 2 closing lines and 10 members of 2 + 2 lines. Each
      // pass then steps over the value line and the title to reach the coordinates.
      for (int k = 1; k <= 10; ++k) {
        i += 2;
        for (int j = 1; j <= 2; ++j) {
          // A coordinate of 15 gives 45 / 60 = 0.75. The result is compared as printed text, so it
          // must agree in every printed digit.
          const double v = (a.INTERIM(k, j) - -30.0) / (30.0 - -30.0);
          EXPECT_EQ(R.at(i++), rec({j, " КООРДИНАТА -", v}));
          EXPECT_GE(v, 0.0);
          EXPECT_LE(v, 1.0);
        }
      }
    } else {
      // No coordinate lines at all.
      EXPECT_EQ(R.size(), 2 * (2 + 10 * 2) + 2u);
      auto W = run.lines(WARMUP_FILE);
      EXPECT_EQ(W.back(), rec({"значения координат вектора поиска "}));
    }
  }
}

std::string bounds_text(const std::vector<std::pair<double, double>>& b) {
  std::string s;
  for (auto [lo, hi] : b) s += test::cp1251(rec({lo, hi})) + "\r\n";
  return s;
}

TEST(Files, RelativeModeWritesBoundsThatTheNextRunReadsBack) {
  std::string bounds, companion;
  std::vector<std::pair<double, double>> want;
  {
    // The block destroys this PopRun before the second one is made; the strings declared outside
    // carry the file contents across.
    PopRun run;
    run.pop.settings.SCALE_ON = 1;
    run.pop.settings.GENERATIONS = 5;
    ASSERT_EQ(run.run(), -1);
    const Population::Arrays& a = *run.pop.a;
    std::vector<std::pair<double, double>> start;
    for (int j = 1; j <= 30; ++j) {
      const double x = a.INTERIM(1, j);
      EXPECT_EQ(x, std::trunc(x));  // whole relative steps
      EXPECT_GE(x, -50.0);
      EXPECT_LE(x, 50.0);
      EXPECT_EQ(run.s.SCALE(j), 60.0 / 100);
      EXPECT_EQ(run.s.SHIFT(j), 0.0);
      // The box reaches one step to each side of the best point: x = 10 with a step of 0.6 gives
      // 5.4 to 6.6.
      want.push_back({0.0 + (x - 1.0) * (60.0 / 100), 0.0 + (x + 1.0) * (60.0 / 100)});
      start.push_back({-30.0, 30.0});
    }
    bounds = run.dir.read(BOUNDS_FILE);
    companion = run.dir.read(BOUNDS_OTL_FILE);
    EXPECT_EQ(bounds, bounds_text(want));
    EXPECT_EQ(companion, bounds_text(start));
    // The listings show real offsets from the centre: x times the step.
    auto T = run.lines(TARGET_FILE);
    EXPECT_EQ(T[10 + 4], rec({1, " КООРДИНАТА -", a.INTERIM(1, 1) * 0.6}));
    // The second group of coordinates starts after the 30 lines of the first and 2 more. It shows
    // the position within -50 to 50, so x = 10 appears as 6 in the first group and 0.6 here.
    EXPECT_EQ(T[10 + 4 + 30 + 2], rec({1, " КООРДИНАТА -", (a.INTERIM(1, 1) + 50.0) / 100.0}));
  }
  // The next run reads the box back: two steps wide around the best point.
  PopRun run;
  // The file has to be in place before run() reads it.
  std::ofstream(BOUNDS_FILE, std::ios::binary) << bounds;
  run.pop.settings.BOUNDS_SOURCE = 2;
  run.pop.settings.SCALE_ON = 1;
  run.pop.settings.GENERATIONS = 1;
  ASSERT_EQ(run.run(), -1);
  for (int j = 1; j <= 30; ++j) {
    EXPECT_NEAR(run.pop.XHI_START(j) - run.pop.XLO_START(j), 1.2, 1e-12);
    // The ends went through text, so they are compared with the number parsed back from that text
    // and not with the computed one.
    EXPECT_EQ(run.pop.XLO_START(j), std::strtod(free_real(want[j - 1].first).c_str(), nullptr));
    EXPECT_EQ(run.pop.XHI_START(j), std::strtod(free_real(want[j - 1].second).c_str(), nullptr));
  }
  // Its companion holds the box it started from: the one read.
  EXPECT_EQ(run.dir.read(BOUNDS_OTL_FILE), bounds);
}

TEST(Files, BoundsAreReadAsOneFreeFormRecordAcrossLines) {
  PopRun run;
  std::ofstream(BOUNDS_FILE, std::ios::binary) << "-1.5, 2.5\n-3 4\r\n";
  run.pop.settings.BOUNDS_SOURCE = 2;
  run.pop.settings.GENERATIONS = 1;
  ASSERT_EQ(run.run(2, 4), -1);
  EXPECT_EQ(run.s.XLO(1), -1.5);
  EXPECT_EQ(run.s.XHI(1), 2.5);
  EXPECT_EQ(run.s.XLO(2), -3.0);
  EXPECT_EQ(run.s.XHI(2), 4.0);
  auto W = run.lines(WARMUP_FILE);
  // After 1 + 10 + 1 lines each variable has two lines, the second with its bounds; offset 3 is
  // therefore the bounds line of variable 2.
  EXPECT_EQ(W[1 + 10 + 1 + 3], rec({2, " min_ - ", -3.0, " max_ - ", 4.0}));
  EXPECT_FALSE(run.dir.exists(BOUNDS_OTL_FILE));  // not the relative mode
}

TEST(Files, MissingOrShortBoundsFileEndsTheProgram) {
  // Two variables need four numbers: the cases are no file, one number too few, and a text where
  // the third should be. The cast gives the list a single element type, which a bare nullptr would
  // prevent.
  for (const char* content : {static_cast<const char*>(nullptr), "1 2 3\n", "1 2 x 4\n"}) {
    PopRun run;
    if (content) std::ofstream(BOUNDS_FILE, std::ios::binary) << content;
    run.pop.settings.BOUNDS_SOURCE = 2;
    testing::internal::CaptureStderr();
    EXPECT_EQ(run.run(2, 4), EXIT_FATAL);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Z_MIRT_KASL"), std::string::npos) << err;
    EXPECT_FALSE(run.dir.exists(TARGET_FILE));  // nothing started
  }
}

}  // namespace
}  // namespace kvam
