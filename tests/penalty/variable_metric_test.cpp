#include <cmath>

#include "penalty/fixture.h"

namespace kvam {
namespace {

using test::cp866;
using test::MinimizerFixture;
using test::TempDir;

using H2 = std::array<double, 4>;  // (1,1), (1,2), (2,1), (2,2)

struct Updates : MinimizerFixture {
  void set_h(H2 h) {
    s.HMAT(1, 1) = h[0];
    s.HMAT(1, 2) = h[1];
    s.HMAT(2, 1) = h[2];
    s.HMAT(2, 2) = h[3];
  }
  H2 h() const { return {s.HMAT(1, 1), s.HMAT(1, 2), s.HMAT(2, 1), s.HMAT(2, 2)}; }
  void update(int mv) {
    switch (mv) {
      case 1: pen.QTBROY(); break;
      case 2: pen.QTNEWP(); break;
      case 3: pen.QTPES2(); break;
      case 4: pen.QTPES3(); break;
      case 5: pen.QTDAVI(); break;
    }
  }
};

TEST_F(Updates, FromTheIdentity) {
  const H2 I{1, 0, 0, 1};
  // y y' / y'y for y = (1, 2).
  const H2 newton{1 - 1.0 / 5, -2.0 / 5, -2.0 / 5, 1 - 4.0 / 5};
  struct Case {
    const char* what;
    double s1, s2, y1, y2;
    H2 want[5];  // Broyden, projective Newton, Pearson 2, Pearson 3, DFP
  };
  const Case cases[] = {
      {"s = y", 1, 2, 1, 2, {I, newton, I, I, I}},
      {"y = 0", 1, 2, 0, 0, {I, I, I, I, I}},
      // No move: s'y = 0 skips Pearson 2 and DFP; Broyden's z = -y still updates.
      {"s = 0", 0, 0, 1, 2, {newton, newton, I, newton, I}},
  };
  for (const Case& c : cases)
    for (int mv = 1; mv <= 5; ++mv) {
      set_h(I);
      s.SVEC = pt(c.s1, c.s2);
      pen.YVEC = pt(c.y1, c.y2);
      update(mv);
      H2 got = h();
      for (int e = 0; e < 4; ++e) EXPECT_DOUBLE_EQ(got[e], c.want[mv - 1][e]) << c.what << " MV " << mv;
    }
}

TEST_F(Updates, OrientationOfTheUnsymmetricCorrections) {
  // s = (1, 0), y = (1, 1): z = s - y = (0, -1).
  s.SVEC = pt(1, 0);
  pen.YVEC = pt(1, 1);
  set_h({1, 0, 0, 1});
  pen.QTPES2();  // H += z s' / s'y
  EXPECT_EQ(h(), (H2{1, 0, -1, 1}));
  set_h({1, 0, 0, 1});
  pen.QTPES3();  // H += z q' / q'y, q = H'y = (1, 1)
  EXPECT_EQ(h(), (H2{1, 0, -0.5, 0.5}));
  // Projective Newton on an unsymmetric H: p = Hy, q = H'y, H -= q p' / y'p.
  set_h({1, 1, 0, 1});
  pen.YVEC = pt(1, 0);
  pen.QTNEWP();
  EXPECT_EQ(h(), (H2{0, 1, -1, 1}));
}

// QIALL on a bowl of known minimum, without constraints; the display is the
// report device, so the log gets the echoed lines.
struct VariableMetric : MinimizerFixture {
  TempDir dir;
  void SetUp() override {
    MinimizerFixture::SetUp();
    ses.k->text.open(2, "CON", OpenMode::Replace, CodePage::CP866);
    ses.k->text.open(4, "DIALOUT2", OpenMode::Replace, CodePage::CP866);
    s.OUT_UNIT = 2;
    s.PRED = 1000.0;
    s.STEP_MODE = 12345;
    s.STEP0 = 1000.0;
    s.LINE_MODE = 2;
    s.GG_GO = 1;
    s.CONVER = 1.0000000180025095e-35;
    s.PHI = 0.1;
    criterion([](const Point& x) { return (x(1) - 1) * (x(1) - 1) + 10 * (x(2) + 2) * (x(2) + 2); });
  }
  // The start the stage control prepares.
  void start(double x1, double x2) {
    s.X0 = pt(x1, x2);
    ses.k->criterion.QUN(s.X0, s.F0);
    s.XC = pt(x1 + s.PHI / 10, x2 + s.PHI / 10);
    ses.k->criterion.QUN(s.XC, s.FC);
  }
};

TEST_F(VariableMetric, EveryVariantReachesTheMinimumOfABowl) {
  for (int mv = 1; mv <= 6; ++mv) {
    start(0.0, 0.0);
    pen.QIALL(mv);
    EXPECT_EQ(s.MQUIT, 0) << mv;
    EXPECT_NEAR(s.XC(1), 1.0, 1e-3) << mv;
    EXPECT_NEAR(s.XC(2), -2.0, 1e-3) << mv;
    EXPECT_GT(s.NITER, 0) << mv;
  }
}

TEST_F(VariableMetric, SteepestDescentKeepsTheIdentityAndSearchesAlongMinusTheGradient) {
  start(0.0, 0.0);
  int mv = 6;
  pen.QIALL(mv);
  EXPECT_EQ(s.HMAT(1, 1), 1.0);
  EXPECT_EQ(s.HMAT(1, 2), 0.0);
  EXPECT_EQ(s.HMAT(2, 1), 0.0);
  EXPECT_EQ(s.HMAT(2, 2), 1.0);
  for (int i = 1; i <= 2; ++i) EXPECT_EQ(s.DIR(i), -s.GRADW(i));
}

TEST_F(VariableMetric, HeadingsLegendAndLines) {
  start(0.0, 0.0);
  int mv = 5;
  pen.QIALL(mv);
  const std::string con = out();
  const std::string head =
      cp866("\r\n\r\n" + std::string(15, ' ') + "OПTИMИЗАЦИЯ ПO METOДУ ДЭBИДA-ФЛETЧEPA-ПAУЭЛЛA\r\n" +
            std::string(14, ' ') + "ЗAДAЧИ HEЛИHEЙHOГO ПPOГPAMMИPOBAHИЯ БEЗ OГPAHИЧEHИЙ\r\n\r\n");
  const std::string stars = std::string(12, ' ') + " " + std::string(47, '*') + "\r\n";
  const std::string legend =
      cp866("\r\n\r\n" + stars + std::string(12, ' ') + "         используемые обозначения               \r\n" +
            stars + std::string(12, ' ') + "    число итеpаций на текущий момент -  ИТЕР    \r\n" +
            std::string(12, ' ') + "    значение  функции качества       -  F       \r\n" +
            std::string(12, ' ') + "    число вычисленных функции        -  NF      \r\n" +
            std::string(12, ' ') + "    число вычисленных пpоизводных    -  ПРОИЗ   \r\n" +
            std::string(12, ' ') + "    кооpдинаты вектоpа поиска        -  х(i)    \r\n" + stars +
            "\r\n\r\n");
  // The start line shows the start point and its own value, 41 at (0, 0).
  const std::string first = cp866(" ИТЕР=     0  NF=     2  ПРОИЗ=     0  F= 0.4100000E+02\r\n"
                                  " х(i):    0.00000000E+00   0.00000000E+00\r\n");
  EXPECT_EQ(con.substr(0, head.size() + legend.size() + first.size()), head + legend + first);
  // The converged line goes to the log too; the headings as well, the legend not.
  ses.k->text.flush_all();
  const std::string log = dir.read("DIALOUT2");
  EXPECT_EQ(log.substr(0, head.size()), head);
  EXPECT_EQ(log.find(cp866("используемые")), std::string::npos);
  EXPECT_NE(log.find(cp866(" ИТЕР=")), std::string::npos);
}

TEST_F(VariableMetric, FirstSearchWithoutGainAbandonsTheRun) {
  criterion([](const Point&) { return 1.0; });
  start(0.0, 0.0);
  int mv = 5;
  pen.QIALL(mv);
  EXPECT_EQ(s.MQUIT, 1);
  EXPECT_EQ(s.NITER, 0);
}

// A criterion that is no number away from the start: the anti-gradient has
// undefined components, the search along it cannot tell that it was one and
// comes back without abandoning the run.  The run ends there instead of
// restarting along the same anti-gradient forever (the stop request after
// many evaluations only keeps a faulty run from hanging the test).
TEST_F(VariableMetric, UndefinedCriterionEndsTheRunInsteadOfRestartingForever) {
  for (int mv : {5, 6}) {
    seen.clear();
    s.STOP_FLAG = 0;
    criterion([this](const Point& x) {
      if (seen.size() > 5000) s.STOP_FLAG = 1;
      return x(1) == 0.0 && x(2) == 0.0 ? 1.0 : std::nan("");
    });
    start(0.0, 0.0);
    pen.QIALL(mv);
    EXPECT_EQ(s.MQUIT, 1) << mv;
    EXPECT_EQ(s.NITER, 0) << mv;
    EXPECT_LT(seen.size(), 100u) << mv;
  }
}

}  // namespace
}  // namespace kvam
