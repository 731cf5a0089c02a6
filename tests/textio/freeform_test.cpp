// Free-form records: the writer's fields and record breaking, and the reader
// of answers with its separators, nulls, repeats, slash and statuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "textio/format.h"
#include "textio/sink.h"

namespace kvam {
namespace {

using test::Lines;
using test::Sink;

// Each form is 24 characters wide with 15 significant digits. From 0.1 up to, but not including,
// 1e15 the number is written without an exponent, and five blanks fill the exponent's place; zero
// and the other magnitudes take the form 0.ddd with a three-digit exponent. So 123.456 keeps three
// digits before the point and twelve after it.
TEST(FreeFormWriter, DoubleForms) {
  struct Case {
    double x;
    const char* form;
  };
  const Case cases[] = {
      {0.5, "  0.500000000000000     "},
      {123.456, "   123.456000000000     "},
      {1e-5, "  0.100000000000000E-004"},
      {-2.5e20, " -0.250000000000000E+021"},
      {0.0, "  0.000000000000000E+000"},
      {0.1, "  0.100000000000000     "},
      {-1.0, "  -1.00000000000000     "},
      {1e15, "  0.100000000000000E+016"},
      {999999999999999.0, "   999999999999999.     "},
      // Rounded to 15 digits first: the form follows the rounded value.
      {0.09999999999999999, "  0.100000000000000     "},
  };
  for (const Case& c : cases) EXPECT_EQ(free_real(c.x), c.form) << c.x;
}

TEST(FreeFormWriter, IntegersTextsAndTheLeadingBlank) {
  EXPECT_EQ(free_int(7), "           7");
  // The smallest 32-bit value is built by subtraction because the literal 2147483648 does not fit
  // an int. Its eleven characters still leave one blank in the field of twelve.
  EXPECT_EQ(free_int(-2147483647 - 1), " -2147483648");
  Sink rec;
  const Item items[] = {Item("N ="), Item(std::int32_t{12}), Item(0.5)};
  write_free(rec, items, CodePage::CP866);
  // The record opens with one blank, the text follows without padding, and the numbers bring their
  // own leading blanks, so no separator is added between items.
  EXPECT_EQ(rec.out, " N =          12  0.500000000000000     \r\n");
}

TEST(FreeFormWriter, EmptyWriteEndsAnOpenLineOrWritesAnEmptyRecord) {
  Sink rec;
  write_free(rec, {}, CodePage::CP866);
  EXPECT_EQ(rec.out, "\r\n");
  rec.out.clear();
  // The '$' leaves the record open after the prompt, so the empty write that follows only ends
  // that line. On a fresh record the same call gives an empty line.
  write_layout(rec, layout_of("(A,$)"), std::vector<Item>{Item("? ")}, CodePage::CP866);
  write_free(rec, {}, CodePage::CP866);
  EXPECT_EQ(rec.out, "? \r\n");
}

TEST(FreeFormWriter, AnItemThatDoesNotFitStartsTheNextRecord) {
  // One blank and three doubles fill 73 characters; the fourth would pass 80.
  Sink rec;
  const std::vector<Item> items(4, Item(0.5));
  write_free(rec, items, CodePage::CP866);
  const std::string f = "  0.500000000000000     ";
  // A field is never split: the fourth would end at column 97, so it moves whole to a new record,
  // which gets a leading blank of its own.
  EXPECT_EQ(rec.out, " " + f + f + f + "\r\n " + f + "\r\n");
}

// Reads the lines into two integers that start as 1 and 2.
struct IntCase {
  std::vector<std::string> lines;
  // 0 for success, 1 for any positive error status, -1 when the input ends before the targets are
  // served.
  int status;
  // Compared only when the expected status is 0.
  int a, b;
};

TEST(FreeFormReader, TwoIntegers) {
  const IntCase cases[] = {
      {{"5, 7"}, 0, 5, 7},
      {{"5 7"}, 0, 5, 7},
      {{"  5   ,   7  "}, 0, 5, 7},
      {{"5", "7"}, 0, 5, 7},
      {{"", "5,7"}, 0, 5, 7},
      {{"5 /"}, 0, 5, 2},
      {{"/"}, 0, 1, 2},
      {{",7"}, 0, 1, 7},
      {{"5,,"}, 0, 5, 2},
      {{"2*9"}, 0, 9, 9},
      {{"2*"}, 0, 1, 2},
      {{"5 7 8 abc"}, 0, 5, 7},  // the rest of the line is discarded
      {{"+5 -7"}, 0, 5, -7},
      {{"abc"}, 1, 1, 2},
      {{"5.5 7"}, 1, 1, 2},
      {{"5 x"}, 1, 5, 2},
      {{}, -1, 1, 2},
      {{"", ""}, -1, 1, 2},
      {{"99999999999"}, 1, 1, 2},
      // The 4-byte range, both ends, and one beyond each.
      {{"-2147483648 2147483647"}, 0, -2147483647 - 1, 2147483647},
      {{"2147483648"}, 1, 1, 2},
      {{"-2147483649"}, 1, 1, 2},
      {{"5 2147483648"}, 1, 5, 2},
  };
  for (const IntCase& c : cases) {
    Lines src(c.lines);
    // The two start values differ, so a null that leaves its target alone can be told from a value
    // read: ",7" keeps the 1, "5 /" keeps the 2, and "2*" skips both.
    std::int32_t a = 1, b = 2;
    const Target targets[] = {Target(a), Target(b)};
    const int status = read_free(src, targets);
    const std::string where = c.lines.empty() ? "(no input)" : c.lines[0];
    EXPECT_EQ(status > 0 ? 1 : status, c.status) << where;
    if (c.status == 0) {
      EXPECT_EQ(a, c.a) << where;
      EXPECT_EQ(b, c.b) << where;
    }
  }
}

TEST(FreeFormReader, Doubles) {
  struct Case {
    const char* line;
    double x;
  };
  const Case cases[] = {
      {"0.5", 0.5},   {"-2", -2.0},      {".25", 0.25},     {"1E3", 1000.0},
      {"1e-2", 0.01}, {"2.5D+02", 250.0}, {"2.5d2", 250.0}, {"1.", 1.0},
  };
  for (const Case& c : cases) {
    Lines src({c.line});
    double x = 7.0;
    const Target t[] = {Target(x)};
    EXPECT_EQ(read_free(src, t), 0) << c.line;
    EXPECT_EQ(x, c.x) << c.line;
  }
  // A signed exponent needs its letter: "1.5+3" is no number (not 1500).
  for (const char* bad : {"1,5e", "e5", "0,5x", "1.2.3", "--1", "1.5+3", "0.1-5", "2+", "1e+", "1.5 +3x"}) {
    Lines src({bad});
    // The second target makes the reader go on to the second field. In "1,5e" the 1 is a valid
    // number, and with one target the faulty "5e" would be discarded with the rest of the line.
    double x = 7.0, y = 8.0;
    const Target t[] = {Target(x), Target(y)};
    EXPECT_GT(read_free(src, t), 0) << bad;
  }
}

TEST(FreeFormReader, EveryReadStartsOnAFreshLine) {
  Lines src({"5 6", "7"});
  std::int32_t a = 0, b = 0;
  const Target ta[] = {Target(a)};
  const Target tb[] = {Target(b)};
  EXPECT_EQ(read_free(src, ta), 0);
  EXPECT_EQ(read_free(src, tb), 0);
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 7);
}

TEST(FreeFormReader, ReadWithoutTargetsConsumesOneLine) {
  Lines src({"anything at all", "3"});
  EXPECT_EQ(read_free(src, {}), 0);
  std::int32_t a = 0;
  const Target t[] = {Target(a)};
  EXPECT_EQ(read_free(src, t), 0);
  EXPECT_EQ(a, 3);
  // Both lines are used up by now, so even a read that wants no value reports the end of input.
  EXPECT_EQ(read_free(src, {}), -1);
}

}  // namespace
}  // namespace kvam
