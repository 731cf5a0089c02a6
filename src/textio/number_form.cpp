// Number forms of the layout writer and the free-form writer.
//
// Digits come from std::to_chars with a fixed precision, which rounds the
// exact binary value to nearest (ties to even), like the C library's printf.
#include "textio/number_form.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace kvam::numform {
namespace {

int stars(char* out, int w) {
  std::memset(out, '*', static_cast<std::size_t>(w));
  return w;
}

// Writes body (n <= w characters) right-aligned in w.
int right(char* out, int w, const char* body, int n) {
  std::memset(out, ' ', static_cast<std::size_t>(w - n));
  std::memcpy(out + (w - n), body, static_cast<std::size_t>(n));
  return w;
}

// Infinity and NaN: the long word when it fits, else the short one.
int special(char* out, double x, int w) {
  if (std::isnan(x)) return w >= 3 ? right(out, w, "NaN", 3) : stars(out, w);
  if (x < 0) {
    if (w >= 9) return right(out, w, "-Infinity", 9);
    return w >= 4 ? right(out, w, "-Inf", 4) : stars(out, w);
  }
  if (w >= 8) return right(out, w, "Infinity", 8);
  return w >= 3 ? right(out, w, "Inf", 3) : stars(out, w);
}

// Decimal digits and exponent of a nonzero finite |x| rounded to `digits`
// significant digits: |x| ~ 0.D1D2...Dn * 10^exp.  dig receives the digits.
int significant(double ax, int digits, char* dig) {
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, ax, std::chars_format::scientific, digits - 1);
  // buf: D[.DDD]e(+|-)XX[X]
  dig[0] = buf[0];
  const char* p = buf + 1;
  if (*p == '.') {
    std::memcpy(dig + 1, p + 1, static_cast<std::size_t>(digits - 1));
    p += digits;
  }
  // *p == 'e'
  const bool eneg = p[1] == '-';
  int e = 0;
  for (const char* q = p + 2; q < r.ptr; ++q) e = e * 10 + (*q - '0');
  return (eneg ? -e : e) + 1;
}

// Appends the exponent digits: at least `min_digits` of |e|.
char* put_exp_digits(char* p, int e, int min_digits) {
  const int a = e < 0 ? -e : e;
  if (min_digits >= 3 || a > 99) *p++ = static_cast<char>('0' + a / 100);
  *p++ = static_cast<char>('0' + a / 10 % 10);
  *p++ = static_cast<char>('0' + a % 10);
  return p;
}

constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                             1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                             1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace

int integer(char* out, std::int64_t v, int w) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  const int n = static_cast<int>(r.ptr - buf);
  return n <= w ? right(out, w, buf, n) : stars(out, w);
}

int fixed(char* out, double x, int w, int d) {
  if (!std::isfinite(x)) return special(out, x, w);
  const bool neg = x < 0;  // negative zero has no sign
  const double ax = std::fabs(x);
  // At least w integer digits never fit (the point needs a place too).
  if (w <= 22 && ax >= kPow10[w]) return stars(out, w);
  char buf[340 + MAX_WIDTH];
  const auto r = std::to_chars(buf, buf + sizeof buf, ax, std::chars_format::fixed, d);
  int n = static_cast<int>(r.ptr - buf);
  if (d == 0) buf[n++] = '.';
  const char* p = buf;
  int len = n + (neg ? 1 : 0);
  // The zero before the point of a value below 1 goes when room is short.
  if (len > w && buf[0] == '0' && buf[1] == '.') ++p, --n, --len;
  if (len > w) return stars(out, w);
  char* q = out;
  std::memset(q, ' ', static_cast<std::size_t>(w - len));
  q += w - len;
  if (neg) *q++ = '-';
  std::memcpy(q, p, static_cast<std::size_t>(n));
  return w;
}

int exponent(char* out, double x, int w, int d, char letter) {
  if (!std::isfinite(x)) return special(out, x, w);
  const bool neg = x < 0;
  char body[MAX_WIDTH + 16];
  char* p = body;
  if (neg) *p++ = '-';
  *p++ = '0';
  *p++ = '.';
  int e = 0;
  if (x == 0) {
    std::memset(p, '0', static_cast<std::size_t>(d));
  } else {
    e = significant(std::fabs(x), d, p);
  }
  p += d;
  if (e >= -99 && e <= 99) {
    *p++ = letter;
    *p++ = e < 0 ? '-' : '+';
    p = put_exp_digits(p, e, 2);
  } else {
    // Three exponent digits take the letter's place.
    *p++ = e < 0 ? '-' : '+';
    p = put_exp_digits(p, e, 3);
  }
  int len = static_cast<int>(p - body);
  if (len <= w) return right(out, w, body, len);
  if (len - 1 == w) {
    // Drop the leading zero: "-0.ddd" -> "-.ddd", "0.ddd" -> ".ddd".
    char* z = body + (neg ? 1 : 0);
    std::memmove(z, z + 1, static_cast<std::size_t>(p - z - 1));
    return right(out, w, body, len - 1);
  }
  return stars(out, w);
}

int free_real(char* out, double x) {
  constexpr int W = FREE_REAL_WIDTH;
  if (!std::isfinite(x)) return special(out, x, W);
  if (x == 0) {
    std::memcpy(out, "  0.000000000000000E+000", W);
    return W;
  }
  const bool neg = x < 0;
  char dig[15];
  const int e = significant(std::fabs(x), 15, dig);  // |x| ~ 0.D1..D15 * 10^e
  char body[W];
  char* p = body;
  if (neg) *p++ = '-';
  if (e >= 0 && e <= 15) {
    // 0.1 <= |x| < 10^15: fixed form with e integer digits, then 5 blanks.
    if (e == 0) *p++ = '0';
    std::memcpy(p, dig, static_cast<std::size_t>(e));
    p += e;
    *p++ = '.';
    std::memcpy(p, dig + e, static_cast<std::size_t>(15 - e));
    p += 15 - e;
    const int len = static_cast<int>(p - body);
    right(out, 19, body, len);
    std::memset(out + 19, ' ', 5);
    return W;
  }
  *p++ = '0';
  *p++ = '.';
  std::memcpy(p, dig, 15);
  p += 15;
  *p++ = 'E';
  *p++ = e < 0 ? '-' : '+';
  p = put_exp_digits(p, e, 3);
  return right(out, W, body, static_cast<int>(p - body));
}

int free_int(char* out, std::int32_t v) { return integer(out, v, FREE_INT_WIDTH); }

}  // namespace kvam::numform
