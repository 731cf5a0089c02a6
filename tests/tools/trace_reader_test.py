"""The trace reading of tools/: plot_trace.read_trace (an empty violation
field is "not evaluated", not 0), the best value so far that plot-trace draws,
and compare_methods.result_row (the violation column from the row at the
result that has one).  On small fixtures written here; no matplotlib needed.

    trace_reader_test.py REPOSITORY
"""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(sys.argv.pop(1) if len(sys.argv) > 1 else ".", "tools"))
import compare_methods  # noqa: E402
import plot_trace  # noqa: E402

HEADER = "run,method,request,kind,objective,violation,x1,x2\r\n"


def trace(rows):
    f = tempfile.NamedTemporaryFile("w", suffix=".csv", delete=False, newline="")
    f.write(HEADER + "".join(r + "\r\n" for r in rows))
    f.close()
    return f.name


class ReadTrace(unittest.TestCase):
    def test_an_empty_violation_is_not_evaluated_and_0_is_feasible(self):
        path = trace([
            "1,flexible tolerance,1,computed,5,,0.5,0.5",
            "1,flexible tolerance,2,computed,4,0,0.25,0.5",
            "1,flexible tolerance,3,computed,3,2.5,0.25,0.25",
            "2,Powell without extrapolation,1,computed,7,,1,1",
        ])
        try:
            runs = plot_trace.read_trace(path)
        finally:
            os.unlink(path)
        self.assertEqual([r.number for r in runs], [1, 2])
        self.assertEqual(runs[0].violations, [None, 0.0, 2.5])
        self.assertEqual(runs[0].objectives, [5.0, 4.0, 3.0])
        self.assertTrue(runs[0].constrained)
        # A run without a single evaluated violation has no constraints.
        self.assertEqual(runs[1].violations, [None])
        self.assertFalse(runs[1].constrained)


class BestSoFar(unittest.TestCase):
    def run_of(self, objectives, violations):
        r = plot_trace.Run(1, "flexible tolerance")
        r.requests = list(range(1, len(objectives) + 1))
        r.objectives = objectives
        r.violations = violations
        return r

    def test_keeps_the_lowest_value_so_far(self):
        r = self.run_of([3.0, 1.0, 2.0, 0.5, 4.0], [None] * 5)
        self.assertEqual(r.best_feasible(1e-6), ([1, 2, 3, 4, 5], [3.0, 1.0, 1.0, 0.5, 0.5]))

    def test_counts_only_feasible_requests_from_the_first_on(self):
        # Unevaluated and too violated requests do not count; NaN never does.
        r = self.run_of([9.0, 1.0, 5.0, float("nan"), 2.0, 6.0], [None, 0.5, 0.0, 0.0, 1e-7, 0.0])
        self.assertEqual(r.best_feasible(1e-6), ([3, 4, 5, 6], [5.0, 5.0, 2.0, 2.0]))


class ResultRow(unittest.TestCase):
    def test_the_row_at_the_result_with_a_violation(self):
        rows = [
            "1,m,1,computed,5,0.5,0.5,0.5".split(","),
            "1,m,2,computed,4,0.125,1,2".split(","),
            "1,m,3,computed,3,,1.0000000001,2".split(","),
            "1,m,4,computed,8,0,3,3".split(","),
        ]
        row = compare_methods.result_row(rows, [1.0, 2.0])
        self.assertEqual(row[2], "2")
        self.assertEqual(row[5], "0.125")

    def test_the_last_row_at_the_result_when_none_has_a_violation(self):
        rows = [
            "1,m,1,computed,5,,1,2".split(","),
            "1,m,2,computed,4,,1,2".split(","),
            "1,m,3,computed,3,,7,7".split(","),
        ]
        self.assertEqual(compare_methods.result_row(rows, [1.0, 2.0])[2], "2")
        self.assertIsNone(compare_methods.result_row(rows, [5.0, 5.0]))


if __name__ == "__main__":
    unittest.main()
