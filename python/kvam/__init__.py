"""КВАМ's optimization methods from Python.

    import kvam
    r = kvam.minimize(fun, x0, method="flexible-tolerance",
                      bounds=[(-2, 2), (-2, 2)],
                      constraints=[{"type": "ineq", "fun": lambda x: 2 - x @ x}])
    print(r.x, r.fun, r.success, r.stop)

The conventions are SciPy's (scipy.optimize.minimize): bounds as (low, high)
pairs with None for no bound, or a scipy.optimize.Bounds; constraints as
dicts {"type": "ineq" | "eq", "fun": g, "args": (...)} with g(x) >= 0 for an
inequality, g returning a number or a vector; the result an OptimizeResult
(a plain attribute dict when SciPy is not installed).  options takes the
parameter names of `kvam solve --set` (see parameters(): "conver",
"penalty-stages", "max-evaluations", ...), with "_" for "-" allowed.

The methods run without the GIL; each call of a Python function takes it.
An exception raised in fun, a constraint or the callback ends the run and is
raised again by minimize; Ctrl-C ends the run with KeyboardInterrupt.
"""

import math
import numbers

import numpy as np

from . import _core

__all__ = ["minimize", "solve_all", "methods", "parameters", "OptimizeResult"]
__version__ = _core.__version__

try:
    from scipy.optimize import OptimizeResult
except ImportError:  # SciPy is optional: the same attribute dict
    class OptimizeResult(dict):
        """A dict whose keys are also attributes."""

        def __getattr__(self, name):
            try:
                return self[name]
            except KeyError as e:
                raise AttributeError(name) from e

        __setattr__ = dict.__setitem__
        __delattr__ = dict.__delitem__

        def __repr__(self):
            return "\n".join(f"{k:>12}: {v!r}" for k, v in self.items())

        def __dir__(self):
            return list(self.keys())

MAX_VARIABLES = 50
MAX_CONSTRAINTS = 100

def methods():
    """Every method: a list of dicts with id, name, and the problems it takes
    (general: with constraints; unconstrained: without; equalities; needs_box:
    every variable bounded on both sides)."""
    return [dict(m) for m in _core.methods()]


def parameters():
    """Every parameter that options may set: a list of dicts with name,
    meaning, default and allowed."""
    return [dict(p) for p in _core.parameters()]


def _x0_array(x0):
    try:
        x = np.array(x0, dtype=float)
    except (TypeError, ValueError) as e:
        raise ValueError(f"x0 must be a sequence of numbers: {e}") from None
    if x.ndim > 1:
        raise ValueError(f"x0 must be one-dimensional, not of shape {x.shape}")
    x = np.atleast_1d(x)
    if x.size == 0:
        raise ValueError("x0 must hold at least one number")
    if x.size > MAX_VARIABLES:
        raise ValueError(f"x0 holds {x.size} numbers: the methods take at most {MAX_VARIABLES} variables")
    if not np.all(np.isfinite(x)):
        bad = int(np.flatnonzero(~np.isfinite(x))[0])
        raise ValueError(f"x0[{bad}] is {x[bad]}: the start must be finite")
    return x


def _bound_value(v, side, i, infinite):
    if v is None:
        return infinite
    try:
        f = float(v)
    except (TypeError, ValueError):
        raise ValueError(f"bounds: the {side} bound of x[{i}] is {v!r}, not a number or None") from None
    if math.isnan(f):
        raise ValueError(f"bounds: the {side} bound of x[{i}] is nan")
    return f


