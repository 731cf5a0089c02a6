// Free-form records: the writer (one blank, then each item in its natural
// field) and the reader of free-form answers.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

#include "textio/codepage.h"
#include "textio/format.h"
#include "textio/number_form.h"

namespace kvam {

namespace {

void end_record(Record& rec) {
  rec.end();
  rec.line.clear();
  rec.open = false;
}

}  // namespace

// ---- writer ------------------------------------------------------------------

std::string free_real(double x) {
  char buf[numform::FREE_REAL_WIDTH];
  return std::string(buf, static_cast<std::size_t>(numform::free_real(buf, x)));
}

std::string free_int(std::int32_t v) {
  char buf[numform::FREE_INT_WIDTH];
  return std::string(buf, static_cast<std::size_t>(numform::free_int(buf, v)));
}

void write_free(Record& rec, std::span<const Item> items, CodePage cp) {
  if (items.empty()) {
    // Ends an open line, or writes an empty record.
    end_record(rec);
    return;
  }
  // Continues a line left open by '$'; otherwise the line is empty here.
  std::string& line = rec.line;
  rec.open = false;
  line.push_back(' ');
  bool record_has_items = false;
  for (const Item& it : items) {
    char buf[numform::FREE_REAL_WIDTH];
    const char* p = buf;
    std::size_t n;
    switch (it.kind) {
      case Item::Kind::Int:
        n = static_cast<std::size_t>(numform::free_int(buf, it.i));
        break;
      case Item::Kind::Real:
        n = static_cast<std::size_t>(numform::free_real(buf, it.d));
        break;
      default: {
        const std::string_view text = rec.texts.of(it.s, cp);
        p = text.data();
        n = text.size();
        break;
      }
    }
    // An item that does not fit into the rest of the record starts the next
    // one (an item longer than a whole record is written unbroken).
    if ((record_has_items || line.size() > 1) &&
        line.size() + n > static_cast<std::size_t>(FREE_RECORD_LENGTH)) {
      end_record(rec);
      line.push_back(' ');
    }
    line.append(p, n);
    record_has_items = true;
  }
  end_record(rec);
}

// ---- reader ------------------------------------------------------------------

namespace {

constexpr int UNREADABLE = 1;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// An integer: optional sign and decimal digits, within the 4-byte range.
bool parse_int(std::string_view t, std::int32_t& v) {
  std::size_t i = 0;
  const bool neg = !t.empty() && t[0] == '-';
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) ++i;
  if (i == t.size()) return false;
  std::int64_t a = 0;
  for (; i < t.size(); ++i) {
    if (!is_digit(t[i])) return false;
    a = a * 10 + (t[i] - '0');
    if (a > 2147483648LL) return false;
  }
  if (neg) a = -a;
  if (a > 2147483647LL) return false;
  v = static_cast<std::int32_t>(a);
  return true;
}

// A real: sign, digits with an optional point (at least one digit), and an
// optional exponent: a letter E, e, D or d with an optional sign.  A sign
// without the letter ("1.5+3") is not a number here: nothing the system
// writes and reads back has that form, and a typed "1.5+3" is more likely a
// slip than 1500.
bool parse_real(std::string_view t, double& v) {
  std::string norm;  // the number as strtod reads it
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) norm.push_back(t[i++]);
  std::size_t digits = 0;
  while (i < t.size() && is_digit(t[i])) norm.push_back(t[i++]), ++digits;
  if (i < t.size() && t[i] == '.') {
    norm.push_back(t[i++]);
    while (i < t.size() && is_digit(t[i])) norm.push_back(t[i++]), ++digits;
  }
  if (digits == 0) return false;
  if (i < t.size()) {
    const char c = t[i];
    if (c != 'E' && c != 'e' && c != 'D' && c != 'd') return false;
    ++i;
    norm.push_back('e');
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) norm.push_back(t[i++]);
    if (i == t.size()) return false;
    while (i < t.size()) {
      if (!is_digit(t[i])) return false;
      norm.push_back(t[i++]);
    }
  }
  errno = 0;
  const double x = std::strtod(norm.c_str(), nullptr);
  if (errno == ERANGE && std::isinf(x)) return false;  // beyond the double range
  v = x;
  return true;
}

bool assign(const Target& t, std::string_view value) {
  if (t.kind == Target::Kind::Int) return parse_int(value, *static_cast<std::int32_t*>(t.p));
  return parse_real(value, *static_cast<double*>(t.p));
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

}  // namespace

int read_free(LineSource& src, std::span<const Target> targets) {
  std::string line;
  if (targets.empty()) return src.next_line(line) ? 0 : -1;
  std::size_t t = 0;        // next target
  bool after_comma = true;  // a comma here would stand for a null value
  for (;;) {
    if (!src.next_line(line)) return -1;
    // A line end separates like a blank (a CR before it belongs to it).
    const std::size_t n = line.size();
    std::size_t i = 0;
    while (i < n) {
      const char c = line[i];
      if (is_blank(c)) {
        ++i;
        continue;
      }
      if (c == ',') {
        if (after_comma && ++t == targets.size()) return 0;  // null value
        after_comma = true;
        ++i;
        continue;
      }
      if (c == '/') return 0;  // the remaining targets keep their values
      std::size_t j = i;
      while (j < n && !is_blank(line[j]) && line[j] != ',' && line[j] != '/') ++j;
      std::string_view tok(line.data() + i, j - i);
      i = j;
      after_comma = false;
      // r*v: r copies of v; r*: r null values.
      std::size_t copies = 1;
      const std::size_t star = tok.find('*');
      if (star != std::string_view::npos) {
        std::int32_t r = 0;
        const std::string_view count = tok.substr(0, star);
        if (count.empty() || !is_digit(count[0]) || !parse_int(count, r) || r == 0)
          return UNREADABLE;
        copies = static_cast<std::size_t>(r);
        tok = tok.substr(star + 1);
      }
      for (std::size_t k = 0; k < copies && t < targets.size(); ++k, ++t)
        if (!tok.empty() || star == std::string_view::npos)
          if (!assign(targets[t], tok)) return UNREADABLE;
      if (t == targets.size()) return 0;  // the rest of the line is not used
    }
  }
}

}  // namespace kvam
