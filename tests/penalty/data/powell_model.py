#!/usr/bin/env python3
"""A second, independent rendering of Powell's method as the dialogue system
runs it on the built-in problem: inside the penalty stages of the general
problem (the box as four inequalities) and alone on the problem without
constraints.  It is written from the descriptions of the penalty function and
violation measure, the numerical derivatives (for the balance of the
coefficient), the one-dimensional search, the convergence window, Powell's
cycle and the stage control, in the same double arithmetic, and not from the
C++ code.  Three steps of the stage control are read as the system reads
them, where the literal steps would report a value not at the point shown:
the criterion of the stage start is taken at the start point itself, the
objective of the final report at the result also when a feasible result ends
the stages early, and the report after the last stage counts that stage's
iterations (not the count reset for the next stage).

    python3 tests/penalty/data/powell_model.py   (rewrites powell_*.lines)

Each case writes the report records a run shows on the display (UTF-8, one
record a line) in <name>.lines, and the inequality-call counts of the debug
file, one per method start, in <name>.debug.
"""
import math
import os
import struct

PI_S = 3.141593
E_S = 2.718282
SQ2_S = 1.4142135381698608
EPS_SEARCH = 0.0010000000474974513
EPS_GRAD = 9.999999747378752e-6
EPS_POWELL = 9.999999747378752e-6
FORTY_PERCENT = 0.4000000059604645


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def E(x, w, d, letter="E"):
    if x == 0.0:
        body = "0." + "0" * d + letter + "+00"
    else:
        t = "%.*E" % (d - 1, abs(x))
        mant, ex = t.split("E")
        digits = mant.replace(".", "")
        e = int(ex) + 1
        if -99 <= e <= 99:
            body = "0." + digits + letter + ("-" if e < 0 else "+") + "%02d" % abs(e)
        else:
            body = "0." + digits + ("-" if e < 0 else "+") + "%03d" % abs(e)
        if x < 0:
            body = "-" + body
    return body.rjust(w)


class Stop(Exception):
    pass


