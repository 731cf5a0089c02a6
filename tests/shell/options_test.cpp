// The command line: what each word sets, and the words it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/options.h"

namespace kvam {
namespace {

// Runs the shell's command-line parser on short word lists and checks the option fields that come
// back. Every test but the last goes through parse, which adds the program name in front and hands
// parse_options a C-style argument array. The tests move from the empty command line through
// accepted words to refused ones, and end with the help text, which is checked without parsing.
Options parse(std::vector<std::string> words) {
  std::vector<const char*> argv = {"kvam"};
  // The loop takes each word by reference because argv keeps only pointers into words; a copy
  // would die at the end of its pass and leave a dangling pointer.
  for (auto& w : words) argv.push_back(w.c_str());
  return parse_options(static_cast<int>(argv.size()), argv.data());
}

using Action = Options::Action;
using Render = TerminalConsole::Render;

TEST(Options, NoneIsThePlainDialogue) {
  Options o = parse({});
  EXPECT_EQ(o.action, Action::Run);
  EXPECT_EQ(o.render, Render::Auto);
  EXPECT_EQ(o.record, "");
}

TEST(Options, WhatEachSets) {
  EXPECT_EQ(parse({"--cp866"}).render, Render::CP866);
  EXPECT_EQ(parse({"--utf8"}).render, Render::UTF8);
  EXPECT_EQ(parse({"--cp866", "--utf8"}).render, Render::UTF8);  // the last one holds
  EXPECT_EQ(parse({"--record", "a b.txt"}).record, "a b.txt");
  EXPECT_EQ(parse({"--record=rec.txt", "--utf8"}).record, "rec.txt");
  // The word after --record is its file even when it looks like an option.
  EXPECT_EQ(parse({"--record", "--utf8"}).record, "--utf8");
  // --help and --version end the program wherever they stand; help first.
  EXPECT_EQ(parse({"--utf8", "--help"}).action, Action::Help);
  EXPECT_EQ(parse({"--version", "--record", "r"}).action, Action::Version);
  // Help wins over Version although it stands last, so the outcome depends on rank here, not on
  // order.
  EXPECT_EQ(parse({"--version", "--help"}).action, Action::Help);
  EXPECT_EQ(parse({}).language, Language::Russian);
  EXPECT_EQ(parse({"--lang", "en"}).language, Language::English);
  EXPECT_EQ(parse({"--lang=en", "--lang", "ru"}).language, Language::Russian);
  EXPECT_EQ(parse({"--trace", "t.csv"}).trace_every, 0);
  EXPECT_EQ(parse({"--trace", "t.csv", "--trace-every", "1000"}).trace_every, 1000);
  // The interval may stand before the file it belongs to, but --trace-every with no --trace at all
  // is refused in RefusedWords.
  EXPECT_EQ(parse({"--trace-every=7", "--trace", "t.csv"}).trace_every, 7);
  // -h is the short form of --help.
  EXPECT_EQ(parse({"-h"}).action, Action::Help);
  EXPECT_EQ(parse({"--version", "-h", "--utf8"}).action, Action::Help);
}

TEST(Options, RefusedWords) {
  // Names and values are matched by case, so -H and --lang=EN fail. An unknown word also outweighs
  // a --help before it.
  for (std::vector<std::string> words : std::vector<std::vector<std::string>>{
           {"--bogus"}, {"-H"}, {"-h=1"}, {"-x"}, {"--lang", "fr"}, {"--lang"}, {"--lang=EN"}, {"rep.txt"}, {"--record"}, {"--record="}, {"--utf8=1"}, {"--help", "--bogus"},
           {"--trace-every", "10"}, {"--trace", "t", "--trace-every", "0"}, {"--trace", "t", "--trace-every", "-3"},
           {"--trace", "t", "--trace-every", "1e3"}, {"--trace", "t", "--trace-every", "ten"}}) {
    Options o = parse(words);
    EXPECT_EQ(o.action, Action::Usage) << words[0];
    EXPECT_FALSE(o.error.empty());
  }
}

TEST(Options, HelpNamesEveryOptionKeyAndStatus) {
  std::string h = help_text();
  // rfind with start position 0 can match only at the beginning, so this demands that the help
  // text open with the usage text.
  EXPECT_EQ(h.rfind(usage_text(), 0), 0u);
  for (const char* w : {"--cp866", "--utf8", "--record FILE", "-h, --help", "--lang LANG", "--version", "blank", "128 + n"})
    EXPECT_NE(h.find(w), std::string::npos) << w;
}

}  // namespace
}  // namespace kvam
