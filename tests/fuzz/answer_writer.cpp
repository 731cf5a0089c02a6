#include "fuzz/answer_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <iterator>
#include <cmath>
#include <functional>
#include <set>

namespace kvam::fuzz {

namespace {

using Lines = std::vector<std::string>;

// Values that have mattered: beyond the single-precision range, near the
// double limits, at the edges of the box of the built-in problem.
constexpr double EXTREME_REALS[] = {1e308, -1e308, 1e300, -1e300, 1e-300, 1e-320, 1e15, -1e15,
                                    1e30,  1e38,   40.0,  -40.0,  30.0,   -30.0,  0.0,  -1.0,
                                    2147483648.0, 1e-30};
constexpr long long EXTREME_INTS[] = {0, -1, 2147483647, -2147483647 - 1LL, 100000, 1000000, 65536};

class Writer {
 public:
  Writer(Choices& c, const WriterSettings& ws) : c(c), ws(ws) {}

  SessionPlan session() {
    // Most sessions are answered as a careful user would; some with a slip
    // now and then; some by a careless one.
    switch (c.weighted({35, 45, 20})) {
      case 0: mutate_one_in = 0; extreme_one_in = 0; break;
      case 1: mutate_one_in = 25; extreme_one_in = 12; break;
      default: mutate_one_in = 6; extreme_one_in = 5; break;
    }
    if (c.one_in(8)) keys();
    if (c.one_in(10)) {
      p.trace = true;
      note("trace");
    }
    if (c.one_in(ws.population_one_in)) {
      startup(2);
      p.generations = c.between(1, ws.max_generations);
      note("population search, " + std::to_string(p.generations) + " generations");
      return p;
    }
    if (c.one_in(ws.problem_file_one_in)) problem_file();
    else if (c.one_in(ws.library_one_in)) library();
    command_line_files();
    startup(1);
    problem();
    const int runs = 1 + c.weighted({60, 30, 10});
    for (int r = 0; r < runs; ++r) {
      if (r > 0) continue_question(1);
      run();
    }
    continue_question(0);
    console_input_without_line_ends();
    return p;
  }

  // ---- the files of the command line ---------------------------------------

  // Now and then the trace or the record is named as one of the program's
  // own files, the problem file, the other one, or the console input: the
  // program must refuse it before the first question.
  void command_line_files() {
    static const char* const OWN[] = {"DIALOUT2", "PRNN", "z_KVAM_OTLADKA.txt", "Z_MIRT_KASL", "./PRNN",
                                      "z_ЦЕЛЬ         4 (21).txt"};
    auto own_name = [&]() -> std::string {
      switch (c.below(4)) {
        case 0: if (!p.problem.empty() && p.problem.rfind("lib:", 0) != 0) return "./" + p.problem; break;
        case 1: if (!p.record.empty()) return p.record; break;
        default: break;
      }
      return OWN[c.below(static_cast<int>(std::size(OWN)))];
    };
    if (p.trace && c.one_in(4)) {
      p.trace_name = own_name();
      note("trace named " + p.trace_name);
    }
    if (c.one_in(ws.record_one_in)) {
      if (c.one_in(3)) {
        // The record is the console input: the answers after these come
        // from the file, which the program must not append to.
        p.record = "in.rec";
        p.console_file = "in.rec";
        p.files["in.rec"] = {"1"};
        note("record is the console input");
      } else {
        p.record = c.one_in(3) ? own_name() : "s.rec";
        if (p.trace && c.one_in(4)) p.trace_name = p.record;
        note("record " + p.record);
      }
    }
  }

  // Now and then the console input ends in a device without line ends
  // (/dev/zero) after some of the answers: its one line is refused, the skip
  // of the rest reaches its bound, and the input has ended.
  void console_input_without_line_ends() {
    if (!p.console_file.empty() || !c.one_in(ws.zero_console_one_in)) return;
    p.links["zero"] = "/dev/zero";
    p.console_file = "zero";
    p.console.resize(static_cast<std::size_t>(c.below(static_cast<int>(p.console.size()) + 1)));
    note("console input ends in /dev/zero after " + std::to_string(p.console.size()) + " answers");
  }

  // A problem library of the build: a name of screen controls, a fixed
  // variable, or bounds and starts the loader must refuse.
  void library() {
    static const char* const VARIANTS[] = {"control_name", "equal_bounds", "nan_start", "nan_bound",
                                           "crossed_bounds"};
    const std::string v = VARIANTS[c.weighted({50, 30, 7, 7, 6})];
    p.problem = "lib:" + v;
    user_n = 2, user_ineq = 1, user_eq = 0, user_bounds = 4;
    note("problem library " + v);
  }

 private:
  // Both references are held, not copied, so the choices and the settings must outlive the writer.
  Choices& c;
  const WriterSettings& ws;
  SessionPlan p;
  int mutate_one_in = 0;
  int extreme_one_in = 0;

