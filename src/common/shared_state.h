// The process-wide cells that more than one subsystem reads or writes, under
// the names every routine uses.  All cells start at zero; the few with another
// initial value get it here.  A plain struct: no behaviour.
#pragma once

#include <cstdint>

#include "common/array.h"
#include "common/run_end.h"

namespace kvam {

struct SharedState {
  // ---- start-up answers and run mode -------------------------------------
  int MODE_ANS = 0;     // 1 dialogue system, 2 population search
  int EVAL_JOINT = 0;   // 1 objective computed with the constraints, 2 apart
  int RUN_MODE = 0;     // 777 dialogue system, 1 population search
  int ERR_QEGIN = 0;    // error flag of the start-up questions (written only)

  // ---- built-in problem tables -------------------------------------------
  Point XLO0, XHI0, XPROG;   // built-in bounds and start point
  Point XLO, XHI, XST, XREL; // filled by QODBBD

  // ---- evaluation (problem routines) -------------------------------------
  Point XEVAL;          // point evaluated by QROBLM
  // Equalities, inequalities, objective at IOBJ = NEQ + NINEQ + 1.
  // Mend: with the 100 constraints the size question admits, the objective would lie past the
  // table → it has slot 101.
  Vec<double, MAXVAL + 1> CVAL;
  int NHCALL = 0;       // constraint-routine calls since program start
  int NKCALL = 0;       // objective-routine calls since program start
  int NINCALL = 0;      // inequality count for the debug file (reset per run)
  int NEQCALL = 0;      // equality count for the debug file (reset per run)
  Point XH, XJOINT, XK; // mapped points of the problem routines
  double FJOINT = 0.0;  // objective of the last constraint call, joint mode
  Values GH, GE;        // inequality / equality values of the problem routines
  double FOBJ = 0.0;    // objective returned to QROBLM
  std::int16_t KEYCODE = 0;

  // Coordinate map of the population search's relative mode.
  int SCALE_ON = 0;
  Point SCALE, SHIFT;

  // ---- problem size and derived indices ----------------------------------
  int NVAR = 0, NEQ = 0, NINEQ = 0, NFUNC = 0, NCON = 0, NX = 0;
  int N1 = 0, N2 = 0, N3 = 0, N4 = 0, N5 = 0;
  int C5 = 0, C6 = 0, C7 = 0, C8 = 0, C9 = 0;
  int MP = 0, IQ_FIRST = 0, IQ_LAST = 0, IOBJ = 0;
  int NVERT = 0, NVERT1 = 0;
  double DIMF = 0.0;
  double GR1 = 0.0, GR2 = 0.0, GR3 = 0.0;
  int KQ = 0, KF = 0;

  // ---- dialogue control --------------------------------------------------
  int DIALOG_MODE = 0;  // 1 prompts shown, 0 batch
  int INPUT_SRC = 0;    // 1 console, 2 answer file
  int BATCH_UNIT = 0;   // channel of the answer file
  int CON_UNIT = 0;     // channel opened on the display
  int OUT_UNIT = 0;     // report device: 2 display, 3 file, 1 printer, 4 log
  int STOP_FLAG = 0;    // stop the current run
  // Why STOP_FLAG was last raised: 1 the objective went beyond 1e30 in
  // magnitude (the run diverged), 0 the user asked (a stop key).
  int STOP_DIVERGED = 0;
  int PROBLEM_TYPE = 0; // 1 general problem, 2 without constraints
  int DERIV_AVAIL = 0;
  int FINAL_RUN = 0;
  int FINAL_REPORT = 1;
  int CONT_ANS = 0;
  int PASS_MARK = 0;
  int START_MODE = 0;
  int FEAS_ON = 0;
  int GG_GO = 0;
  int MQUIT = 0;
  RunEnd RUN_END = RunEnd::None;  // how the current run ended, when a stop or the stages said so

  // ---- method choice and parameters --------------------------------------
  int METHOD = 0;       // 1 flexible tolerance, 5 gradient-random, 0 base methods
  int BASE = 0;         // 2 Powell, 3 variable metric, 5 Goldstein-Price, 6 Fletcher-Reeves
  int VM_METHOD = 0;
  int POWELL_MODE = 0;
  int GG_FLAG = 0;
  int PENALTY_FLAG = 0;
  int PHASE = 0;
  int KEEP_WEIGHTS = 0;
  int PARETO_ON = 0;
  Values PARETO;
  int DERIV_MODE = 0;
  double PRED = 0.0;
  int STEP_MODE = 0;
  double STEP0 = 0.0;
  int LINE_MODE = 0;
  int PRINT_MODE = 0;
  double MG_SWITCH = 0.0;
  double PEN_COEF = 0.0, PEN_OFFSET = 0.0, PEN_STAGES = 0.0, PEN_R = 0.0;
  int PEN_STAGE = 0;

  // ---- accuracy ------------------------------------------------------------
  double SIZE = 1.0;
  double CONVER = 1.0000000180025095e-35;  // the single-precision 1e-35
  double PHI = 0.0, PHIMIN = 0.0, STEP = 0.0;

  // ---- points, values and counters ---------------------------------------
  Point X0, XC;
  double SVIOL = 0.0;
  SlotVec RVIOL;
  PointTable POLY;
  PointTable XSIMP;
  Matrix HMAT;
  double F0 = 0.0, FC = 0.0, F2C = 0.0;
  Point GRADW;
  int NITER = 0, NFCALL = 0, NDCALL = 0;

  // ---- cells shared by the penalty methods ---------------------------------
  SlotVec TV;               // violation sums filed by QUMR under slot KQ
  double WOBJ = 0.0;        // weight of the objective term of QUN
  double WPEN = 0.0;        // weight of the violation term of QUN
  Point DIR;                // search direction of QEARCH
  Point SVEC;               // previous step: scale of the next line search
  int MFAIL = 0;            // 1: the direction searched is unpromising
  int MCRIT = 0;            // gradient method: 1 objective step, 0 constraint step
  int NBAD = 0;             // unpromising directions of the gradient method

  // ---- cells shared by the flexible tolerance method ---------------------
  int LOWX = 0;             // slot of the polyhedron's lowest vertex (final report)
  SlotVec FPOLY;            // objective value of each polyhedron slot

  // ---- cells shared by the gradient-random search ------------------------
  // Objective value of the search's last objective evaluation; at the end of
  // a run that of the best point, for the final report.
  double FRESULT = 0.0;

  // ---- cells shared by the population search -----------------------------

  SharedState() {
    XLO0.fill(-30.0);
    XHI0.fill(30.0);
    XPROG.fill(1.0);
  }
};

}  // namespace kvam
