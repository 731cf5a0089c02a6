// The built program kept running while a test talks to it: answers written
// to it a piece at a time, its output waited for, then a kill or its end.
// Standard input and output are pipes, or one pseudo-terminal (which is then
// also the program's controlling terminal).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace kvam::test {

class LiveProgram {
 public:
  LiveProgram(const std::vector<std::string>& args, const std::filesystem::path& dir, bool terminal) {
    signal(SIGPIPE, SIG_IGN);
    int in[2] = {-1, -1}, out[2] = {-1, -1};
    if (terminal) {
      struct winsize ws = {40, 120, 0, 0};
      pid_ = forkpty(&pty_, nullptr, nullptr, &ws);
      if (pid_ < 0) throw std::runtime_error("forkpty failed");
    } else {
      if (pipe(in) || pipe(out)) throw std::runtime_error("pipe failed");
      pid_ = fork();
      if (pid_ < 0) throw std::runtime_error("fork failed");
    }
    if (pid_ == 0) {
      if (!terminal) {
        setsid();  // no controlling terminal
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(out[1], 2);
        for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
      }
      if (chdir(dir.c_str()) != 0) _exit(127);
      std::vector<std::string> a = args;
      std::string bin = KVAM_BINARY;
      std::vector<char*> argv = {bin.data()};
      for (auto& s : a) argv.push_back(s.data());
      argv.push_back(nullptr);
      execv(bin.c_str(), argv.data());
      _exit(127);
    }
    if (terminal) {
      in_ = out_ = pty_;
    } else {
      close(in[0]);
      close(out[1]);
      in_ = in[1];
      out_ = out[0];
    }
  }
  ~LiveProgram() {
    if (pid_ > 0 && status_ < 0) {
      kill(-pid_, SIGKILL);  // its whole process group (it leads one of its own)
      wait_end();
    }
    if (in_ >= 0 && in_ != out_) close(in_);
    if (out_ >= 0) close(out_);
  }
  LiveProgram(const LiveProgram&) = delete;
  LiveProgram& operator=(const LiveProgram&) = delete;

  void send(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t w = ::write(in_, bytes.data() + done, bytes.size() - done);
      if (w <= 0) return;
      done += static_cast<std::size_t>(w);
    }
  }
  // Ends standard input (pipes only).
  void close_input() {
    if (in_ != out_ && in_ >= 0) close(in_);
    if (in_ != out_) in_ = -1;
  }

  // Reads output until `text` has appeared `times` times from `from` on;
  // false when the program ends or `seconds` pass first.
  bool wait_for(const std::string& text, int times = 1, int seconds = 30, std::size_t from = 0) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
      if (count(text, from) >= times) return true;
      int ms = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
      if (ms <= 0 || !read_some(ms)) return count(text, from) >= times;
    }
  }
  // Output so far.
  const std::string& out() const { return got_; }

  // Ends the program with `sig` (or waits for its own end when sig is 0);
  // returns the exit status, 128 + n after signal n.
  int end(int sig = 0, int seconds = 30) {
    if (sig) kill(pid_, sig);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      int st;
      pid_t r = waitpid(pid_, &st, WNOHANG);
      if (r == pid_) {
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        while (read_some(50)) {
        }
        return status_;
      }
      read_some(20);
    }
    kill(-pid_, SIGKILL);  // its whole process group (it leads one of its own)
    return wait_end();
  }
  pid_t pid() const { return pid_; }

 private:
  int count(const std::string& text, std::size_t from) const {
    int n = 0;
    for (std::size_t p = got_.find(text, from); p != std::string::npos; p = got_.find(text, p + text.size())) ++n;
    return n;
  }
  bool read_some(int ms) {
    struct pollfd p = {out_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return false;
    char buf[65536];
    ssize_t n = ::read(out_, buf, sizeof buf);
    if (n <= 0) return false;
    got_.append(buf, static_cast<std::size_t>(n));
    return true;
  }
  int wait_end() {
    int st = 0;
    waitpid(pid_, &st, 0);
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return status_;
  }

  pid_t pid_ = -1;
  int pty_ = -1, in_ = -1, out_ = -1;
  int status_ = -1;
  std::string got_;
};

}  // namespace kvam::test