  // The writer's picture of the program.
  bool from_file = false;       // the next method answer is read from the answer file
  // Kept from run to run, so that a later run can name the same answer file again.
  std::string file;             // the answer file's name
  // Lets new_name() avoid a clash and lets a slip pick a name that is already taken.
  std::set<std::string> names;  // names of files in the folder
  // deriv_avail is 2 when analytic derivatives were declined; otherwise it is 1 and the gradient
  // methods have one more question, which derivatives to use.
  int ptype = 1, deriv_avail = 2, nvar = 2, neq = 0, nineq = 4, nfunc = 0;
  // The problem file's sizes (user_n = 0: the built-in problem).
  int user_n = 0, user_eq = 0, user_ineq = 0, user_bounds = 0;
  // True while x0 holds the start the program will use. Once it is false, the bounds of the
  // gradient-random search cannot be checked against the start.
  bool x0_known = true;
  // Fifty entries because that is the largest number of variables problem() settles on; the first
  // nvar of them count.
  std::vector<double> x0 = std::vector<double>(50, 0.0);

  // The answers ask for a run that may well outlast the work budget.
  void long_run(const std::string& why) {
    p.long_run = true;
    note("long run asked: " + why);
  }
  void note(const std::string& s) {
    if (!p.summary.empty()) p.summary += "; ";
    p.summary += s;
  }
  // The rate is tested first, so a careful session draws no choice here and one_in() is not called
  // with zero.
  bool mutating() { return mutate_one_in && c.one_in(mutate_one_in); }
  bool extreme() { return extreme_one_in && c.one_in(extreme_one_in); }

  // Sends a line to the console when the question is read only there or no answer file is active;
  // otherwise it is appended to the current answer file.
  void put(std::string line, bool console_only) {
    if (console_only || !from_file) p.console.push_back(std::move(line));
    else p.files[file].push_back(std::move(line));
  }
  void put(const Lines& lines, bool console_only) {
    for (const auto& l : lines) put(l, console_only);
  }

  // ---- forms of an answer -------------------------------------------------

  std::string int_token(long long v) {
    // The forms keep the value: 7 may become +7, 1*7 (one repetition of 7) or 007. A negative
    // number stays plain where a plus sign or zeros would have to go in front.
    std::string s = std::to_string(v);
    switch (c.weighted({85, 4, 4, 4})) {
      case 1: return v >= 0 ? "+" + s : s;
      case 2: return "1*" + s;
      case 3: return v >= 0 ? "00" + s : s;
      default: return s;
    }
  }

  std::string real_token(double x) {
    char buf[64];
    // to_chars gives the shortest text that reads back as the same double; the variants below
    // rework that text.
    std::string s(buf, std::to_chars(buf, buf + sizeof buf, x).ptr);
    // The letters n and i occur in inf and nan but in no finite number.
    if (s.find_first_of("ni") != std::string::npos) return s;  // not a number: unreadable anyway
    const std::size_t e = s.find('e');
    switch (c.weighted({70, 6, 6, 6, 4, 4, 4})) {
      case 1:  // another exponent letter
        if (e != std::string::npos) s[e] = "EdD"[c.below(3)];
        break;
      case 2:  // a capital exponent letter with an explicit sign
        if (e != std::string::npos) {
          s[e] = 'E';
          if (s[e + 1] != '-' && s[e + 1] != '+') s.insert(e + 1, "+");
        }
        break;
      case 3:  // all seventeen digits
        // For 0.1 this gives 0.10000000000000001, which is still the same double.
        std::snprintf(buf, sizeof buf, "%.17g", x);
        s = buf;
        break;
      case 4:  // a point without a fraction, or a fraction without a leading zero
        // 3 becomes 3. and 0.5 becomes .5, while -0.5 stays as it is because it does not begin
        // with 0.
        if (s.find_first_of(".e") == std::string::npos) s += ".";
        else if (s.rfind("0.", 0) == 0) s.erase(0, 1);
        break;
      case 5:
        if (x >= 0) s = "+" + s;
        break;
      case 6:
        if (s.find('.') == std::string::npos && e == std::string::npos) s += ".0";
        break;
    }
    return s;
  }

