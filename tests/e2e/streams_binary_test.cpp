// The built program's streams and files when something fails around it: a
// write refused (a full disk, the file size limit, a console that went away),
// standard descriptors closed at start, answer lines without bound, answer
// files that cannot be read; and its exit statuses as the README gives them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/dialogue_texts.h"
#include "support/session.h"

namespace kvam {
namespace {

using namespace test;

// The exit statuses the README documents, as numbers.
constexpr int FINISHED = 0;
constexpr int FAILED = 2;        // a file could not be opened, written or read
constexpr int INPUT_ENDED = 3;   // console input ended

const std::string Q1 = cp866("\r\n ЗАДАТЬ РЕЖИМ РАБОТЫ  : КВАМ - 1, ГЕНЕТИКА - 2\r\n");
const std::string Q2 =
    cp866("\r\n ЦЕЛЬ и ОГРАНИЧЕНИЯ РАССЧИТЫВАЮТСЯ СОВМЕСТНО - 1, ПО ОТДЕЛЬНОСТИ - 2\r\n");

// A whole dialogue session on the display (as in the piped-session test):
// the general problem, МСД, print step 10, finish.
const std::string SESSION = "1\n1\n1\n2 0 4 0\n0\n1\n1\n1.0 1e-6\n1\n0\n1\n1\n10\n0\n";
// The start-up answers and a batch run whose reports go to the report file
// `name`, its answers read from the answer file `answers`.
std::string batch(const std::string& name, const std::string& answers, int device = 2) {
  std::string s = "1\n1\n1\n2 0 4 0\n0\n0\n" + std::to_string(device) + "\n";
  if (device == 2) s += name + "\n";
  return s + "1\n" + answers + "\n";
}
// The population search with joint evaluation: its default run.
const std::string POPULATION = "2\n1\n";
const std::string WARMUP = "z_РАЗГОН_      0 (17).txt";
const std::string TARGET = "z_ЦЕЛЬ         4 (21).txt";

void copy_example(const TempDir& dir, const std::string& name) {
  std::filesystem::copy_file(std::filesystem::path(KVAM_SOURCE_DIR) / "examples" / name, dir.path() / name);
}

bool contains(const std::string& hay, const std::string& needle) {
  return hay.find(needle) != std::string::npos;
}

// Equal texts; a large one is compared as a whole (a line-by-line difference
// of megabytes would cost the test more than it tells).
void expect_same(const std::string& got, const std::string& want) {
  if (got.size() < 65536 && want.size() < 65536) {
    EXPECT_EQ(got, want);
  } else {
    EXPECT_TRUE(got == want) << got.size() << " bytes, " << want.size() << " expected";
  }
}

bool ends_with_record(const std::string& s) { return s.size() >= 2 && s.substr(s.size() - 2) == "\r\n"; }

// ---- a failed write is status 2 --------------------------------------------

TEST(StreamsBinary, AConsoleThatRefusesWritesEndsWithStatus2) {
  // A session, and the two options that only print.
  const std::vector<std::vector<std::string>> runs = {{}, {"--help"}, {"--version"}};
  for (const auto& args : runs) {
    TempDir dir;
    BinaryOptions opt;
    opt.args = args;
    opt.in_child = [] {
      int fd = open("/dev/full", O_WRONLY);
      dup2(fd, 1);
      close(fd);
    };
    auto r = run_binary(args.empty() ? SESSION : "", opt);
    EXPECT_EQ(r.status, FAILED) << (args.empty() ? "session" : args[0]);
    EXPECT_TRUE(contains(r.err, "console (standard output): cannot write")) << r.err;
  }
}

// The file size limit with SIGXFSZ at its default: the program ignores the
// signal itself, the write fails, and a failure at the very last flush of the
// target file counts as every other.  Then the console goes away while the
// search runs (`kvam | head -c 2000`): the files hold everything written
// until then, and the end is again a diagnostic and status 2, not SIGPIPE.
TEST(StreamsBinary, PopulationSearchFilesWhenAWriteFailsAtTheEndOrTheConsoleGoes) {
  // Whole default runs: about 3 s each, ten times that under the sanitizers.
  const int slow = 400;
  TempDir full_dir;
  auto full = run_binary(POPULATION, {}, full_dir.path(), slow);
  ASSERT_EQ(full.status, FINISHED);
  const std::string warmup = full_dir.read(WARMUP), target = full_dir.read(TARGET);
  ASSERT_FALSE(target.empty());
  ASSERT_TRUE(ends_with_record(target));

  {
    TempDir dir;
    BinaryOptions opt;
    opt.timeout_s = slow;
    const rlim_t limit = target.size() - 1;  // the last byte does not fit
    opt.in_child = [limit] {
      struct rlimit rl = {limit, limit};
      setrlimit(RLIMIT_FSIZE, &rl);
    };
    auto r = run_binary(POPULATION, opt);
    EXPECT_EQ(r.status, FAILED);
    EXPECT_EQ(r.signal, 0);
    EXPECT_TRUE(contains(r.err, "\"" + TARGET + "\"): cannot write")) << r.err;
    expect_same(r.out, full.out);  // the console is not cut short
    expect_same(dir.read(WARMUP), warmup);
    expect_same(dir.read(TARGET), target.substr(0, limit));
  }
  {
    TempDir dir;
    BinaryOptions opt;
    opt.out_limit = 2000;
    opt.timeout_s = slow;
    auto r = run_binary(POPULATION, opt);
    EXPECT_EQ(r.status, FAILED);
    EXPECT_EQ(r.signal, 0);
    EXPECT_TRUE(contains(r.err, "console (standard output): cannot write: Broken pipe")) << r.err;
    expect_same(r.out, full.out.substr(0, 2000));
    // Every record written before the end is in the files: each is a
    // beginning of the whole run's file that ends at a record end.
    for (const std::string& name : {WARMUP, TARGET}) {
      std::string got = dir.read(name);
      const std::string& whole = name == WARMUP ? warmup : target;
      EXPECT_FALSE(got.empty()) << name;
      EXPECT_TRUE(ends_with_record(got)) << name << ": " << got.size() << " bytes";
      expect_same(got, whole.substr(0, got.size()));
    }
  }
}

// Eight runs of the flexible tolerance method printing every iteration: far
// more console text than a pipe holds, so the console is gone while the
// program still writes.
TEST(StreamsBinary, DialogueLogIsFlushedWhenTheConsoleGoesAway) {
  std::string in = "1\n1\n1\n2 0 4 0\n0\n";
  for (int run = 1; run <= 8; ++run) in += std::string(run > 1 ? "1\n" : "") + "1\n1\n1.0 1e-6\n1\n0\n1\n1\n1\n";
  in += "0\n";
  TempDir full_dir;
  auto full = run_binary(in);
  ASSERT_EQ(full.status, FINISHED);
  const std::string log = full_dir.read("DIALOUT2");
  ASSERT_GT(full.out.size(), 200000u);

  TempDir dir;
  BinaryOptions opt;
  opt.out_limit = 2000;
  auto r = run_binary(in, opt);
  EXPECT_EQ(r.status, FAILED);
  EXPECT_EQ(r.signal, 0);
  EXPECT_TRUE(contains(r.err, "Broken pipe")) << r.err;
  const std::string got = dir.read("DIALOUT2");
  EXPECT_FALSE(got.empty());
  EXPECT_TRUE(ends_with_record(got));
  expect_same(got, log.substr(0, got.size()));
}

// ---- closed standard descriptors ---------------------------------------------

TEST(StreamsBinary, ClosedStandardOutputIsAFailedWriteAndNoFileGetsTheConsoleText) {
  TempDir dir;
  BinaryOptions opt;
  opt.close_stdout = true;
  opt.args = {"--record", "answers.txt"};  // a file opened before any other
  auto r = run_binary(SESSION, opt);
  EXPECT_EQ(r.status, FAILED);
  EXPECT_TRUE(contains(r.err, "console (standard output): cannot write")) << r.err;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    std::string bytes = dir.read(e.path().filename().string());
    EXPECT_FALSE(contains(bytes, cp866("ЗАДАТЬ РЕЖИМ РАБОТЫ"))) << e.path();
  }
}

TEST(StreamsBinary, ClosedStandardErrorKeepsTheDiagnosticOutOfTheFiles) {
  TempDir dir;
  BinaryOptions opt;
  opt.close_stderr = true;
  auto r = run_binary(batch("rep.txt", "missing.txt", 3), opt);
  EXPECT_EQ(r.status, FAILED);
  EXPECT_EQ(r.err, "");
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    std::string bytes = dir.read(e.path().filename().string());
    EXPECT_FALSE(contains(bytes, "kvam:")) << e.path();
    EXPECT_FALSE(contains(bytes, "missing.txt")) << e.path();
  }
}

