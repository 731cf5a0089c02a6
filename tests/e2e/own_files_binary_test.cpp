// The trace and record files named on the command line against the files the
// program keeps itself: the log, the printer and debug files and the
// population search's files (by name, before they exist), the console input
// and the problem file (by identity), and each other.  Each such name ends
// the program before its first question, with status 2 and a message naming
// the file, and leaves the file it names as it was; a report or answer file
// that is the trace or the record is refused when it is opened.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/session.h"

namespace kvam {
namespace {

using namespace test;
namespace fs = std::filesystem;

const std::string SESSION = "1\n1\n1\n2 0 4 0\n0\n1\n1\n1.0 1e-6\n1\n0\n1\n1\n10\n0\n";

struct Clash {
  const char* name;
  std::vector<std::string> args;
  const char* message;    // the whole line on stderr
  bool input_is_file;     // standard input is the file "s.rec" (else SESSION, piped)
};

class OwnFiles : public ::testing::TestWithParam<Clash> {};

TEST_P(OwnFiles, AreRefusedBeforeTheFirstQuestion) {
  const Clash& c = GetParam();
  TempDir dir;
  std::ofstream(dir.path() / "s.rec") << SESSION;
  std::ofstream(dir.path() / "p.problem") << "variables 2\nobjective x1^2 + x2^2\n";
  fs::create_symlink("p.problem", dir.path() / "link.csv");
  fs::create_directory(dir.path() / "sub");
  BinaryOptions opt;
  opt.args = c.args;
  opt.dir = dir.path();
  opt.timeout_s = 10;
  const std::string input_path = (dir.path() / "s.rec").string();
  if (c.input_is_file) {
    opt.in_child = [input_path] {
      int fd = open(input_path.c_str(), O_RDONLY);
      if (fd >= 0) dup2(fd, 0);
    };
  }
  auto r = run_binary(c.input_is_file ? std::string() : SESSION, opt);
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, EXIT_FATAL);
  EXPECT_EQ(r.err, std::string(c.message) + "\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(dir.read("s.rec"), SESSION);
  EXPECT_EQ(dir.read("p.problem"), "variables 2\nobjective x1^2 + x2^2\n");
  EXPECT_FALSE(dir.exists("DIALOUT2"));
}

INSTANTIATE_TEST_SUITE_P(
    Names, OwnFiles,
    ::testing::Values(
        Clash{"TraceIsTheLog", {"--trace", "DIALOUT2"},
              "kvam: the trace file DIALOUT2 cannot be created: it is the log file DIALOUT2", false},
        Clash{"TraceIsThePrinterByAnotherPath", {"--trace", "sub/../PRNN"},
              "kvam: the trace file sub/../PRNN cannot be created: it is the printer file PRNN", false},
        Clash{"RecordIsTheDebugFile", {"--record", "./z_KVAM_OTLADKA.txt"},
              "kvam: the record file ./z_KVAM_OTLADKA.txt cannot be written: it is the debug file z_KVAM_OTLADKA.txt",
              false},
        Clash{"TraceIsAPopulationFile", {"--trace", "z_ЦЕЛЬ         4 (21).txt"},
              "kvam: the trace file z_ЦЕЛЬ         4 (21).txt cannot be created: it is a file of the population "
              "search z_ЦЕЛЬ         4 (21).txt",
              false},
        Clash{"TraceIsTheBoundsFile", {"--trace", "Z_MIRT_KASL"},
              "kvam: the trace file Z_MIRT_KASL cannot be created: it is the bounds file of the population search "
              "Z_MIRT_KASL",
              false},
        Clash{"RecordIsTheConsoleInput", {"--record", "s.rec"},
              "kvam: the record file s.rec cannot be written: it is the console input", true},
        Clash{"TraceIsTheConsoleInput", {"--trace", "sub/../s.rec"},
              "kvam: the trace file sub/../s.rec cannot be created: it is the console input", true},
        Clash{"TraceIsTheProblemFileThroughALink", {"--problem", "p.problem", "--trace", "link.csv"},
              "kvam: the trace file link.csv cannot be created: it is the problem file", false},
        Clash{"RecordIsTheProblemFile", {"--record", "p.problem", "--problem", "p.problem"},
              "kvam: the record file p.problem cannot be written: it is the problem file", false},
        Clash{"TraceIsTheRecord", {"--record", "t.csv", "--trace", "./t.csv"},
              "kvam: the trace file ./t.csv cannot be created: it is the record file", false}),
    [](const auto& info) { return std::string(info.param.name); });

// A device may be named for anything: the trace goes to /dev/null.
TEST(OwnFiles, ADeviceIsNoFileOfTheProgram) {
  TempDir dir;
  auto r = run_binary(SESSION, {"--trace", "/dev/null", "--record", "/dev/null"}, dir.path(), 10);
  EXPECT_EQ(r.status, EXIT_FINISHED) << r.err;
}

// The answer file named as the trace, or the report file as the record: the
// channel is not opened (piped answers: status 2, and the file is whole).
TEST(OwnFiles, AReportOrAnswerFileThatIsTheTraceOrTheRecordIsRefused) {
  struct Case {
    std::vector<std::string> args;
    const char* answers;
    const char* message;
  };
  const Case cases[] = {
      {{"--trace", "t.csv"}, "1\n1\n1\n2 0 4 0\n0\n0\n1\n1\nt.csv\n",
       "kvam: channel 5 (file \"t.csv\"): cannot open: it is the trace file\n"},
      {{"--record", "r.rec"}, "1\n1\n1\n2 0 4 0\n0\n0\n1\n1\nr.rec\n",
       "kvam: channel 5 (file \"r.rec\"): cannot open: it is the record file\n"},
      {{"--record", "r.rec"}, "1\n1\n1\n2 0 4 0\n0\n1\n2\nr.rec\n",
       "kvam: channel 3 (file \"r.rec\"): cannot open: it is the record file\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    auto r = run_binary(c.answers, c.args, dir.path(), 10);
    EXPECT_EQ(r.status, EXIT_FATAL) << c.message;
    EXPECT_EQ(r.err, c.message);
    if (c.args[0] == "--record") {
      EXPECT_EQ(dir.read("r.rec"), c.answers);
    }
  }
}

}  // namespace
}  // namespace kvam