  // One answer of several values: separators, repeat counts for equal
  // neighbours, the values spread over lines, blanks around and words after.
  Lines join(const std::vector<std::string>& tokens) {
    // Starts with one empty line, so out.back() is valid from the first token on, even when there
    // are no tokens.
    Lines out(1);
    // Splitting is settled once for the answer; then about half of its gaps become line breaks and
    // the others get the separator.
    const bool split = c.one_in(12);
    static const char* const SEPARATORS[] = {" ", ",", ", ", "\t", " , ", "  "};
    const int sep = c.weighted({70, 10, 8, 4, 4, 4});
    if (c.one_in(15)) out.back() += std::string(c.one_in(10) ? c.between(1000, 20000) : 3, ' ');
    for (std::size_t i = 0; i < tokens.size();) {
      // Neighbours are compared as text, so 1 and +1 do not count as equal.
      std::size_t same = 1;
      while (i + same < tokens.size() && tokens[i + same] == tokens[i]) ++same;
      std::string t = tokens[i];
      std::size_t used = 1;
      // Three tokens 0.5 may be written as 3*0.5. When this is passed over, one token is written
      // and the rest of the group gets another chance, which can give 0.5 2*0.5.
      if (same > 1 && c.one_in(3)) {
        used = same;
        t = std::to_string(same) + "*" + t;
      }
      if (i > 0) {
        if (split && c.one_in(2)) out.emplace_back();
        else out.back() += SEPARATORS[sep];
      }
      out.back() += t;
      i += used;
    }
    switch (c.weighted({85, 4, 3, 3, 3, 2})) {
      case 1: out.back() += " "; break;
      case 2: out.back() += " xyz"; break;                // the rest of the line is not read
      case 3: out.back() += "/"; break;
      case 4: out.back() += ","; break;
      case 5: out.back() += " \xAF\xE0\xA8\xAC\xA5\xE0"; break;  // a CP866 word after the answer
    }
    return out;
  }

  Lines ints(std::initializer_list<long long> v) {
    std::vector<std::string> t;
    for (long long x : v) t.push_back(int_token(x));
    return join(t);
  }
  Lines reals(const std::vector<double>& v) {
    std::vector<std::string> t;
    for (double x : v) t.push_back(real_token(x));
    return join(t);
  }

  // A line no reader takes for the number (or numbers) asked.
  std::string unreadable(bool integer) {
    // Sixteen equally likely forms. Some depend on the type asked: 1.5 is wrong for an integer
    // only, 99999999999 is beyond 32 bits and 1e999 is beyond a double.
    switch (c.below(16)) {
      case 0: return "abc";
      case 1: return integer ? "1.5" : c.one_in(2) ? "1e" : "1.5+3";  // (a sign is no exponent letter)
      case 2: return "--1";
      case 3: return "1.2.3";
      case 4: return integer ? "99999999999" : "1e999";
      case 5: return "\xAF\xE0\xA8\xA2\xA5\xE2";  // CP866 text
      case 6: return "\xEF\xF0\xE8\xE2\xE5\xF2";  // CP1251 text
      case 7: return "\xD0\xB4\xD0\xB0";          // UTF-8 text
      case 8: return "\xFF\xFE\x01";
      case 9: return "*5";
      case 10: return "0*5";
      case 11: return std::string(static_cast<std::size_t>(c.between(1000, 30000)), 'x');
      case 12: return std::string(400, '9') + (integer ? "" : "e9");
      case 13: return "nan";
      // The explicit length keeps the zero byte in the string; without it the text would end after
      // the 1.
      case 14: return std::string("1\0", 2);
      default: return "0x10";
    }
  }

  // A line whose effect the writer does not follow.
  std::string wild() {
    switch (c.below(12)) {
      case 0: return "/";
      case 1: return ",";
      case 2: return "3*";
      case 3: return ",,";
      case 4: return "1 /";
      case 5: return "-1";
      case 6: return "2147483647";
      case 7: return "-2147483648";
      case 8: return "2*1";
      case 9: return "+";
      case 10: return "\t";
      default: {
        std::string s;
        const int n = c.between(1, 40);
        for (int i = 0; i < n; ++i) {
          char b = static_cast<char>(c.below(256));
          // A newline would split the bytes into two answers, so it becomes a blank.
          if (b == '\n') b = ' ';
          s.push_back(b);
        }
        return s;
      }
    }
  }

  // ---- one question ---------------------------------------------------------

  // Asks one question with the usual checks: `good` is a valid answer,
  // `wrong` (when given) one outside the allowed set.  A wrong or unreadable
  // answer switches to the console, and the question is asked again there;
  // an empty line is no answer, the question reads on.
  void ask(bool console_only, const std::function<Lines()>& good,
           const std::function<Lines()>& wrong = {}, bool integer = true) {
    // At most six slips come before the answer. Each continue goes on with this loop, not just the
    // switch, and so uses up one try.
    for (int tries = 0; tries < 6; ++tries) {
      if (!mutating()) break;
      switch (c.weighted({4, 4, 2, 1})) {
        case 0:
          // Without a wrong form nothing is written, but the try is spent.
          if (!wrong) continue;
          put(wrong(), console_only);
          // The program leaves the answer file after a bad answer, so the repeat and the answers
          // that follow must go to the console too.
          from_file = false;
          continue;
        case 1:
          put(unreadable(integer), console_only);
          from_file = false;
          continue;
        case 2:
          // from_file stays as it is: the reader skips the empty line in the same source.
          put("", console_only);
          continue;
        default:
          put(wild(), console_only);
          // The good answer is left out here. If the program does ask again, the lines that follow
          // are out of step with its questions, which the script accepts.
          return;  // taken as an answer
      }
    }
    put(good(), console_only);
  }

