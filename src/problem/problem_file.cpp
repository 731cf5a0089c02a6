// The problem file: one statement a line, formulas compiled once by muParser.
//
//   name       TEXT
//   variables  N                       1..50, the variables are x1..xN
//   lower      V | V1 .. VN            -inf: no bound (missing: unbounded)
//   upper      V | V1 .. VN            inf: no bound (missing: unbounded)
//   start      V | V1 .. VN            missing: all zeros
//   objective  E
//   inequality E | A >= B | A <= B     E >= 0 (any number of them)
//   equality   E | A = B               E = 0 (fewer than N)
//   optimum    F [X1 .. XN]            known optimum; changes nothing in a run
//
// A formula is checked token by token before muParser sees it, so that every
// mistake gets its own line and column and only + - * / ^, parentheses, the
// listed functions, pi, e, numbers and x1..xN ever reach the library: its
// comparisons, logical operators, assignment, ?: and its own constants and
// functions are cleared or never reached.
#include <muParser.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <sstream>

#include "problem/user_problem.h"

namespace kvam {

// Turns the text of a problem file into an evaluable problem, or into one error message with file,
// line and column. Reader cuts the text into statements, checks their keywords, then reads the
// variable count, the value lists and at last the formulas, since the later steps need the count.
// A formula passes check_formula, which looks at tokens, and then compile, where muParser judges
// the structure. Compiled parsers read the variables through pointers into the problem's vars_, so
// an evaluation first copies its point there, and one problem must not be evaluated from two
// threads at once.
int UserProblem::bound_count() const {
  int count = 0;
  for (int i = 0; i < n; ++i) count += std::isfinite(upper[i]) + std::isfinite(lower[i]);
  return count;
}

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// min and max of any number of arguments; a NaN among them is the result, so
// that an undefined value reaches the method instead of being hidden.
double fn_min(const double* a, int n) {
  // Once m is NaN it stays NaN, because a comparison with NaN is false. The arguments (3, NaN, 1)
  // therefore give NaN and not 1. The array must hold at least one value.
  double m = a[0];
  for (int i = 1; i < n; ++i)
    if (a[i] < m || std::isnan(a[i])) m = a[i];
  return std::isnan(a[0]) ? a[0] : m;
}
double fn_max(const double* a, int n) {
  double m = a[0];
  for (int i = 1; i < n; ++i)
    if (a[i] > m || std::isnan(a[i])) m = a[i];
  return std::isnan(a[0]) ? a[0] : m;
}
// The wrappers give each overloaded std function one plain double signature, so that its address
// fits Fun1 and can be handed to muParser.
double fn_sin(double v) { return std::sin(v); }
double fn_cos(double v) { return std::cos(v); }
double fn_tan(double v) { return std::tan(v); }
double fn_asin(double v) { return std::asin(v); }
double fn_acos(double v) { return std::acos(v); }
double fn_atan(double v) { return std::atan(v); }
double fn_sinh(double v) { return std::sinh(v); }
double fn_cosh(double v) { return std::cosh(v); }
double fn_tanh(double v) { return std::tanh(v); }
double fn_exp(double v) { return std::exp(v); }
double fn_log(double v) { return std::log(v); }
double fn_log10(double v) { return std::log10(v); }
double fn_sqrt(double v) { return std::sqrt(v); }
double fn_abs(double v) { return std::fabs(v); }

using Fun1 = double (*)(double);
// The one list of single-argument functions: is_function accepts names from it and make_parser
// defines them from it, so a new entry works in both. min and max take several arguments and are
// named separately in both places.
const std::map<std::string, Fun1>& unary_functions() {
  static const std::map<std::string, Fun1> table = {
      {"sin", fn_sin},   {"cos", fn_cos},   {"tan", fn_tan},     {"asin", fn_asin},
      {"acos", fn_acos}, {"atan", fn_atan}, {"sinh", fn_sinh},   {"cosh", fn_cosh},
      {"tanh", fn_tanh}, {"exp", fn_exp},   {"log", fn_log},     {"log10", fn_log10},
      {"sqrt", fn_sqrt}, {"abs", fn_abs}};
  return table;
}
bool is_function(const std::string& name) {
  return unary_functions().count(name) != 0 || name == "min" || name == "max";
}

// A mistake found while reading: its byte offset in the line and the text.
struct Mistake {
  // Counted from the start of the whole line, not of the formula, so that column_of can use it
  // directly.
  std::size_t offset;
  std::string what;
};

// Plain ASCII ranges, so the answer does not depend on the locale and bytes of multi-byte
// characters are not part of a name.
bool is_name_start(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_name_char(char c) { return is_name_start(c) || is_digit(c); }
bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The length of the decimal number at s[i..] (digits, an optional fraction,
// an optional exponent), 0 when there is none.
std::size_t number_length(const std::string& s, std::size_t i) {
  // Digits before and after the point are counted together: "5." and ".5" are numbers of length 2,
  // while a lone "." has no digit and gives 0.
  std::size_t j = i;
  std::size_t digits = 0;
  while (j < s.size() && is_digit(s[j])) ++j, ++digits;
  if (j < s.size() && s[j] == '.') {
    ++j;
    while (j < s.size() && is_digit(s[j])) ++j, ++digits;
  }
  if (digits == 0) return 0;
  // The exponent is taken only when a digit follows. "2.5e-3" gives 6, but "2e" gives 1 and leaves
  // the "e" to the caller, which then sees that the number does not end there.
  if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
    std::size_t k = j + 1;
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
    if (k < s.size() && is_digit(s[k])) {
      while (k < s.size() && is_digit(s[k])) ++k;
      j = k;
    }
  }
  return j - i;
}

// The text of a malformed number starting at i, for the message.
std::string bad_token(const std::string& s, std::size_t i) {
  // Runs to the next blank, comma or operator, but keeps a sign right after e or E, so "2e+x*3" is
  // quoted as "2e+x". At least one character is taken.
  std::size_t j = i;
  while (j < s.size() && !is_blank(s[j]) && s[j] != ',') {
    // Stop at an operator after the first character of a formula token.
    if (j > i && std::strchr("+-*/^()", s[j]) &&
        !((s[j] == '+' || s[j] == '-') && (s[j - 1] == 'e' || s[j - 1] == 'E')))
      break;
    ++j;
  }
  if (j == i) j = i + 1;
  return s.substr(i, j - i);
}

// A number of a value list: decimal with an optional sign and exponent, or
// inf / -inf where `infinities` allows them.
std::optional<double> read_value(const std::string& tok, bool infinities) {
  // The infinities are matched as whole words before the numeric path, which accepts finite
  // decimals only.
  if (infinities) {
    if (tok == "inf" || tok == "+inf") return INF;
    if (tok == "-inf") return -INF;
  }
  std::size_t i = 0;
  if (i < tok.size() && (tok[i] == '+' || tok[i] == '-')) ++i;
  std::size_t len = number_length(tok, i);
  // The number must fill the word: "1e5x" has a number of length 3 in a word of 4 and is refused.
  if (len == 0 || i + len != tok.size()) return std::nullopt;
  double v = 0.0;
  // from_chars does not accept a leading plus, so it is stepped over; a minus it reads itself.
  const char* first = tok.data() + (tok[0] == '+' ? 1 : 0);
  auto [p, ec] = std::from_chars(first, tok.data() + tok.size(), v);
  // A number too large for a double, such as 1e999, makes from_chars report a range error and is
  // refused instead of becoming infinite.
  if (ec != std::errc() || p != tok.data() + tok.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// One formula, checked: a mistake, or none, and `expr` made the text muParser
// compiles.  `base` is the offset of `expr` in its line.
std::optional<Mistake> check_formula(std::string& expr, std::size_t base, int n) {
  struct Paren {
    bool function;
  };
  std::vector<Paren> parens;
  bool any = false;
  std::size_t i = 0;
  while (i < expr.size()) {
    char c = expr[i];
    if (is_blank(c)) {
      ++i;
      continue;
    }
    any = true;
    if (is_digit(c) || c == '.') {
      std::size_t len = number_length(expr, i);
      std::size_t end = i + len;
      if (len == 0 || (end < expr.size() && (is_name_char(expr[end]) || expr[end] == '.')))
        return Mistake{base + i, "unreadable number '" + bad_token(expr, i) + "'"};
      double v = 0.0;
      auto [p, ec] = std::from_chars(expr.data() + i, expr.data() + end, v);
      if (ec != std::errc() || !std::isfinite(v))
        return Mistake{base + i, "unreadable number '" + expr.substr(i, len) + "' (out of range)"};
      i = end;
      continue;
    }
    if (is_name_start(c)) {
      std::size_t j = i;
      while (j < expr.size() && is_name_char(expr[j])) ++j;
      std::string name = expr.substr(i, j - i);
      std::size_t k = j;
      while (k < expr.size() && is_blank(expr[k])) ++k;
      bool call = k < expr.size() && expr[k] == '(';
      bool variable = name.size() >= 2 && name[0] == 'x' && name[1] >= '1' && name[1] <= '9' &&
                      name.find_first_not_of("0123456789", 1) == std::string::npos;
      if (variable) {
        long index = name.size() > 4 ? 1000 : std::stol(name.substr(1));
        if (index > n)
          return Mistake{base + i, "'" + name + "' is beyond the " + std::to_string(n) +
                                       (n == 1 ? " variable (x1)"
                                               : " variables (x1..x" + std::to_string(n) + ")")};
        if (call) return Mistake{base + i, "'" + name + "' is a variable, not a function"};
      } else if (name == "pi" || name == "e") {
        if (call) return Mistake{base + i, "'" + name + "' is a constant, not a function"};
      } else if (is_function(name)) {
        if (!call) return Mistake{base + i, "function '" + name + "' needs its arguments in parentheses"};
        // Blanks between a function and its parenthesis ("sin (x1)") are
        // ordinary, but muParser reads no function name without its
        // parenthesis: they move behind it, so every later character keeps
        // its place for the messages.
        if (k > j) {
          expr[j] = '(';
          for (std::size_t b = j + 1; b <= k; ++b) expr[b] = ' ';
        }
        parens.push_back({true});
        i = k + 1;
        continue;
      } else if (call) {
        return Mistake{base + i, "unknown function '" + name + "'"};
      } else {
        return Mistake{base + i, "unknown name '" + name + "'"};
      }
      i = j;
      continue;
    }
    switch (c) {
      case '(':
        parens.push_back({false});
        break;
      case ')':
        if (parens.empty()) return Mistake{base + i, "')' without '('"};
        parens.pop_back();
        break;
      case ',':
        if (parens.empty() || !parens.back().function)
          return Mistake{base + i, "',' outside the arguments of min or max"};
        break;
      case '+': case '-': case '*': case '/': case '^':
        break;
      default: {
        // Show the whole character, also a multi-byte one.
        std::size_t len = 1;
        while (i + len < expr.size() && (static_cast<unsigned char>(expr[i + len]) & 0xC0) == 0x80) ++len;
        return Mistake{base + i, "unexpected character '" + expr.substr(i, len) + "'"};
      }
    }
    ++i;
  }
  if (!any) return Mistake{base + expr.size(), "the formula is missing"};
  if (!parens.empty()) return Mistake{base + expr.size(), "missing ')'"};
  return std::nullopt;
}

// The muParser instance of one formula, with only the system's functions and
// constants and the variables x1..xN bound to `vars`.
std::unique_ptr<mu::Parser> make_parser(int n, double* vars) {
  // The parser keeps the addresses in vars, not the values. The array must outlive the parser and
  // stay where it is, and a changed value is seen by the next Eval.
  auto p = std::make_unique<mu::Parser>();
  // muParser brings its own constants, functions and postfix operators. They are dropped before
  // the program's own are defined, as clearing afterwards would remove those too.
  p->ClearConst();
  p->ClearFun();
  p->ClearPostfixOprt();
  p->DefineConst("pi", 3.14159265358979323846);
  p->DefineConst("e", 2.71828182845904523536);
  for (const auto& [name, f] : unary_functions()) p->DefineFun(name, f);
  p->DefineFun("min", fn_min);
  p->DefineFun("max", fn_max);
  for (int i = 0; i < n; ++i) p->DefineVar("x" + std::to_string(i + 1), &vars[i]);
  return p;
}

// muParser's own verdict on a checked formula (structure: operators without
// operands, empty parentheses, argument counts).
std::optional<Mistake> compile(mu::Parser& p, const std::string& expr, std::size_t base) {
  try {
    p.SetExpr(expr);
    p.Eval();  // builds the byte code: each formula is compiled once
    if (p.GetNumResults() != 1) return Mistake{base, "one formula expected"};
  } catch (const mu::Parser::exception_type& e) {
    int pos = e.GetPos();
    std::size_t at = base + (pos < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(pos), expr.size()));
    std::string what;
    switch (e.GetCode()) {
      case mu::ecUNEXPECTED_EOF: what = "the formula ends too early"; break;
      case mu::ecUNEXPECTED_OPERATOR: what = "unexpected operator '" + e.GetToken() + "'"; break;
      case mu::ecUNEXPECTED_PARENS: what = "unexpected parenthesis"; break;
      case mu::ecUNEXPECTED_VAL: what = "unexpected number '" + e.GetToken() + "'"; break;
      case mu::ecUNEXPECTED_VAR: what = "unexpected variable '" + e.GetToken() + "'"; break;
      case mu::ecUNEXPECTED_FUN: what = "unexpected function '" + e.GetToken() + "'"; break;
      case mu::ecUNEXPECTED_ARG_SEP: what = "unexpected ','"; break;
      case mu::ecMISSING_PARENS: what = "missing ')'"; at = base + expr.size(); break;
      case mu::ecTOO_MANY_PARAMS: what = "too many arguments for '" + e.GetToken() + "'"; break;
      case mu::ecTOO_FEW_PARAMS: what = "too few arguments for '" + e.GetToken() + "'"; break;
      case mu::ecEMPTY_EXPRESSION: what = "the formula is missing"; break;
      case mu::ecUNASSIGNABLE_TOKEN: what = "unexpected '" + e.GetToken() + "'"; break;
      // The library's own messages are not the system's: any other verdict
      // is told in its words.
      default: what = "the formula cannot be read from here"; break;
    }
    return Mistake{at, what};
  }
  return std::nullopt;
}

// A problem whose functions are compiled formulas. The parsers hold pointers into vars_, so the
// object must stay at its address once formulas are attached; it lives behind a unique_ptr from
// the start.
class FormulaProblem final : public UserProblem {
 public:
  double objective(const double* x) override {
    load(x);
    return objective_->Eval();
  }
  void inequalities(const double* x, double* g) override {
    load(x);
    // Writes n_ineq values in the order of the statements in the file. g must have room for them.
    for (std::size_t j = 0; j < ineq_.size(); ++j) g[j] = ineq_[j]->Eval();
  }
  void equalities(const double* x, double* h) override {
    load(x);
    for (std::size_t j = 0; j < eq_.size(); ++j) h[j] = eq_[j]->Eval();
  }

  // Shared by all parsers below. It is declared before them, so it is destroyed after them and
  // their pointers do not outlive it.
  std::array<double, MAX_VARIABLES> vars_{};  // x1..xN as muParser sees them
  std::unique_ptr<mu::Parser> objective_;
  std::vector<std::unique_ptr<mu::Parser>> ineq_, eq_;

 private:
  void load(const double* x) {
    // Copies the first n entries only; x needs no more than n values.
    for (int i = 0; i < n; ++i) vars_[static_cast<std::size_t>(i)] = x[i];
  }
};

// One statement of the file.
struct Statement {
  int line = 0;
  // Leading blanks are kept, so byte offsets into it match the line, apart from a removed
  // byte-order mark.
  std::string text;        // the line without its comment
  std::string keyword;
  // May equal the length of text when nothing follows the keyword.
  std::size_t args = 0;    // offset of the first character after the keyword
};

// Column (1-based, in characters) of a byte offset in a UTF-8 line.
int column_of(const std::string& line, std::size_t offset) {
  // Continuation bytes (10xxxxxx) do not advance the column. In "é+1" the é takes two bytes, so
  // the plus at offset 2 is in column 2.
  int col = 1;
  for (std::size_t i = 0; i < offset && i < line.size(); ++i)
    if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++col;
  if (offset > line.size()) col += static_cast<int>(offset - line.size());
  return col;
}

// The offset of the first byte that is not valid UTF-8, or npos.
std::size_t invalid_utf8(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The high bits of the first byte give the length: 0xC3 >> 5 is 6, hence two bytes. A
    // continuation byte in this place matches no pattern and gives 0.
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // Besides bad lengths this refuses the NUL byte, the lead bytes C0 and C1, which could only
    // write ASCII in too long a form, leads above F4, which lie past U+10FFFF, and a sequence cut
    // off by the end of the line.
    if (len == 0 || c == 0 || c == 0xC0 || c == 0xC1 || c > 0xF4 || i + len > s.size()) return i;
    for (std::size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return i;
    // The second byte settles the remaining cases: too long a form after E0 and F0, surrogates
    // after ED (ED A0 80 would be U+D800), and values above U+10FFFF after F4.
    if (len == 3 && c == 0xE0 && static_cast<unsigned char>(s[i + 1]) < 0xA0) return i;
    if (len == 3 && c == 0xED && static_cast<unsigned char>(s[i + 1]) >= 0xA0) return i;
    if (len == 4 && c == 0xF0 && static_cast<unsigned char>(s[i + 1]) < 0x90) return i;
    if (len == 4 && c == 0xF4 && static_cast<unsigned char>(s[i + 1]) >= 0x90) return i;
    i += len;
  }
  return std::string::npos;
}

// The last component of a path: the problem's name when it gives none.
std::string file_name(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A value of a list and where it stands.
struct Value {
  double v;
  std::size_t offset;
};

class Reader {
 public:
  Reader(const std::string& file) : file_(file) {}

  // Returns null and fills error on a mistake; on success error is left as it was.
  std::unique_ptr<UserProblem> read(const std::string& text, std::string& error) {
    try {
      return read_all(text);
    } catch (const Located& l) {
      error = file_ + ":" + std::to_string(l.line) + ":" + std::to_string(l.column) + ": " + l.what;
      return nullptr;
    }
  }

 private:
  struct Located {
    int line;
    int column;
    std::string what;
  };

  // The offset must refer to st.text, where the column is counted. It does not return, so callers
  // may rely on their condition afterwards.
  [[noreturn]] void fail(const Statement& st, std::size_t offset, const std::string& what) {
    throw Located{st.line, column_of(st.text, offset), what};
  }

  std::unique_ptr<UserProblem> read_all(const std::string& text) {
    // Lines, comments, statements.
    std::vector<Statement> statements;
    std::size_t pos = 0;
    int line_no = 0;
    while (pos < text.size()) {
      std::size_t end = text.find('\n', pos);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(pos, end - pos);
      pos = end + 1;
      ++line_no;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line_no == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);  // a byte-order mark
      last_line_ = line_no;
      std::size_t bad = invalid_utf8(line);
      if (bad != std::string::npos)
        throw Located{line_no, column_of(line, bad), "not UTF-8 text"};
      std::size_t hash = line.find('#');
      if (hash != std::string::npos) line.erase(hash);
      std::size_t first = line.find_first_not_of(" \t");
      if (first == std::string::npos) continue;
      for (std::size_t i = first; i < line.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        if (c < 0x20 && c != '\t') throw Located{line_no, column_of(line, i), "control character in the line"};
      }
      Statement st;
      st.line = line_no;
      st.text = line;
      std::size_t k = first;
      while (k < line.size() && is_name_char(line[k])) ++k;
      st.keyword = line.substr(first, k - first);
      st.args = k;
      if (st.keyword.empty() || (k < line.size() && !is_blank(line[k])))
        fail(st, first, "a statement begins with a keyword: name, variables, lower, upper, start, "
                        "objective, inequality, equality or optimum");
      statements.push_back(st);
    }

    static const char* const once[] = {"name", "variables", "lower", "upper", "start", "objective", "optimum"};
    static const char* const many[] = {"inequality", "equality"};
    std::map<std::string, int> seen;
    for (const Statement& st : statements) {
      bool known = false;
      for (const char* kw : once) {
        if (st.keyword == kw) {
          known = true;
          auto it = seen.find(st.keyword);
          if (it != seen.end())
            fail(st, st.text.find_first_not_of(" \t"),
                 "a second '" + st.keyword + "' statement (the first is on line " + std::to_string(it->second) + ")");
          seen[st.keyword] = st.line;
        }
      }
      for (const char* kw : many) known = known || st.keyword == kw;
      if (!known) fail(st, st.text.find_first_not_of(" \t"), "unknown statement '" + st.keyword + "'");
    }

    auto problem = std::make_unique<FormulaProblem>();
    problem->source = file_;
    const Statement* vars = find(statements, "variables");
    if (!vars) throw Located{last_line_ == 0 ? 1 : last_line_, 1, "no 'variables' statement"};
    {
      auto words = split(*vars);
      if (words.size() != 1)
        fail(*vars, words.empty() ? vars->args : words[1].second,
             "'variables' takes one number, the number of variables");
      const std::string& w = words[0].first;
      bool integer = !w.empty() && w.find_first_not_of("0123456789") == std::string::npos;
      if (!integer) fail(*vars, words[0].second, "unreadable number '" + w + "': the number of variables is a whole number");
      // Leading zeros are no digits of the count ("0002" is 2, as "015" is 15).
      const std::size_t first = std::min(w.find_first_not_of('0'), w.size());
      const std::string digits = w.substr(first);
      int n = digits.size() > 3 ? 1000 : digits.empty() ? 0 : std::stoi(digits);
      if (n < 1 || n > UserProblem::MAX_VARIABLES)
        fail(*vars, words[0].second, "there may be 1 to 50 variables, not " + w);
      problem->n = n;
    }
    const int n = problem->n;
    problem->name = file_name(file_);

    problem->lower.fill(-INF);
    problem->upper.fill(INF);
    problem->start.fill(0.0);
    std::vector<Value> lower, upper;
    for (const Statement& st : statements) {
      if (st.keyword == "name") {
        std::size_t b = st.text.find_first_not_of(" \t", st.args);
        std::size_t e = st.text.find_last_not_of(" \t");
        if (b == std::string::npos) fail(st, st.text.size(), "'name' takes a text");
        problem->name = st.text.substr(b, e - b + 1);
      } else if (st.keyword == "lower" || st.keyword == "upper" || st.keyword == "start") {
        bool bound = st.keyword != "start";
        std::vector<Value> values = read_values(st, bound);
        if (values.size() != 1 && values.size() != static_cast<std::size_t>(n))
          fail(st, values.empty() ? st.text.size() : values[0].offset,
               "wrong count of values: " + std::to_string(values.size()) + " given, 1 or " +
                   std::to_string(n) + " expected");
        if (values.size() == 1) values.assign(static_cast<std::size_t>(n), values[0]);
        if (st.keyword == "lower") {
          for (const Value& v : values)
            if (v.v == INF) fail(st, v.offset, "a lower bound of inf leaves no point");
          lower = values;
        } else if (st.keyword == "upper") {
          for (const Value& v : values)
            if (v.v == -INF) fail(st, v.offset, "an upper bound of -inf leaves no point");
          upper = values;
        } else {
          for (int i = 0; i < n; ++i) problem->start[static_cast<std::size_t>(i)] = values[static_cast<std::size_t>(i)].v;
        }
      } else if (st.keyword == "optimum") {
        std::vector<Value> values = read_values(st, false);
        if (values.size() != 1 && values.size() != static_cast<std::size_t>(n) + 1)
          fail(st, values.empty() ? st.text.size() : values[0].offset,
               "wrong count of values: " + std::to_string(values.size()) + " given, 1 (the value) or " +
                   std::to_string(n + 1) + " (the value and the point) expected");
        problem->has_optimum = true;
        problem->optimum_value = values[0].v;
        for (std::size_t i = 1; i < values.size(); ++i) problem->optimum_point.push_back(values[i].v);
      }
    }
    for (std::size_t i = 0; i < lower.size(); ++i) problem->lower[i] = lower[i].v;
    for (std::size_t i = 0; i < upper.size(); ++i) problem->upper[i] = upper[i].v;
    if (!lower.empty() && !upper.empty()) {
      const Statement* later = find(statements, "lower")->line > find(statements, "upper")->line
                                   ? find(statements, "lower") : find(statements, "upper");
      const std::vector<Value>& at = later->keyword == "lower" ? lower : upper;
      for (int i = 0; i < n; ++i) {
        std::size_t u = static_cast<std::size_t>(i);
        if (lower[u].v > upper[u].v) {
          std::ostringstream what;
          what.precision(17);
          what << "the lower bound " << lower[u].v << " of x" << i + 1 << " is above its upper bound " << upper[u].v;
          fail(*later, at[u].offset, what.str());
        }
      }
    }

    const Statement* last_constraint = nullptr;
    for (const Statement& st : statements) {
      bool ineq = st.keyword == "inequality";
      bool eq = st.keyword == "equality";
      if (st.keyword == "objective") {
        problem->objective_ = formula(st, problem->vars_.data(), n, false, false);
      } else if (ineq || eq) {
        if (eq && static_cast<int>(problem->eq_.size()) + 1 >= n)
          fail(st, st.text.find_first_not_of(" \t"),
               "there must be fewer equalities than variables (" + std::to_string(n) + ")");
        auto p = formula(st, problem->vars_.data(), n, ineq, eq);
        (ineq ? problem->ineq_ : problem->eq_).push_back(std::move(p));
      }
      if (ineq || eq || st.keyword == "lower" || st.keyword == "upper") last_constraint = &st;
    }
    if (!problem->objective_) throw Located{last_line_ == 0 ? 1 : last_line_, 1, "no 'objective' statement"};
    problem->n_ineq = static_cast<int>(problem->ineq_.size());
    problem->n_eq = static_cast<int>(problem->eq_.size());
    int total = problem->n_ineq + problem->n_eq + problem->bound_count();
    if (total > UserProblem::MAX_CONSTRAINTS)
      fail(*last_constraint, last_constraint->text.find_first_not_of(" \t"),
           std::to_string(total) + " constraints counting the bound constraints; at most 100 are allowed");
    return problem;
  }

  // Returns the first match, which is the only one for keywords that may occur once. The pointer
  // leads into sts.
  static const Statement* find(const std::vector<Statement>& sts, const char* kw) {
    for (const Statement& st : sts)
      if (st.keyword == kw) return &st;
    return nullptr;
  }

  // The blank- or comma-separated words after the keyword, with offsets.
  static std::vector<std::pair<std::string, std::size_t>> split(const Statement& st) {
    std::vector<std::pair<std::string, std::size_t>> words;
    std::size_t i = st.args;
    const std::string& s = st.text;
    // Blanks and commas separate alike and may be mixed, so "1, 2" and "1 2" give the same two
    // words.
    while (i < s.size()) {
      if (is_blank(s[i]) || s[i] == ',') {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < s.size() && !is_blank(s[j]) && s[j] != ',') ++j;
      words.emplace_back(s.substr(i, j - i), i);
      i = j;
    }
    return words;
  }

  // May return an empty list; the callers check the count and report it.
  std::vector<Value> read_values(const Statement& st, bool infinities) {
    std::vector<Value> values;
    for (const auto& [w, off] : split(st)) {
      std::optional<double> v = read_value(w, infinities);
      if (!v) fail(st, off, "unreadable number '" + w + "'");
      values.push_back({*v, off});
    }
    return values;
  }

  // A formula statement: the relation split off at the top level, each side
  // checked and compiled, the whole compiled as one formula.
  std::unique_ptr<mu::Parser> formula(const Statement& st, double* vars, int n, bool ineq, bool eq) {
    const std::string& s = st.text;
    // Relations outside parentheses.
    int depth = 0;
    std::size_t rel = std::string::npos;
    std::size_t rel_len = 0;
    std::string rel_op;
    // Finds the relation at depth 0. One inside parentheses is left in the text, where
    // check_formula refuses it as an unexpected character.
    for (std::size_t i = st.args; i < s.size(); ++i) {
      char c = s[i];
      if (c == '(') ++depth;
      else if (c == ')') --depth;
      else if (depth == 0 && (c == '<' || c == '>' || c == '=' || c == '!')) {
        // A following '=' belongs to the operator, so "==" is read as one operator and refused,
        // not taken for two relations.
        std::size_t len = (i + 1 < s.size() && s[i + 1] == '=') ? 2 : 1;
        std::string op = s.substr(i, len);
        bool allowed = (ineq && (op == ">=" || op == "<=")) || (eq && op == "=");
        if (!allowed) {
          std::string hint = ineq ? "an inequality takes >= or <="
                           : eq   ? "an equality takes ="
                                  : "the objective takes no relation";
          fail(st, i, "unexpected '" + op + "': " + hint);
        }
        if (rel != std::string::npos) fail(st, i, "a second relation '" + op + "'");
        rel = i;
        rel_len = len;
        rel_op = op;
        i += len - 1;
      }
    }
    std::size_t left_begin = st.args;
    std::string left = s.substr(left_begin, (rel == std::string::npos ? s.size() : rel) - left_begin);
    // Compiles each side by itself, so that a structural mistake is placed in the text as written
    // and not in the combined formula.
    auto probe = make_parser(n, vars);
    if (auto m = check_formula(left, left_begin, n)) {
      if (m->what == "the formula is missing" && rel != std::string::npos) fail(st, rel, "nothing before '" + rel_op + "'");
      fail(st, m->offset, m->what);
    }
    if (auto m = compile(*probe, left, left_begin)) fail(st, m->offset, m->what);
    // Without a relation the formula is taken as it is. Otherwise each side goes into parentheses,
    // which the subtraction needs: "4 - x1 >= x2 - 1" becomes (4 - x1)-(x2 - 1), at x1 = 1, x2 = 2
    // the value 2; without them it would be 0.
    std::string whole = left;
    if (rel != std::string::npos) {
      std::size_t right_begin = rel + rel_len;
      std::string right = s.substr(right_begin);
      if (auto m = check_formula(right, right_begin, n)) {
        if (m->what == "the formula is missing") fail(st, rel, "nothing after '" + rel_op + "'");
        fail(st, m->offset, m->what);
      }
      if (auto m = compile(*probe, right, right_begin)) fail(st, m->offset, m->what);
      // E >= F is E - F >= 0; E <= F is F - E >= 0; E = F is E - F = 0.
      whole = rel_op == "<=" ? "(" + right + ")-(" + left + ")" : "(" + left + ")-(" + right + ")";
    }
    // A fresh parser for the result: it carries the whole formula and is the one the problem
    // keeps.
    auto p = make_parser(n, vars);
    if (auto m = compile(*p, whole, left_begin)) fail(st, m->offset, m->what);
    return p;
  }

  std::string file_;
  int last_line_ = 0;
};

}  // namespace

// A new Reader for each text, so no line count is carried over. The file argument is used for
// messages, the source and the default name; nothing is opened here.
std::unique_ptr<UserProblem> parse_problem_file(const std::string& text, const std::string& file,
                                                std::string& error) {
  return Reader(file).read(text, error);
}

}  // namespace kvam
