// The population (genetic) search of the built-in problem: warm-up
// population, tournament selection keeping the best, children by crossover
// with the best and spread-driven mutation, zero-area refinement, replacement
// of the worst member, and the report and bounds files.
#pragma once

#include <memory>
#include <string>

#include "common/array.h"
#include "textio/channels.h"

namespace kvam {

struct SharedState;
class Text;
class Problem;
class Trace;

// The fixed settings of the search.  The program always runs with these
// defaults (the search has no dialogue); tests run it with others.  The
// fractional values are single-precision constants of the original, written
// here as the doubles they widen to.
struct PopulationSettings {
  int START_SIZE = 100;        // size of the initial population
  int POP_SIZE = 10;           // working population from generation 1 on
  int GENERATIONS = 195000;
  int START_TRIES = 100000;    // most candidates tried for the initial population
  int START_POINT_FIRST = 0;   // 1: candidates from XREL until the first member
  int GROUP_SIZE = 10;         // a progress line per this many initial members
  int TOURNAMENT_SIZE = 2;
  int MUTATION_MODE = 2;       // 1 any gene, 2 only genes equal to the best
  int STEP_SOURCE = 1;         // u from 1 RANDOM, 2 QND, otherwise kept
  double P_TAKE_BEST = 0.8700000047683716;    // 0.87f
  double MUTATION_GATE = 0.8700000047683716;  // 0.87f
  double P_LOCAL = 0.8999999761581421;        // 0.9f
  double P_LOCAL_NEAR = 0.5;
  double ZERO_EPS = 9.999999974752427e-07;       // 1e-6f
  double ZERO_EPS_NEAR = 9.999999747378752e-05;  // 1e-4f
  int HISTORY_LENGTH = 5;      // generations over which the scatter is smoothed
  double JUMP_SCALE = 10.0;    // start value; keys 8 and 9 change it in a run
  int COORD_FORM = 1;          // listings: 1 actual value, 0 position in range
  int INTERIM_FILES = 0;       // 1: the two intermediate-array files, notices
  int RESULT_FILE = 0;         // 1: the per-generation population file
  int FINAL_REPORT = 1;        // 1: the best point at the end
  int SCALE_ON = 0;            // 1: relative integer coordinates
  int RELATIVE_STEPS = 100;    // steps across each range in the relative mode
  int BOUNDS_SOURCE = 1;       // 2: bounds read from "Z_MIRT_KASL"
};

// Capacities: members of N+1 doubles (objective last), scatter history slots.
inline constexpr int MAXMEMBER = 1000;
inline constexpr int MEMBER_WIDTH = MAXVAR + 1;
inline constexpr int MAXHISTORY = 1000;

// File names, as the users know them (UTF-8 on disk, 25 characters each).
inline constexpr const char* WARMUP_FILE = "z_РАЗГОН_      0 (17).txt";
inline constexpr const char* INTERIM_BEFORE_FILE = "z_ПРОМЕЖ_до    1 (18).txt";
inline constexpr const char* INTERIM_AFTER_FILE = "z_ПРОМЕЖ_после 2 (19).txt";
inline constexpr const char* RESULT_FILE_NAME = "z_РЕЗУЛ_итер   3 (20).txt";
inline constexpr const char* TARGET_FILE = "z_ЦЕЛЬ         4 (21).txt";
inline constexpr const char* BOUNDS_FILE = "Z_MIRT_KASL";
inline constexpr const char* BOUNDS_OTL_FILE = "Z_MIRT_KASL_otl";

class Population {
 public:
  Population(SharedState& s, Text& t, Problem& problem);
  ~Population();

  // GENET_ALGOR: runs the whole search with `settings`; N variables, M
  // constraints (QROBLH fills g(1..M)), the third integer is not read,
  // minimize = 0 maximizes, close_percent is the MEAN_GAP threshold of the
  // near-convergence mutation.  A missing or short bounds file ends the
  // program with the text layer's diagnostic.
  void GENET_ALGOR(int& N, int& M, int& unused, int& minimize, double& close_percent);

  // GEN_CHILD: builds CHILD(1..N) from PARENT and BEST, gene by gene.
  // Returns false when key 1 asked to stop (the child is unfinished).
  bool GEN_CHILD();
  // GEN_SCATTER: per-variable scatter of INTERIM, smoothed over the history;
  // notices of the variables that need refinement.
  void GEN_SCATTER();

  PopulationSettings settings;
  // False: the report files and the bounds files are written to the null
  // device (a run of the C++ interface without the files of fixed name).
  bool write_files = true;

  // ---- working cells of a run (read by tests) -----------------------------
  using Members = Table<double, MAXMEMBER + 1, MEMBER_WIDTH>;
  struct Arrays {
    // One row more than the capacity for the tournament's index (see select()).
    Members POP, INTERIM, PARENTS;
    Table<double, MAXVAR, MAXHISTORY> SCATTER_HISTORY;  // variable, slot
  };
  std::unique_ptr<Arrays> a;  // allocated once, with the object

  int N = 0, M = 0;
  int MINIMIZE = 1;
  double CLOSE_PERCENT = 1.0;
  Vec<int, MAXVAR> INTEGER_VAR;
  Point XLO_START, XHI_START;  // bounds this run started from (relative mode)
  Point VAR_RANGE, VAR_SCATTER;
  Vec<double, MEMBER_WIDTH> BEST, PARENT, CHILD;
  double MEAN_GAP = 0.0, AREA_PARAMETER = 0.0;
  double LOCAL_PROB = 0.0, ZERO_LIMIT = 0.0;
  double JUMP = 10.0;  // JUMP_SCALE at run time
  double U = 0.0;      // the mutation's uniform number, kept between genes
  int ACCEPTED = 0, GROUPS = 0, DUPLICATES = 0, GENERATION = 0;

  // ---- the steps of GENET_ALGOR, in their order (public for tests) ---------
  void read_bounds();       // 1. bounds from "Z_MIRT_KASL"
  void relative_mode();     // 2. SCALE, SHIFT, relative integer bounds
  void open_files();        // 3. the report files of this run
  void warm_up();           // 4.-7. initial population, ranking, shortfall, report
  void select(int range);   // 8.1 tournament selection into INTERIM
  void statistics();        // 8.2 MEAN_GAP, VAR_RANGE, AREA_PARAMETER
  bool offspring();         // 8.4 children; false on a stop request
  void end_of_run(bool have_best);  // 9. final listing, counters, bounds files
  // The bubble sort of every ranking (ascending, equal values kept in order).
  void sort_members(Members& m, int n);

 private:
  void warm_up_report();
  void write_bounds();
  void list_members(int unit, const Members& m, int n, const char* obj_label,
                    const char* coord_label);
  bool feasible(const Values& g) const;
  void trace_generation(Trace& trace);
  std::string file(const char* name) const { return write_files ? name : "/dev/null"; }

  SharedState& s;
  Text& t;
  Problem& problem;
  Point x_;                 // candidate point
  Values g_;                // its constraint values
};

}  // namespace kvam
