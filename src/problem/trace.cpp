/*
 * Turns evaluation requests and population generations into CSV rows, gathered in memory and
 * written out in large pieces. A run goes from begin_run through objective, constraint and
 * generation calls to end_run. An objective request is not written at once but held as pending, so
 * that constraint values at the same point, arriving before or after it, can still supply its
 * violation. The next request or the end of the run then sends it out.
 */
#include "problem/trace.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iostream>

#include "common/exit.h"
#include "common/methods.h"
#include "common/shared_state.h"

namespace kvam {

namespace {
// Rows collect here until this much is waiting: the population search's
// default run writes about 195,000 rows of 30 coordinates (some 130 MB), and
// one write per megabyte keeps the system calls out of the search's time.
constexpr std::size_t BUFFER_LIMIT = std::size_t{1} << 20;
// A request counts as feasible for --trace-every when its violation is at
// most this (tools/plot-trace's default tolerance: problems with equalities
// are never met exactly).
constexpr double FEASIBLE_VIOLATION = 1e-6;

const char* variable_metric_name(int vm) {
  switch (vm) {
    case 1: return "Broyden";
    case 2: return "projective Newton";
    case 3: return "Pearson 2";
    case 4: return "Pearson 3";
    case 5: return "Davidon-Fletcher-Powell";
    case 6: return "steepest descent";
    default: return "variable metric";
  }
}

std::string base_name(const SharedState& s) {
  switch (s.BASE) {
    case 2:
      return s.POWELL_MODE == 2 ? "Powell with extrapolation" : "Powell without extrapolation";
    case 3: return variable_metric_name(s.VM_METHOD);
    case 5: return "Goldstein-Price";
    case 6: return "Fletcher-Reeves";
    default: return "base " + std::to_string(s.BASE);
  }
}
}  // namespace

// The method table decides first. In the fallback the order of the tests matters: GG_FLAG is
// looked at before PENALTY_FLAG, so with both at 1 the gradient name wins.
std::string method_name(const SharedState& s) {
  if (const MethodRow* r =
          method_row(s.METHOD, s.BASE, s.VM_METHOD, s.POWELL_MODE, s.PENALTY_FLAG, s.GG_FLAG))
    return std::string(r->name);
  // Cells that no dialogue writes (tests set them directly).
  if (s.METHOD == 1) return "flexible tolerance";
  if (s.METHOD == 5) return "gradient-random search";
  if (s.GG_FLAG == 1) return "method of gradients/" + base_name(s);
  if (s.PENALTY_FLAG == 1) return "penalty/" + base_name(s);
  return base_name(s);
}

// ---- CsvFile -------------------------------------------------------------------

std::unique_ptr<CsvFile> CsvFile::create(const std::string& path, std::string& error) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    error = std::strerror(errno);
    return nullptr;
  }
  // The rows are gathered in buf_; the stream's own buffer would only copy
  // them a second time.
  std::setvbuf(f, nullptr, _IONBF, 0);
  // The constructor is private, so std::make_unique could not call it.
  return std::unique_ptr<CsvFile>(new CsvFile(f, path));
}

CsvFile::CsvFile(std::FILE* f, std::string path) : f_(f), path_(std::move(path)) {
  // The limit is tested only at the end of a row, so the buffer can pass it by part of a row; the
  // extra 4096 characters usually absorb that without a reallocation.
  buf_.reserve(BUFFER_LIMIT + 4096);
}

// An exception leaving a destructor would terminate the process, so ProgramExit stops here; flush
// has printed its message by then.
CsvFile::~CsvFile() {
  try {
    flush();
  } catch (const ProgramExit&) {
  }
  std::fclose(f_);
}

std::string CsvFile::format(double x) {
  char text[32];
  auto [end, ec] = std::to_chars(text, text + sizeof text, x);
  (void)ec;  // 32 characters hold every double's shortest form
  return std::string(text, end);
}

// Every field calls this exactly once before its text: the first of a row gets no comma, and
// end_row resets the state.
void CsvFile::separator() {
  if (row_open_) buf_.push_back(',');
  row_open_ = true;
}

void CsvFile::field(std::string_view text) {
  separator();
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    buf_.append(text);
    return;
  }
  // A quote inside the text is doubled: a"b becomes "a""b".
  buf_.push_back('"');
  for (char c : text) {
    if (c == '"') buf_.push_back('"');
    buf_.push_back(c);
  }
  buf_.push_back('"');
}

void CsvFile::field(double x) {
  separator();
  char text[32];
  auto [end, ec] = std::to_chars(text, text + sizeof text, x);
  (void)ec;
  buf_.append(text, end);
}

