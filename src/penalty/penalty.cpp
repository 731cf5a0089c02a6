/*
 * Binds the minimizers to the objects they work on and forwards their evaluations and report lines
 * to the criterion, text and report layers.
 */
#include "penalty/penalty.h"

#include <vector>

#include "common/shared_state.h"
#include "criterion/criterion.h"
#include "penalty/texts.h"
#include "report/reports.h"
#include "textio/text.h"

namespace kvam {

// Only references are kept, so all five objects must outlive this one.
Penalty::Penalty(SharedState& st, Text& tx, Problem& pr, Criterion& cr, Reports& rp)
    : s(st), t(tx), problem(pr), criterion(cr), reports(rp) {}

void Penalty::QUMR() { criterion.QUMR(); }
void Penalty::QUN(const Point& X, double& F) { criterion.QUN(X, F); }

void Penalty::echo(std::string_view layout, std::initializer_list<Item> items) {
  reports.echo(layout, items);
}

void Penalty::iteration_line(int unit, int n, double f, const Point& x) {
  // The order must fit ITER_LINE: three counts, the value, then the coordinates; NX = 2 gives six
  // items.
  std::vector<Item> items{Item::count(n), Item::count(s.NFCALL), Item::count(s.NDCALL), Item(f)};
  append(items, x, 1, s.NX);
  t.write(unit, layout_of(penalty_text::ITER_LINE), items);
}

void Penalty::iteration_line_echo(int n, double f, const Point& x) {
  // Same items as in iteration_line, because both fill ITER_LINE; change them together.
  std::vector<Item> items{Item::count(n), Item::count(s.NFCALL), Item::count(s.NDCALL), Item(f)};
  append(items, x, 1, s.NX);
  reports.echo(penalty_text::ITER_LINE, items);
}

}  // namespace kvam
