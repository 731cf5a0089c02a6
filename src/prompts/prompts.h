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

// Where a question gets its answer.  The dialogue asks it on the console or
// reads the answer file (Prompts); a run described in advance answers the
// questions a method asks in the middle of its run from that description.
class Questions {
 public:
  virtual ~Questions() = default;

  // How a question deviates from the usual pattern.
  struct Options {
    bool always_show = false;   // the question is shown in batch mode too
    bool console_only = false;  // the answer is always read on the console
  };

  // Fills the targets of message `msg` with an answer that `valid` accepts.
  virtual void ask(int msg, std::span<const Target> targets, const std::function<bool()>& valid,
                   Options opt) = 0;
  // QDOSHI: an answer was refused after the fact (the flag is set to 1).
  virtual void QDOSHI(int& flag) = 0;

  void ask(int msg, std::initializer_list<Target> targets, const std::function<bool()>& valid,
           Options opt) {
    ask(msg, std::span<const Target>(targets.begin(), targets.size()), valid, opt);
  }
  void ask(int msg, std::initializer_list<Target> targets, const std::function<bool()>& valid) {
    ask(msg, targets, valid, Options{});
  }
};

class Prompts : public Questions {
 public:
  Prompts(SharedState& s, Text& t);

  // QVFORT: writes message n to the console (never to the report device).
  // Numbers without a message write nothing.
  void QVFORT(int n);
  // QDOSHI: writes message 23 (the input-error notice) and sets the flag to 1.
  void QDOSHI(int& flag) override;

  // Asks message `msg` until the answer is readable and `valid` accepts it:
  // the question is shown in dialogue mode only; the answer comes from the
  // console or from the answer file; an unreadable answer (or the end of the
  // answer file) switches to dialogue mode on the console and asks again; a
  // value outside the allowed set prints the input-error notice, switches to
  // the console and asks again.
  using Questions::ask;
  void ask(int msg, std::span<const Target> targets, const std::function<bool()>& valid,
           Options opt) override;

 private:
  SharedState& s;
  Text& t;
};

// The questions of the methods go to the dialogue, or to the source a run
// layer puts in its place for one run.
class QuestionSwitch : public Questions {
 public:
  explicit QuestionSwitch(Questions& dialogue) : dialogue_(dialogue), to_(&dialogue) {}
  // The source of the next questions; null: the dialogue again.
  void use(Questions* q) { to_ = q ? q : &dialogue_; }

  using Questions::ask;
  void ask(int msg, std::span<const Target> targets, const std::function<bool()>& valid,
           Options opt) override {
    to_->ask(msg, targets, valid, opt);
  }
  void QDOSHI(int& flag) override { to_->QDOSHI(flag); }

 private:
  Questions& dialogue_;
  Questions* to_;
};

}  // namespace kvam
