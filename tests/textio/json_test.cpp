// The JSON text of a result: numbers that read back as the same double in
// their shortest form, non-finite values as strings, escaped strings, and the
// layout of nested objects.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>

#include "textio/json.h"

namespace kvam {
namespace {

// Whole numbers written without an exponent keep ".0", so 17.0 does not turn into an integer,
// while 1e+22 needs none. Negative zero keeps its sign. JSON has no numbers for infinities and
// NaN, hence the quoted forms.
TEST(Json, NumbersInTheirShortestFormAndNonFiniteAsStrings) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double v;
    const char* text;
  } cases[] = {
      {0.1, "0.1"},
      {1.0 / 3.0, "0.3333333333333333"},
      {17.0, "17.0"},
      {-2.0, "-2.0"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {17.0140173, "17.0140173"},
      {1e300, "1e+300"},
      {1e22, "1e+22"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {inf, "\"inf\""},
      {-inf, "\"-inf\""},
      {std::nan(""), "\"nan\""},
  };
  for (const auto& c : cases) EXPECT_EQ(json_number(c.v), c.text) << c.text;
}

TEST(Json, EveryFiniteDoubleReadsBackBitForBit) {
  // The fixed seed repeats the same sequence in each run, so a failure can be reproduced.
  std::mt19937_64 gen(20);
  for (int i = 0; i < 200000; ++i) {
    std::uint64_t bits = gen();
    double v;
    // Random bit patterns, rather than random values, spread the test over the whole exponent
    // range and both signs. Patterns that encode infinities or NaN are skipped.
    std::memcpy(&v, &bits, sizeof v);
    if (!std::isfinite(v)) continue;
    const std::string s = shortest_double(v);
    const double back = std::strtod(s.c_str(), nullptr);
    // The bytes are compared because == would accept 0.0 for -0.0.
    ASSERT_EQ(std::memcmp(&back, &v, sizeof v), 0) << s;
  }
}

TEST(Json, StringsEscapeQuotesBackslashesAndControlCharacters) {
  EXPECT_EQ(json_string("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(json_string("line\nnext\r\t"), "\"line\\nnext\\r\\t\"");
  // The DEL character 0x7F is escaped like the control characters below 0x20.
  EXPECT_EQ(json_string(std::string("\x01\x1f\x7f", 3)), "\"\\u0001\\u001f\\u007f\"");
  EXPECT_EQ(json_string("КВАМ"), "\"КВАМ\"");  // UTF-8 passes unchanged
}

TEST(Json, NestedObjectsOneMemberALineArraysOfNumbersOnOne) {
  JsonWriter w;
  const double x[] = {1.0, 0.5, -std::numeric_limits<double>::infinity()};
  w.begin_object();
  w.key("x").numbers(x);
  w.key("feasible").value(true);
  w.key("count").value(12LL);
  w.key("none").null();
  w.key("empty").begin_array().end_array();
  w.key("runs").begin_array();
  w.begin_object().key("method").value("powell").end_object();
  w.end_array();
  w.end_object();
  // Each nesting level indents by two blanks, an array of numbers stays on one line, and an empty
  // array closes without a line break. The object inside "runs" sits two levels deep, so its
  // member is indented by six. A newline follows the outermost brace.
  EXPECT_EQ(w.text(),
            "{\n"
            "  \"x\": [1.0, 0.5, \"-inf\"],\n"
            "  \"feasible\": true,\n"
            "  \"count\": 12,\n"
            "  \"none\": null,\n"
            "  \"empty\": [],\n"
            "  \"runs\": [\n"
            "    {\n"
            "      \"method\": \"powell\"\n"
            "    }\n"
            "  ]\n"
            "}\n");
}

}  // namespace
}  // namespace kvam
