// kvam_fuzz: the in-process fuzzer (libFuzzer) of whole sessions.  Its input
// bytes are the choices of the session generator, so every input is a
// session that follows the dialogue; a session past its work budget is
// abandoned, a silent one is caught by the fuzzer's -timeout.  To see the
// session an input makes: kvam_fuzz_sessions --from-bytes FILE.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <streambuf>
#include <string>

#include "fuzz/answer_writer.h"
#include "fuzz/fuzz_session.h"

namespace {
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The program's own diagnostics are expected endings of sessions.
  static kvam::fuzz::QuietDiagnostics quiet;
  std::string tmpl = (std::filesystem::temp_directory_path() / "kvam-fuzz-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  std::filesystem::current_path(tmpl);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kvam::fuzz::ByteChoices c(data, size);
  const kvam::fuzz::SessionPlan plan = kvam::fuzz::write_session(c);
  kvam::fuzz::run_plan(plan, kvam::fuzz::Budget{});
  return 0;
}
