// The dialogue optimization system's driver: the start-up questions, the run
// loop with its per-run questions, the method dialogues, the method dispatch
// with the debug file, and the result reports.
#pragma once

#include <initializer_list>
#include <span>
#include <string_view>

#include "common/array.h"
#include "textio/item.h"

namespace kvam {

struct Kvam;
struct SharedState;
class Text;

class Driver {
 public:
  explicit Driver(Kvam& k);
  // QPTIM: entry of the dialogue system; ends the program itself when the
  // user answers 0 (finish) to the continue-or-finish question.
  [[noreturn]] void QPTIM();

  // The report echo rule: the record goes to OUT_UNIT, also to the console
  // when OUT_UNIT is not the display, and also to the log (channel 4) when
  // it is.
  void echo(std::string_view layout, std::initializer_list<Item> items = {});
  void echo(std::string_view layout, std::span<const Item> items);

  // ---- method dispatch ---------------------------------------------------
  void QDBEGI(int& NVAR, int& NFUNC, Point& X0, int& CONT_ANS, int& METHOD, int& BASE,
              int& POWELL_MODE, int& VM_METHOD);

  // ---- result reports ----------------------------------------------------
  void QPT1();
  void QPT2(int& POWELL_MODE);
  void QRINGR();
  void QRITEX();  // objective evaluated and listed, then the point
  void QRITE1();  // the point only
  void QRITE2();  // objective as it stands, then the point

  // ---- parts of the run, reachable for tests ---------------------------------
  void startup();           // start-up: title, problem type, sizes (once)
  void run_pass();          // one pass of the run loop (finishing ends the program)
  void QDPROD(int& mode, int& CONT_ANS);
  void derived_values();    // the derived indices and constants of a run
  void feasible_start();    // the feasible-start check of the gradient-random search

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
  void QRITET(int sel);
  void start_point();
  void method_start();
  [[noreturn]] void finish();

  Kvam& k;
  SharedState& s;
  Text& t;

  // Private cells that outlive a run: the method answers of the two
  // dialogues and the base-method answer of the general one.
  int general_answer_ = 0;
  int base_answer_ = 0;
  int unconstrained_answer_ = 0;
  // The debug file is written from program start; nothing switches it off.
  int debug_on_ = 1;
};

}  // namespace kvam
