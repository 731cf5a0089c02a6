// A watch for a search that has fallen into a cycle: offered the state that
// decides a search's next step after every step, it tells when a state comes
// back bit for bit (the search is deterministic, so it would then repeat the
// same steps for ever).  Brent's method: one saved state, moved on at steps
// 1, 2, 4, 8 ..., finds a cycle of any length within a few times its length.
#pragma once

#include <cstddef>
#include <cstring>
#include <vector>

namespace kvam {

class RepeatWatch {
 public:
  // Forgets every state seen: the search has restarted or changed its rules.
  void reset() {
    saved_.clear();
    power_ = 1;
    steps_ = 0;
  }
  // The state after a step: true when it equals a state seen since the reset.
  bool repeated(const std::vector<double>& state) {
    if (saved_.size() == state.size() &&
        std::memcmp(saved_.data(), state.data(), state.size() * sizeof(double)) == 0)
      return true;
    if (saved_.empty() || ++steps_ == power_) {
      saved_ = state;
      power_ = power_ * 2;
      steps_ = 0;
    }
    return false;
  }

 private:
  std::vector<double> saved_;
  std::size_t power_ = 1, steps_ = 0;
};

}  // namespace kvam