void CsvFile::field(long long n) {
  separator();
  // The longest value, -9223372036854775808, takes 20 characters.
  char text[24];
  auto [end, ec] = std::to_chars(text, text + sizeof text, n);
  (void)ec;
  buf_.append(text, end);
}

void CsvFile::empty_field() { separator(); }

void CsvFile::raw_fields(std::string_view fields) {
  separator();
  buf_.append(fields);
}

void CsvFile::end_row() {
  buf_.append("\r\n");
  row_open_ = false;
  if (buf_.size() >= BUFFER_LIMIT) write_out();
}

void CsvFile::write_out() {
  // After a failure later rows are dropped instead of being tried again.
  if (failed_) buf_.clear();
  if (buf_.empty()) return;
  std::size_t n = std::fwrite(buf_.data(), 1, buf_.size(), f_);
  if (n != buf_.size()) {
    // errno is saved first because the calls below may change it. Clearing the buffer and setting
    // failed_ before the throw keeps the destructor's flush from writing or reporting a second
    // time.
    int err = errno;
    buf_.clear();
    failed_ = true;
    std::cerr << "kvam: trace file \"" << path_ << "\": cannot write: " << std::strerror(err)
              << '\n';
    throw ProgramExit{EXIT_FATAL};
  }
  buf_.clear();
}

void CsvFile::flush() {
  write_out();
  if (failed_) return;
  if (std::fflush(f_) != 0) {
    failed_ = true;
    std::cerr << "kvam: trace file \"" << path_ << "\": cannot write: " << std::strerror(errno)
              << '\n';
    throw ProgramExit{EXIT_FATAL};
  }
}

// ---- Trace -----------------------------------------------------------------------

Trace::Trace(std::unique_ptr<CsvFile> file) : file_(std::move(file)) {}

Trace::~Trace() = default;

void Trace::header(int nvar) {
  // Only the first call counts; the nvar of later runs does not change the columns.
  if (header_written_) return;
  header_written_ = true;
  for (const char* name : {"run", "method", "request", "kind", "objective", "violation"})
    file_->field(std::string_view(name));
  for (int i = 1; i <= nvar; ++i) file_->field("x" + std::to_string(i));
  file_->end_row();
}

void Trace::begin_run(std::string_view method, int nvar, bool with_last_request) {
  // Must come before the counters change, so that the old run's held row goes out under its own
  // run number.
  if (in_run_) end_run();
  header(nvar);
  in_run_ = true;
  ++run_;
  request_ = 0;
  have_best_ = false;
  held_generation_ = 0;
  generation_key_.clear();
  method_ = method;
  // Otherwise the held request and the last constraint values stay, and a constraint call inside
  // the run can still complete that row.
  if (!with_last_request) {
    pending_ = false;
    last_n_ = 0;
  }
}

void Trace::end_run() {
  if (!in_run_) return;
  emit_pending(true);
  if (held_generation_ != 0) generation_row(held_generation_);
  in_run_ = false;
  // Constraint values of this run must not attach to a request of the next one at the same point.
  last_n_ = 0;
  file_->flush();
}

// Exact comparison without a tolerance; a point with a NaN coordinate matches nothing, not even
// itself.
bool Trace::same(const Point& a, const Point& b, int n) {
  for (int i = 1; i <= n; ++i)
    if (a(i) != b(i)) return false;
  return true;
}

// The flags tell a sum of 0 from a kind not evaluated. A repeated evaluation replaces the sum and
// does not add to it.
void Trace::attach(Violation& v, bool inequality, double sum) const {
  if (inequality) {
    v.ineq = true;
    v.ineq_sum = sum;
  } else {
    v.eq = true;
    v.eq_sum = sum;
  }
}

void Trace::objective(const Point& x, int n, double f, bool computed) {
  // Outside a run the earlier request is simply overwritten.
  if (in_run_) emit_pending();
  pending_ = true;
  pending_computed_ = computed;
  pending_n_ = n;
  pending_f_ = f;
  for (int i = 1; i <= n; ++i) pending_x_(i) = x(i);
  pending_v_ = last_n_ == n && same(last_x_, x, n) ? last_v_ : Violation{};
}

void Trace::inequalities(const Point& x, int n, std::span<const double> g) {
  double sum = 0.0;
  // For g = 2, -0.5, -1 the sum is 1.5. A NaN is let through on purpose and makes the whole sum
  // NaN.
  for (double v : g)
    if (v < 0.0 || std::isnan(v)) sum = sum - v;
  record_sum(x, n, true, sum);
}

