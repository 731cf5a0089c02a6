#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "textio/codepage.h"
#include "textio/format.h"
#include "textio/sink.h"

namespace kvam {
namespace {

using test::Sink;

void put(Sink& rec, std::string_view layout, std::initializer_list<Item> items,
         CodePage cp = CodePage::CP866) {
  write_layout(rec, layout_of(layout), {items.begin(), items.size()}, cp);
}

// Everything one write shows, on a fresh record.
std::string shown(std::string_view layout, std::initializer_list<Item> items,
                  CodePage cp = CodePage::CP866) {
  Sink rec;
  put(rec, layout, items, cp);
  return rec.shown();
}

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

std::string times(std::string_view s, int n) {
  std::string r;
  for (int k = 0; k < n; ++k) r += s;
  return r;
}

TEST(Layout, NumberFieldsInARecord) {
  // One blank from 1X and one from right-aligning the nine characters in ten.
  EXPECT_EQ(shown("(1X,E10.3)", {123.456}), "  0.123E+03\r\n");
  // Beyond E+99 three exponent digits take the letter's place.
  EXPECT_EQ(shown("(1X,E10.3)", {1.0e120}), "  0.100+121\r\n");
  EXPECT_EQ(shown("(1X,D10.3)", {-1.0e-120}), " -0.100-119\r\n");
  EXPECT_EQ(shown("(I6)", {1234567}), "******\r\n");
  EXPECT_EQ(shown("(1X,'ПPEДEЛЬНОЕ ЗНАЧЕНИE (PRED) =  ',F10.3,/)", {0.5}),
            to_codepage(" ПPEДEЛЬНОЕ ЗНАЧЕНИE (PRED) =  ", CodePage::CP866) + "     0.500\r\n\r\n");
  // Negative zero is not negative: no sign.
  EXPECT_EQ(shown("(E10.3,F6.2,D10.3)", {-0.0, -0.0, -0.0}), " 0.000E+00  0.00 0.000D+00\r\n");
}

TEST(Layout, ItemsOfAnotherKindAreConverted) {
  EXPECT_EQ(shown("(E10.3,F6.1)", {7, -2}), " 0.700E+01  -2.0\r\n");
  EXPECT_EQ(shown("(I4,I4,I4)", {2.5, -7.6, 1e30}), "   3  -8****\r\n");
  EXPECT_EQ(shown("(I3,E9.2)", {"ab", "cd"}), "*********\r\n"
                                                 "" == std::string() ? "" : "************\r\n");
  EXPECT_EQ(shown("(A,'|',A)", {42, 0.5}), "42|0.500000000000000\r\n");
}

TEST(Layout, StopsAtADescriptorWithoutItem) {
  // The rest of the layout, literals included, is not written; the record ends.
  EXPECT_EQ(shown("('A=',I3,' B=',I3,' C')", {1}), "A=  1 B=\r\n");
  EXPECT_EQ(shown("('A=',I3,' B=',I3,' C')", {}), "A=\r\n");
  EXPECT_EQ(shown("(A)", {}), "\r\n");
  EXPECT_EQ(shown("(A,$)", {}), "\r\n");
  // Items used up exactly: the layout runs on to its end.
  EXPECT_EQ(shown("(' N=',I5,/)", {7}), " N=    7\r\n\r\n");
}

TEST(Layout, IterationLineRevertsToItsLastGroup) {
  const char* layout =
      "(' ИТЕР=',I6,2X,'NF=',I6,2X,'ПРОИЗ=',I6,2X,'F=',E14.7,/,' х(i): ',4E17.8,/,(7X,4E17.8))";
  const std::string head = to_codepage(" ИТЕР=     3  NF=    17  ПРОИЗ=     2  F= 0.1250000E+00",
                                       CodePage::CP866);
  const std::string label = to_codepage(" х(i): ", CodePage::CP866);
  const std::string v = "   0.10000000E+01";  // 1.0 in E17.8
  const std::string w = "  -0.50000000E+00";  // -0.5
  Sink rec;
  put(rec, layout, {3, 17, 2, 0.125, 1.0, -0.5, 1.0, -0.5, 1.0, -0.5, 1.0, -0.5, 1.0, -0.5});
  EXPECT_EQ(rec.out, head + "\r\n" + label + v + w + v + w + "\r\n" + blanks(7) + v + w + v + w +
                         "\r\n" + blanks(7) + v + w + "\r\n");
  // Two coordinates: the line ends after them and nothing follows.
  Sink two;
  put(two, layout, {3, 17, 2, 0.125, 1.0, -0.5});
  EXPECT_EQ(two.out, head + "\r\n" + label + v + w + "\r\n");
  // Four: the layout's '/' ends the line, the group is reached without item.
  Sink four;
  put(four, layout, {3, 17, 2, 0.125, 1.0, -0.5, 1.0, -0.5});
  EXPECT_EQ(four.out, head + "\r\n" + label + v + w + v + w + "\r\n" + blanks(7) + "\r\n");
}

TEST(Layout, Reversion) {
  // No group: back to the start of the layout, on a new record.
  std::vector<double> x(10, 2.0);
  const std::string f = "  0.20000000E+01";
  EXPECT_EQ(shown("(1X,8E16.8)", {x[0], x[1], x[2], x[3], x[4], x[5], x[6], x[7], x[8], x[9]}),
            " " + times(f, 8) + "\r\n " + f + f + "\r\n");
  // The last outermost group, with its count.
  EXPECT_EQ(shown("(I2,2(I3),'|')", {1, 2, 3, 4, 5, 6, 7}), " 1  2  3|\r\n  4  5|\r\n  6  7|\r\n");
  EXPECT_EQ(shown("(I2,2(I3),'|')", {1, 2, 3, 4}), " 1  2  3|\r\n  4\r\n");
  // A nested group is not where the layout resumes; the outer one is.
  EXPECT_EQ(shown("(I1,(I2,2(I3)))", {1, 2, 3, 4, 5, 6, 7}), "1 2  3  4\r\n 5  6  7\r\n");
  // The group resumed starts with a line end of its own: an empty line
  // between the lines of values.
  EXPECT_EQ(shown("(1X,'D',(/,1X,2I2))", {1, 2, 3, 4, 5}),
            " D\r\n  1 2\r\n\r\n  3 4\r\n\r\n  5\r\n");
  // A layout without data descriptors drops the items left over.
  EXPECT_EQ(shown("('x')", {1, 2}), "x\r\n");
  EXPECT_EQ(shown("(I2,('-'))", {1, 2}), " 1-\r\n");
}

TEST(Layout, OpenRecords) {
  // "(/,A,$)" right after a '$' prompt: one line break, no empty line.
  Sink after_open;
  put(after_open, "(A,$)", {"P1 ? "});
  EXPECT_TRUE(after_open.open);
  EXPECT_EQ(after_open.shown(), "P1 ? ");
  put(after_open, "(/,A,$)", {"P2 > "});
  EXPECT_EQ(after_open.shown(), "P1 ? \r\nP2 > ");
  EXPECT_TRUE(after_open.open);
  // After a normally ended record: an empty line first.
  Sink after_end;
  put(after_end, "(A)", {"P1"});
  EXPECT_FALSE(after_end.open);
  put(after_end, "(/,A,$)", {"P2 > "});
  EXPECT_EQ(after_end.shown(), "P1\r\n\r\nP2 > ");
  // A write after a '$' record continues its line; columns count from the
  // start of the record.
  Sink cont;
  put(cont, "(A,$)", {"ab"});
  put(cont, "(T5,'x',1X,I2)", {7});
  EXPECT_EQ(cont.shown(), "ab  x  7\r\n");
  EXPECT_FALSE(cont.open);
}

TEST(Layout, ColumnsAndBlanks) {
  EXPECT_EQ(shown("('ABCDEF',T3,'xy')", {}), "ABxyEF\r\n");
  EXPECT_EQ(shown("('ABCDEF',T5,'xyz')", {}), "ABCDxyz\r\n");
  EXPECT_EQ(shown("('AB',T6,'C')", {}), "AB   C\r\n");
  EXPECT_EQ(shown("('AB',T9)", {}), "AB\r\n");
  EXPECT_EQ(shown("('AB',3X)", {}), "AB   \r\n");
  // nX writes its blanks: after Tn over what is there, beyond the end as an
  // extension, over a gap as part of it.
  EXPECT_EQ(shown("('ABCDEF',T2,2X,'z')", {}), "A  zEF\r\n");
  EXPECT_EQ(shown("('ABCDEF',T3,1X)", {}), "AB DEF\r\n");
  EXPECT_EQ(shown("('ABCDEF',T5,4X,'z')", {}), "ABCD    z\r\n");
  EXPECT_EQ(shown("('AB',T5,2X,'z')", {}), "AB    z\r\n");
  EXPECT_EQ(shown("('ABCDEF',T2,2X,T1,'z')", {}), "z  DEF\r\n");
  // Columns count code-page bytes: two Cyrillic letters are two columns.
  EXPECT_EQ(shown("('ЖЖ',T5,'*')", {}), "\x86\x86  *\r\n");
  EXPECT_EQ(shown("(A,T5,'*')", {"ЖЖ"}, CodePage::CP1251), "\xC6\xC6  *\r\n");
}

TEST(Layout, FrameOfTheBanner) {
  const char* layout =
      "(1X,39('* '),/,' *  К В А М :  УПРАВЛЯЮЩАЯ ИНФОРМАЦИЯ ВВОДИTCЯ ПОСЛЕДОВАТЕЛЬНО ЧЕРЕЗ "
      "ЗАПЯТУЮ;',T79,'*',/,' *   В КАЧЕСТВЕ РАЗДЕЛИТЕЛЯ ДРОБHОЙ ЧАСТИ ИСПОЛЬЗУЕТСЯ ТОЧКА',T79,'*',/,"
      "' *  ( необходиые сведения для pаботы с системой пpедставлены в файле &DOCK )',T79,'*',/,"
      "1X,39('* '),/)";
  const std::string frame = " " + times("* ", 39);
  auto row = [](std::string_view text) {
    std::string r = to_codepage(text, CodePage::CP866);
    return r + blanks(78 - static_cast<int>(r.size())) + "*";
  };
  EXPECT_EQ(shown(layout, {}),
            frame + "\r\n" +
                row(" *  К В А М :  УПРАВЛЯЮЩАЯ ИНФОРМАЦИЯ ВВОДИTCЯ ПОСЛЕДОВАТЕЛЬНО ЧЕРЕЗ ЗАПЯТУЮ;") +
                "\r\n" + row(" *   В КАЧЕСТВЕ РАЗДЕЛИТЕЛЯ ДРОБHОЙ ЧАСТИ ИСПОЛЬЗУЕТСЯ ТОЧКА") + "\r\n" +
                row(" *  ( необходиые сведения для pаботы с системой пpедставлены в файле &DOCK )") +
                "\r\n" + frame + "\r\n\r\n");
}

TEST(Layout, LineEndsAndGroups) {
  EXPECT_EQ(shown("(1X,2(/),35X,5('* '),/)", {}), " \r\n\r\n" + blanks(35) + "* * * * * \r\n\r\n");
  EXPECT_EQ(shown("(/,/,/,'--***   К В А М  (КВАМ)  ***--',/,/)", {}),
            "\r\n\r\n\r\n--***   \x8A \x82 \x80 \x8C  (\x8A\x82\x80\x8C)  ***--\r\n\r\n\r\n");
  EXPECT_EQ(shown("(1X,2(/))", {}), " \r\n\r\n\r\n");
  EXPECT_EQ(shown("('a'/'b',2/'c')", {}), "a\r\nb\r\n\r\nc\r\n");
}

TEST(Layout, TextsAndTheirBytes) {
  // The sun of message 23 is the byte 0x0F in both pages.
  EXPECT_EQ(shown("(/,/,' ☼ ☼ ☼  ИН',/)", {}), "\r\n\r\n \x0F \x0F \x0F  \x88\x8D\r\n\r\n");
  EXPECT_EQ(shown("(' ☼ ИН')", {}, CodePage::CP1251), " \x0F \xC8\xCD\r\n");
  // A doubled quote inside a text is one quote; the other quote is plain.
  EXPECT_EQ(shown("('it''s',\"a \"\"b\"\" 'c'\")", {}), "it'sa \"b\" 'c'\r\n");
  EXPECT_EQ(shown("(A,'|',A5,'|',A3)", {"Жж", "ab", "abcdef"}), "\x86\xA6|   ab|abc\r\n");
  EXPECT_EQ(shown("(3A)", {"x", "y", "z"}), "xyz\r\n");
}

TEST(Layout, ParsedOnceAndKeptByContent) {
  const std::string a = "(1X,I3,'  КООРДИНАТА   -  ',E14.7)";
  const std::string b = a;  // same text in another buffer
  EXPECT_EQ(&layout_of(a), &layout_of(b));
  EXPECT_NE(&layout_of(a), &layout_of("(1X,I3)"));
}

TEST(Layout, EveryLayoutOfTheSystemParses) {
  std::ifstream in(KVAM_SOURCE_DIR "/tests/textio/data/layouts.txt");
  ASSERT_TRUE(in);
  std::string line;
  int parsed = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    EXPECT_NO_THROW(Layout{line}) << line;
    ++parsed;
  }
  EXPECT_GT(parsed, 100);
}

// A count that does not fit its Iw field is written in full, pushing the
// rest of the line to the right; a count that fits, and any other integer,
// keep the field's rule (asterisks when too wide).
TEST(Layout, CountsWidenOnlyWhenTheyWouldNotFit) {
  const std::pair<Item, std::string> cases[] = {
      {Item::count(40), " NF=    40|"},
      {Item::count(999999), " NF=999999|"},
      {Item::count(4781047), " NF=4781047|"},
      {Item::count(-123456), " NF=-123456|"},
      {Item::count(2147483647), " NF=2147483647|"},
      {Item(4781047), " NF=******|"},
  };
  for (const auto& [item, want] : cases) EXPECT_EQ(shown("(' NF=',I6,'|')", {item}), want + "\r\n") << want;
  EXPECT_EQ(shown("(I3,1X,I3)", {Item::count(1000), 1000}), "1000 ***\r\n");
}

TEST(Layout, MalformedLayoutsAreRejected) {
  const char* bad[] = {
      "",         "I5",      "(I5",      "(I5))",      "(I5 I5)",   "(Q5)",     "(I)",
      "(E10)",    "(E10.0)", "(F5.)",    "('abc)",     "(1X,)",     "(,1X)",    "(3T5)",
      "(0X)",     "(2$)",    "(T0)",     "(I0)",       "((((((((((((((((((I1))))))))))))))))))",
      "('\xC3')",
  };
  for (const char* s : bad) EXPECT_THROW(Layout{s}, std::invalid_argument) << s;
  // Blanks between elements and lower-case letters are fine.
  EXPECT_EQ(shown(" ( 1x , i3 , e9.2 ) ", {5, 1.0}), "   5 0.10E+01\r\n");
  EXPECT_EQ(shown("()", {}), "\r\n");
}

}  // namespace
}  // namespace kvam
