// The evaluation trace (`kvam --trace FILE.csv`): one CSV row per objective
// request of a dialogue-system run, from the method's start to the end of its
// reports, and one row per generation of the population search.
//
// Layout (RFC 4180: a header line, CR LF line ends, UTF-8, fields quoted only
// when they hold a comma, a quote or a line break):
//
//   run,method,request,kind,objective,violation,x1,...,xN
//
//   run        the run's number within the program execution, from 1
//   method     the method's English name (method_name below)
//   request    the objective request's number within the run, from 1; for
//              the population search the generation number
//   kind       "computed" (the objective routine ran), "reused" (joint mode:
//              the value of the constraint call at the same point was
//              handed back), "generation" (a population search row)
//   objective  the value handed back to the method
//   violation  the sum of the violated inequalities' amounts (-g where g < 0)
//              and of |h| over the equalities, from the constraint values,
//              when the constraints were evaluated at exactly this point
//              just before or after the request (before the next one); empty
//              otherwise.  Population rows give 0: a member is admitted only
//              when every constraint holds.
//   x1..xN     the point (the population search: the best member, in the
//              problem's own coordinates, also in the relative mode)
//
// Every double is written in the shortest form that reads back to the same
// double (std::to_chars); a NaN is "nan", infinities "inf" and "-inf".
// The rows go through a large buffer that is written out when full and at
// the end of every run; nothing is written while the trace is off.
#pragma once

#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/array.h"
#include "problem/gate.h"

namespace kvam {

struct SharedState;

// The English name of the method the dialogue chose, from METHOD, BASE,
// VM_METHOD, POWELL_MODE, PENALTY_FLAG and GG_FLAG.
std::string method_name(const SharedState& s);

// A CSV file written through a large buffer.
class CsvFile {
 public:
  // Creates or truncates `path`; nullptr and a reason in `error` on failure.
  static std::unique_ptr<CsvFile> create(const std::string& path, std::string& error);
  ~CsvFile();
  CsvFile(const CsvFile&) = delete;
  CsvFile& operator=(const CsvFile&) = delete;

  void field(std::string_view text);  // quoted where RFC 4180 asks for it
  void field(double x);                // shortest round-trip form
  void field(long long n);
  void empty_field();
  // Fields already formatted and separated by commas.
  void raw_fields(std::string_view fields);
  void end_row();
  // Writes the buffer out and flushes the file.  A failed write ends the
  // program with a diagnostic naming the file (status 2).
  void flush();
  const std::string& path() const { return path_; }

  // The shortest text that reads back as exactly x.
  static std::string format(double x);

 private:
  CsvFile(std::FILE* f, std::string path);
  void separator();
  void write_out();

  std::FILE* f_;
  std::string path_;
  std::string buf_;
  bool row_open_ = false;
  bool failed_ = false;  // a write failed: the diagnostic is out, the rest is dropped
};

class Trace final : public RequestObserver {
 public:
  explicit Trace(std::unique_ptr<CsvFile> file);
  ~Trace();

  // A run starts: rows from now on belong to run `run_number() + 1`.
  // `nvar` fixes the number of coordinate columns of the header, which is
  // written before the first run's first row.  With `with_last_request` the
  // last objective request made before the run (the start listing's, when
  // it stopped the run) becomes the run's first row.
  void begin_run(std::string_view method, int nvar, bool with_last_request = false);
  // The run's last row is written and the buffer flushed.
  void end_run();
  bool in_run() const { return in_run_; }
  int run_number() const { return run_; }
  // The next run is run n + 1: for a trace written in parts, a run each.
  void set_runs_before(int n) { run_ = n; }
  // A row of such a part (its fields as written, without the line end),
  // after the header of `nvar` coordinate columns.
  void part_row(int nvar, std::string_view fields) {
    header(nvar);
    file_->raw_fields(fields);
    file_->end_row();
  }

  // A request at the evaluation gate: the objective, the inequalities or
  // the equalities below.
  void request(int K, const Point& x, int n, std::span<const double> values, bool computed) override {
    if (K == 3) objective(x, n, values[0], computed);
    else if (K == 2) inequalities(x, n, values);
    else equalities(x, n, values);
  }
  // An objective request at x(1..n) that handed back f.
  void objective(const Point& x, int n, double f, bool computed);
  // Constraint values at x(1..n): inequalities (g >= 0 holds) or equalities.
  void inequalities(const Point& x, int n, std::span<const double> g);
  void equalities(const Point& x, int n, std::span<const double> h);
  // The sizes of the problem: which constraint kinds make up the violation.
  void set_constraints(int neq, int nineq) {
    neq_ = neq;
    nineq_ = nineq;
  }

  // One population search generation: its number, the best member's value
  // and point x[0..n-1].
  void generation(int number, double best, std::span<const double> x);

  // Ends an unfinished run and writes the header if nothing else was.
  void close();

  // --trace-every K: of each run only requests 1, K + 1, 2K + 1 ..., every
  // new best feasible point (violation at most 1e-6, or no constraints) and
  // the last request get a row, under their own request numbers; for the
  // population search generations 1, K + 1 ..., every change of the best
  // member and the last one.  K = 1: every request.
  void set_every(long long k) { every_ = k < 1 ? 1 : k; }

 private:
  struct Violation {
    bool ineq = false, eq = false;  // the parts that were evaluated
    double ineq_sum = 0.0, eq_sum = 0.0;
  };
  void header(int nvar);
  void emit_pending(bool last = false);
  void generation_row(int number);
  void attach(Violation& v, bool inequality, double sum) const;
  // The constraints' sum at x: kept as the last seen, and given to the row
  // held back when it is at the same point.
  void record_sum(const Point& x, int n, bool inequality, double sum);
  static bool same(const Point& a, const Point& b, int n);

  std::unique_ptr<CsvFile> file_;
  bool header_written_ = false;
  bool in_run_ = false;
  int run_ = 0;
  long long request_ = 0;
  std::string method_;
  int neq_ = 0, nineq_ = 0;
  long long every_ = 1;
  bool have_best_ = false;  // a feasible request was seen in this run
  double best_ = 0.0;       // the least objective of its feasible requests
  int held_generation_ = 0; // a generation not written (the last, if none follows)

  // The last objective request, written when the next one comes or the run
  // ends, so that a constraint evaluation right after it can still add the
  // violation.  Outside a run it is only held, for begin_run.
  bool pending_ = false;
  bool pending_computed_ = false;
  int pending_n_ = 0;
  double pending_f_ = 0.0;
  Point pending_x_;
  Violation pending_v_;

  // The population search keeps its best member for many generations: the
  // text of its value and point is formatted once and reused while it stays.
  std::vector<double> generation_key_;
  std::string generation_text_;

  // The constraint values last seen, at `last_x_`.
  int last_n_ = 0;
  Point last_x_;
  Violation last_v_;
};

}  // namespace kvam
