// The result reports: QPT1 (iteration summary of the base methods), QPT2
// (final summary of every run, and the final point), QRINGR (violation sum
// of the method of gradients) and QRITET with its entries QRITEX, QRITE1,
// QRITE2 (a listing of the current point with its values).
#include "report/reports.h"

#include <cmath>
#include <vector>

#include "common/shared_state.h"
#include "criterion/criterion.h"
#include "problem/problem.h"
#include "textio/text.h"

namespace kvam {

namespace {
}  // namespace

Reports::Reports(SharedState& st, Text& tx, Problem& pr, Criterion& cr)
    : s(st), t(tx), problem(pr), criterion(cr) {}

void Reports::echo(std::string_view layout, std::initializer_list<Item> items) {
  echo(layout, std::span<const Item>(items.begin(), items.size()));
}

void Reports::echo(std::string_view layout, std::span<const Item> items) {
  const Layout& l = layout_of(layout);
  t.write(s.OUT_UNIT, l, items);
  if (s.OUT_UNIT != DISPLAY) t.write(CONSOLE, l, items);
  if (s.OUT_UNIT == DISPLAY) t.write(LOG, l, items);
}

// The value reported beside the point x: the run's criterion there (the
// objective for the method of gradients).
// Mend: a method that gave up, was stopped or fell back kept in FC (F0) the value of another
// point, and the summary printed it beside the coordinates of x (with the method of gradients
// even beside a point never evaluated) → when the criterion at x, computed without an
// evaluation, is not the value held, x is evaluated (counted and traced) and its value reported.
void Reports::settle(const Point& x, double& f) {
  const int phase = s.PHASE;
  if (s.GG_FLAG == 1) s.PHASE = 1;
  if (criterion.value_at(x, f) != f) {
    const int stop = s.STOP_FLAG, diverged = s.STOP_DIVERGED;
    s.STOP_FLAG = 0;
    criterion.QUN(x, f);
    if (stop == 1) {
      s.STOP_FLAG = stop;
      s.STOP_DIVERGED = diverged;
    }
  }
  s.PHASE = phase;
}

// QPT1: the summary of the base methods (Powell's in its own form).
void Reports::QPT1() {
  if (s.GG_FLAG == 1) QRINGR();
  if (s.METHOD != 1 && s.METHOD != 5 && s.BASE != 2) settle(s.XC, s.FC);
  if (s.BASE == 2 && s.METHOD != 1 && s.METHOD != 5) settle(s.X0, s.F0);
  if (s.METHOD != 1 && s.METHOD != 5 && s.BASE != 2) {
    std::vector<Item> items{Item::count(s.NITER), Item::count(s.NFCALL), Item::count(s.NDCALL), s.FC};
    append(items, s.XC, 1, s.NX);
    echo("(/,/,' ЧИСЛО ИТЕРАЦИЙ                 -',I6,/,' ЧИСЛО ВЫЧИСЛЕННЫХ ФУНКЦИЙ      -',I6,/,' ЧИСЛО ВЫЧИСЛЕННЫХ ПРОИЗВОДНЫХ  -',I6,/,' ЗНАЧЕНИЕ ФУНКЦИИ КАЧЕСТВА      -',E16.8,/,' КООРДИНАТЫ ВЕКТОРА ПОИСКА :',/,(1X,4E17.7))",
         items);
  }
  if (s.BASE == 2 && s.NITER == 0) s.NITER = 1;
  if (s.BASE == 2) {
    std::vector<Item> items{Item::count(s.NITER), Item::count(s.NFCALL), s.F0};
    append(items, s.X0, 1, s.NX);
    echo("(/,/,' ЧИСЛО ИТЕРАЦИЙ                 -',I6,/,' ЧИСЛО ВЫЧИСЛЕННЫХ ФУНКЦИЙ      -',I6,/,' ЗНАЧЕНИЕ ФУНКЦИИ КАЧЕСТВА      -',D24.15,/,' КООРДИНАТЫ ВЕКТОРА ПОИСКА :',/,(1X,3D26.15))",
         items);
  }
}

// QPT2: the final summary; leaves the result of the run in X0 (start
// choice 3 of the next run reuses it).
void Reports::QPT2(int& POWELL_MODE) {
  if (s.PENALTY_FLAG == 1 && s.GG_FLAG == 0)
    echo("(/,1X,'ЧИCTOE ЗHAЧEHИE КРИТЕРИЯ KAЧЕСТВА B  М Ш Ф  РАВНО   ',E12.5)", {s.CVAL(s.IOBJ)});
  if (s.METHOD == 1) {
    std::vector<Item> items{Item::count(s.NITER), Item::count(s.NFCALL), s.FPOLY(s.LOWX)};
    append(items, s.POLY, s.LOWX, 1, s.NX);
    echo("(/,/,' ЧИСЛО ИТЕРАЦИЙ                 -',I6,/,' ЧИСЛО ВЫЧИСЛЕННЫХ ФУНКЦИЙ      -',I6,/,' ЗНАЧЕНИЕ ФУНКЦИИ КАЧЕСТВА      -',D23.15,/,' КООРДИНАТЫ ВЕКТОРА ПОИСКА :',/,(1X,3D26.15))",
         items);
  }
  if (s.METHOD == 5) {
    std::vector<Item> items{Item::count(s.NFCALL), s.FRESULT};
    append(items, s.X0, 1, s.NX);
    echo("(/,' ЧИCЛO BЫЧИСЛЕННЫХ ФУНКЦИЙ KAЧЕСТВА B   М Г С П   -',I6,/,' ЗНАЧЕНИЕ ФУНКЦИИ КАЧЕСТВА   - ',E17.7,/,' KOOPДИHATЫ BEKTOPA ПOИCKA:',/,(1X,4E17.7))",
         items);
  }
  if (s.BASE == 2) {
    if (POWELL_MODE == 2) echo("(' ИCПOЛЬЗOBAЛCЯ METOД ПAУЭЛЛA C ЭKCTPAПOЛЯЦИEЙ')");
    if (POWELL_MODE == 1) echo("(' ИCПOЛЬЗOBAЛCЯ METOД ПAУЭЛЛA БEЗ ЭKCTPAПOЛЯЦИИ')");
  }
  if (s.METHOD != 1) {
    if (s.LINE_MODE == 1) echo("(/,/,' ИCПOЛЬЗOBAЛCЯ MACШTAБИPOBAHHЫЙ OДHOMEPHЫЙ ПOИCK',2(/))");
    if (s.LINE_MODE == 2) echo("(/,/,' ИCПOЛЬЗOBAЛCЯ HEMACШTAБИPOBAHHЫЙ OДHOMEPHЫЙ ПOИCK',2(/))");
  }
  // Mend: a run stopped by an objective beyond 1e30 was reported as stopped by the user → the
  // notice only when the user asked (the 10**30 line has told the other cause).
  if (s.STOP_FLAG == 1 && s.STOP_DIVERGED != 1)
    echo("(/,1X,'!*!*!   OПTИMИЗAЦИЯ ПPEKPAЩEHA ПO TPEБOBAHИЮ ПOЛЬЗOBATEЛЯ   !*!*!')");
  int stop = s.STOP_FLAG;
  const int diverged = s.STOP_DIVERGED;
  s.STOP_FLAG = 0;
  if (s.FINAL_RUN == 1) s.FINAL_REPORT = 1;
  for (int i = 1; i <= s.NX; ++i) {
    s.XEVAL(i) = s.XC(i);
    if (s.METHOD == 1) s.XEVAL(i) = s.POLY(s.LOWX, i);
    if (s.BASE == 2 || s.METHOD == 5) s.XEVAL(i) = s.X0(i);
    s.X0(i) = s.XEVAL(i);
  }
  if (s.FINAL_REPORT == 1) problem.QROBLM(3);
  s.STOP_FLAG = stop;
  s.STOP_DIVERGED = diverged;
}

// QRINGR: the violation sum at the final point of the method of gradients.
void Reports::QRINGR() {
  s.KQ = s.NVERT;
  for (int i = 1; i <= s.NVAR; ++i) s.XEVAL(i) = s.XC(i);
  criterion.QUMR();
  double v = std::sqrt(s.SVIOL);
  t.write(s.OUT_UNIT, "(/,1X,'CУMMA HAPУШEHHЫX OГPAHИЧЕНИЙ B OПTИMАЛЬНОЙ TOЧKE ',/,' ПO METОДУ OБOБЩEHHOГО ГРАДИЕНТА РАВНА  ',E12.5)",
          {v});
  if (s.MCRIT == 0) {
    problem.QROBLM(3);
    s.FC = s.CVAL(s.IOBJ);
  }
}

void Reports::QRITEX() { QRITET(0); }
void Reports::QRITE1() { QRITET(1); }
void Reports::QRITE2() { QRITET(2); }

// QRITET: the point in XEVAL with its objective (sel 0 evaluates it, sel 2
// takes CVAL(IOBJ) as it stands, sel 1 leaves it out), its constraint values
// and the objective count; to OUT_UNIT only.
void Reports::QRITET(int sel) {
  if (sel == 0) problem.QROBLM(3);
  if (sel == 0 || sel == 2)
    t.write(s.OUT_UNIT, "(/,1X,'ЗHAЧEHИE OБЬEKTHOЙ ФУHKЦИИ = ',D24.15)", {s.CVAL(s.IOBJ)});
  std::vector<Item> items;
  append(items, s.XEVAL, 1, s.NVAR);
  t.write(s.OUT_UNIT, layout_of("(' TEKУЩИE BEKTOPЫ CЛEДУЮЩИE',/,(1X,3D26.15))"), items);
  if (s.NEQ != 0) {
    problem.QROBLM(1);
    items.clear();
    append(items, s.CVAL, 1, s.NEQ);
    t.write(s.OUT_UNIT, layout_of("(' ЗHAЧEHИЯ OГPAHИЧEHИЙ TИПA PABEHCTB',/,(1X,3D26.15))"), items);
  }
  if (s.NINEQ != 0) {
    problem.QROBLM(2);
    items.clear();
    append(items, s.CVAL, s.IQ_FIRST, s.MP);
    t.write(s.OUT_UNIT, layout_of("(' ЗHAЧEHИЯ OГPAHИЧEHИЙ TИПA HEPABEHCTB',/,(1X,3D26.15))"), items);
  }
  t.write(s.OUT_UNIT, "(' ЧИCЛO BЫЧИCЛEHHЫX ФУHKЦИЙ=',I5,/)", {Item::count(s.NFCALL)});
}

}  // namespace kvam
