// The layout writer: parsing of layout texts such as
// "(1X,'F=',E14.7,/,(7X,4E17.8))" and writing items with them.
//
// A parsed layout is a flat list of elements; a group is a Group element,
// its contents and a GroupEnd element that jumps back while the group's
// count lasts.  Writing walks the list with a small stack of group counters.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "textio/codepage.h"
#include "textio/format.h"
#include "textio/number_form.h"

namespace kvam {

namespace {

enum class Op : std::uint8_t {
  Int,       // Iw
  Fixed,     // Fw.d
  Exp,       // Ew.d
  DExp,      // Dw.d
  Text,      // A or Aw
  Skip,      // nX
  Tab,       // Tn
  Slash,     // /
  Dollar,    // $
  Literal,   // 'text'
  Group,     // n( ... opens
  GroupEnd,  // ... ) closes
};

bool is_data(Op op) { return op <= Op::Text; }

struct Elem {
  Op op;
  int repeat = 1;  // data descriptors, '/', X count, group count
  int w = 0;       // field width; column of Tn; 0 for A
  int d = 0;       // digits after the point
  int link = 0;    // Literal: index of the text; Group: its GroupEnd; GroupEnd: its Group
};

// Groups may nest this deep (the system's layouts use two levels).
constexpr int MAX_DEPTH = 16;

}  // namespace

struct Layout::Impl {
  std::vector<Elem> elems;
  // Literal texts in the source's UTF-8 and in each code page.
  struct Text {
    std::string cp866, cp1251;
    const std::string& in(CodePage cp) const { return cp == CodePage::CP866 ? cp866 : cp1251; }
  };
  std::vector<Text> texts;
  // Where writing resumes when the closing parenthesis is reached with items
  // left: the last group at the outermost level, else the start.
  std::size_t reversion = 0;
  // Whether the elements from `reversion` on consume items at all; without
  // any, the items left over are dropped instead of looping for ever.
  bool reversion_takes_items = false;
  // The layout text itself (the key of its other-language form).
  std::string source;
};

namespace {

class Parser {
 public:
  Parser(std::string_view src, Layout::Impl& out) : s_(src), out_(out) {}

  void parse() {
    blanks();
    expect('(');
    list(1);
    blanks();
    if (i_ != s_.size()) fail("text after the closing parenthesis");
    auto& el = out_.elems;
    for (std::size_t k = out_.reversion; k < el.size(); ++k)
      if (is_data(el[k].op)) out_.reversion_takes_items = true;
  }