TEST(StreamsBinary, ClosedStandardInputIsTheEndOfInput) {
  TempDir dir;
  BinaryOptions opt;
  opt.close_stdin = true;
  auto r = run_binary("", opt);
  EXPECT_EQ(r.status, INPUT_ENDED);
  EXPECT_EQ(r.out, Q1);
  EXPECT_TRUE(contains(r.err, "console input has ended")) << r.err;
}

// ---- the one line bound --------------------------------------------------------

// A line of 1 MiB (1,048,576 bytes) is read whole; of a longer line only its
// first 1 MiB counts.  The first answer is blanks and then "2": as the
// 1,048,576th byte it is the answer (the population search, whose second
// question then gets the wrong answer 5); one byte later it is beyond the
// bound, the kept part is empty and the answer is the next line, 5.
TEST(StreamsBinary, OnlyTheFirstMegabyteOfAnAnswerLineCounts) {
  const std::size_t MiB = 1048576;
  const std::string err = ERR();
  {
    TempDir dir;
    auto r = run_binary(std::string(MiB - 1, ' ') + "2\n5\n");
    EXPECT_EQ(r.status, INPUT_ENDED);
    expect_same(r.out, Q1 + Q2 + err + Q1);
  }
  {
    TempDir dir;
    auto r = run_binary(std::string(MiB, ' ') + "2\n5\n");
    EXPECT_EQ(r.status, INPUT_ENDED);
    expect_same(r.out, Q1 + err + Q1);
  }
  {
    // 20 MB beyond the bound are skipped; the next line is the next answer.
    TempDir dir;
    auto r = run_binary("2" + std::string(20000000, ' ') + "x\n5\n");
    EXPECT_EQ(r.status, INPUT_ENDED);
    expect_same(r.out, Q1 + Q2 + err + Q1);
  }
}

