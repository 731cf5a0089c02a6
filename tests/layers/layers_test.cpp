// The layering of src/: every folder includes only its own headers and those
// of the layers below it, and only the main program builds the whole system
// (shell/kvam.h).  The methods form one layer whose folders do not include
// one another.  A new folder under src/ must be given its layer here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Layer of each folder, lowest first.
const std::map<std::string, int> kLayer = {
    {"common", 0},     {"textio", 1},   {"problem", 2},      {"prompts", 3},
    {"criterion", 4},  {"report", 5},   {"penalty", 6},      {"tolerance", 6},
    {"randomsearch", 6}, {"population", 6}, {"run", 7},    {"dialogue", 8},
    {"shell", 9}, {"solve", 9},
};
// The main program sits in src/ itself, above every folder.
constexpr int kMainLayer = 10;

struct Finding {
  std::string file;
  std::string include;
};

// The file named by a line `#include "..."`, or "" for any other line.
std::string quoted_include(const std::string& line) {
  std::size_t p = line.find_first_not_of(" \t");
  if (p == std::string::npos || line[p] != '#') return "";
  p = line.find_first_not_of(" \t", p + 1);
  if (p == std::string::npos || line.compare(p, 7, "include") != 0) return "";
  p = line.find_first_not_of(" \t", p + 7);
  if (p == std::string::npos || line[p] != '"') return "";
  const std::size_t end = line.find('"', p + 1);
  if (end == std::string::npos) return "";
  return line.substr(p + 1, end - p - 1);
}

std::vector<Finding> violations(std::vector<std::string>& unknown) {
  const fs::path src = fs::path(KVAM_SOURCE_DIR) / "src";
  std::vector<Finding> found;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    if (!entry.is_regular_file()) continue;
    const std::string ext = entry.path().extension().string();
    if (ext != ".h" && ext != ".cpp") continue;
    const fs::path rel = fs::relative(entry.path(), src);
    const std::string folder = rel.has_parent_path() ? rel.begin()->string() : "";
    int own = kMainLayer;
    if (!folder.empty()) {
      auto it = kLayer.find(folder);
      if (it == kLayer.end()) {
        unknown.push_back(rel.string());
        continue;
      }
      own = it->second;
    }
    std::ifstream in(entry.path());
    std::string line;
    while (std::getline(in, line)) {
      const std::string inc = quoted_include(line);
      if (inc.empty()) continue;
      if (inc == "shell/kvam.h" && rel != "main.cpp") {
        found.push_back({rel.string(), inc});
        continue;
      }
      const auto slash = inc.find('/');
      if (slash == std::string::npos) continue;  // a header beside the file
      const std::string target = inc.substr(0, slash);
      auto it = kLayer.find(target);
      if (it == kLayer.end()) continue;  // not a folder of src/
      if (target != folder && it->second >= own) found.push_back({rel.string(), inc});
    }
  }
  return found;
}

TEST(Layers, EveryIncludeGoesDown) {
  std::vector<std::string> unknown;
  const auto found = violations(unknown);
  for (const auto& f : found) ADD_FAILURE() << f.file << " includes \"" << f.include << "\"";
  for (const auto& u : unknown)
    ADD_FAILURE() << u << " lies in a folder without a layer (add it to tests/layers)";
}

}  // namespace