class System:
    def __init__(self, c):
        self.N = c["N"]
        self.general = c["general"]
        self.NINEQ = 2 * self.N if self.general else 0
        self.out = []
        self.debug = []
        self.nhcall = 0
        self.CVAL = {}
        self.XEVAL = [0.0] * self.N
        self.SVIOL = 0.0
        self.NFCALL = 0
        self.PEN_R = 0.0
        self.PEN_COEF = c.get("coef", 1.0)
        self.PEN_STAGES = c.get("stages", 3.0)
        self.PEN_OFFSET = 0.0
        self.PENALTY_FLAG = 1 if self.general else 0
        self.GG_FLAG = 0
        self.PHASE = 0
        self.PEN_STAGE = 0
        self.LINE_MODE = c["line_mode"]
        self.PRED = 0.0  # never asked for Powell's method
        self.SIZE = c.get("size", 1.0)
        self.STEP0 = 0.0
        self.GRADW = [0.0] * self.N
        self.SVEC = [0.0] * self.N
        self.NITER = 0
        self.MQUIT = 0

    # ---- the problem and the criterion ------------------------------------
    def prog_k(self, x):
        n = self.N
        s1 = 0.0
        s2 = 0.0
        for i in range(n):
            s1 = s1 + x[i] * x[i]
        for i in range(n):
            s2 = s2 + math.cos(2.0 * PI_S * x[i])
        a = math.exp(-(0.2 * math.sqrt(1.0 / n) * s1))
        return -20.0 * a - math.exp(s2 / n) + 20.0 + E_S

    def inequalities(self):
        self.nhcall += 1
        g = []
        for i in range(self.N):
            g.append(30.0 - self.XEVAL[i])
            g.append(self.XEVAL[i] + 30.0)
        return g[: self.NINEQ]

    def objective(self):
        self.CVAL["obj"] = self.prog_k(self.XEVAL)

    def qumr(self):
        g = self.inequalities()
        s = 0.0
        if self.NINEQ != 0:
            for v in g:
                if self.PENALTY_FLAG == 321 or v < 0.0:
                    if v <= -10000000272564224.0:
                        v = -10000000272564224.0 - 10.0 ** (math.log(-v) - 16)
                    s = s + v * v * 1.0
        self.SVIOL = s

    def qun(self, x):
        self.XEVAL[:] = x
        if self.GG_FLAG != 1 or self.PHASE == 1:
            self.objective()
        if self.PENALTY_FLAG == 1 or (self.GG_FLAG == 1 and self.PHASE == 2):
            self.qumr()
        wpen = wobj = 1.0
        if self.GG_FLAG == 0 and self.PENALTY_FLAG == 0:
            wpen = 0.0
        F = math.sqrt(self.SVIOL) * (self.PEN_R * self.PEN_COEF + self.PEN_OFFSET) * wpen + wobj * self.CVAL["obj"]
        if self.PENALTY_FLAG != 1 and self.GG_FLAG == 1 and self.PHASE == 1:
            F = self.CVAL["obj"]
        if self.GG_FLAG == 1 and self.PHASE == 2:
            F = math.sqrt(self.SVIOL)
        if self.GG_FLAG != 1 or self.PHASE == 1:
            self.NFCALL += 1
        return F

    # ---- numerical derivatives (the forward quotients; PRED is 0) ----------
    def qer(self, xref, G):
        m = 1.0
        k = 0
        n = self.N
        plus = list(self.XC)
        while True:
            for i in range(n):
                h = (abs(self.XC[i] - xref[i]) / 200.0 + self.PHI / 500.0) * m
                if k == 3:
                    h = self.PHI / 50.0
                plus[i] = self.XC[i] + h
                fp = self.qun(plus)
                G[i] = 0.0
                if fp != self.FC:
                    G[i] = (fp - self.FC) / h
                if self.PHI <= self.PRED and abs(h) <= self.PRED:
                    raise NotImplementedError("central differences")
                plus[i] = self.XC[i]
            if any(abs(v) >= EPS_GRAD for v in G):
                return
            k += 1
            m = m * 10.0
            if k in (1, 2):
                continue
            if k == 3:
                self.out.append(" BOЗMOЖHЫ OШИБKИ ПPИ OПPEДEЛEHИИ ЧACTHOЙ ПPOИЗBOДHOЙ")
                self.out.append("  (ECTЬ CMЫCЛ ПPEKPATИTЬ PEШEHИE) - ПPОГРАММА DER")
                continue
            return  # k = 4: the hook leaves G as it is

    # ---- the window of the last points and the criterion PHI ---------------
    def qtart(self):
        n = float(self.N)
        q = self.STEP / (n * SQ2_S)
        d1 = (math.sqrt(n + 1) + n - 1) * q
        d2 = (math.sqrt(n + 1) - 1) * q
        self.window = [[self.XEVAL[i] + (0.0 if k == 0 else (d1 if i == k - 1 else d2)) for i in range(self.N)]
                       for k in range(self.N + 1)]

    def qgr(self):
        nv = self.NVERT
        W = self.window
        cen = []
        for i in range(self.N):
            s = 0.0
            for j in range(nv):
                s = s + W[j][i]
            cen.append(s * (1.0 / nv))
        D = 0.0
        for j in range(nv):
            for i in range(self.N):
                D = D + (cen[i] - W[j][i]) * (cen[i] - W[j][i])
        self.PHI = math.sqrt(D) * f32(1.0 / nv)
        self.PHIMIN = self.PHI if self.NITER < 500 else self.PHI * 0.5
        if self.NITER == 0:
            return
        del W[0]
        W.append(list(self.XC))

    # ---- the one-dimensional search ------------------------------------------
    def point(self, s):
        return [self.X0[i] + s * self.DIR[i] for i in range(self.N)]

    def qearch(self):
        n = self.N
        eps = EPS_SEARCH
        eps0 = eps / 100.0
        met = False
        r = 0
        fa = self.FC
        self.F0 = self.FC
        fb = fc = fa
        a = b = c = 0.0
        j = -2
        delta = 1.0
        alpha = 1.0
        zero_den = 0
        set_start = False
        if self.NITER <= 0 and not (self.PENALTY_FLAG == 1 and self.PEN_STAGE > 1):
            self.SVEC = list(self.DIR)
            if max(abs(v) for v in self.DIR) > self.STEP0:
                self.out.append(" * * *   ПPOИЗBOДИTCЯ KOPPEKTИPOBKA BEЛИЧИHЫ ГPAДИEHTA B HAЧAЛЬHOЙ TOЧKE   * * *")
                self.SVEC = [self.STEP0] * n
                set_start = True
        if set_start or (self.PEN_STAGE >= 2 and self.PENALTY_FLAG == 1) or (
                self.LINE_MODE != 2 and self.NITER != 0):
            ss = 0.0
            dd = 0.0
            for i in range(n):
                ss = ss + self.SVEC[i] * self.SVEC[i]
            for i in range(n):
                dd = dd + self.DIR[i] * self.DIR[i]
            if self.PENALTY_FLAG == 1:
                sa = 0.0
                da = 0.0
                for i in range(n):
                    sa = sa + abs(self.SVEC[i])
                for i in range(n):
                    da = da + abs(self.DIR[i])
                ss = ss + sa
                dd = dd + da
            if not (self.LINE_MODE == 1 and ss >= dd) and dd != 0.0:
                delta = math.sqrt(ss / dd)
                if delta == 0.0:
                    delta = 1.0
                alpha = delta

        def evaluate(s):
            self.XC = self.point(s)
            return self.qun(self.XC)

        state = "T"
        ft = fc
        while True:
            if state == "T":
                ft = evaluate(alpha)
                j += 1
                if ft == fc:
                    self.XC = self.point(c)
                    self.FC = fc
                    state = "Final"
                elif ft > fc:
                    if j == -1:
                        fb, b, alpha, delta = ft, alpha, -alpha, -delta
                        state = "T"
                    elif j == 0:
                        fa, fb, fc, a, b, c = fb, fc, ft, b, c, alpha
                        state = "I"
                    else:
                        a, b, c, fa, fb, fc = b, c, alpha, fb, fc, ft
                        state = "M"
                else:
                    fa, fb, fc, a, b, c = fb, fc, ft, b, c, alpha
                    self.FC = ft
                    alpha = 2 * alpha + delta
                    state = "T"
            elif state == "M":
                alpha = (c + b) / 2
                ft = evaluate(alpha)
                state = "R"
            elif state == "R":
                p = (a - alpha) * (alpha - b)
                if p > 0:
                    if ft > fb:
                        fa, a = ft, alpha
                    elif ft < fb:
                        fc, fb, c, b = fb, ft, b, alpha
                    else:
                        state = "TakeB"
                        continue
                elif p < 0:
                    if ft > fb:
                        fc, c = ft, alpha
                    elif ft < fb:
                        fa, fb, a, b = fb, ft, b, alpha
                    else:
                        state = "TakeB"
                        continue
                else:
                    state = "TakeB"
                    continue
                state = "I"
            elif state == "I":
                den = (a - c) * fb + (b - a) * fc + (c - b) * fa
                if den == 0.0:
                    zero_den += 1
                    state = "M" if zero_den == 1 else "TakeB"
                    continue
                alpha = 0.5 * ((a * a - c * c) * fb + (b * b - a * a) * fc + (c * c - b * b) * fa) / den
                if (c - alpha) * (alpha - a) <= 0:
                    state = "TakeB"
                    continue
                ft = evaluate(alpha)
                rho = 1.0 / abs(fb) if abs(fb) > eps0 else 1.0
                if abs(fb - ft) * rho <= eps:
                    met = True
                    if ft >= fb:
                        state = "TakeB"
                    else:
                        self.FC = ft
                        state = "Moved"
                else:
                    state = "R"
            elif state == "TakeB":
                self.XC = self.point(b)
                self.FC = fb
                state = "Moved" if met else "Final"
            elif state == "Moved":
                if any(self.XC[i] != self.X0[i] for i in range(n)):
                    state = "Final"
                    continue
                if r == 5:
                    self.out.append(" TOЧKA ЛУЧШAЯ ЧEM BXOДHAЯ HE MOЖET БЫTЬ HAЙДEHA")
                    self.MQUIT = 1
                    return
                met = False
                r += 1
                eps = eps / 10.0
                state = "R"
            elif state == "Final":
                if self.FC < self.F0:
                    return
                if all(self.DIR[i] == -self.GRADW[i] for i in range(n)):
                    self.out.append("")
                    self.out.append(" ***  SEARCH HE MOЖET OПPEДEЛИTЬ ГPAДИEHTHЫЙ ШAГ,ЗAДAHИE CHИMAETCЯ  ***")
                    self.MQUIT = 1
                return

    # ---- Powell's method -------------------------------------------------------
    @staticmethod
    def qest(v1, v2, p1, p2, e):
        if abs(v1) > e:
            if not abs((v1 - v2) / v1) <= e:
                return 2.0
        elif not abs(v1 - v2) <= e:
            return 2.0
        for i in range(len(p1)):
            if abs(p1[i]) > e:
                if not abs((p1[i] - p2[i]) / p1[i]) <= e:
                    return 2.0
            elif not abs(p1[i] - p2[i]) <= e:
                return 2.0
        return -2.0

    def iteration_line(self):
        self.out.append(" ИТЕР=%6d  NF=%6d  F=%s" % (self.NITER, self.NFCALL, E(self.F0, 14, 7)))
        xs = [E(v, 17, 8) for v in self.X0]
        self.out.append(" х(i): " + "".join(xs[:4]))
        for k in range(4, len(xs), 4):
            self.out.append(" " * 7 + "".join(xs[k:k + 4]))

    def qipowe(self):
        n = self.N
        self.MQUIT = 0
        t = 1.0
        self.NITER = 0
        U = [[1.0 if i == k else 0.0 for i in range(n)] for k in range(n)]  # U[k] is column k
        self.iteration_line()
        while True:
            fz = self.F0
            Z = list(self.X0)
            big = 0.0
            kmax = 0
            for k in range(n):
                self.DIR = [t * U[k][i] for i in range(n)]
                self.qearch()
                if self.MQUIT == 1:
                    return
                if self.F0 - self.FC > big:
                    big = self.F0 - self.FC
                    kmax = k
                self.SVEC = [self.XC[i] - self.X0[i] for i in range(n)]
                self.X0 = list(self.XC)
                self.F0 = self.FC
            fy = self.F0
            XR = [2 * self.X0[i] - Z[i] for i in range(n)]
            FR = self.qun(XR)
            if FR < fz and 2 * (fz - 2 * fy + FR) * square((fz - fy - big) / (FR - fz)) < big:
                for k in range(kmax, n - 1):
                    U[k] = U[k + 1]
                v = [self.X0[i] - Z[i] for i in range(n)]
                norm = math.sqrt(sum_in_order(x * x for x in v))
                U[n - 1] = [x / norm for x in v]
                self.DIR = [t * U[n - 1][i] for i in range(n)]
                self.qearch()
                if self.MQUIT == 1:
                    return
                self.F0 = self.FC
                self.SVEC = [self.XC[i] - self.X0[i] for i in range(n)]
                self.X0 = list(self.XC)
            R = self.qest(fz, self.F0, Z, self.X0, EPS_POWELL)
            if R < 0:
                return  # without extrapolation
            if fz >= self.F0:
                t = FORTY_PERCENT * math.sqrt(fz - self.F0)
            else:
                t = -FORTY_PERCENT * math.sqrt(abs(fz - self.F0))
            if t > 1.0:
                t = 1.0
            if self.NITER > 0:
                self.qgr()
            self.NITER += 1

    # ---- reports ---------------------------------------------------------------
    def qpt1(self):
        if self.NITER == 0:
            self.NITER = 1
        self.out.append("")
        self.out.append("")
        self.out.append(" ЧИСЛО ИТЕРАЦИЙ                 -%6d" % self.NITER)
        self.out.append(" ЧИСЛО ВЫЧИСЛЕННЫХ ФУНКЦИЙ      -%6d" % self.NFCALL)
        self.out.append(" ЗНАЧЕНИЕ ФУНКЦИИ КАЧЕСТВА      -" + E(self.F0, 24, 15, "D"))
        self.out.append(" КООРДИНАТЫ ВЕКТОРА ПОИСКА :")
        for k in range(0, self.N, 3):
            self.out.append(" " + "".join(E(v, 26, 15, "D") for v in self.X0[k:k + 3]))

    def dispatch(self):
        self.qipowe()
        self.debug.append(self.nhcall)

    # ---- the run ---------------------------------------------------------------
    def run(self, x0):
        n = self.N
        self.NFCALL = 0
        self.NITER = 0
        if self.general:
            self.XEVAL[:] = [0.0] * n
            g = self.inequalities()
            self.STEP0 = 2 * max(abs(v) for v in g)
            if self.STEP0 == 0.0:
                self.STEP0 = self.SIZE * 1000
        else:
            self.STEP0 = self.SIZE * 1000
        self.X0 = list(x0)
        self.XC = list(x0)
        self.XEVAL[:] = x0
        self.NVERT = max(3, n + 1)
        # The start listing evaluates the objective and the constraints.
        self.objective()
        if self.NINEQ != 0:
            self.inequalities()
        self.PHI = 2 * 1 * self.SIZE
        self.PHIMIN = self.PHI
        # The stage control.
        self.NITER = 0
        self.STEP = self.SIZE
        self.XEVAL[:] = self.X0
        self.qtart()
        self.qgr()
        self.PHASE = 0
        balance = self.PENALTY_FLAG == 1
        if balance:
            self.PEN_R = 0.25
            self.PEN_STAGE = 1
        while True:
            if balance:
                keep = (self.GG_FLAG, self.PHASE, self.PENALTY_FLAG)
                self.XC = [self.X0[i] + self.PHI / 10 for i in range(n)]
                self.GG_FLAG, self.PHASE, self.PENALTY_FLAG = 1, 1, 0
                self.FC = self.qun(self.XC)
                self.qer(self.XEVAL, self.GRADW)
                g1 = math.sqrt(sum_in_order(v * v for v in self.GRADW))
                self.listing("ПEЧATЬ ЧACTHЫX ПPOИЗBOДHЫX ПO ФУНКЦИИ KAЧECTBA", self.GRADW + [g1])
                self.PHASE = 2
                for _ in range(2):
                    self.FC = self.qun(self.XC)
                    self.qer(self.XEVAL, self.GRADW)
                    g2 = math.sqrt(sum_in_order(v * v for v in self.GRADW))
                    self.listing("ПEЧATЬ ЧACTHЫX ПPOИЗBOДHЫX ПO ФУНКЦИИ OГPАНИЧЕНИЙ", self.GRADW + [g2])
                    if g2 != 0.0:
                        self.PEN_R = g1 / g2
                        break
                    self.out.append(" ЧACTHЫE ПPOИЗBОДНЫЕ ПO ФУНКЦИИ OГPАНИЧЕНИЙ В СТАРТОВОЙTOЧKE PABHЫ НУЛЮ")
                    self.PENALTY_FLAG = 321
                self.GG_FLAG, self.PHASE, self.PENALTY_FLAG = keep
                self.PEN_R = self.PEN_R * 4.0
            # The criterion at the start point (after the balance XEVAL holds
            # its last trial point, not the start).
            self.F0 = self.qun(self.X0)
            self.XC = [self.X0[i] + self.PHI / 10 for i in range(n)]
            self.FC = self.qun(self.XC)
            mark = 12
            self.dispatch()
            if self.MQUIT != 1:
                mark = 123
            if self.PENALTY_FLAG != 1 or self.MQUIT == 1:
                self.qpt1()
                if self.PENALTY_FLAG != 1:
                    break
                if self.PEN_STAGE > self.PEN_STAGES:
                    break
            # The next stage.
            stage_iterations = self.NITER
            self.NITER = 0
            self.XC = list(self.X0)
            self.XEVAL[:] = self.X0
            self.PEN_STAGE += 1
            self.qumr()
            v = math.sqrt(self.SVIOL)
            self.out.append("")
            self.out.append(" HOMEP ИTEPAЦИИ B METОДЕ ШTPAФHЫX ФУНКЦИЙ  %3d" % (self.PEN_STAGE - 1))
            self.out.append(" CУMMA HAPУШEHHЫX OГPAHИЧEHИЙ  " + E(v, 12, 5))
            # The final report's objective is the one at the result, also when
            # a feasible result ends the stages early.
            if self.PEN_STAGE >= self.PEN_STAGES + 1 or v == 0.0:
                self.objective()
            if v == 0.0 and mark == 12:
                break
            if v == 0.0:
                self.PEN_STAGE = int(self.PEN_STAGES + 2)
            if self.PEN_STAGE >= self.PEN_STAGES + 1:
                # The last report counts the iterations of the last stage.
                self.NITER = stage_iterations
                self.qpt1()
                break
        if self.PENALTY_FLAG == 1:
            self.out.append("")
            self.out.append(" ЧИCTOE ЗHAЧEHИE КРИТЕРИЯ KAЧЕСТВА B  М Ш Ф  РАВНО   " + E(self.CVAL["obj"], 12, 5))
        return self.out

    def listing(self, head, values):
        self.out.append(" " + head)
        for k in range(0, len(values), 8):
            self.out.append(" " + "".join(E(v, 10, 3) for v in values[k:k + 8]))


