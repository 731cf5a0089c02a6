// The main program: sets up the built-in problem tables, asks the two
// start-up questions and hands control to one of the two engines.
#pragma once

namespace kvam {

struct SharedState;
class Text;
class Prompts;
class Problem;
class Driver;
class Population;

class Shell {
 public:
  Shell(SharedState& s, Text& t, Problem& problem, Prompts& prompts, Driver& driver,
        Population& population);

  // QEGIN: the main program; never returns (ends with ProgramExit).
  [[noreturn]] void QEGIN();
  // QVFORT_G: one start-up prompt, line left open.
  void QVFORT_G(int n);
  // QODBBD: fills XLO, XHI, XST and XREL from the built-in tables.
  void QODBBD();
  // GEN_BEGIN_MIRT_KAS: runs the population search, then ends the program.
  [[noreturn]] void GEN_BEGIN_MIRT_KAS();
  // With a loaded problem: the line that names it and the size answer that
  // fits it, before the first question.
  void announce_problem();

  // The arguments handed to the population search.
  int GEN_NVAR = 30;        // variables
  int GEN_NCON = 60;        // constraints: two box constraints per variable
  int GEN_UNUSED = 60;      // not used by the search
  int MINIMIZE = 1;
  double CLOSE_PERCENT = 1.0;

 private:
  SharedState& s;
  Text& t;
  Problem& problem;
  Prompts& prompts;
  Driver& driver;
  Population& population;
};

}  // namespace kvam