void Trace::equalities(const Point& x, int n, std::span<const double> h) {
  double sum = 0.0;
  for (double v : h) sum = sum + std::fabs(v);
  record_sum(x, n, false, sum);
}

void Trace::record_sum(const Point& x, int n, bool inequality, double sum) {
  // A new point discards both sums; at the same point the other kind's sum is kept, so the two can
  // arrive in either order.
  if (!(last_n_ == n && same(last_x_, x, n))) {
    last_n_ = n;
    for (int i = 1; i <= n; ++i) last_x_(i) = x(i);
    last_v_ = Violation{};
  }
  attach(last_v_, inequality, sum);
  if (pending_ && pending_n_ == n && same(pending_x_, x, n)) attach(pending_v_, inequality, sum);
}

void Trace::emit_pending(bool last) {
  if (!pending_) return;
  pending_ = false;
  // Counted before the thinning below, so skipped requests leave gaps in the numbers.
  ++request_;
  // The violation needs every kind of constraint the problem has.
  const Violation& v = pending_v_;
  const bool constrained = neq_ > 0 || nineq_ > 0;
  // With both kinds present and only the inequalities seen, the violation stays unknown: the field
  // is empty and the point cannot count as feasible.
  bool known = constrained && (neq_ == 0 || v.eq) && (nineq_ == 0 || v.ineq);
  double total = 0.0;
  if (known) total = (nineq_ > 0 ? v.ineq_sum : 0.0) + (neq_ > 0 ? v.eq_sum : 0.0);
  if (every_ > 1) {
    // Kept: requests 1, K + 1, 2K + 1 ..., every new best feasible point and
    // the run's last request.
    const bool feasible = !constrained || (known && total <= FEASIBLE_VIOLATION);
    // A NaN is kept out because no later value would compare less than it. An equal value is not a
    // new best.
    const bool best = feasible && !std::isnan(pending_f_) && (!have_best_ || pending_f_ < best_);
    if (best) {
      have_best_ = true;
      best_ = pending_f_;
    }
    // With K = 3 requests 1, 4, 7 pass, since (4 - 1) % 3 is 0.
    if (!last && !best && (request_ - 1) % every_ != 0) return;
  }
  CsvFile& f = *file_;
  f.field(static_cast<long long>(run_));
  f.field(std::string_view(method_));
  f.field(static_cast<long long>(request_));
  f.field(std::string_view(pending_computed_ ? "computed" : "reused"));
  f.field(pending_f_);
  if (known)
    f.field(total);
  else
    f.empty_field();
  for (int i = 1; i <= pending_n_; ++i) f.field(pending_x_(i));
  f.end_row();
}

void Trace::generation(int number, double best, std::span<const double> x) {
  if (!in_run_) return;
  // The value, the violation 0 and the point: formatted again only when the
  // best member changed (compared bit for bit, so that -0.0 and NaN count).
  const std::size_t n = x.size() + 1;
  // The key is the best value followed by the point. begin_run empties it, so a run's first
  // generation always differs and gets a row.
  bool same = generation_key_.size() == n &&
              std::memcmp(generation_key_.data(), &best, sizeof(double)) == 0 &&
              std::memcmp(generation_key_.data() + 1, x.data(), x.size() * sizeof(double)) == 0;
  if (!same) {
    generation_key_.assign(1, best);
    generation_key_.insert(generation_key_.end(), x.begin(), x.end());
    generation_text_ = CsvFile::format(best) + ",0";
    for (double v : x) {
      generation_text_.push_back(',');
      generation_text_ += CsvFile::format(v);
    }
  }
  // With --trace-every K: generations 1, K + 1 ..., every change of the best
  // member (the best so far: the search keeps it) and the last generation.
  if (every_ > 1 && same && (number - 1) % every_ != 0) {
    // A later skipped generation replaces this one. generation_text_ still fits it, because only
    // unchanged members are held.
    held_generation_ = number;
    return;
  }
  generation_row(number);
}

void Trace::generation_row(int number) {
  // Any written row makes an earlier held generation obsolete: with K = 10 and no change, 2 to 10
  // are held in turn and 11 clears them.
  held_generation_ = 0;
  CsvFile& f = *file_;
  f.field(static_cast<long long>(run_));
  f.field(std::string_view(method_));
  f.field(static_cast<long long>(number));
  f.field(std::string_view("generation"));
  f.raw_fields(generation_text_);
  f.end_row();
}

void Trace::close() {
  end_run();
  // Without any run the file still gets its six fixed columns, with no coordinates.
  if (!header_written_) header(0);
  file_->flush();
}

}  // namespace kvam
