// An engine or method that is not built yet: says so on stderr.
#pragma once

#include <iostream>
#include <string_view>

namespace kvam {

inline void say_not_built(std::string_view what) {
  std::cerr << "kvam: " << what << " is not built yet\n";
}

}  // namespace kvam
