// The numbered questions and notices of the dialogue system, the input-error
// notice, and the one answer-checking pattern every question uses.
#pragma once

#include <functional>
#include <initializer_list>
#include <span>

#include "textio/item.h"

namespace kvam {

struct SharedState;
class Text;

class Prompts {
 public:
  Prompts(SharedState& s, Text& t);

  // QVFORT: writes message n to the console (never to the report device).
  // Numbers without a message write nothing.
  void QVFORT(int n);
  // QDOSHI: writes message 23 (the input-error notice) and sets the flag to 1.
  void QDOSHI(int& flag);

  // How a question deviates from the usual pattern.
  struct Options {
    bool always_show = false;   // the question is shown in batch mode too
    bool console_only = false;  // the answer is always read on the console
  };

  // Asks message `msg` until the answer is readable and `valid` accepts it:
  // the question is shown in dialogue mode only; the answer comes from the
  // console or from the answer file; an unreadable answer (or the end of the
  // answer file) switches to dialogue mode on the console and asks again; a
  // value outside the allowed set prints the input-error notice, switches to
  // the console and asks again.
  void ask(int msg, std::span<const Target> targets, const std::function<bool()>& valid,
           Options opt);
  void ask(int msg, std::initializer_list<Target> targets, const std::function<bool()>& valid,
           Options opt) {
    ask(msg, std::span<const Target>(targets.begin(), targets.size()), valid, opt);
  }
  void ask(int msg, std::initializer_list<Target> targets, const std::function<bool()>& valid) {
    ask(msg, targets, valid, Options{});
  }

 private:
  SharedState& s;
  Text& t;
};

}  // namespace kvam