  // A wrong value lies one to three beyond either end: for 1..4 it is 5 to 7 or -2 to 0.
  void ask_int(bool console_only, long long value, long long lo, long long hi) {
    ask(console_only, [&] { return ints({value}); },
        [&] { return ints({c.one_in(2) ? hi + c.between(1, 3) : lo - c.between(1, 3)}); });
  }
  // A value in lo..hi; choice 0 is the first of them.
  int pick(int lo, int hi) { return c.between(lo, hi); }

  // ---- the session ------------------------------------------------------------

  void keys() {
    static const int KEYS[] = {'1', '8', '9', ' ', 224, 'x'};
    const int n = c.between(1, 3);
    for (int i = 0; i < n; ++i) {
      // Half of the polls fall in 1 to 60, a quarter in 1 to 3000 and a quarter in 1 to 200000, so
      // keys tend to come early. They are stored in the order drawn, not sorted.
      const long poll = c.one_in(2) ? c.between(1, 60) : c.one_in(2) ? c.between(1, 3000) : c.between(1, 200000);
      p.keys.emplace_back(poll, KEYS[c.below(6)]);
    }
    note(std::to_string(n) + " key(s)");
  }

  // The two start-up questions: any failure asks the first one again.
  void startup(int mode) {
    // Up to four failed attempts come before the good pair, and each must leave the program at the
    // first question again.
    for (int tries = 0; tries < 4 && mutating(); ++tries) {
      switch (c.below(4)) {
        case 0: put(ints({c.one_in(2) ? 3 : 0}), true); break;
        // Here the first answer is right and the second one fails, which also leads back to the
        // first question.
        case 1: put(ints({mode}), true); put(c.one_in(2) ? unreadable(true) : "5", true); break;
        case 2: put(unreadable(true), true); break;
        default: put("", true); break;
      }
    }
    // The mode and the second answer, 1 or 2, are written without further slips, so the start-up
    // ends in a known state.
    put(ints({mode}), true);
    put(ints({1 + c.below(2)}), true);
  }

  void problem() {
    ptype = c.weighted({75, 25}) + 1;
    ask_int(true, ptype, 1, 2);
    if (ptype == 2) {
      int a = pick(1, 2);
      if (user_n && a == 2) {
        // A problem file gives no gradient: analytic derivatives are refused.
        put(ints({2}), true);
        a = 1;
      }
      ask_int(true, a, 1, 2);
      deriv_avail = a == 1 ? 2 : 1;
    }
    // Sizes, then the model-run question; wrong sizes ask both again.
    for (;;) {
      // Drawn once per round: the whole round, sizes and model-run answer, is either wrong or
      // right.
      bool wrong_sizes = mutating();
      int v = 1 + c.weighted({25, 40, 15, 8, 6, 6});
      // The three rarer draws stand for ranges: 4 gives 4 to 8 variables, 5 gives 9 to 20 and 6
      // gives 21 to 50.
      if (v >= 4) v = v == 4 ? c.between(4, 8) : v == 5 ? c.between(9, 20) : c.between(21, 50);
      int e = 0, q = 0, f = 0;
      if (ptype == 1) {
        // Equalities stay fewer than the variables and at most three: with v = 3 there are one or
        // two.
        if (v > 1 && c.one_in(5)) e = c.between(1, std::min(v - 1, 3));
        switch (c.weighted({20, 50, 30})) {
          case 0: q = 0; break;
          // Two inequalities per variable, as for a box, so two variables get four. The cap keeps
          // equalities and inequalities together within 100.
          case 1: q = std::min(2 * v, 100 - e); break;
          default: q = c.between(0, std::min(2 * v + 3, 100 - e)); break;
        }
        if (q > 0 && c.one_in(4)) f = c.between(0, q);
      }
      if (user_n) {
        // A problem file fixes the sizes. Only the number of bound constraints counted in q is
        // still drawn, from none to all that the file has.
        v = user_n, e = ptype == 1 ? user_eq : 0, f = ptype == 1 ? user_ineq : 0;
        q = ptype == 1 ? user_ineq + c.between(0, user_bounds) : 0;
      }
      if (wrong_sizes) {
        switch (c.below(7)) {
          case 0: v = 0; break;
          case 1: v = 51; break;
          case 2: e = v; break;
          case 3: f = q + 1; break;
          case 4: q = 101; break;
          case 5: e = 60, q = 50, v = 61; break;
          default: f = -1; break;
        }
        // A problem without constraints is asked for v alone, so a mistake in e, q or f would not
        // show. A v within 1 to 50 is therefore made 0, while 51 or 61 stays.
        if (ptype == 2 && v >= 1 && v <= 50) v = 0;
      }
      if (ptype == 1) {
        const int vv = v, ee = e, qq = q, ff = f;
        ask(true, [&] { return ints({vv, ee, qq, ff}); });
      } else {
        const int vv = v;
        ask(true, [&] { return ints({vv}); });
      }
      // Answered in wrong rounds too, since the sizes are judged only after this question.
      ask_int(true, c.weighted({80, 20}), 0, 1);
      if (wrong_sizes) continue;
      // The sizes enter the writer's picture only from a right round; later answers, such as the
      // coordinates of a start, are counted by them.
      nvar = v, neq = e, nineq = q, nfunc = f;
      break;
    }
    note("problem " + std::to_string(ptype) + ", sizes " + std::to_string(nvar) + " " +
         std::to_string(neq) + " " + std::to_string(nineq) + " " + std::to_string(nfunc));
  }

