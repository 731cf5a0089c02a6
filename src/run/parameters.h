// The parameters of a RunSpec by name, for `kvam solve --set NAME=VALUE`,
// the Python module's options and RunResult::parameters.
#pragma once

#include <string>

namespace kvam {

// Every method id, separated by ", " (for messages).
std::string method_ids();

}  // namespace kvam
