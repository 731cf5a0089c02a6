// An interactive shell on a real terminal: bash in a tmux session of its own,
// typed at with send-keys and read with capture-pane.  For the tests of what
// the program does under job control (Ctrl-Z, fg, bg, jobs started with &).
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "e2e/dialogue_texts.h"

namespace kvam::test {

// The pane of a tmux session, with `history` lines scrolled off above it.
inline std::string capture_pane(const std::string& session, int history) {
  std::string cmd = "tmux capture-pane -p " + (history > 0 ? "-S -" + std::to_string(history) + " " : std::string()) +
                    "-t " + session + " 2>/dev/null";
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
  }
  return out;
}

class ShellInTmux {
 public:
  ShellInTmux(const std::string& dir, const std::string& tag)
      : name_("kvam-" + tag + "-" + std::to_string(getpid())) {
    std::string cmd = "tmux new-session -d -s " + name_ + " -x 120 -y 40 -c '" + dir +
                      "' 'env -i PATH=/usr/bin:/bin TERM=xterm PS1=\"$ \" bash --norc --noprofile -i'";
    ok_ = std::system(cmd.c_str()) == 0;
  }
  ~ShellInTmux() { (void)std::system(("tmux kill-session -t " + name_ + " 2>/dev/null").c_str()); }
  bool ok() const { return ok_; }

  // The pane; with history, the lines scrolled off too.
  std::string screen(bool history = true) const { return capture_pane(name_, history ? 1000 : 0); }
  int count(const std::string& text) const { return test::count(screen(), text); }
  bool wait_count(const std::string& text, int n, int seconds = 10) const {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (count(text) >= n) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  bool wait_for(const std::string& text, int seconds = 10) const { return wait_count(text, 1, seconds); }
  // Literal text, then Enter unless told otherwise.
  void type(const std::string& text, bool enter = true) const {
    (void)std::system(("tmux send-keys -t " + name_ + " -l '" + text + "'").c_str());
    if (enter) key("Enter");
  }
  void key(const std::string& k) const { (void)std::system(("tmux send-keys -t " + name_ + " " + k).c_str()); }

 private:
  std::string name_;
  bool ok_ = false;
};

inline bool have_tmux() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

inline void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace kvam::test