  // ---- a problem file of formulas ------------------------------------------

  std::string number() {
    static const char* const N[] = {"1", "2", "0.5", "3", "10", "0.1", "1e-3", "100", "7", "1e300", "0"};
    return N[c.weighted({20, 15, 10, 10, 10, 8, 5, 5, 5, 1, 3})];
  }
  std::string formula(int depth) {
    // Depth falls by one with each nested call and zero forces a leaf, so the recursion ends:
    // depth 4 gives at most 16 leaves. user_n must be set before, or there is no variable to name.
    if (depth <= 0 || c.one_in(3)) {
      switch (c.weighted({60, 35, 5})) {
        case 0: return "x" + std::to_string(1 + c.below(user_n));
        case 1: return number();
        default: return "pi";
      }
    }
    static const char* const OPS[] = {" + ", " - ", "*", "/", "^"};
    static const char* const FUNCTIONS[] = {"sin", "cos", "exp", "sqrt", "abs", "log", "tanh", "atan"};
    switch (c.weighted({55, 20, 15, 10})) {
      // No parentheses are added around the operands, so x1 + 2 times x2 comes out as x1 + 2*x2
      // and is grouped by precedence.
      case 0: return formula(depth - 1) + OPS[c.weighted({30, 25, 25, 10, 10})] + formula(depth - 1);
      case 1: return std::string(FUNCTIONS[c.below(8)]) + "(" + formula(depth - 1) + ")";
      case 2: return "(" + formula(depth - 1) + ")";
      default: return "-" + formula(depth - 1);
    }
  }
  std::string values(int n, double lo, double hi) {
    // Values lie on eleven evenly spaced points from lo to hi: for -10 to -1 the fourth is -7.3.
    // Half of the time a single value stands for all the variables.
    if (c.one_in(2)) return real_token(lo + (hi - lo) * c.below(11) / 10.0);
    std::string s;
    for (int i = 0; i < n; ++i) s += (i ? " " : "") + real_token(lo + (hi - lo) * c.below(11) / 10.0);
    return s;
  }

  // A problem of one to four variables with bounds, a start, an objective
  // and a few constraints; now and then a mistake the reader must refuse.
  void problem_file() {
    user_n = c.between(1, 4);
    Lines f;
    f.push_back("# a generated problem");
    f.push_back("name       generated");
    f.push_back("variables  " + std::to_string(user_n));
    // 0 writes both bounds, 1 the upper one alone, 2 the lower one alone and 3 neither.
    const int bounds = c.weighted({50, 20, 15, 15});
    if (bounds != 1 && bounds != 3) f.push_back("lower      " + (c.one_in(8) ? std::string("-inf") : values(user_n, -10, -1)));
    if (bounds != 2 && bounds != 3) f.push_back("upper      " + (c.one_in(8) ? std::string("inf") : values(user_n, 1, 10)));
    if (c.one_in(2)) f.push_back("start      " + values(user_n, -1, 1));
    f.push_back("objective  " + formula(c.between(1, 4)));
    user_ineq = c.weighted({50, 30, 20});
    for (int i = 0; i < user_ineq; ++i)
      f.push_back("inequality " + formula(2) + (c.one_in(2) ? "" : c.one_in(2) ? " >= " + number() : " <= " + formula(1)));
    user_eq = user_n > 1 && c.one_in(4) ? 1 : 0;
    for (int i = 0; i < user_eq; ++i) f.push_back("equality   " + formula(2) + " = " + number());
    if (mutating()) {
      // A mistake: the file is refused before the first question.
      switch (c.below(6)) {
        case 0: f.push_back("objective  x1"); break;                    // a second objective
        case 1: f.back() += " +"; break;                                // an unfinished formula
        case 2: f.push_back("inequality x" + std::to_string(user_n + 1)); break;  // no such variable
        case 3: f.push_back("minimize   x1"); break;                     // no such statement
        case 4: f.push_back("inequality (x1"); break;                   // an open parenthesis
        default: f.push_back("start      " + unreadable(false)); break;
      }
    }
    // The bound constraints: one for each finite bound (the reader's count).
    user_bounds = 0;
    // Two variables with finite lower and upper lines give 4. A line counts for user_n bounds even
    // when it holds a single value.
    for (const auto& l : f)
      if ((l.rfind("lower", 0) == 0 || l.rfind("upper", 0) == 0) && l.find("inf") == std::string::npos)
        user_bounds += user_n;
    p.problem = "gen.problem";
    p.files[p.problem] = f;
    names.insert(p.problem);
    note("problem file of " + std::to_string(user_n) + " variables");
  }

