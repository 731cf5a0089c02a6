// The number forms Iw, Fw.d, Ew.d, Dw.d against the table written by the
// machine's Fortran compiler (tools/number_forms.py).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "textio/format.h"
#include "textio/sink.h"

namespace kvam {
namespace {

TEST(NumberForms, AgreeWithTheCompilerTable) {
  std::ifstream in(KVAM_SOURCE_DIR "/tests/textio/data/number_forms.txt");
  ASSERT_TRUE(in) << "missing number_forms.txt";
  std::string line;
  int checked = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    // kind value descriptor |field|
    std::istringstream ls(line);
    std::string kind, value, desc;
    ls >> kind >> value >> desc;
    const auto bar = line.find('|');
    ASSERT_NE(bar, std::string::npos) << line;
    // The field may contain blanks, so it is cut out by position, from behind the first bar up to
    // the closing bar that ends the line. For "I 7 I3 |  7|" the bar is at 7 and the size is 12,
    // which leaves 12 - 7 - 2 = 3 characters.
    const std::string field = line.substr(bar + 1, line.size() - bar - 2);
    test::Sink rec;
    // A layout must stand in parentheses, which the table's bare descriptor lacks.
    const Layout layout("(" + desc + ")");
    if (kind == "I") {
      const Item item(static_cast<std::int32_t>(std::stol(value)));
      write_layout(rec, layout, {&item, 1}, CodePage::CP866);
    } else {
      const Item item(std::strtod(value.c_str(), nullptr));
      write_layout(rec, layout, {&item, 1}, CodePage::CP866);
    }
    EXPECT_EQ(rec.out, field + "\r\n") << value << " with " << desc;
    ++checked;
  }
  // Without this a table holding just comments and empty lines would pass.
  EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace kvam
