#include <gtest/gtest.h>

#include <cmath>

#include "support/session.h"

namespace kvam {
namespace {

using test::cp866;
using test::Session;

struct InverseFixture : ::testing::Test {
  Session ses;
  SharedState& s = ses.k->s;
  Penalty& p = ses.k->penalty;
  Matrix A;
  int sing = -1;
  void SetUp() override {
    s.OUT_UNIT = CONSOLE;
    s.PRINT_MODE = 1;
  }
  void invert(int n) {
    ses.run([&] { p.QYMINV(A, n, sing); });
  }
};

const char* const kSingular = "MATPИЦA ИHBEPCИИ HE OПPEДEЛEHA  QIMINV";

TEST_F(InverseFixture, TwoByTwoExample) {
  A(1, 1) = 2.0;
  A(1, 2) = 1.0;
  A(2, 1) = 1.0;
  A(2, 2) = 3.0;
  invert(2);
  EXPECT_EQ(sing, 0);
  EXPECT_DOUBLE_EQ(A(1, 1), 0.6);
  EXPECT_DOUBLE_EQ(A(1, 2), -0.2);
  EXPECT_DOUBLE_EQ(A(2, 1), -0.2);
  EXPECT_DOUBLE_EQ(A(2, 2), 0.4);
  EXPECT_EQ(ses.con.transcript, "");
}

// The second-difference matrix (2 on the diagonal, -1 beside it) has the
// inverse min(i, j) (n + 1 - max(i, j)) / (n + 1).  Its lower triangle is
// filled with rubbish: only the upper one may be read.
TEST_F(InverseFixture, LargerSymmetricMatrixFromItsUpperTriangle) {
  const int n = 7;
  for (int i = 1; i <= n; ++i) {
    A(i, i) = 2.0;
    if (i < n) A(i, i + 1) = -1.0;
    for (int j = 1; j < i; ++j) A(i, j) = 1000.0 + i * j;
  }
  invert(n);
  ASSERT_EQ(sing, 0);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      double want = double(std::min(i, j) * (n + 1 - std::max(i, j))) / (n + 1);
      EXPECT_NEAR(A(i, j), want, 1e-13) << i << "," << j;
    }
}

// Diagonal pivoting cannot start on a zero diagonal, invertible or not; a
// singular matrix runs out of pivots on the way.
TEST_F(InverseFixture, NoPivotLeftIsSingularWithMessageInPrintModeOne) {
  struct Case {
    double a11, a12, a22;
  };
  for (Case c : {Case{0.0, 1.0, 0.0}, Case{1.0, 1.0, 1.0}}) {
    for (int mode : {1, 2}) {
      ses.con.transcript.clear();
      s.PRINT_MODE = mode;
      A.fill(0.0);
      A(1, 1) = c.a11;
      A(1, 2) = A(2, 1) = c.a12;
      A(2, 2) = c.a22;
      invert(2);
      EXPECT_EQ(sing, 1);
      EXPECT_EQ(ses.con.transcript, mode == 1 ? cp866(std::string(" ") + kSingular) + "\r\n" : "");
    }
  }
}

TEST_F(InverseFixture, OrderOneAndNegativePivots) {
  A(1, 1) = -4.0;
  invert(1);
  EXPECT_EQ(sing, 0);
  EXPECT_EQ(A(1, 1), -0.25);

  // Indefinite: the pivot is chosen by magnitude.
  A.fill(0.0);
  A(1, 1) = 1.0;
  A(1, 2) = 2.0;
  A(2, 2) = -3.0;
  invert(2);
  ASSERT_EQ(sing, 0);
  // inverse of [[1, 2], [2, -3]] = [[3, 2], [2, -1]] / 7
  EXPECT_NEAR(A(1, 1), 3.0 / 7, 1e-15);
  EXPECT_NEAR(A(1, 2), 2.0 / 7, 1e-15);
  EXPECT_NEAR(A(2, 1), 2.0 / 7, 1e-15);
  EXPECT_NEAR(A(2, 2), -1.0 / 7, 1e-15);
}

}  // namespace
}  // namespace kvam