  void continue_question(int answer) {
    // The question between runs is read on the console, whatever the last run was reading from.
    from_file = false;
    ask_int(true, answer, 0, 1);
  }

  std::string new_name(const char* stem) {
    // Tries stem1, stem2 and so on until one is free. The name is not recorded here; the caller
    // inserts it.
    for (int i = 1;; ++i) {
      std::string n = stem + std::to_string(i);
      if (!names.count(n)) return n;
    }
  }

  void run() {
    from_file = false;
    const int dialog = c.weighted({70, 30}) == 0 ? 1 : 0;
    ask_int(true, dialog, 0, 1);
    const int device = 1 + c.weighted({60, 25, 15});
    ask_int(true, device, 1, 3);
    std::string how = dialog ? "dialogue" : "batch";
    how += device == 1 ? ", display" : device == 2 ? ", file" : ", printer";
    if (device == 2) {
      std::string name = new_name("rep");
      if (mutating()) {
        switch (c.below(6)) {
          case 0: name = names.empty() ? "PRNN" : *names.begin(); break;  // exists already
          case 1: name = "\xAE\xE2\xE7\xA5\xE2" + std::to_string(names.size()); break;  // CP866
          case 2: name = "report_file_name_" + std::to_string(names.size()); break;  // long
          case 3: name = "no/such/dir"; break;
          case 4: name = "DIALOUT2"; break;
          default: name = "r " + std::to_string(names.size()); break;
        }
      }
      put(name, true);
      names.insert(name);
    }
    if (dialog == 0) {
      const int b = 1 + c.weighted({65, 35});
      ask_int(true, b, 1, 2);
      if (b == 1) {
        std::string name = file.empty() || c.one_in(2) ? new_name("ans") : file;
        if (mutating()) name = c.one_in(2) ? "missing.txt" : ".";
        if (c.one_in(ws.zero_answers_one_in)) name = "zero";
        put(name, true);
        file = name;
        names.insert(name);
        if (name == "zero") {
          // /dev/zero: its first line is refused, in every run that names
          // it, and the answers go on at the console.
          p.links["zero"] = "/dev/zero";
          how += ", answer file /dev/zero";
        } else {
          p.files[file];  // the file exists even when no answer is in it
          from_file = true;
          how += ", answer file " + file;
        }
      }
    }
    if (ptype == 1) accuracy();
    int m = ptype == 1 ? general_dialogue() : unconstrained_dialogue();
    how += method_ == 1 ? ", flexible tolerance" : method_ == 5 ? ", gradient-random" : ", gradient method " + std::to_string(m);
    start_point();
    method_questions(m);
    note("run: " + how);
  }

  void accuracy() {
    static const double SIZES[] = {1.0, 0.5, 0.1, 2.0, 5.0, 10.0};
    static const double ACCURACIES[] = {1e-6, 1e-4, 1e-3, 1e-2, 1e-8};
    double size = SIZES[c.weighted({40, 15, 15, 10, 10, 10})];
    double conver = ACCURACIES[c.weighted({40, 20, 20, 10, 10})];
    if (extreme()) {
      static const double S[] = {1e300, 1e-300, 1e-10, 1e30, 1e15};
      static const double A[] = {0.0, 1e-300, 1e-320, 1e-30};
      size = S[c.below(5)];
      // The accuracy is held to at most the size, as a larger one is refused: size 1e-300 with
      // 1e-30 gives 1e-300.
      conver = std::fmin(A[c.below(4)], size);
      // The flexible tolerance method runs until its tolerance is below the
      // accuracy: from far above it, or towards 0, that is a long way.
      if (conver == 0.0 || size / conver > 1e30) long_run("accuracy " + std::to_string(conver));
    }
    ask(false, [&] { return reals({size, conver}); },
        [&] {
          switch (c.below(4)) {
            case 0: return reals({0.5, 0.6});
            case 1: return reals({0.0, 0.0});
            case 2: return reals({-1.0, 1e-6});
            default: return reals({1.0, -1e-6});
          }
        }, false);
  }

  double real_param(std::initializer_list<double> usual) {
    if (extreme()) return EXTREME_REALS[c.below(std::size(EXTREME_REALS))];
    // An initializer_list has no index operator, hence begin(). The usual values are equally
    // likely.
    return usual.begin()[c.below(static_cast<int>(usual.size()))];
  }
  void ask_real(double v) {
    // No wrong form is given, so a slip here is an unreadable, empty or wild line.
    ask(false, [&] { return reals({v}); }, {}, false);
  }

