// Code pages of the channels: the DOS Cyrillic page CP866 (console and
// report devices) and the Windows Cyrillic page CP1251 (population files and
// the debug file).  Both keep ASCII in the lower half; the upper half is given
// by the tables below, one Unicode code point per byte (0 = no character).
#include "textio/codepage.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace kvam {
namespace {

constexpr std::array<char16_t, 128> kCp866High = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // 80
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // 88
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // 90
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // 98
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // A0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // E0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // E8
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,  // F8
};
constexpr std::array<char16_t, 128> kCp1251High = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // C0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // C8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // D0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // D8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // E8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // F0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // F8
};

// The DOS display shows the control byte 0x0F as a sun; the texts of the
// system write that sun where they mean the byte.
constexpr char32_t kSun = 0x263C;
constexpr unsigned char kSunByte = 0x0F;

// ---- UTF-8 to code page ---------------------------------------------------

struct Reverse {
  char16_t code;
  unsigned char byte;
};
using ReverseTable = std::array<Reverse, 128>;

// The upper half sorted by code point, for the way in.  Entries without a
// character sort first with code 0 and are never found (code points looked
// up here are at least 0x80).
constexpr ReverseTable make_reverse(const std::array<char16_t, 128>& high) {
  ReverseTable r{};
  for (std::size_t i = 0; i < 128; ++i) r[i] = {high[i], static_cast<unsigned char>(0x80 + i)};
  std::sort(r.begin(), r.end(), [](const Reverse& a, const Reverse& b) { return a.code < b.code; });
  return r;
}
constexpr ReverseTable kCp866Reverse = make_reverse(kCp866High);
constexpr ReverseTable kCp1251Reverse = make_reverse(kCp1251High);

char byte_of(char32_t c, CodePage cp) {
  if (c == kSun) return static_cast<char>(kSunByte);
  // The Cyrillic block А..я is contiguous in both pages' tables.
  if (c >= 0x0410 && c <= 0x044F) {
    if (cp == CodePage::CP1251) return static_cast<char>(0xC0 + (c - 0x0410));
    return static_cast<char>(c < 0x0440 ? 0x80 + (c - 0x0410) : 0xE0 + (c - 0x0440));
  }
  if (c > 0xFFFF) return '?';
  const ReverseTable& r = cp == CodePage::CP866 ? kCp866Reverse : kCp1251Reverse;
  auto it = std::lower_bound(r.begin(), r.end(), static_cast<char16_t>(c),
                             [](const Reverse& e, char16_t v) { return e.code < v; });
  return it != r.end() && it->code == c ? static_cast<char>(it->byte) : '?';
}

// Decodes one UTF-8 sequence at s[i]; returns its length, or 0 when the
// bytes there are not a well-formed sequence.
std::size_t decode(std::string_view s, std::size_t i, char32_t& c) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  std::size_t n;
  char32_t min;
  if (b0 < 0x80) {
    c = b0;
    return 1;
  } else if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2, c = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3, c = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4, c = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (s.size() - i < n) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    c = (c << 6) | (b & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return n;
}

// ---- code page to UTF-8 ---------------------------------------------------

struct Utf8 {
  char b[3];
  unsigned char n;
};
using Utf8Table = std::array<Utf8, 256>;

constexpr Utf8 encode(char32_t c) {
  if (c < 0x80) return {{static_cast<char>(c), 0, 0}, 1};
  if (c < 0x800)
    return {{static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F)), 0}, 2};
  return {{static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
           static_cast<char>(0x80 | (c & 0x3F))},
          3};
}

constexpr Utf8Table make_utf8(const std::array<char16_t, 128>& high, bool dos_display) {
  Utf8Table t{};
  for (char32_t b = 0; b < 0x80; ++b) t[b] = encode(b);
  if (dos_display) t[kSunByte] = encode(kSun);
  for (std::size_t i = 0; i < 128; ++i) t[0x80 + i] = encode(high[i] != 0 ? high[i] : U'?');
  return t;
}
constexpr Utf8Table kCp866Utf8 = make_utf8(kCp866High, true);
constexpr Utf8Table kCp1251Utf8 = make_utf8(kCp1251High, false);

}  // namespace

void append_codepage(std::string& out, std::string_view utf8, CodePage cp) {
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      // Runs of ASCII are copied in one piece.
      std::size_t j = i + 1;
      while (j < utf8.size() && static_cast<unsigned char>(utf8[j]) < 0x80) ++j;
      out.append(utf8.data() + i, j - i);
      i = j;
      continue;
    }
    char32_t c;
    const std::size_t n = decode(utf8, i, c);
    if (n == 0) {
      out.push_back('?');  // a stray byte: one unknown character
      ++i;
    } else {
      out.push_back(byte_of(c, cp));
      i += n;
    }
  }
}

std::string_view EncodedTexts::of(std::string_view utf8, CodePage cp) {
  if (utf8.size() > kLongest) {
    long_.clear();
    append_codepage(long_, utf8, cp);
    return long_;
  }
  const auto at = reinterpret_cast<std::uintptr_t>(utf8.data());
  Entry& e = entries_[((at >> 4) ^ (at >> 10) ^ utf8.size()) % entries_.size()];
  if (e.at != utf8.data() || e.cp != cp || std::string_view(e.utf8) != utf8) {
    e.at = utf8.data();
    e.cp = cp;
    e.utf8.assign(utf8);
    e.bytes.clear();
    append_codepage(e.bytes, utf8, cp);
  }
  return e.bytes;
}

std::string to_codepage(std::string_view utf8, CodePage cp) {
  std::string out;
  append_codepage(out, utf8, cp);
  return out;
}

void append_utf8(std::string& out, std::string_view bytes, CodePage cp) {
  const Utf8Table& t = cp == CodePage::CP866 ? kCp866Utf8 : kCp1251Utf8;
  for (char ch : bytes) {
    const Utf8& u = t[static_cast<unsigned char>(ch)];
    out.append(u.b, u.n);
  }
}

std::string to_utf8(std::string_view bytes, CodePage cp) {
  std::string out;
  append_utf8(out, bytes, cp);
  return out;
}

bool is_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    char32_t c;
    const std::size_t n = decode(text, i, c);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

}  // namespace kvam
