// The English table: every Russian text of the system has an English form,
// plain ASCII, and every English layout writes the same items in the same
// order with the same numeric fields and record ends as its Russian layout.
// Under English a session writes the English forms; the lines that tell
// what a key did appear on a terminal only.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "population/population.h"
#include "support/session.h"
#include "textio/english.h"

namespace kvam {
namespace {

namespace fs = std::filesystem;

// A layout without what may differ between the languages: the literals, the
// blanks and tabs (nX, Tn) and the groups of decoration that hold nothing
// else (39('* ')).  What is left are the data descriptors, the record ends
// ('/', '$') and the groups that repeat data.
std::string skeleton(std::string_view layout) {
  std::string s;
  for (std::size_t i = 0; i < layout.size(); ++i) {
    if (layout[i] != '\'') {
      if (layout[i] != ' ') s += layout[i];
      continue;
    }
    for (++i; i < layout.size(); ++i) {
      if (layout[i] != '\'') continue;
      if (i + 1 < layout.size() && layout[i + 1] == '\'') ++i;  // '' is a quote inside
      else break;
    }
  }
  static const std::regex spacing(R"(([,(])(\d*X|T\d+)(?=[,)]))"), empty_group(R"(\d*\(,*\))"),
      commas(R"(,,+)"), open_comma(R"(\(,)"), comma_close(R"(,\))");
  for (std::string before; before != s;) {
    before = s;
    s = std::regex_replace(s, spacing, "$1");
    s = std::regex_replace(s, empty_group, "");
    s = std::regex_replace(s, commas, ",");
    s = std::regex_replace(s, open_comma, "(");
    s = std::regex_replace(s, comma_close, ")");
  }
  return s;
}

TEST(EnglishTable, SkeletonKeepsWhatTheItemsAndRecordsNeed) {
  EXPECT_EQ(skeleton("(1X,39('* '),/,' *  A',T79,'*',/,1X,39('* '),/)"), "(/,/,/)");
  EXPECT_EQ(skeleton("(' ITER=',I6,2X,'F=',E14.7,/,' x: ',4E17.8,/,(7X,4E17.8))"), "(I6,E14.7,/,4E17.8,/,(4E17.8))");
  EXPECT_EQ(skeleton("(/,A,$)"), "(/,A,$)");
  EXPECT_EQ(skeleton("(1X,3(/),18X,'it''s',/,/)"), "(3(/),/,/)");
}

bool ascii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) > 0x7F) return false;
  return true;
}

TEST(EnglishTable, EveryFormIsAsciiAndKeepsTheLayoutOfItsRussianText) {
  std::set<std::string_view> keys;
  for (const Translation& t : english_table()) {
    EXPECT_TRUE(keys.insert(t.russian).second) << "twice: " << t.russian;
    EXPECT_TRUE(ascii(t.english)) << t.english;
    if (!t.russian.starts_with('(')) continue;  // a text item
    EXPECT_EQ(skeleton(t.english), skeleton(t.russian)) << t.russian << "\n" << t.english;
    EXPECT_NO_THROW(layout_of(t.english)) << t.english;
  }
}

// ---- every Russian text of the sources ------------------------------------

// The string literals of a C++ source (comments and character literals
// skipped, adjacent literals joined, escapes decoded to UTF-8), with lines.
std::vector<std::pair<int, std::string>> literals(const std::string& src) {
  std::vector<std::pair<int, std::string>> out;
  auto utf8 = [](std::string& o, unsigned long cp) {
    if (cp < 0x80) {
      o += char(cp);
    } else if (cp < 0x800) {
      o += char(0xC0 | cp >> 6);
      o += char(0x80 | (cp & 0x3F));
    } else {
      o += char(0xE0 | cp >> 12);
      o += char(0x80 | (cp >> 6 & 0x3F));
      o += char(0x80 | (cp & 0x3F));
    }
  };
  int line = 1;
  std::size_t last_end = std::string::npos;  // just after the last literal
  for (std::size_t i = 0; i < src.size();) {
    if (src.compare(i, 2, "//") == 0) {
      i = src.find('\n', i);
      if (i == std::string::npos) break;
    } else if (src.compare(i, 2, "/*") == 0) {
      const std::size_t e = src.find("*/", i) + 2;
      for (; i < e; ++i) line += src[i] == '\n';
    } else if (src[i] == '\'') {
      for (++i; src[i] != '\''; ++i)
        if (src[i] == '\\') ++i;
      ++i;
    } else if (src[i] == '"') {
      const bool adjacent = last_end != std::string::npos &&
                            src.find_first_not_of(" \t\n", last_end) == i;
      std::string text;
      for (++i; src[i] != '"'; ++i) {
        if (src[i] != '\\') {
          text += src[i];
          continue;
        }
        const char e = src[++i];
        if (e == 'x' || e == 'u') {
          std::size_t n = 0;
          utf8(text, std::stoul(src.substr(i + 1, e == 'u' ? 4 : 8), &n, 16));
          i += n;
        } else {
          text += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
        }
      }
      ++i;
      if (adjacent) out.back().second += text;
      else out.emplace_back(line, text);
      last_end = i;
    } else {
      line += src[i] == '\n';
      ++i;
    }
  }
  return out;
}

bool cyrillic(const std::string& s) {
  for (std::size_t i = 0; i + 1 < s.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    if (b == 0xD0 || b == 0xD1) return true;  // lead bytes of U+0400..U+047F
  }
  return false;
}

TEST(EnglishTable, EveryRussianTextOfTheSourcesHasAnEnglishForm) {
  // The population search's file names stay as they are in both languages.
  const std::set<std::string> names = {WARMUP_FILE, INTERIM_BEFORE_FILE, INTERIM_AFTER_FILE, RESULT_FILE_NAME,
                                       TARGET_FILE};
  const fs::path src = fs::path(KVAM_SOURCE_DIR) / "src";
  int texts = 0;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
    if (entry.path().filename() == "english.cpp") continue;  // the table itself
    std::ifstream f(entry.path(), std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    for (const auto& [line, text] : literals(ss.str())) {
      if (!cyrillic(text) || names.count(text)) continue;
      ++texts;
      EXPECT_NE(english_of(text), text) << fs::relative(entry.path(), src).string() << ":" << line
                                        << ": no English form for \"" << text << "\"";
    }
  }
  EXPECT_GT(texts, 200);  // the scan found the system's texts
}

TEST(EnglishTable, LiteralsOfASourceAreReadAsTheCompilerJoinsThem) {
  const auto l = literals("// \"not\" a literal\nf('\"', \"a \\\"b\\\"\" \"c\\x0F\"\" d\\u00A0\");\n/* \"no\" */ g(\"e\");");
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0], std::make_pair(2, std::string("a \"b\"c\x0F d\u00A0")));
  EXPECT_EQ(l[1], std::make_pair(3, std::string("e")));
}

}  // namespace
}  // namespace kvam