  int print_mode(int answer) {
    const bool may_be_full = answer == 1;
    const int pm = 1 + (may_be_full ? c.weighted({40, 35, 25}) : c.weighted({50, 50}));
    // With three modes the wrong answer is 4; with two it is 3, 4 or 0, the last from 3 + 1 * -3.
    ask(false, [&] { return ints({pm}); },
        [&] { return ints({may_be_full ? 4 : 3 + c.below(2) * (c.one_in(2) ? -3 : 1)}); });
    return pm;
  }

  void pareto() {
    const int on = c.weighted({88, 12});
    ask_int(false, on, 0, 1);
    if (!on) return;
    std::vector<double> w;
    // One value for each equality and inequality, in a single answer.
    for (int i = 0; i < neq + nineq; ++i) w.push_back(real_param({1.0, 0.5, 2.0}));
    // With no constraints the question still takes one line.
    if (w.empty()) ask(false, [&] { return Lines{c.one_in(2) ? "" : "1"}; });
    else ask(false, [&] { return reals(w); }, {}, false);
  }

  int step_question(bool& standard) {
    const int a = 1 + c.weighted({35, 25, 20, 20});
    ask_int(false, a, 1, 4);
    if (a == 4) ask_real(real_param({1.0, 0.1, 10.0, 1000.0}));
    // Answer 2 takes the standard settings, and the callers then leave out the questions about
    // further parameters.
    standard = a == 2;
    return a;
  }

  int general_dialogue() {
    int m = 1 + c.weighted({30, 25, 30, 15});
    ask_int(false, m, 1, 4);
    if (neq != 0 && m == 2) {
      // The gradient-random search admits no equalities: asked again on the console.
      from_file = false;
      // Method 2 is left out of the new choice, which would otherwise be refused again.
      m = std::array{1, 3, 4}[c.below(3)];
      ask_int(false, m, 1, 4);
    }
    pareto();
    if (m == 1 || m == 2) {
      pm_ = print_mode(m);
      method_ = m == 1 ? 1 : 5;
      return m;
    }
    int b = 0;
    if (m == 3) {
      b = 1 + c.weighted({35, 25, 20, 20});
      ask_int(false, b, 1, 4);
      if (b == 1) ask_int(false, c.between(1, 6), 1, 6);
    }
    const bool gg = m == 4;
    if (gg) ask_int(false, c.between(1, 6), 1, 6);
    bool standard = false;
    step_question(standard);
    if (!standard && b != 2) ask_real(real_param({1000.0, 1.0, 10.0, 10000.0, 0.01}));
    if (!gg) ask_int(false, c.between(1, 2), 1, 2);
    pm_ = print_mode(m);
    if (gg && !standard) ask_real(c.one_in(10) ? 10.0 : real_param({0.2, 0.1, 0.5, 1.0, 0.05}));
    if (!standard && !gg) {
      const double coef = real_param({1.0, 0.1, 10.0});
      const double stages = c.one_in(20) ? 1e9 : real_param({3.0, 1.0, 2.0, 5.0});
      // Catches both the 1e9 above and large values from the extreme table.
      if (stages > 1000) long_run("penalty stages");
      ask(false, [&] { return reals({coef, stages}); }, {}, false);
    }
    // 0 stands for the gradient methods, which have no questions left after the start point.
    method_ = 0;
    return m;
  }

  int unconstrained_dialogue() {
    const int m = 1 + c.weighted({20, 20, 15, 20, 12, 13});
    ask_int(false, m, 1, 6);
    if (m == 4) ask_int(false, c.between(1, 6), 1, 6);
    if (m == 1 || m == 2) {
      pm_ = print_mode(m);
      method_ = m == 1 ? 1 : 5;
      return m;
    }
    const bool powell = m == 3;
    int deriv_mode = 0;
    // Powell's method uses no derivatives and keeps 0. The others get 2 unless the user picks the
    // second kind, which gives 1 and drops the parameter question below.
    if (!powell) {
      deriv_mode = 2;
      if (deriv_avail != 2) {
        const int how = c.between(1, 2);
        ask_int(false, how, 1, 2);
        deriv_mode = how == 1 ? 2 : 1;
      }
    }
    bool standard = false;
    step_question(standard);
    if (deriv_mode != 1 && !standard && !powell) ask_real(real_param({1000.0, 1.0, 10.0, 0.01}));
    ask_int(false, c.between(1, 2), 1, 2);
    pm_ = print_mode(m);
    if (powell) ask_int(false, c.between(1, 2), 1, 2);
    method_ = 0;
    return m;
  }

  double coordinate() {
    if (extreme()) return EXTREME_REALS[c.below(std::size(EXTREME_REALS))];
    // The result is a multiple of 0.005 from -5 to 5: a draw of 1250 gives 250, then 2.5, then
    // 1.25.
    return std::round((c.below(2001) - 1000) / 100.0 * 100.0) / 100.0 / 2.0;
  }

