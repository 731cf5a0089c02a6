// Items written by the text layer and targets filled by its reads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kvam {

// The code page of a channel.  Console and report devices use the DOS
// Cyrillic page, the population files and the debug file the Windows one.
enum class CodePage { CP866, CP1251 };

// One item of a write: a 4-byte integer, a double or a text (UTF-8).
struct Item {
  enum class Kind : std::uint8_t { Int, Real, Text };
  Kind kind;
  // A count (iterations, evaluations, stages) written by Iw: a field too
  // narrow for it is widened to its digits instead of being filled with
  // asterisks.
  bool widens = false;
  std::int32_t i = 0;
  double d = 0.0;
  std::string_view s;

  static Item count(std::int32_t v) {
    Item it(v);
    it.widens = true;
    return it;
  }

  Item(std::int32_t v) : kind(Kind::Int), i(v) {}
  Item(double v) : kind(Kind::Real), d(v) {}
  Item(const char* v) : kind(Kind::Text), s(v) {}
  Item(std::string_view v) : kind(Kind::Text), s(v) {}
  Item(const std::string& v) : kind(Kind::Text), s(v) {}
};

// One target of a free-form read.
struct Target {
  enum class Kind : std::uint8_t { Int, Real };
  Kind kind;
  void* p;

  Target(std::int32_t& v) : kind(Kind::Int), p(&v) {}
  Target(double& v) : kind(Kind::Real), p(&v) {}
};

// Appends v(from), ..., v(to) to a list of items or targets: the coordinates
// or values a record lists, or a read fills.
template <typename List, typename V>
void append(List& list, V& v, int from, int to) {
  for (int i = from; i <= to; ++i) list.emplace_back(v(i));
}
// The same for row k of a table: t(k, from), ..., t(k, to).
template <typename List, typename T>
void append(List& list, T& t, int k, int from, int to) {
  for (int i = from; i <= to; ++i) list.emplace_back(t(k, i));
}

}  // namespace kvam
