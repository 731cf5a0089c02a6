// The dialogue optimization system's driver: the start-up questions, the run
// loop with its per-run questions and the method dialogues.  It starts the
// run through the run layer (run/runner.h).
#pragma once

#include <string>

#include "common/array.h"

namespace kvam {

struct SharedState;
class Text;
class Problem;
class UserProblem;
class Prompts;
class Reports;
class Runner;

class Driver {
 public:
  Driver(SharedState& s, Text& t, Problem& problem, Prompts& prompts, Reports& reports,
         Runner& runner);
  // QPTIM: entry of the dialogue system; ends the program itself when the
  // user answers 0 (finish) to the continue-or-finish question.
  [[noreturn]] void QPTIM();

  // ---- parts of the run, reachable for tests ---------------------------------
  void startup();           // start-up: title, problem type, sizes (once)
  bool fits(const UserProblem& u) const;  // the size answer describes u
  void run_pass();          // one pass of the run loop (finishing ends the program)
  void QDPROD(int& mode, int& CONT_ANS);

  // ---- method dialogues --------------------------------------------------
  void QDONLP();            // general problem
  void QDNLPB();            // problem without constraints
  void QDNLP0(int& mode, int& METHOD, int& BASE, int& VM_METHOD, int& answer);
  void QDNETA(int& mode, int& VM_METHOD);
  void QDPRIN(int& mode, int& PRINT_MODE, int& method_answer);
  void QDMASH(int& mode, int& LINE_MODE);
  void QDICON(int& mode, int& POWELL_MODE);
  void QDSEAR(int& mode, int& STEP_MODE, double& STEP0);
  void QDCHIS(int& mode, int& DERIV_MODE, double& PRED);
  void QDPROI(int& mode, int& PROBLEM_TYPE, int& DERIV_AVAIL, int& DERIV_MODE);

 private:
  void reset_method_choice();  // the method cells the two dialogues clear
  void start_point();
  [[noreturn]] void finish();
  bool open_named_file(int unit, const std::string& name, bool report);

  SharedState& s;
  Text& t;
  Problem& problem;
  Prompts& prompts;
  Reports& reports;
  Runner& runner;

  // Private cells that outlive a run: the method answers of the two
  // dialogues and the base-method answer of the general one.
  int general_answer_ = 0;
  int base_answer_ = 0;
  int unconstrained_answer_ = 0;
};

}  // namespace kvam