def _bounds_lists(bounds, n):
    """(lower, upper) as lists of n floats, -inf / inf for no bound."""
    if bounds is None:
        return [-math.inf] * n, [math.inf] * n
    if hasattr(bounds, "lb") and hasattr(bounds, "ub"):  # scipy.optimize.Bounds
        try:
            lb = np.broadcast_to(np.asarray(bounds.lb, dtype=float), (n,))
            ub = np.broadcast_to(np.asarray(bounds.ub, dtype=float), (n,))
        except ValueError:
            raise ValueError(f"bounds: the Bounds' lb and ub must hold one value or {n}, as x0 does") from None
        pairs = list(zip(lb.tolist(), ub.tolist()))
    else:
        try:
            pairs = list(bounds)
        except TypeError:
            raise ValueError("bounds must be a sequence of (low, high) pairs or a scipy.optimize.Bounds") from None
        if len(pairs) != n:
            raise ValueError(f"bounds holds {len(pairs)} pairs for {n} variables")
    lower, upper = [], []
    for i, p in enumerate(pairs):
        try:
            lo, hi = p
        except (TypeError, ValueError):
            raise ValueError(f"bounds[{i}] must be a (low, high) pair, not {p!r}") from None
        lo = _bound_value(lo, "lower", i, -math.inf)
        hi = _bound_value(hi, "upper", i, math.inf)
        if lo == math.inf or hi == -math.inf:
            raise ValueError(f"bounds[{i}] = ({lo}, {hi}) leaves no value for x[{i}]")
        if lo > hi:
            raise ValueError(f"bounds[{i}]: the lower bound {lo} is above the upper bound {hi}")
        lower.append(lo)
        upper.append(hi)
    return lower, upper


def _constraint_lists(constraints, x0):
    """The inequalities and equalities as lists of (fun, args, size): each
    constraint is called once at x0 to learn how many values it gives."""
    if constraints is None:
        constraints = ()
    if isinstance(constraints, dict):
        constraints = (constraints,)
    try:
        constraints = list(constraints)
    except TypeError:
        raise ValueError("constraints must be a dict or a sequence of dicts {'type': 'ineq' | 'eq', 'fun': g}") from None
    ineq, eq = [], []
    for i, c in enumerate(constraints):
        if not isinstance(c, dict):
            raise ValueError(f"constraints[{i}] must be a dict {{'type': 'ineq' | 'eq', 'fun': g}}, not {type(c).__name__}")
        kind = c.get("type")
        if kind not in ("ineq", "eq"):
            raise ValueError(f"constraints[{i}]['type'] must be 'ineq' or 'eq', not {kind!r}")
        fun = c.get("fun")
        if not callable(fun):
            raise ValueError(f"constraints[{i}]['fun'] must be callable")
        unknown = set(c) - {"type", "fun", "args", "jac"}
        if unknown:
            raise ValueError(f"constraints[{i}] has keys the methods do not use: {sorted(unknown)}")
        args = c.get("args", ())
        if not isinstance(args, tuple):
            args = (args,)
        value = np.asarray(fun(x0.copy(), *args), dtype=float)
        if value.ndim > 1:
            raise ValueError(f"constraints[{i}]['fun'] must return a number or a vector, not shape {value.shape}")
        size = int(value.size)
        if size == 0:
            raise ValueError(f"constraints[{i}]['fun'] returned no value")
        (ineq if kind == "ineq" else eq).append((fun, args, size, i))
    return ineq, eq


def _option_text(name, v):
    if isinstance(v, bool):
        return "yes" if v else "no"
    if isinstance(v, numbers.Integral):
        return str(int(v))
    if isinstance(v, numbers.Real):
        return repr(float(v))
    if isinstance(v, str):
        return v
    if isinstance(v, (list, tuple, np.ndarray)):
        return ",".join(_option_text(name, e) for e in np.asarray(v, dtype=float).ravel().tolist())
    raise ValueError(f"options[{name!r}] must be a number or a text, not {type(v).__name__}")


def _options_list(options):
    """The options as (name, text) pairs for the parameter table, "_" read as
    "-"; the table refuses an unknown name or value."""
    if options is None:
        return []
    if not isinstance(options, dict):
        raise ValueError("options must be a dict of parameter names and values")
    settings = []
    for key, v in options.items():
        if not isinstance(key, str):
            raise ValueError(f"options: the name {key!r} is not a text")
        settings.append((key.replace("_", "-"), _option_text(key, v)))
    return settings


