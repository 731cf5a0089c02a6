// 1-based fixed-size arrays of the system's cells.
//
// Vec<T, N> holds N elements addressed v(1)..v(N); Table<T, K, M> holds K slots
// of M elements addressed t(k, i), slot first.  Index ranges are asserted in
// debug builds; release builds index directly.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>

namespace kvam {

template <typename T, int N>
class Vec {
 public:
  T& operator()(int i) {
    assert(i >= 1 && i <= N);
    return v_[static_cast<std::size_t>(i - 1)];
  }
  const T& operator()(int i) const {
    assert(i >= 1 && i <= N);
    return v_[static_cast<std::size_t>(i - 1)];
  }
  static constexpr int size() { return N; }
  void fill(const T& x) { v_.fill(x); }
  T* data() { return v_.data(); }
  const T* data() const { return v_.data(); }

 private:
  std::array<T, N> v_{};
};

template <typename T, int K, int M>
class Table {
 public:
  T& operator()(int k, int i) {
    assert(k >= 1 && k <= K && i >= 1 && i <= M);
    return t_[static_cast<std::size_t>(k - 1) * M + static_cast<std::size_t>(i - 1)];
  }
  const T& operator()(int k, int i) const {
    assert(k >= 1 && k <= K && i >= 1 && i <= M);
    return t_[static_cast<std::size_t>(k - 1) * M + static_cast<std::size_t>(i - 1)];
  }
  static constexpr int slots() { return K; }
  static constexpr int width() { return M; }
  void fill(const T& x) { t_.fill(x); }

 private:
  std::array<T, static_cast<std::size_t>(K) * M> t_{};
};

// Sizes of the system: points of 50 variables, 100 constraint and objective
// values, and 59 slots in the point tables, because the methods use slots up
// to N + 9 for the largest N the size question admits.
inline constexpr int MAXVAR = 50;
inline constexpr int MAXVAL = 100;
inline constexpr int MAXSLOT = 59;

using Point = Vec<double, MAXVAR>;
using Values = Vec<double, MAXVAL>;
using SlotVec = Vec<double, MAXSLOT>;
using PointTable = Table<double, MAXSLOT, MAXVAR>;
using Matrix = Table<double, MAXVAR, MAXVAR>;

}  // namespace kvam