 private:
  [[noreturn]] void fail(const char* what) const {
    throw std::invalid_argument("layout " + std::string(s_) + ": " + what + " at offset " +
                                std::to_string(i_));
  }
  void blanks() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
  }
  char peek() const { return i_ < s_.size() ? s_[i_] : '\0'; }
  char upper() const {
    const char c = peek();
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  void expect(char c) {
    if (peek() != c) fail(c == ')' ? "missing ')'" : "expected '('");
    ++i_;
  }
  bool digit() const { return peek() >= '0' && peek() <= '9'; }
  int number(int min, int max) {
    if (!digit()) fail("expected a number");
    long v = 0;
    while (digit()) {
      v = v * 10 + (s_[i_++] - '0');
      if (v > max) fail("number too large");
    }
    if (v < min) fail("number too small");
    return static_cast<int>(v);
  }

  // The elements up to the closing parenthesis of the list.
  void list(int depth) {
    blanks();
    if (peek() == ')') {
      ++i_;
      return;
    }
    for (;;) {
      const bool was_slash = element(depth);
      blanks();
      const char c = peek();
      if (c == ')') {
        ++i_;
        return;
      }
      if (c == ',') {
        ++i_;
        blanks();
        continue;
      }
      // A slash needs no comma on either side.
      if (was_slash || c == '/') continue;
      fail(c == '\0' ? "missing ')'" : "expected ',' or ')'");
    }
  }

  // One element; returns true when it was a slash.
  bool element(int depth) {
    const bool counted = digit();
    const int n = counted ? number(1, 1 << 20) : 1;
    blanks();
    const char c = upper();
    auto& el = out_.elems;
    if ((c == '\'' || c == '"') && !counted) {
      literal(c);
      return false;
    }
    if (c == '(' || c == '\'' || c == '"') {
      // A group, or a text with a count ("39('* ')"), which is a group too.
      if (depth + 1 > MAX_DEPTH) fail("groups nested too deep");
      const std::size_t begin = el.size();
      if (depth == 1) out_.reversion = begin;
      el.push_back({Op::Group, n, 0, 0, 0});
      if (c == '(') {
        ++i_;
        list(depth + 1);
      } else {
        literal(c);
      }
      el.push_back({Op::GroupEnd, 1, 0, 0, static_cast<int>(begin)});
      el[begin].link = static_cast<int>(el.size() - 1);
      return false;
    }
    ++i_;
    switch (c) {
      case 'I':
        el.push_back({Op::Int, n, width(), 0, 0});
        return false;
      case 'F':
      case 'E':
      case 'D': {
        const int w = width();
        if (peek() != '.') fail("expected '.d'");
        ++i_;
        const int d = number(c == 'F' ? 0 : 1, numform::MAX_WIDTH);
        el.push_back({c == 'F' ? Op::Fixed : c == 'E' ? Op::Exp : Op::DExp, n, w, d, 0});
        return false;
      }
      case 'A':
        el.push_back({Op::Text, n, digit() ? width() : 0, 0, 0});
        return false;
      case 'X':
        el.push_back({Op::Skip, n, 0, 0, 0});
        return false;
      case 'T':
        if (counted) fail("a count before T");
        el.push_back({Op::Tab, 1, number(1, 1 << 16), 0, 0});
        return false;
      case '/':
        el.push_back({Op::Slash, n, 0, 0, 0});
        return true;
      case '$':
        if (counted) fail("a count before $");
        el.push_back({Op::Dollar, 1, 0, 0, 0});
        return false;
      default:
        --i_;
        fail("unknown element");
    }
  }

  int width() { return number(1, numform::MAX_WIDTH); }

  // A quoted text; the quote doubled inside stands for itself.
  void literal(char quote) {
    ++i_;
    std::string text;
    for (;;) {
      if (i_ >= s_.size()) fail("unterminated text");
      const char c = s_[i_++];
      if (c == quote) {
        if (peek() != quote) break;
        ++i_;
      }
      text.push_back(c);
    }
    if (!is_utf8(text)) fail("text is not UTF-8");
    out_.elems.push_back({Op::Literal, 1, 0, 0, static_cast<int>(out_.texts.size())});
    out_.texts.push_back({to_codepage(text, CodePage::CP866), to_codepage(text, CodePage::CP1251)});
  }

  std::string_view s_;
  Layout::Impl& out_;
  std::size_t i_ = 0;
};

// The line under construction and the column where the next character goes.
// Characters overwrite what is there and extend the line beyond its end; a
// gap before the column is filled with blanks.
struct Cursor {
  Record& rec;
  std::size_t col;