// /dev/zero as the answer file: one line without end.  Its first 1 MiB is
// the answer, unreadable, and the run goes on in dialogue mode on the console
// (here: the end of input), within a memory limit far below what the line
// would need.
TEST(StreamsBinary, DevZeroAsTheAnswerFileStaysWithinMemory) {
  TempDir dir;
  BinaryOptions opt;
  opt.timeout_s = 60;
#if !defined(__SANITIZE_ADDRESS__)
  // (The address sanitizer reserves far more address space than this.)
  opt.in_child = [] {
    struct rlimit rl = {rlim_t{256} << 20, rlim_t{256} << 20};
    setrlimit(RLIMIT_AS, &rl);
  };
#endif
  auto r = run_binary(batch("rep.txt", "/dev/zero"), opt);
  EXPECT_EQ(r.status, INPUT_ENDED) << r.err;
  EXPECT_EQ(r.signal, 0);
  EXPECT_FALSE(r.timed_out);
  // The accuracy question, not shown in batch mode, is asked on the console.
  EXPECT_TRUE(contains(r.out, msg(38)));
  EXPECT_TRUE(contains(r.err, "console input has ended")) << r.err;
}

// ---- answer files that cannot be read ------------------------------------------

TEST(StreamsBinary, AnAnswerFileThatCannotBeOpenedLeavesNoEmptyReportFile) {
  TempDir dir;
  auto r = run_binary(batch("rep.txt", "missing.txt"));
  EXPECT_EQ(r.status, FAILED);
  EXPECT_TRUE(contains(r.err, "(file \"missing.txt\"): cannot open")) << r.err;
  EXPECT_FALSE(dir.exists("rep.txt"));
  // The same name again, with an answer file that exists: the run is made.
  copy_example(dir, "msd_gen.txt");
  auto again = run_binary(batch("rep.txt", "msd_gen.txt") + "0\n");
  EXPECT_EQ(again.status, FINISHED) << again.err;
  EXPECT_TRUE(contains(dir.read("rep.txt"), cp866("METOД CKOЛЬЗЯЩEГO ДOПУCKA")));
}

TEST(StreamsBinary, AFolderAsTheAnswerFileFailsAtTheOpen) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "answers");
  // The printer as the device: nothing may reach it before the open fails.
  auto r = run_binary(batch("", "answers", 3));
  EXPECT_EQ(r.status, FAILED);
  EXPECT_TRUE(contains(r.err, "(file \"answers\"): cannot open: Is a directory")) << r.err;
  EXPECT_EQ(dir.read("PRNN"), "");
  // A report file created for the run is removed with it.
  auto r2 = run_binary(batch("rep.txt", "answers"));
  EXPECT_EQ(r2.status, FAILED);
  EXPECT_FALSE(dir.exists("rep.txt"));
}

// Piped answers of a batch run that end right after the report file's name:
// the program ends (status 3) and leaves no empty report file behind, so
// that the same name can be given again.
TEST(StreamsBinary, AnswersEndingAfterTheReportFilesNameLeaveNoEmptyReportFile) {
  TempDir dir;
  auto r = run_binary("1\n1\n1\n2 0 4 0\n0\n0\n2\nrep.txt\n");
  EXPECT_EQ(r.status, INPUT_ENDED) << r.err;
  EXPECT_FALSE(dir.exists("rep.txt"));
}

// A report file that exists already is refused, and stays as it was.
TEST(StreamsBinary, AnExistingReportFileIsRefusedAndKept) {
  TempDir dir;
  { std::ofstream("rep.txt") << "keep"; }
  auto r = run_binary(batch("rep.txt", "missing.txt"));
  EXPECT_EQ(r.status, FAILED);
  EXPECT_TRUE(contains(r.err, "exists already")) << r.err;
  EXPECT_EQ(dir.read("rep.txt"), "keep");
}

