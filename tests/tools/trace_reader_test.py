"""The trace reading of tools/: plot_trace.read_trace (an empty violation
field is "not evaluated", not 0), the best value so far that plot-trace draws,
and the violation column of compare-methods' table (each result's own).  On small fixtures written here; no matplotlib needed.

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


class Table(unittest.TestCase):
    def result(self, name, objective, violation):
        return {"name": name, "objective": objective, "max_violation": violation, "evaluations": 10,
                "objective_requests": 11, "seconds": 0.5, "stop": "converged", "x": [1.0, 2.0]}

    def test_the_violation_column_is_each_results_own(self):
        lines = compare_methods.table([self.result("flexible tolerance", 17.25, 0.125),
                                       self.result("penalty/Broyden", 3.5, "inf")], None, True)
        rows = [line.split("  ") for line in lines.splitlines()[2:]]
        cells = [[c.strip() for c in row if c.strip()] for row in rows]
        self.assertEqual(cells[0][:3], ["flexible tolerance", "17.25", "0.125"])
        self.assertEqual(cells[1][:3], ["penalty/Broyden", "3.5", "inf"])

    def test_no_violation_column_without_constraints(self):
        head = compare_methods.table([self.result("Powell without extrapolation", 1.0, 0.0)], None, False)
        self.assertNotIn("violation", head.splitlines()[0])


if __name__ == "__main__":
    unittest.main()