  void put(const char* p, std::size_t n) {
    std::string& line = rec.line;
    if (col > line.size()) line.resize(col, ' ');
    const std::size_t over = std::min(n, line.size() - col);
    line.replace(col, over, p, over);
    line.append(p + over, n - over);
    col += n;
  }
  void put(std::string_view s) { put(s.data(), s.size()); }
  void end() {
    rec.end();
    rec.line.clear();
    rec.open = false;
    col = 0;
  }
};

// One data item with one data descriptor.  Items of another kind than the
// descriptor expects are converted: integers to doubles for F, E and D,
// doubles rounded to integers for I, numbers in their free form for A; a text
// for a number descriptor fills the field with asterisks.
void write_item(Cursor& cur, const Elem& e, const Item& it, CodePage cp) {
  char buf[numform::MAX_WIDTH + 1];
  int n = 0;
  if (e.op == Op::Text) {
    std::string_view bytes;
    if (it.kind == Item::Kind::Text) {
      bytes = cur.rec.texts.of(it.s, cp);
    } else {
      n = it.kind == Item::Kind::Int ? numform::free_int(buf, it.i) : numform::free_real(buf, it.d);
      std::size_t b = 0, z = static_cast<std::size_t>(n);
      while (b < z && buf[b] == ' ') ++b;
      while (z > b && buf[z - 1] == ' ') --z;
      bytes = std::string_view(buf + b, z - b);
    }
    if (e.w == 0) {
      cur.put(bytes);
    } else if (bytes.size() >= static_cast<std::size_t>(e.w)) {
      cur.put(bytes.substr(0, static_cast<std::size_t>(e.w)));
    } else {
      // Aw with a shorter text: blanks first, the text at the right.
      const std::size_t pad = static_cast<std::size_t>(e.w) - bytes.size();
      for (std::size_t k = 0; k < pad; ++k) cur.put(" ", 1);
      cur.put(bytes);
    }
    return;
  }
  if (it.kind == Item::Kind::Text) {
    n = e.w;
    std::fill(buf, buf + n, '*');
  } else if (e.op == Op::Int) {
    if (it.kind == Item::Kind::Int) {
      // Mend: a count beyond its field (4,781,047 evaluations in I6) would print as asterisks →
      // the field is widened to the count's digits; every count that fits is written as before.
      int w = e.w;
      if (it.widens) {
        int digits = it.i < 0 ? 2 : 1;
        for (std::int64_t v = std::abs(std::int64_t{it.i}); v >= 10; v /= 10) ++digits;
        w = std::max(w, digits);
      }
      n = numform::integer(buf, it.i, w);
    } else if (std::isfinite(it.d) && std::fabs(it.d) < 9.2e18) {
      n = numform::integer(buf, std::llround(it.d), e.w);
    } else {
      n = e.w;
      std::fill(buf, buf + n, '*');
    }
  } else {
    const double x = it.kind == Item::Kind::Int ? static_cast<double>(it.i) : it.d;
    n = e.op == Op::Fixed ? numform::fixed(buf, x, e.w, e.d)
                          : numform::exponent(buf, x, e.w, e.d, e.op == Op::Exp ? 'E' : 'D');
  }
  cur.put(buf, static_cast<std::size_t>(n));
}

}  // namespace

Layout::Layout(std::string_view source) : impl_(std::make_unique<Impl>()) {
  Parser(source, *impl_).parse();
  impl_->source = std::string(source);
}
Layout::~Layout() = default;
Layout::Layout(Layout&&) noexcept = default;
Layout& Layout::operator=(Layout&&) noexcept = default;

namespace {
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
}  // namespace

const Layout& layout_of(std::string_view source) {
  // The calling thread's own: sessions in different threads share nothing.
  thread_local std::unordered_map<std::string, Layout, TextHash, std::equal_to<>> cache;
  auto it = cache.find(source);
  if (it == cache.end()) it = cache.emplace(std::string(source), Layout(source)).first;
  return it->second;
}

std::string_view Layout::source() const { return impl_->source; }

void write_layout(Record& rec, const Layout& layout, std::span<const Item> items, CodePage cp) {
  const Layout::Impl& L = layout.impl();
  const std::size_t count = L.elems.size();
  // A write continues the line when the last one left it open with '$'
  // (otherwise the line is empty).
  Cursor cur{rec, rec.line.size()};
  rec.open = false;
  std::size_t next = 0;  // next item
  bool dollar = false;   // '$' met since the last line end
  struct Frame {
    std::size_t group;
    int left;
  };
  Frame stack[MAX_DEPTH + 1];
  int sp = 0;
  std::size_t pc = 0;
  for (;;) {
    if (pc == count) {
      if (next < items.size() && L.reversion_takes_items) {
        cur.end();
        dollar = false;
        sp = 0;
        pc = L.reversion;
        continue;
      }
      if (dollar)
        rec.open = true;
      else
        cur.end();
      return;
    }
    const Elem& e = L.elems[pc];
    switch (e.op) {
      case Op::Group:
        stack[sp++] = {pc, e.repeat};
        break;
      case Op::GroupEnd:
        if (--stack[sp - 1].left > 0) {
          pc = stack[sp - 1].group;
        } else {
          --sp;
        }
        break;
      case Op::Slash:
        for (int k = 0; k < e.repeat; ++k) cur.end();
        dollar = false;
        break;
      case Op::Dollar:
        dollar = true;
        break;
      case Op::Skip:
        // n blanks, written like any other characters: after a Tn back into
        // the line they overwrite what is there.
        for (std::size_t left = static_cast<std::size_t>(e.repeat); left > 0;) {
          static constexpr char kBlanks[] = "                                ";
          const std::size_t n = std::min(left, sizeof kBlanks - 1);
          cur.put(kBlanks, n);
          left -= n;
        }
        break;
      case Op::Tab:
        cur.col = static_cast<std::size_t>(e.w - 1);
        break;
      case Op::Literal:
        cur.put(L.texts[static_cast<std::size_t>(e.link)].in(cp));
        break;
      default:  // data descriptors
        for (int k = 0; k < e.repeat; ++k) {
          if (next == items.size()) {
            // No item for this descriptor: the write ends here.
            cur.end();
            return;
          }
          write_item(cur, e, items[next++], cp);
        }
        break;
    }
    ++pc;
  }
}

}  // namespace kvam