// ---- line ends and characters of typed names -------------------------------------

TEST(StreamsBinary, WindowsLineEndsNameTheReportFileWithoutItsCarriageReturn) {
  TempDir dir;
  // The answer file with CR LF as well.
  {
    std::ofstream f("answers.txt", std::ios::binary);
    f << "1.0 1e-6\r\n1\r\n0\r\n1\r\n1\r\n10\r\n";
  }
  std::string in = batch("rep.txt", "answers.txt") + "0\n";
  std::string crlf;
  for (char c : in) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  auto r = run_binary(crlf);
  EXPECT_EQ(r.status, FINISHED) << r.err;
  EXPECT_TRUE(dir.exists("rep.txt"));
  EXPECT_FALSE(dir.exists("rep.txt\r"));
  EXPECT_TRUE(contains(dir.read("rep.txt"), cp866("METOД CKOЛЬЗЯЩEГO ДOПУCKA")));
}

// A report-file name typed on the console is UTF-8 when it is well-formed
// UTF-8 (the file has that name), otherwise CP866 bytes (the file's name is
// their characters, as the CP866 chart gives them).  The edges of each
// sequence length, the overlong forms, surrogates and code points beyond
// U+10FFFF.
TEST(StreamsBinary, ReportFileNamesTypedAsUtf8OrAsCp866Bytes) {
  struct Case {
    const char* typed;
    const char* file;  // UTF-8
  };
  const Case cases[] = {
      {"r\x7F", "r\x7F"},                                 // U+007F, one byte
      {"r\xC2\x80", "r\xC2\x80"},                         // U+0080, the first of two bytes
      {"r\xDF\xBF", "r\xDF\xBF"},                         // U+07FF
      {"r\xE0\xA0\x80", "r\xE0\xA0\x80"},                 // U+0800, the first of three
      {"r\xEF\xBF\xBD", "r\xEF\xBF\xBD"},                 // U+FFFD
      {"r\xF0\x90\x80\x80", "r\xF0\x90\x80\x80"},         // U+10000, the first of four
      {"r\xF4\x8F\xBF\xBF", "r\xF4\x8F\xBF\xBF"},         // U+10FFFF, the last
      {"r\xC0\x80", "r└А"},                               // overlong U+0000
      {"r\xC1\xBF", "r┴┐"},                               // overlong U+007F
      {"r\xE0\x9F\xBF", "rрЯ┐"},                          // overlong U+07FF
      {"r\xF0\x8F\xBF\xBF", "rЁП┐┐"},                     // overlong U+FFFF
      {"r\xED\xA0\x80", "rэаА"},                          // the surrogate U+D800
      {"r\xF4\x90\x80\x80", "rЇРАА"},                     // U+110000, beyond the range
      {"r\xC2", "r┬"},                                    // a sequence cut short
  };
  for (const Case& c : cases) {
    TempDir dir;
    copy_example(dir, "msd_gen.txt");
    auto r = run_binary(batch(c.typed, "msd_gen.txt") + "0\n");
    EXPECT_EQ(r.status, FINISHED) << c.file << ": " << r.err;
    EXPECT_TRUE(dir.exists(c.file)) << c.file;
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      names.push_back(e.path().filename().string());
    EXPECT_EQ(names.size(), 5u) << c.file;  // PRNN, DIALOUT2, the debug file, answers, report
  }
}

// ---- exit statuses ---------------------------------------------------------------

// Every status the README documents, as the number it gives: 0 finished, 2 a
// file that cannot be opened (or an unknown option), 3 console input ended,
// 128 + n after signal n (sent while the population search runs).
TEST(StreamsBinary, ExitStatusesAreTheDocumentedNumbers) {
  {
    TempDir dir;
    EXPECT_EQ(run_binary(SESSION).status, 0);
    EXPECT_EQ(run_binary(batch("rep.txt", "missing.txt")).status, 2);
    EXPECT_EQ(run_binary("", {"--no-such-option"}).status, 2);
    EXPECT_EQ(run_binary("1\n").status, 3);
  }
  for (int sig : {SIGHUP, SIGINT, SIGTERM}) {
    TempDir dir;
    BinaryOptions opt;
    opt.timeout_s = 60;
    opt.in_child = [sig] {
      const pid_t program = getpid();
      if (fork() == 0) {
        for (int fd = 0; fd <= 2; ++fd) close(fd);
        usleep(300000);  // the search is under way
        kill(program, sig);
        _exit(0);
      }
    };
    auto r = run_binary(POPULATION, opt);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.signal, 0) << "signal " << sig << " killed it instead of ending it";
    EXPECT_EQ(r.status, sig == SIGHUP ? 129 : sig == SIGINT ? 130 : 143);
  }
}

}  // namespace
}  // namespace kvam
