// `kvam --lang en`: every example session played in Russian and in English
// gives the same records with the same numbers on the console and in every
// file, and nothing but ASCII reaches any channel in English; the record of
// an English session replays it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/english_compare.h"
#include "support/session.h"

namespace kvam {
namespace {

namespace fs = std::filesystem;

using test::slurp;

fs::path source(const std::string& rel) { return fs::path(KVAM_SOURCE_DIR) / rel; }

struct Played {
  std::string name;
  std::string answers;              // piped into the program
  std::vector<std::string> args;    // besides --lang
  std::vector<std::string> copied;  // files of the repository put into the folder first
  std::map<std::string, std::string> written = {};  // further files put into the folder first
  friend void PrintTo(const Played& p, std::ostream* os) { *os << p.name; }
};

struct Outcome {
  test::BinaryResult run;
  std::map<std::string, std::string> files;  // every file the session left, by name
};

Outcome play(const Played& p, bool english) {
  test::TempDir dir;
  std::set<std::string> before;
  for (const std::string& f : p.copied) {
    fs::copy_file(source(f), fs::path(f).filename());
    before.insert(fs::path(f).filename().string());
  }
  for (const auto& [name, bytes] : p.written) {
    std::ofstream(name, std::ios::binary) << bytes;
    before.insert(name);
  }
  std::vector<std::string> args = p.args;
  if (english) args.insert(args.begin(), {"--lang", "en"});
  Outcome o{test::run_binary(p.answers, args), {}};
  for (const auto& e : fs::directory_iterator(dir.path())) {
    const std::string name = e.path().filename().string();
    if (!before.count(name)) o.files[name] = slurp(e.path());
  }
  return o;
}

std::string lines(const std::string& file) {
  return slurp(source(file));
}

const std::string GENERAL = "1\n1\n1\n2 0 4 0\n0\n";
const std::string UNCONSTRAINED = "1\n1\n2\n1\n2\n0\n";
const std::string README_FIRST = "1\n1\n1\n2 0 4 0\n0\n1\n2\nfirst.txt\n1.0 1e-6\n1\n0\n1\n1\n10\n0\n";

std::vector<Played> sessions() {
  std::vector<Played> v;
  v.push_back({"ReadmeFirstSession", README_FIRST, {}, {}});
  // The answer files of examples/, typed on the display (its copy goes to
  // DIALOUT2), on the printer, and in batch mode from the file.
  struct Ex {
    const char* file;
    std::string startup, console;
  };
  const std::string grs_console = "0\n200 50 50\n1\n1 3 0 0\n1\n1\n";
  for (const Ex& e : {Ex{"msd_gen.txt", GENERAL, ""}, Ex{"msd_unc.txt", UNCONSTRAINED, ""},
                      Ex{"grs_gen.txt", GENERAL, grs_console}, Ex{"pen_dfp.txt", GENERAL, ""},
                      Ex{"mg_gen.txt", GENERAL, ""}, Ex{"dfp_unc.txt", UNCONSTRAINED, ""}}) {
    const std::string stem = std::string(e.file).substr(0, std::string(e.file).find('.'));
    const std::string file = std::string("examples/") + e.file;
    v.push_back({stem + "_display", e.startup + "1\n1\n" + lines(file) + e.console + "0\n", {}, {}});
    v.push_back({stem + "_printer", e.startup + "1\n3\n" + lines(file) + e.console + "0\n", {}, {}});
    v.push_back({stem + "_batch", e.startup + "0\n2\nrep.txt\n1\n" + e.file + "\n" + e.console + "0\n", {}, {file}});
  }
  // The problems of examples/problems/ with their answer files.
  struct Prob {
    const char* stem;
    std::string startup;
  };
  for (const Prob& p : {Prob{"hs071", "1\n2\n1\n4 1 9 1\n0\n"}, Prob{"hs028", "1\n2\n1\n3 1 0 0\n0\n"},
                        Prob{"rosenbrock_disk", "1\n2\n1\n2 0 1 1\n0\n"}, Prob{"booth", "1\n2\n1\n2 0 4 0\n0\n"},
                        Prob{"trid10", "1\n2\n2\n1\n10\n0\n"}, Prob{"ackley2", "1\n2\n1\n2 0 4 0\n0\n"}}) {
    const std::string base = std::string("examples/problems/") + p.stem;
    v.push_back({std::string("problem_") + p.stem, p.startup + "1\n1\n" + lines(base + ".answers") + "0\n",
                 {"--problem", source(base + ".problem").string()}, {}});
  }
  // Detailed print of the Fletcher-Reeves and Goldstein-Price bases, one run each.
  v.push_back({"FletcherReevesThenGoldsteinPrice",
               GENERAL + "1\n1\n1.0 1e-6\n3\n0\n3\n1\n1000\n1\n1\n1 2\n1\n" + "1\n1\n1\n1.0 1e-6\n3\n0\n4\n1\n1000\n1\n1\n1 2\n1\n0\n",
               {},
               {}});
  // Wrong answers (the input-error notice), the batch input's notice, and a
  // wrong answer in the answer file that goes on in dialogue mode.
  v.push_back({"WrongAnswersAndTheBatchNotice",
               "3\n1\nx\n1\n1\n1\n2 0 4 0\n0\n0\n2\nrep.txt\n1\nwrong.txt\n1\n0\n1\n1\n10\n0\n",
               {},
               {},
               {{"wrong.txt", "1.0 1e-6\n7\n"}}});
  // The gradient-random search refuses equalities; typed bounds; the
  // model run after the reports.
  v.push_back({"EqualitiesRefusedByTheRandomSearch",
               "1\n1\n1\n2 1 4 0\n1\n1\n1\n1.0 1e-6\n2\n1\n0\n2\n1\n0\n", {}, {}});
  return v;
}

class English : public ::testing::TestWithParam<Played> {};

TEST_P(English, SameRecordsAndNumbersAsTheRussianSession) {
  const Played& p = GetParam();
  const Outcome ru = play(p, false);
  const Outcome en = play(p, true);
  ASSERT_EQ(ru.run.status, EXIT_FINISHED) << ru.run.err;  // the session is played to its end
  ASSERT_EQ(en.run.status, ru.run.status) << en.run.err;
  EXPECT_EQ(en.run.err, ru.run.err);
  test::expect_same_but_english(ru.run.out, en.run.out, "console");
  std::set<std::string> ru_names, en_names;
  for (const auto& [name, bytes] : ru.files) ru_names.insert(name);
  for (const auto& [name, bytes] : en.files) en_names.insert(name);
  EXPECT_EQ(en_names, ru_names);
  for (const auto& [name, bytes] : ru.files)
    if (en.files.count(name)) test::expect_same_but_english(bytes, en.files.at(name), name);
}

INSTANTIATE_TEST_SUITE_P(Sessions, English, ::testing::ValuesIn(sessions()),
                         [](const auto& info) { return info.param.name; });

// The record of an English session holds the answers the Russian one does,
// and replays the English session to the same bytes.
TEST(EnglishRecord, RecordsTheSameAnswersAndReplaysToTheSameBytes) {
  const std::string answers = "1\n7\n1\n1\n1\n2 0 4 0\n0\n0\n2\nrep.txt\n1\nmsd_gen.txt\n1\n" + std::string("1\n2\nrep2.txt\n1.0 1e-6\n1\n0\n1\n1\n10\n0\n");
  const std::string answer_file = slurp(source("examples/msd_gen.txt"));
  std::string records[2];
  test::BinaryResult recorded[2];
  std::map<std::string, std::string> files[2];
  for (int english = 0; english < 2; ++english) {
    test::TempDir dir;
    std::ofstream("msd_gen.txt", std::ios::binary) << answer_file;
    std::vector<std::string> args = {"--record", "rec.txt"};
    if (english) args.insert(args.end(), {"--lang", "en"});
    recorded[english] = test::run_binary(answers, args);
    ASSERT_EQ(recorded[english].status, EXIT_FINISHED) << recorded[english].err;
    records[english] = slurp("rec.txt");
    for (const auto& e : fs::directory_iterator(dir.path())) files[english][e.path().filename().string()] = slurp(e.path());
  }
  EXPECT_EQ(records[1], records[0]);
  test::expect_same_but_english(recorded[0].out, recorded[1].out, "console");

  test::TempDir again;
  std::ofstream("msd_gen.txt", std::ios::binary) << answer_file;
  auto replayed = test::run_binary(records[1], {"--lang", "en"});
  EXPECT_EQ(replayed.status, EXIT_FINISHED);
  EXPECT_EQ(replayed.out, recorded[1].out);
  for (const auto& [name, bytes] : files[1]) {
    if (name == "rec.txt" || name == "msd_gen.txt") continue;
    EXPECT_EQ(slurp(again.path() / name), bytes) << name;
    test::expect_same_but_english(files[0][name], bytes, name);
  }
}

}  // namespace
}  // namespace kvam
