#include "textio/codepage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kvam {
namespace {

struct Case {
  const char* utf8;
  const char* cp866;
  const char* cp1251;
};

// Byte values of the two Cyrillic pages, written from their code charts.
TEST(CodePage, TextsToBothPages) {
  const Case cases[] = {
      {"ОПТИМИЗАЦИЯ", "\x8E\x8F\x92\x88\x8C\x88\x87\x80\x96\x88\x9F",
       "\xCE\xCF\xD2\xC8\xCC\xC8\xC7\xC0\xD6\xC8\xDF"},
      // Latin O, T, M, A among the Cyrillic letters stay ASCII.
      {"OПTИMИЗAЦИЯ", "O\x8FT\x88M\x88\x87" "A\x96\x88\x9F", "O\xCFT\xC8M\xC8\xC7" "A\xD6\xC8\xDF"},
      {"рея пж", "\xE0\xA5\xEF \xAF\xA6", "\xF0\xE5\xFF \xEF\xE6"},
      {"Ёё№", "\xF0\xF1\xFC", "\xA8\xB8\xB9"},
      {"x(i)=0.5 *!#&", "x(i)=0.5 *!#&", "x(i)=0.5 *!#&"},
      // The sun stands for the control byte 0x0F; the no-break space.
      {"☼ ☼", "\x0F \x0F", "\x0F \x0F"},
      {"\u00A0", "\xFF", "\xA0"},
      // Characters of one page only; unknown ones become '?'.
      {"░═■", "\xB0\xCD\xFE", "???"},
      {"«—€»", "????", "\xAB\x97\x88\xBB"},
      {"中😀", "??", "??"},
      // Ill-formed UTF-8: each stray byte is one unknown character.
      {"\xC3(\xE2\x98", "?(??", "?(??"},
      {"\xC0\xAF\xED\xA0\x80", "?????", "?????"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(to_codepage(c.utf8, CodePage::CP866), c.cp866) << c.utf8;
    EXPECT_EQ(to_codepage(c.utf8, CodePage::CP1251), c.cp1251) << c.utf8;
  }
}

TEST(CodePage, AppendKeepsWhatIsThere) {
  std::string s = "ab";
  append_codepage(s, "Жж", CodePage::CP866);
  append_codepage(s, "Жж", CodePage::CP1251);
  EXPECT_EQ(s, "ab\x86\xA6\xC6\xE6");
}

TEST(CodePage, DisplayFormInUtf8) {
  // A DOS display shows 0x0F as the sun and 0xFF as a no-break space; other
  // control bytes (ESC of the clear-screen sequence) pass unchanged.
  EXPECT_EQ(to_utf8("\x1B[2J\x0F \x80\xAF\xE0\xEF\xF1\xFF", CodePage::CP866),
            "\x1B[2J☼ Апряё\u00A0");
  // The Windows page has no sun; its one unassigned byte 0x98 shows as '?'.
  EXPECT_EQ(to_utf8("\x0F\xC0\xFF\x98\xA0\xB9", CodePage::CP1251), "\x0F" "Ая?\u00A0№");
  std::string s = "x";
  append_utf8(s, "\x8A", CodePage::CP866);
  EXPECT_EQ(s, "xК");
}

TEST(CodePage, EveryByteSurvivesTheWayThroughUtf8) {
  for (CodePage cp : {CodePage::CP866, CodePage::CP1251}) {
    for (int b = 0; b < 256; ++b) {
      const std::string byte(1, static_cast<char>(b));
      const std::string back = to_codepage(to_utf8(byte, cp), cp);
      if (cp == CodePage::CP1251 && b == 0x98)
        EXPECT_EQ(back, "?");
      else
        EXPECT_EQ(back, byte) << "byte " << b << (cp == CodePage::CP866 ? " CP866" : " CP1251");
    }
  }
}

TEST(CodePage, WellFormedUtf8) {
  EXPECT_TRUE(is_utf8(""));
  EXPECT_TRUE(is_utf8("ASCII only"));
  EXPECT_TRUE(is_utf8("ИТЕР ☼ \u00A0 😀 \xF4\x8F\xBF\xBF"));
  const char* bad[] = {
      "\xC3",              // cut short
      "\xE2\x98",          // cut short
      "\x80",              // continuation byte first
      "\xC0\xAF",          // overlong '/'
      "\xE0\x80\xAF",      // overlong '/'
      "\xED\xA0\x80",      // surrogate
      "\xF4\x90\x80\x80",  // beyond U+10FFFF
      "\xFF",
      "ok\xC3(",
  };
  for (const char* s : bad) EXPECT_FALSE(is_utf8(s)) << s;
}

// The encoded texts give the bytes of to_codepage whatever comes: the same
// text again, the same text in the other page, a text changed where it lies,
// another text at the place of one gone, many texts sharing the table's
// slots, and a text too long to be kept.
TEST(CodePage, EncodedTextsAreAlwaysTheTextsOwnBytes) {
  EncodedTexts texts;
  auto check = [&](std::string_view utf8, CodePage cp) {
    EXPECT_EQ(texts.of(utf8, cp), to_codepage(utf8, cp)) << utf8;
  };
  const char* label = "итерация\u00A0";
  for (int i = 0; i < 3; ++i) {
    check(label, CodePage::CP866);
    check(label, CodePage::CP1251);
  }
  std::string changing = "значение целевой функции -";
  check(changing, CodePage::CP866);
  changing[0] = 'Z';  // same place, same length, another text
  check(changing, CodePage::CP866);
  changing.assign("AБВ");
  check(changing, CodePage::CP866);
  std::vector<std::string> many;
  for (int i = 0; i < 500; ++i) many.push_back("переменная " + std::to_string(i));
  for (int pass = 0; pass < 2; ++pass)
    for (const std::string& t : many) check(t, pass == 0 ? CodePage::CP866 : CodePage::CP1251);
  std::string long_text;
  for (int i = 0; i < 500; ++i) long_text += "ж";
  check(long_text, CodePage::CP866);
  check(std::string_view(long_text).substr(0, 480), CodePage::CP1251);
  check("", CodePage::CP866);
}

}  // namespace
}  // namespace kvam
