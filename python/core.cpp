// kvam._core: the methods of kvam/kvam.hpp for the Python package kvam
// (python/kvam/__init__.py), which checks and normalizes the arguments.
//
// The engine runs without the GIL; every call of a Python function (the
// objective, a constraint, the callback) takes it for the call alone.  The
// first Python exception, or a pending signal seen at a request (Ctrl-C:
// KeyboardInterrupt), is kept, the run is cancelled at its next request, no
// Python function is called again, and the exception is raised once the run
// has returned.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "kvam/kvam.hpp"
#include "solve/solve.h"

namespace py = pybind11;

namespace {

// One Python function of the problem with its extra arguments.
struct Callable {
  py::object fun;
  py::tuple args;
  int size = 1;       // values it returns
  std::string label;  // how a message names it: "fun", "constraints[2]['fun']"
};

// The Python side of one call of minimize or solve_all.
struct Bridge {
  Callable objective;
  std::vector<Callable> inequalities, equalities;
  py::object callback, make_result;  // callback(make_result(...)); none: no callback
  std::atomic<bool> cancel{false};
  std::atomic<bool> failed{false};
  std::atomic<bool> stopped{false};  // the callback asked for the end
  std::mutex error_lock;
  std::optional<py::error_already_set> error;  // the first one

  // Keeps the first error (the GIL is held) and cancels the run(s).
  void fail(py::error_already_set&& e) {
    {
      std::lock_guard<std::mutex> lock(error_lock);
      if (!error) error.emplace(std::move(e));
    }
    failed = true;
    cancel = true;
  }
  void fail_value(const std::string& message) {
    PyErr_SetString(PyExc_ValueError, message.c_str());
    fail(py::error_already_set());
  }
  // A pending signal (Ctrl-C) becomes the run's exception.
  bool signalled() {
    if (PyErr_CheckSignals() == 0) return false;
    fail(py::error_already_set());
    return true;
  }
};

py::array_t<double> as_array(std::span<const double> x) {
  py::array_t<double> a(static_cast<py::ssize_t>(x.size()));
  std::memcpy(a.mutable_data(), x.data(), x.size() * sizeof(double));
  return a;
}

// f(x, *args), without building a tuple when there are no extra arguments.
py::object call(const Callable& c, const py::array_t<double>& x) {
  PyObject* r = c.args.empty() ? PyObject_CallOneArg(c.fun.ptr(), x.ptr()) : nullptr;
  if (c.args.empty()) {
    if (!r) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(r);
  }
  return c.fun(x, *c.args);
}

// The values a function returned, into out (c.size of them).
bool take_values(Bridge& b, const Callable& c, const py::object& r, std::span<double> out) {
  if (c.size == 1 && PyFloat_CheckExact(r.ptr())) {
    out[0] = PyFloat_AS_DOUBLE(r.ptr());
    return true;
  }
  py::array_t<double, py::array::c_style | py::array::forcecast> a;
  try {
    a = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(r);
  } catch (py::error_already_set&) {
  }
  if (!a) {
    PyErr_Clear();
    b.fail_value(c.label + " must return a number" + (c.label == "fun" ? "" : " or a vector of numbers") +
                 ", not " + std::string(py::str(py::type::of(r).attr("__name__"))));
    return false;
  }
  if (a.ndim() > 1 || a.size() != static_cast<py::ssize_t>(out.size())) {
    const std::string shape =
        py::str(py::tuple(py::cast(std::vector<py::ssize_t>(a.shape(), a.shape() + a.ndim()))));
    b.fail_value(c.label + " returned an array of shape " + shape + " where " +
                 (c.label == "fun" ? std::string("one number") : std::to_string(out.size()) + " values (as at x0)") +
                 " was expected");
    return false;
  }
  std::memcpy(out.data(), a.data(), out.size() * sizeof(double));
  return true;
}

void fill(Bridge& b, const std::vector<Callable>& cs, std::span<const double> x, std::span<double> g) {
  if (b.failed) {
    std::fill(g.begin(), g.end(), NAN);
    return;
  }
  py::gil_scoped_acquire gil;
  try {
    if (b.signalled()) return;
    const auto a = as_array(x);
    std::size_t at = 0;
    for (const Callable& c : cs) {
      if (!take_values(b, c, call(c, a), g.subspan(at, static_cast<std::size_t>(c.size)))) return;
      at += static_cast<std::size_t>(c.size);
    }
  } catch (py::error_already_set& e) {
    b.fail(std::move(e));
  }
}

std::vector<Callable> callables(const py::list& list, const char* kind) {
  std::vector<Callable> out;
  for (const auto& item : list) {
    auto t = item.cast<py::tuple>();  // (fun, args, size, index)
    Callable c{t[0].cast<py::object>(), t[1].cast<py::tuple>(), t[2].cast<int>(),
               "constraints[" + std::to_string(t[3].cast<int>()) + "]['fun']"};
    (void)kind;
    out.push_back(std::move(c));
  }
  return out;
}

// The RunSpec of the normalized arguments (see kvam/__init__.py: _description).
kvam::RunSpec make_description(const py::dict& d, const std::shared_ptr<Bridge>& b, kvam::ProblemFacts& facts) {
  kvam::RunSpec desc;
  const py::object problem = d["problem"];
  if (!problem.is_none()) {
    desc.problem = kvam::problem_at(problem.cast<std::string>());
  } else {
    b->objective = Callable{d["fun"].cast<py::object>(), d["args"].cast<py::tuple>(), 1, "fun"};
    b->inequalities = callables(d["ineq"].cast<py::list>(), "ineq");
    b->equalities = callables(d["eq"].cast<py::list>(), "eq");
    kvam::ProblemSpec& p = desc.problem;
    p.source = kvam::ProblemSource::Callables;
    p.name = "Python functions";
    p.lower = d["lower"].cast<std::vector<double>>();
    p.upper = d["upper"].cast<std::vector<double>>();
    p.start = d["start"].cast<std::vector<double>>();
    p.variables = static_cast<int>(p.start.size());
    for (const auto& c : b->inequalities) p.inequalities += c.size;
    for (const auto& c : b->equalities) p.equalities += c.size;
    Bridge* raw = b.get();
    p.objective = [raw](std::span<const double> x) -> double {
      if (raw->failed) return NAN;
      py::gil_scoped_acquire gil;
      try {
        if (raw->signalled()) return NAN;
        double f = NAN;
        take_values(*raw, raw->objective, call(raw->objective, as_array(x)), std::span<double>(&f, 1));
        return f;
      } catch (py::error_already_set& e) {
        raw->fail(std::move(e));
        return NAN;
      }
    };
    if (p.inequalities > 0)
      p.inequality = [raw](std::span<const double> x, std::span<double> g) { fill(*raw, raw->inequalities, x, g); };
    if (p.equalities > 0)
      p.equality = [raw](std::span<const double> x, std::span<double> h) { fill(*raw, raw->equalities, x, h); };
    // Every call takes the GIL: the functions never run at once anyway.
    p.thread_safe = true;
  }
  facts = kvam::problem_facts(desc.problem);
  const std::string method = d["method"].cast<std::string>();
  if (method != "all" && !kvam::find_method(method)) {
    std::string known;
    for (const kvam::MethodInfo& i : kvam::methods()) known += (known.empty() ? "" : ", ") + std::string(i.id);
    throw py::value_error("method: unknown method " + method + "; the methods are " + known);
  }
  desc.method = method == "all" ? kvam::default_method(facts) : method;
  desc.type = kvam::type_for(facts, desc.method);
  for (const auto& item : d["settings"].cast<py::list>()) {
    auto t = item.cast<py::tuple>();
    const std::string name = t[0].cast<std::string>();
    try {
      kvam::set_parameter(desc, name, t[1].cast<std::string>());
    } catch (const kvam::Error& e) {
      throw py::value_error(std::string("options: ") + e.what());
    }
  }
  const py::object start = d["start"];
  if (!start.is_none()) {
    desc.start = "point";
    desc.start_point = start.cast<std::vector<double>>();
    if (static_cast<int>(desc.start_point.size()) != facts.variables)
      throw py::value_error("x0 holds " + std::to_string(desc.start_point.size()) + " numbers for the problem's " +
                            std::to_string(facts.variables) + " variables");
  }
  desc.cancel = &b->cancel;
  return desc;
}

// The observer of a run: the callback at each iteration, and a look for a
// pending signal at each request when no Python function is called anyway.
// An iteration begins at the first objective request after the method's
// iteration count has moved (a penalty stage counts from 0 again); the
// gradient-random search counts none, so there every trial is one.
void observe(kvam::RunSpec& desc, const std::shared_ptr<Bridge>& b, bool python_problem) {
  if (python_problem && b->callback.is_none()) return;
  Bridge* raw = b.get();
  const bool with_callback = !b->callback.is_none();
  const bool every_request = desc.method == "gradient-random";
  auto last = std::make_shared<int>(-1);
  // Only Python's main thread sees signals; it looks for one at most every
  // 10 ms, so that a run of a problem file does not wait for the GIL at each
  // request while other Python threads hold it.
  const bool main_thread = PyThread_get_thread_ident() ==
                           py::module_::import("threading").attr("main_thread")().attr("ident").cast<unsigned long>();
  const std::thread::id caller = std::this_thread::get_id();
  auto next_look = std::make_shared<std::chrono::steady_clock::time_point>();
  desc.observer = [raw, python_problem, with_callback, every_request, last, main_thread, caller,
                   next_look](const kvam::Request& q) {
    if (raw->failed || raw->stopped) return;
    if (python_problem && q.kind != kvam::RequestKind::Objective) return;
    const bool iteration =
        with_callback && q.kind == kvam::RequestKind::Objective && (every_request || q.iteration != *last);
    if (!iteration) {
      if (python_problem || !main_thread || std::this_thread::get_id() != caller) return;
      const auto now = std::chrono::steady_clock::now();
      if (now < *next_look) return;
      *next_look = now + std::chrono::milliseconds(10);
    }
    py::gil_scoped_acquire gil;
    try {
      if (raw->signalled()) return;
      if (!iteration) return;
      *last = q.iteration;
      py::dict fields;
      fields["x"] = as_array(q.x);
      fields["fun"] = q.values.empty() ? NAN : q.values[0];
      fields["nit"] = q.iteration;
      fields["nfev"] = q.number;
      py::object stop = raw->callback(raw->make_result(**fields));
      // True ends the run (at its next request) and the callback is not
      // called again.
      if (stop.ptr() == Py_True) {
        raw->stopped = true;
        raw->cancel = true;
      }
    } catch (py::error_already_set& e) {
      raw->fail(std::move(e));
    }
  };
}

py::dict result_dict(const kvam::RunResult& r, double tol) {
  py::dict d;
  const kvam::MethodInfo* m = kvam::find_method(r.method);
  d["method"] = r.method;
  d["name"] = std::string(m ? m->name : std::string_view(r.method));
  d["success"] = kvam::succeeded(r, tol);
  d["stop"] = std::string(kvam::to_string(r.stop));
  d["x"] = r.x;
  d["objective"] = r.objective;
  d["constraints"] = r.constraints;
  d["max_violation"] = r.max_violation;
  d["feasible"] = r.feasible;
  d["iterations"] = r.iterations;
  d["stages"] = r.stages;
  d["evaluations"] = r.evaluations;
  d["objective_requests"] = r.objective_requests;
  d["objective_evaluations"] = r.objective_evaluations;
  d["constraint_evaluations"] = r.constraint_evaluations;
  d["derivative_evaluations"] = r.derivative_evaluations;
  d["seconds"] = r.wall_seconds;
  py::dict params;
  for (const auto& [name, value] : r.parameters) params[py::str(name)] = value;
  d["parameters"] = params;
  return d;
}

// After the run, with the GIL: the kept exception is raised.
void raise_kept(Bridge& b) {
  if (b.error) {
    py::error_already_set e = std::move(*b.error);
    b.error.reset();
    e.restore();
    throw py::error_already_set();
  }
}

py::dict run(const py::dict& d, py::object callback, py::object make_result) {
  auto b = std::make_shared<Bridge>();
  b->callback = callback;
  b->make_result = make_result;
  kvam::ProblemFacts facts;
  kvam::RunSpec desc = make_description(d, b, facts);
  observe(desc, b, d["problem"].is_none());
  kvam::RunResult r;
  {
    py::gil_scoped_release release;
    r = kvam::run(desc);
  }
  raise_kept(*b);
  return result_dict(r, desc.feasibility_tolerance);
}

py::list solve_all(const py::dict& d, int jobs) {
  auto b = std::make_shared<Bridge>();
  b->callback = py::none();
  kvam::ProblemFacts facts;
  kvam::RunSpec desc = make_description(d, b, facts);
  observe(desc, b, d["problem"].is_none());
  const std::vector<std::string> ids = kvam::methods_for(facts);
  std::vector<kvam::RunResult> results;
  std::exception_ptr error;
  {
    // The runs go on threads of their own while this thread, without the
    // GIL, looks for a signal every 10 ms (only Python's main thread sees
    // one): Ctrl-C cancels every run.
    // Runs of Python functions go one after another: at once they would
    // only take turns at the GIL, each turn a switch of threads.
    if (d["problem"].is_none()) jobs = 1;
    std::atomic<bool> done{false};
    std::thread runs([&] {
      // A Python thread state of its own for the whole of the runs: each
      // call of a Python function then only takes the GIL (without one,
      // every call would make and drop a thread state, ten times the call).
      PyGILState_STATE state = PyGILState_Ensure();
      PyThreadState* own = PyEval_SaveThread();
      try {
        results = kvam::run_each(desc, facts, ids, jobs);
      } catch (...) {
        error = std::current_exception();
      }
      PyEval_RestoreThread(own);
      PyGILState_Release(state);
      done = true;
    });
    {
      py::gil_scoped_release release;
      while (!done) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (done || b->failed) continue;
        py::gil_scoped_acquire gil;
        b->signalled();
      }
    }
    runs.join();
  }
  raise_kept(*b);
  if (error) std::rethrow_exception(error);
  kvam::sort_results(results);
  py::list out;
  for (const auto& r : results) out.append(result_dict(r, desc.feasibility_tolerance));
  return out;
}

}  // namespace

PYBIND11_MODULE(_core, m) {
  m.doc() = "The methods of КВАМ (see the package kvam)";
  m.attr("__version__") = KVAM_VERSION;
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const kvam::Error& e) {
      PyErr_SetString(PyExc_ValueError, e.what());
    }
  });
  m.def("methods", [] {
    py::list out;
    for (const kvam::MethodInfo& i : kvam::methods()) {
      py::dict d;
      d["id"] = std::string(i.id);
      d["name"] = std::string(i.name);
      d["general"] = i.general;
      d["unconstrained"] = i.unconstrained;
      d["equalities"] = i.equalities;
      d["needs_box"] = i.needs_box;
      out.append(d);
    }
    return out;
  });
  m.def("parameters", [] {
    py::list out;
    for (const kvam::ParameterInfo& i : kvam::parameters()) {
      py::dict d;
      d["name"] = std::string(i.name);
      d["meaning"] = std::string(i.meaning);
      d["default"] = std::string(i.default_value);
      d["allowed"] = std::string(i.allowed);
      out.append(d);
    }
    return out;
  });
  m.def("run", &run, py::arg("desc"), py::arg("callback"), py::arg("make_result"));
  m.def("solve_all", &solve_all, py::arg("desc"), py::arg("jobs"));
}
