// The README's commands, run as written from a fresh folder: every block
// marked <!-- run --> in order, in one shell, in a folder laid out as a
// clone whose program has been built (the build is the one this test run
// made, so `make` itself does nothing here), with a home folder of its own.
// Every block marked <!-- output --> must stand in what they printed.
//
// A block marked <!-- fresh --> (```sh or ```python) runs alone, in an empty
// folder of its own, with KVAM naming the program, EXAMPLES the examples'
// folder, BUILD the build folder and the build's Python module on PYTHONPATH (as `cmake --install`
// puts it where python3 finds it); a <!-- fresh output --> block right after
// it must stand in what it printed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/session.h"

namespace kvam {
namespace {

namespace fs = std::filesystem;

struct Block {
  std::string text;
  bool long_run;
};

// The fenced blocks that follow a marker line `<!-- kind -->` or
// `<!-- kind (long) -->`.
std::vector<Block> blocks(const std::string& readme, const std::string& kind) {
  std::vector<Block> out;
  std::istringstream in(readme);
  std::string line;
  while (std::getline(in, line)) {
    bool plain = line == "<!-- " + kind + " -->", long_run = line == "<!-- " + kind + " (long) -->";
    if (!plain && !long_run) continue;
    std::getline(in, line);
    EXPECT_EQ(line.rfind("```", 0), 0u) << "a fence must follow the marker " << kind;
    Block b{"", long_run};
    while (std::getline(in, line) && line != "```") b.text += line + "\n";
    out.push_back(b);
  }
  return out;
}

// Without CR, without the blanks at line ends.
std::string normal(const std::string& s) {
  std::string out, line;
  std::istringstream in(s);
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    out += line + "\n";
  }
  return out;
}

using test::slurp;

bool sanitized() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#else
  return false;
#endif
}

TEST(Readme, CommandsRunAsWritten) {
  const std::string readme = slurp(fs::path(KVAM_SOURCE_DIR) / "README.md");
  // The whole population search takes seconds in a release build and many
  // times that under the sanitizers: its block runs in release builds only.
  const bool with_long = !sanitized();
  std::vector<Block> run = blocks(readme, "run"), output = blocks(readme, "output");
  ASSERT_GE(run.size(), 3u);
  ASSERT_GE(output.size(), 2u);

  test::TempDir dir;
  const fs::path clone = dir.path() / "clone", home = dir.path() / "home";
  fs::create_directories(clone / "build" / "release");
  fs::create_directories(home);
  fs::create_symlink(KVAM_BINARY, clone / "build" / "release" / "kvam");
  fs::create_directory_symlink(fs::path(KVAM_SOURCE_DIR) / "examples", clone / "examples");

  // pipefail: the program failing inside a pipeline fails the test (and so
  // does a command cut short by SIGPIPE: the README's commands read to the end).
  std::string script = "set -e -o pipefail\nmake() { :; }\n";
  for (const Block& b : run)
    if (with_long || !b.long_run) script += b.text;
  {
    std::ofstream f(dir.path() / "readme.sh", std::ios::binary);
    f << script;
  }
  const std::string cmd = "cd '" + clone.string() + "' && env -i HOME='" + home.string() +
                          "' PATH=/usr/bin:/bin bash '" + (dir.path() / "readme.sh").string() + "' > '" +
                          (dir.path() / "out").string() + "' 2> '" + (dir.path() / "err").string() + "'";
  int st = std::system(cmd.c_str());
  const std::string out = normal(slurp(dir.path() / "out"));
  ASSERT_EQ(st, 0) << script << "\n--- stdout\n" << out << "--- stderr\n" << slurp(dir.path() / "err");
  for (const Block& b : output) {
    if (b.long_run && !with_long) continue;
    EXPECT_NE(out.find(normal(b.text)), std::string::npos) << "not printed:\n" << b.text << "--- stdout\n" << out;
  }
  // The first session left its files where the README says.
  for (const char* f : {"first.txt", "DIALOUT2", "PRNN", "z_KVAM_OTLADKA.txt", "session.txt"})
    EXPECT_TRUE(fs::exists(home / "kvam-work" / "first" / f)) << f;
}

struct Snippet {
  std::string language, text, output;
};

// The <!-- fresh --> blocks with their language and the <!-- fresh output -->
// block that follows each, if any.
std::vector<Snippet> snippets(const std::string& readme) {
  std::vector<Snippet> out;
  std::istringstream in(readme);
  std::string line;
  auto fence = [&](std::string& text) {
    while (std::getline(in, line) && line != "```") text += line + "\n";
  };
  while (std::getline(in, line)) {
    if (line == "<!-- fresh output -->") {
      EXPECT_TRUE(!out.empty() && out.back().output.empty()) << "a fresh output block follows no fresh block";
      std::getline(in, line);
      std::string text;
      fence(text);
      if (!out.empty()) out.back().output = text;
      continue;
    }
    if (line != "<!-- fresh -->") continue;
    std::getline(in, line);
    EXPECT_EQ(line.rfind("```", 0), 0u) << "a fence must follow the marker fresh";
    Snippet s{line.substr(3), "", ""};
    fence(s.text);
    out.push_back(s);
  }
  return out;
}

TEST(Readme, SnippetsRunAloneInAFreshFolder) {
  const std::string readme = slurp(fs::path(KVAM_SOURCE_DIR) / "README.md");
  const std::vector<Snippet> all = snippets(readme);
  ASSERT_GE(all.size(), 3u);
  for (const Snippet& s : all) {
    ASSERT_TRUE(s.language == "sh" || s.language == "python") << "a snippet in " << s.language;
    if (s.language == "python" && sanitized()) continue;  // no Python module in the sanitizer build
    test::TempDir dir;
    const fs::path work = dir.path() / "work", home = dir.path() / "home";
    fs::create_directories(work);
    fs::create_directories(home);
    const fs::path file = dir.path() / (s.language == "sh" ? "snippet.sh" : "snippet.py");
    {
      std::ofstream f(file, std::ios::binary);
      f << (s.language == "sh" ? "set -e -o pipefail\n" : "") << s.text;
    }
    const std::string runner = s.language == "sh" ? "bash" : "/usr/bin/python3";
    const std::string cmd = "cd '" + work.string() + "' && env -i HOME='" + home.string() +
                            "' PATH=/usr/bin:/bin KVAM='" + KVAM_BINARY + "' EXAMPLES='" + KVAM_SOURCE_DIR +
                            "/examples' BUILD='" + KVAM_BUILD_DIR + "' PYTHONPATH='" + KVAM_BUILD_DIR +
                            "/python' " + runner + " '" +
                            file.string() + "' > '" + (dir.path() / "out").string() + "' 2> '" +
                            (dir.path() / "err").string() + "'";
    const int st = std::system(cmd.c_str());
    const std::string out = normal(slurp(dir.path() / "out"));
    EXPECT_EQ(st, 0) << s.text << "\n--- stdout\n" << out << "--- stderr\n" << slurp(dir.path() / "err");
    if (!s.output.empty()) {
      EXPECT_NE(out.find(normal(s.output)), std::string::npos) << "not printed:\n" << s.output << "--- stdout\n" << out;
    }
  }
}

}  // namespace
}  // namespace kvam