  void start_point() {
    const int mode = 1 + c.weighted({35, 30, 15, 20});
    ask_int(false, mode, 1, 4);
    if (mode == 1) {
      std::fill(x0.begin(), x0.end(), 0.5);
      x0_known = true;
    } else if (mode == 4) {
      std::fill(x0.begin(), x0.end(), 1.0);
      // The start of all ones belongs to the built-in problem.
      x0_known = !user_n;  // a problem file's own start
    } else if (mode == 3) {
      x0_known = false;  // where the last run ended
    } else {
      // Coordinates are typed on the console, and the run's remaining answers stay there.
      from_file = false;
      std::vector<double> x;
      for (int i = 0; i < nvar; ++i) x.push_back(coordinate());
      ask(true, [&] { return reals(x); }, {}, false);
      std::copy(x.begin(), x.end(), x0.begin());
      x0_known = true;
    }
  }

  void method_questions(int) {
    if (method_ == 1) {
      // Print mode 2 has no step question.
      if (pm_ != 2) {
        long long step = c.between(1, 10);
        if (c.one_in(4)) step = c.between(11, 200);
        if (extreme()) step = EXTREME_INTS[c.below(std::size(EXTREME_INTS))];
        ask(false, [&] { return ints({step}); });
      }
      return;
    }
    if (method_ != 5) return;
    if (ptype == 1) {
      from_file = false;
      ask_int(true, c.weighted({60, 40}), 0, 1);
    }
    long long trials = c.between(1, 200), coords = c.between(1, 50), funcs = c.between(1, 50);
    if (extreme()) trials = EXTREME_INTS[c.below(std::size(EXTREME_INTS))];
    if (extreme()) coords = EXTREME_INTS[c.below(std::size(EXTREME_INTS))];
    // Zero and negative extremes do not count as long; 65536 and above do.
    if (trials > 10000) long_run("trials");
    ask(false, [&] { return ints({trials, coords, funcs}); });
    from_file = false;
    const int given = c.weighted({80, 20}) == 0 ? 1 : 0;
    ask_int(true, given, 0, 1);
    // Mirrors the program's check of the bounds: the start must lie within them, and half their
    // width must be finite, which fails from -1e308 to 1e308 because the difference overflows.
    auto inside = [&](double lo, double hi) {
      if (!x0_known || user_n) return true;  // (a problem file has its own box)
      for (int i = 0; i < nvar; ++i)
        if (hi < x0[i] || hi <= lo || x0[i] < lo || !std::isfinite((hi - lo) / 2)) return false;
      return true;
    };
    if (given == 0 || !inside(-30, 30)) {
      // Typed bounds (also after program bounds that do not hold the start).
      for (int tries = 0; tries < 3; ++tries) {
        std::vector<double> b;
        double lo = -30, hi = 30;
        // The start is unknown, so the bounds are made wide enough for nearly any point, yet their
        // width, 2e300, is still finite.
        if (!x0_known) lo = -1e300, hi = 1e300;
        if (extreme()) lo = c.one_in(2) ? -30 : -1e308, hi = c.one_in(2) ? 1e308 : 1e300;
        for (int i = 0; i < nvar; ++i) {
          double l = lo, h = hi;
          // A start of 40 outside -30..30 gets 39 and 41. For 1e300 adding 1 changes nothing, so
          // the bounds coincide, the check below fails and they are typed again.
          if (x0_known && (x0[i] < l || x0[i] > h)) l = x0[i] - 1, h = x0[i] + 1;
          b.push_back(l);
          b.push_back(h);
        }
        ask(true, [&] { return reals(b); }, {}, false);
        bool ok = true;
        if (x0_known)
          for (int i = 0; i < nvar; ++i)
            ok = ok && !(b[2 * i + 1] < x0[i] || b[2 * i + 1] <= b[2 * i] || x0[i] < b[2 * i] ||
                         !std::isfinite((b[2 * i + 1] - b[2 * i]) / 2));
        // Bad bounds are asked again, so they are written anew, three times at most.
        if (ok) break;
      }
    }
    const int minmax = c.weighted({75, 25}) == 0 ? 1 : 0;
    const int rule = c.one_in(15) ? c.between(-2, 9) : c.between(1, 4);
    const int grows = c.between(0, 1);
    const double coef = real_param({1.0, 0.0, 0.5, 2.0});
    // Joined directly because the answer mixes three integers with a real. The wrong form starts
    // with 2, where 0 or 1 is asked.
    ask(false, [&] { return join({int_token(minmax), int_token(rule), int_token(grows), real_token(coef)}); },
        [&] { return ints({2, rule, grows, 1}); });
    ask_int(false, c.between(0, 1), 0, 1);
    ask_int(false, c.between(1, 4), 1, 4);
  }

  // The print mode last chosen; method_ is 1 for flexible tolerance, 5 for gradient-random and 0
  // for the others.
  int pm_ = 1;
  int method_ = 1;
};

}  // namespace

SessionPlan write_session(Choices& c, const WriterSettings& settings) {
  // A new writer for each call, so nothing carries over from one session to the next.
  return Writer(c, settings).session();
}

}  // namespace kvam::fuzz