def _description(fun, x0, method, bounds, constraints, options, args, problem):
    desc = {"method": method, "settings": _options_list(options)}
    if problem is not None:
        if fun is not None or bounds is not None or constraints:
            raise ValueError("problem: give either problem='FILE' or fun with its bounds and constraints, not both")
        desc["problem"] = str(problem)
        desc["start"] = None if x0 is None else _x0_array(x0).tolist()
        return desc
    if not callable(fun):
        raise ValueError("fun must be callable (or give problem='FILE')")
    if x0 is None:
        raise ValueError("x0 is needed with fun")
    x = _x0_array(x0)
    if not isinstance(args, tuple):
        args = (args,)
    lower, upper = _bounds_lists(bounds, x.size)
    ineq, eq = _constraint_lists(constraints, x)
    count = sum(c[2] for c in ineq) + sum(c[2] for c in eq)
    count += sum(1 for v in lower if v != -math.inf) + sum(1 for v in upper if v != math.inf)
    if count > MAX_CONSTRAINTS:
        raise ValueError(f"constraints: {count} constraints with the bounds; the methods take at most {MAX_CONSTRAINTS}")
    desc.update(problem=None, fun=fun, args=args, start=x.tolist(), lower=lower, upper=upper,
                ineq=ineq, eq=eq)
    return desc


# The stop reasons that end a run early at the user's word.
_LIMIT_STOPS = ("max-evaluations", "max-seconds")
_USER_STOPS = ("cancelled", "signal", "key")


def _result(d):
    """The result of one run in SciPy's names (x, fun, success, status,
    message, nfev, nit, maxcv) and the run's own."""
    r = OptimizeResult()
    r["x"] = np.array(d["x"], dtype=float)
    r["fun"] = d["objective"]
    r["success"] = d["success"]
    stop = d["stop"]
    if d["success"]:
        r["status"] = 0
    elif stop in _LIMIT_STOPS:
        r["status"] = 1
    elif stop in _USER_STOPS:
        r["status"] = 3
    else:
        r["status"] = 2
    if d["success"]:
        message = f"{d['name']}: ended by its own test ({stop}), feasible"
    elif not d["feasible"] and stop not in _LIMIT_STOPS + _USER_STOPS:
        message = f"{d['name']}: ended ({stop}) at a point that violates the constraints by {d['max_violation']:.3g}"
    else:
        message = f"{d['name']}: ended ({stop})"
    r["message"] = message
    r["nfev"] = d["objective_evaluations"]
    r["nit"] = d["iterations"]
    r["maxcv"] = d["max_violation"]
    for k, v in d.items():
        if k not in ("x",):
            r.setdefault(k, v)
    r["constraints"] = np.array(d["constraints"], dtype=float)
    return r


def minimize(fun=None, x0=None, method="flexible-tolerance", bounds=None, constraints=(), options=None,
             callback=None, args=(), problem=None):
    """Minimizes fun(x, *args) from x0 with one of КВАМ's methods (methods()
    lists the ids), or the problem of a problem file or library (problem=).

    Returns an OptimizeResult with x, fun, success, status (0 success, 1 a
    limit of options ended the run, 2 it ended otherwise, 3 callback or
    interrupt), message, nfev, nit, maxcv (largest violation), stop (the stop
    reason), feasible, constraints (the values at x: equalities, then
    inequalities with the bounds), method and parameters (every parameter
    the run used).

    callback(intermediate_result), if given, is called once per iteration
    (at the first objective request after the method's iteration count has
    moved; every trial of the gradient-random search) with an OptimizeResult
    holding that request's x and fun, nit and nfev; returning True ends the
    run.
    """
    if not isinstance(method, str):
        raise ValueError(f"method must be a method id (kvam.methods()), not {method!r}")
    if callback is not None and not callable(callback):
        raise ValueError("callback must be callable")
    desc = _description(fun, x0, method, bounds, constraints, options, args, problem)
    make = OptimizeResult if callback is not None else None
    return _result(_core.run(desc, callback, make))


def solve_all(fun=None, x0=None, bounds=None, constraints=(), options=None, args=(), problem=None, jobs=None):
    """Every method that takes the problem, run at once on `jobs` threads (by
    default one per core; the runs of Python functions, which would only take
    turns at the GIL, one after another), as a list of results sorted
    feasible first, then by objective, then by evaluations."""
    if jobs is not None and (isinstance(jobs, bool) or not isinstance(jobs, numbers.Integral) or not 1 <= jobs <= 1024):
        raise ValueError(f"jobs must be a whole number from 1 to 1024, not {jobs!r}")
    desc = _description(fun, x0, "all", bounds, constraints, options, args, problem)
    return [_result(d) for d in _core.solve_all(desc, jobs or 0)]
