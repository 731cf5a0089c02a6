#include "support/session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace kvam::test {

TempDir::TempDir() {
  old_ = std::filesystem::current_path();
  std::string tmpl = (std::filesystem::temp_directory_path() / "kvam-test-XXXXXX").string();
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  path_ = buf.data();
  std::filesystem::current_path(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::current_path(old_, ec);
  std::filesystem::remove_all(path_, ec);
}

std::string slurp(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::string TempDir::read(const std::string& name) const { return slurp(path_ / name); }

bool TempDir::exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }

Session::Session(std::vector<std::string> lines) : con(std::move(lines)) {
  k = std::make_unique<Kvam>(con);
}

int Session::run_main() {
  return run([&] { k->shell.QEGIN(); });
}

namespace {

// Waits until the child has ended or the deadline has passed, without reaping
// it; true when it has ended.
bool wait_until_ended(pid_t pid, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == pid)
      return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    usleep(1000);
  }
}

// Ends the child's whole process group (the program and whatever it started).
void kill_group(pid_t pid) {
  kill(-pid, SIGKILL);
  kill(pid, SIGKILL);  // in case it had not yet made its own group
}

}  // namespace

BinaryResult run_binary(const std::string& input, const BinaryOptions& opt) {
  int in[2], out[2], err[2];
  if (pipe(in) || pipe(out) || pipe(err)) throw std::runtime_error("pipe failed");
  // Built before the fork: the child only makes system calls.
  std::string bin = KVAM_BINARY;
  std::vector<std::string> a = opt.args;
  std::vector<char*> argv;
  argv.push_back(bin.data());
  for (auto& s : a) argv.push_back(s.data());
  argv.push_back(nullptr);
  std::string dir = opt.dir.string();
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // A session of its own: no controlling terminal (the program must not touch
    // the tester's), and a process group the timeout can kill as a whole.
    setsid();
    for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    if (opt.close_stdin) close(0);
    if (opt.close_stdout) close(1);
    if (opt.close_stderr) close(2);
    if (chdir(dir.c_str()) != 0) _exit(127);
    if (opt.in_child) opt.in_child();
    execv(bin.c_str(), argv.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  signal(SIGPIPE, SIG_IGN);
  BinaryResult r;
  std::size_t written = 0;
  fcntl(in[1], F_SETFL, O_NONBLOCK);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(opt.timeout_s);
  bool out_open = true, err_open = true;
  int in_fd = in[1];
  if (input.empty() || opt.close_stdin) {
    close(in_fd);
    in_fd = -1;
  }
  while (out_open || err_open) {
    std::vector<pollfd> fds;
    if (out_open) fds.push_back({out[0], POLLIN, 0});
    if (err_open) fds.push_back({err[0], POLLIN, 0});
    if (in_fd >= 0) fds.push_back({in_fd, POLLOUT, 0});
    int ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count());
    if (ms <= 0) {
      r.timed_out = true;
      break;
    }
    if (poll(fds.data(), fds.size(), ms) < 0) continue;
    for (auto& p : fds) {
      if (!p.revents) continue;
      if (p.fd == in_fd) {
        ssize_t w = write(in_fd, input.data() + written, input.size() - written);
        if (w > 0) written += static_cast<std::size_t>(w);
        if (w < 0 || written == input.size()) {
          close(in_fd);
          in_fd = -1;
        }
        continue;
      }
      char buf[65536];
      ssize_t n = read(p.fd, buf, sizeof buf);
      if (n <= 0) {
        if (p.fd == out[0]) out_open = false;
        else err_open = false;
        continue;
      }
      std::string& to = p.fd == out[0] ? r.out : r.err;
      to.append(buf, static_cast<std::size_t>(n));
      if (p.fd == out[0] && r.out.size() >= opt.out_limit) {
        r.out.resize(opt.out_limit);
        close(out[0]);  // the reader goes away, as `head -c` does
        out[0] = -1;
        out_open = false;
      }
    }
  }
  if (in_fd >= 0) close(in_fd);
  if (out[0] >= 0) close(out[0]);
  close(err[0]);
  // The program may close its output and still run: the deadline holds for its
  // end too. Its group is killed before it is reaped, so no process it started
  // outlives the test.
  if (!wait_until_ended(pid, deadline)) r.timed_out = true;
  kill_group(pid);
  int st = 0;
  waitpid(pid, &st, 0);
  if (WIFEXITED(st)) {
    r.status = WEXITSTATUS(st);
  } else {
    r.signal = WTERMSIG(st);
    r.status = 128 + r.signal;
  }
  return r;
}

BinaryResult run_binary(const std::string& input, const std::vector<std::string>& args,
                        const std::filesystem::path& dir, int timeout_s) {
  BinaryOptions opt;
  opt.args = args;
  opt.dir = dir;
  opt.timeout_s = timeout_s;
  return run_binary(input, opt);
}

}  // namespace kvam::test