def square(x):
    return x * x


def sum_in_order(values):
    s = 0.0
    for v in values:
        s = s + v
    return s


CASES = {
    # The penalty stages from far outside the box: with coefficient 1 the
    # first stage ends on the box; with 0.001 all three stages end outside.
    "powell_40_40_scaled": dict(N=2, general=True, x0=[40.0, 40.0], line_mode=1),
    "powell_40_40_unscaled": dict(N=2, general=True, x0=[40.0, 40.0], line_mode=2),
    "powell_40_40_weak_scaled": dict(N=2, general=True, x0=[40.0, 40.0], line_mode=1, coef=0.001),
    "powell_40_40_weak_unscaled": dict(N=2, general=True, x0=[40.0, 40.0], line_mode=2, coef=0.001),
    "powell_45_m12_weak_scaled": dict(N=2, general=True, x0=[45.5, -12.25], line_mode=1, coef=0.001),
    # From inside the box: no violation gradient at the start.
    "powell_7_4_unscaled": dict(N=2, general=True, x0=[7.1, 4.4], line_mode=2),
    # The problem without constraints from (3, 3) and from two other starts.
    "powell_3_3": dict(N=2, general=False, x0=[3.0, 3.0], line_mode=1),
    "powell_3_3_unscaled": dict(N=2, general=False, x0=[3.0, 3.0], line_mode=2),
    "powell_3_m2_free": dict(N=2, general=False, x0=[3.3, -2.7], line_mode=1),
    "powell_7_4_free_unscaled": dict(N=2, general=False, x0=[7.1, 4.4], line_mode=2),
}

if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    for name, case in CASES.items():
        system = System(case)
        out = system.run(case["x0"])
        with open(os.path.join(here, name + ".lines"), "w", encoding="utf-8") as f:
            for rec in out:
                f.write(rec + "\n")
        with open(os.path.join(here, name + ".debug"), "w", encoding="utf-8") as f:
            for v in system.debug:
                f.write("%d\n" % v)
        print(name, len(out), "records,", len(system.debug), "method starts")
