// Support for the population search tests: reference generators written
// from their definitions, a search run in a temporary folder, file lines and
// free-form record expectations.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/session.h"
#include "textio/format.h"

namespace kvam::test {

// The minimal standard generator: s := 48271 s mod (2^31 - 1), result
// s * 2^-31 rounded to single precision.
struct RefRandom {
  std::int64_t state = 1;
  double next() {
    state = state * 48271 % 2147483647;
    return double(static_cast<float>(std::ldexp(double(state), -31)));
  }
  // Number of draws that lead from this state to `to` (at most `limit`).
  long draws_to(std::int32_t to, long limit = 100000000) const {
    RefRandom r = *this;
    for (long n = 0; n <= limit; ++n) {
      if (r.state == to) return n;
      r.next();
    }
    return -1;
  }
};

// QND after its seeding: S := 5 S mod 2^35, result S / 2^35 in [0, 1).
struct RefQnd {
  double S = 0.0;
  void seed(double s) { S = s; next(); }
  double next() {
    S = std::fmod(5.0 * S, 34359738368.0);
    return S / 34359738368.0;
  }
};
inline constexpr double QND_SEED = 28395403264.0;

// One free-form record (without CR LF) of the items, in UTF-8.
inline std::string rec(std::initializer_list<Item> items) {
  std::string line = " ";
  for (const Item& it : items) {
    if (it.kind == Item::Kind::Int) line += free_int(it.i);
    else if (it.kind == Item::Kind::Real) line += free_real(it.d);
    else line += std::string(it.s);
  }
  return line;
}
// A field of 24 characters holding any free-form double, inside a pattern.
inline const std::string ANY_REAL = "\x01";

// Whether a line matches a pattern made by rec() with ANY_REAL texts in it.
inline bool like(const std::string& line, const std::string& pat) {
  std::size_t i = 0, p = 0;
  while (p < pat.size()) {
    if (pat[p] == '\x01') {
      if (i + 24 > line.size()) return false;
      std::string f = line.substr(i, 24);
      char* end = nullptr;
      std::strtod(f.c_str(), &end);
      while (*end == ' ') ++end;
      if (*end != '\0' || f.find_first_not_of(' ') == std::string::npos) return false;
      i += 24;
      ++p;
      continue;
    }
    if (i >= line.size() || line[i] != pat[p]) return false;
    ++i;
    ++p;
  }
  return i == line.size();
}

// The lines of a CP1251 file, in UTF-8; every line must end with CR LF.
inline std::vector<std::string> file_lines(const TempDir& dir, const std::string& name) {
  std::string bytes = dir.read(name);
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t e = bytes.find("\r\n", pos);
    if (e == std::string::npos) {
      out.push_back("<no CR LF>" + bytes.substr(pos));
      break;
    }
    out.push_back(to_utf8(bytes.substr(pos, e - pos), CodePage::CP1251));
    pos = e + 2;
  }
  return out;
}

// A population search on the scripted console in a temporary folder.
struct PopRun {
  TempDir dir;
  Session ses;
  Population& pop;
  SharedState& s;
  explicit PopRun(std::vector<std::string> lines = {})
      : ses(std::move(lines)), pop(ses.k->population), s(ses.k->s) {
    ses.k->shell.QODBBD();
    s.RUN_MODE = 1;
    s.EVAL_JOINT = 2;
  }
  // Runs GENET_ALGOR; -1 when it returns, else the exit status.
  int run(int N = 30, int M = 60, int minimize = 1, double close_percent = 1.0) {
    int unused = M;
    return ses.run([&] { pop.GENET_ALGOR(N, M, unused, minimize, close_percent); });
  }
  std::vector<std::string> lines(const std::string& name) const { return file_lines(dir, name); }
};

}  // namespace kvam::test
