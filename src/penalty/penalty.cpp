#include "penalty/penalty.h"

#include <vector>

#include "penalty/texts.h"
#include "shell/kvam.h"

namespace kvam {

Penalty::Penalty(Kvam& kv) : k(kv), s(kv.s), t(kv.text) {}

void Penalty::echo(std::string_view layout, std::initializer_list<Item> items) {
  t.write(s.OUT_UNIT, layout, items);
  if (s.OUT_UNIT != 2) t.write(CONSOLE, layout, items);
  if (s.OUT_UNIT == 2) t.write(4, layout, items);
}

void Penalty::iteration_line(int unit, int n, double f, const Point& x) {
  std::vector<Item> items{Item(n), Item(s.NFCALL), Item(s.NDCALL), Item(f)};
  for (int i = 1; i <= s.NX; ++i) items.emplace_back(x(i));
  t.write(unit, layout_of(penalty_text::ITER_LINE), items);
}

void Penalty::iteration_line_echo(int n, double f, const Point& x) {
  iteration_line(s.OUT_UNIT, n, f, x);
  if (s.OUT_UNIT != 2) iteration_line(CONSOLE, n, f, x);
  if (s.OUT_UNIT == 2) iteration_line(4, n, f, x);
}

}  // namespace kvam
