#!/usr/bin/env python3
"""A second, independent model of the gradient-random search on the built-in
problem, written straight from the method's description (not from the C++
code), in the same double arithmetic.  It writes the report records that a
run prints from the end of the legend to the number of trials; the tests
compare the program's records with them.

    python3 tests/randomsearch/data/model.py   (rewrites the *.lines files)

Each case is a dict of the answers a run gets; the files are UTF-8, one
record a line.
"""
import math
import os

P35 = 34359738368.0
PI_S = 3.141593
E_S = 2.718282


class Model:
    def __init__(self, c):
        self.c = c
        self.N = c["N"]
        self.NINEQ = c.get("nineq", 2 * self.N)
        self.M = c["M"] if c["M"] != 0 else 1
        self.qs = 0.0  # QND state
        self.rs = 1  # RANDOM state
        self.out = []

    # ---- generators -------------------------------------------------------
    def qnd(self, a, b, init=0, seed=0.0):
        if init != 0:
            self.qs = seed
        s = 5.0 * self.qs
        if s >= 2 * 2 * P35:
            s -= 4 * P35
        if s >= 2 * P35:
            s -= 2 * P35
        if s >= P35:
            s -= P35
        self.qs = s
        return (float(b) - float(a)) * (s / P35) + float(a)

    def random(self):
        import struct
        s = self.rs
        if s == 0:
            s = -1
        hi = int(s / 44488) * 3399
        lo = (s - int(s / 44488) * 44488) * 48271 - hi
        if lo <= 0:
            lo += 2147483647
        self.rs = lo
        v = lo * 2.0 ** -31
        return struct.unpack("f", struct.pack("f", v))[0]

    # ---- problem ------------------------------------------------------------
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

    def prog_h(self, x):
        g = []
        for i in range(self.N):
            g.append(30.0 - x[i])
            g.append(x[i] + 30.0)
        return g

    # ---- formats --------------------------------------------------------------
    @staticmethod
    def E(x, w, d):
        if x == 0.0:
            body = "0." + "0" * d + "E+00"
        else:
            t = "%.*E" % (d - 1, abs(x))
            mant, ex = t.split("E")
            digits = mant.replace(".", "")
            e = int(ex) + 1
            body = "0." + digits + "E" + ("-" if e < 0 else "+") + "%02d" % abs(e)
            if x < 0:
                body = "-" + body
        return body.rjust(w)

    @staticmethod
    def I(v, w):
        return str(v).rjust(w)

    # ---- the search ---------------------------------------------------------
    def nikol(self, x):
        """Returns (infeasible, f or None, constraint values, violation list)."""
        M = self.M
        v = [1.0] * M
        viol = [0] * M
        if self.NINEQ != 0:
            g = self.prog_h(x)
            bad = False
            for k in range(M):
                v[k] = g[k]
                if v[k] < 0.0:
                    viol[k] = k + 1
                    bad = True
            if bad:
                return True, None, v, viol
        self.nfcall += 1
        return False, self.prog_k(x), v, viol

    def qm(self, succ):
        rule = self.rule
        if rule == 2:
            v = self.qnd(0, 1)
            if succ == 0 and v < self.P_FAIL:
                self.scale = self.scale / self.C_DEC
            elif succ == 1 and v < self.P_SUCC:
                self.scale = self.scale * self.C_INC
        elif rule in (3, 4):
            w = 1.0 if rule == 3 else self.qnd(0, 1)
            if succ == 1:
                self.acc = self.acc + self.D_ADD
                if w * 2.0 < self.acc:
                    self.scale = self.scale * self.C_INC
            else:
                self.acc = self.acc * self.D_MUL
                if w * self.acc < self.ACC_LIM:
                    self.scale = self.scale / self.C_DEC
        else:
            if succ != 0:
                self.scale = self.scale * self.C_INC
            else:
                self.scale = self.scale / self.C_DEC

    def draw(self, i, n, x):
        cnt = 0
        while True:
            if self.feas_on != 0:
                s = 0.0
                for _ in range(n):
                    s = s + self.qnd(-1, 1)
                r = 0.5 * s
            else:
                r = 2.0 * self.random() - 1.0
            self.rdir[i] = r
            if self.grows == 0:
                self.rw = 1.0
                self.gw = 0.0
            x[i] = (self.gw * self.gdir[i] + self.rw * r) * self.scale * self.half[i] + self.xbase[i]
            if self.xl[i] <= x[i] <= self.xu[i]:
                return
            cnt += 1
            if cnt >= 11:
                self.gdir[i] = 0.0

    def gen_trial(self):
        N = self.N
        x = [0.0] * N
        if self.multi != 0:
            for i in range(N):
                self.draw(i, 12, x)
            return x
        if self.left < 0:
            self.coord += 1
            self.left = 10
            if self.coord > N:
                self.coord = 1
        else:
            self.left -= 1
            self.xbase = list(self.xbest)
        for i in range(N):
            if i + 1 == self.coord:
                self.draw(i, 2, x)
            else:
                x[i] = self.xbest[i]
        return x

    def solve(self, A):
        """Gaussian elimination with exchanges for zero pivots; None if singular."""
        N = self.N
        for p in range(N):
            r = p
            while r < N and A[r][p] == 0.0:
                r += 1
            if r == N:
                return None
            if r != p:
                for col in range(p, N + 1):
                    A[p][col], A[r][col] = A[r][col], A[p][col]
            for col in range(N, p - 1, -1):
                A[p][col] = A[p][col] / A[p][p]
            for row in range(r + 1, N):
                for col in range(p + 1, N + 1):
                    A[row][col] = A[row][col] - A[row][p] * A[p][col]
        X = [0.0] * N
        for j in range(N - 1, -1, -1):
            X[j] = A[j][N]
            for i in range(j - 1, -1, -1):
                A[i][N] = A[i][N] - A[i][j] * X[j]
        return X

    def grad_update(self, x, f, v):
        N, M = self.N, self.M
        s = self.islot
        vt = list(x) + [f] + list(v)
        for i in range(N):
            d = vt[i] - self.vbase[i]
            if d == 0.0:
                return False
            self.dx[s][i] = d
        for q in range(M + 1):
            self.dq[s][q] = vt[N + q] - self.vbase[N + q]
        upto = N if self.ready else s
        for c in range(upto):
            if c == s:
                continue
            r1 = self.dx[c][0] / self.dx[s][0]
            if all(self.dx[c][i] / self.dx[s][i] == r1 for i in range(1, N)):
                return False
        self.islot = s + 1
        if self.islot < N and not self.ready:
            return True
        if self.islot >= N:
            self.islot = 0
            self.S = 1.0
        I = [0.0] * N
        W = [1.0] * (M + 1)
        G = None
        GG = 0.0
        if self.gcoef != 0.0:
            for q in range(M + 1):
                A = [[self.dx[r][i] for i in range(N)] + [self.dq[r][q]] for r in range(N)]
                g = self.solve(A)
                if g is None:
                    self.ready = True
                    return True
                if any(abs(gi) > 1e7 for gi in g):
                    W[q] = W[q] / 1e4
                g = [gi * W[q] for gi in g]
                if q == 0:
                    G = g
                    GG = 0.0
                    for gi in G:
                        GG = GG + gi * gi
                    continue
                D = 0.0
                for i in range(N):
                    D = D + G[i] * g[i]
                if D > 0.0:
                    h = [(D / GG * G[i] - g[i]) / W[q] for i in range(N)]
                    L2 = 0.0
                    for hi in h:
                        L2 = L2 + hi * hi
                    L = math.sqrt(L2)
                    if L != 0.0:
                        if L <= 9.99999983775159e-18:
                            self.S = self.S * 1000.0
                        h = [hi / (L * self.S) for hi in h]
                        cn = self.cnorm[q - 1] * self.cnorm[q - 1]
                        cc = cn / (cn + vt[N + q] * vt[N + q])
                        for i in range(N):
                            I[i] = I[i] + self.S * h[i] * cc
        for i in range(N):
            self.gdir[i] = I[i] * self.gcoef
            if self.minmax == 1:
                self.gdir[i] = -self.gdir[i]
        self.ready = True
        return True

    def lines(self, at_end=False):
        if self.nextf == 0 or self.nsucc == self.nextf:
            if self.print_mode == 1 or self.nextf == 0:
                F = self.fbest if self.multi == 1 else self.f
                self.out.append(" П=" + self.I(self.ntrial, 6) + "  F=" + self.E(F, 14, 7) +
                                "  DELTAF=" + self.E(self.deltaf, 14, 7) + "  MП=" +
                                self.E(self.scale, 14, 7) + "  ПУ=" + self.I(self.nsucc, 6))
            self.nextf += self.prfunc
        if self.nextc == 0 or self.nsucc == self.nextc:
            for i in range(self.N):
                if self.print_mode == 1 or self.nextc == 0:
                    xi = self.xbest[i] if self.multi == 1 else self.xbase[i]
                    self.out.append(" " + self.I(i + 1, 3) + "  КООРДИНАТА   -  " + self.E(xi, 14, 7))
            self.nextc += self.prcoord
        if self.ntrial != 0:
            self.qm(self.isucc)
        return self.ntrial >= self.nreal

    def viol_lines(self, head, viol):
        self.out.append(head)
        for j in range(0, self.M, 15):
            self.out.append(" " + "".join(self.I(v, 4) for v in viol[j:j + 15]))

    def run(self):
        c = self.c
        N, M = self.N, self.M
        self.nreal, self.prcoord, self.prfunc = c["q24"]
        if c["bounds"] is None:
            self.xl = [-30.0] * N
            self.xu = [30.0] * N
        else:
            self.xl = [c["bounds"][2 * i] for i in range(N)]
            self.xu = [c["bounds"][2 * i + 1] for i in range(N)]
        x0 = list(c["x0"])
        if c.get("feasbl_phi") is not None:
            x0, rv = feasbl(self, x0, c["feasbl_phi"])
            self.block = ["", " BEKTOP HAЙДEHHЫЙ ПPOГPAMMOЙ И УДOBЛETBOPЯЮЩИЙ KPИTEPИЮ ДOПУCKA:",
                          " " + "".join(self.E(v, 16, 8) for v in x0),
                          " CУMMA HAPУШEHHЫX OГPAHИЧEHИЙ   - " + self.E(rv, 10, 3)]
        self.half = [(self.xu[i] - self.xl[i]) / 2.0 for i in range(N)]
        self.scale = 1.0
        self.cnorm = [0.0] * M
        if self.NINEQ != 0:
            for p in (self.xu, self.xl, x0):
                g = self.prog_h(p)
                for k in range(M):
                    self.cnorm[k] = self.cnorm[k] + abs(g[k])
            self.cnorm = [v / 3.0 / 10.0 for v in self.cnorm]
        self.minmax, self.rule, self.grows, self.gcoef = c["q26"]
        if self.NINEQ == 0:
            self.gcoef = 0.0
        if self.gcoef == 0.0:
            self.grows = 0
        self.multi = c["multi"]
        level = c["level"]
        self.C_INC, self.C_DEC, self.D_ADD, self.D_MUL, self.P_SUCC, self.P_FAIL, self.ACC_LIM = {
            1: (2.0, 1.4143099784851074, 0.4000000059604645, 0.949999988079071, 0.5,
                0.699999988079071, 0.30000001192092896),
            2: (2.0, 1.100000023841858, 0.6000000238418579, 0.9700000286102295,
                0.20000000298023224, 0.800000011920929, 0.10000000149011612),
            3: (2.0, 1.0099999904632568, 0.6000000238418579, 0.9900000095367432,
                0.0013000000035390258, 0.8999999761581421, 0.009999999776482582),
            4: (1.0, 1.0, 0.4000000059604645, 0.949999988079071, 0.5, 0.699999988079071,
                0.30000001192092896),
        }[level]
        self.acc = 0.6000000238418579
        self.feas_on = c["feas_on"]
        self.print_mode = c["print_mode"]
        self.nfcall = c["nfcall_before"]

        self.xbest = list(x0)
        self.neval = self.ntrial = self.nsucc = 0
        self.qnd(-1, 1, 1, 28395403264.0)
        self.rw, self.gw, self.deltaf = 1.0, 0.0, 0.0
        self.nextf = self.nextc = 0
        self.isucc = 0
        self.coord, self.left = 1, 10
        self.fbest = 1e30 if self.minmax == 1 else -1e30
        self.gdir = [0.0] * N
        self.rdir = [0.0] * N
        self.islot = 0
        self.ready = False
        self.S = 1.0
        self.dx = [[0.0] * N for _ in range(N)]
        self.dq = [[0.0] * (M + 1) for _ in range(N)]
        self.f = 0.0
        bad, fv, vlast, viol = self.nikol(x0)
        if not bad:
            self.f = fv
        else:
            self.viol_lines(" HEBЫПОЛНЕНИЕ OГPAHИЧEHИЙ 2 POДA B HAЧAЛЬHOЙ TOЧKE", viol)
            if self.f == 0.0:
                self.f = 1e10
            self.f = abs(self.f) * 10.0 if self.minmax == 1 else -abs(self.f) * 10.0
        while True:
            self.fbase = self.f
            self.xbase = list(self.xbest)
            self.vbase = list(self.xbest) + [self.f] + [0.0] * M
            if self.lines():
                break
            self.vbase[N + 1:] = list(vlast)
            newcycle = False
            ended = False
            while not newcycle:
                x = self.gen_trial()
                bad, fv, vlast, viol = self.nikol(x)
                if not bad:
                    self.f = fv
                if (self.minmax == 1 and self.f < self.fbest) or (self.minmax != 1 and self.f > self.fbest):
                    self.fbest = self.f
                    self.xbest = list(x)
                self.neval += 1
                self.ntrial += 1
                self.rw = math.pow(2.0, -10.0 * self.ntrial / self.nreal)
                self.gw = 1.0 - self.rw
                if self.ntrial >= self.nreal:
                    self.nextf = self.nextc = 0
                    self.prfunc = self.prcoord = 0
                    self.lines()
                    ended = True
                    break
                if bad:
                    if self.print_mode == 1:
                        self.viol_lines(" HEВЫПОЛНЕНИЕ OГPAHИЧEHИЙ 2 POДA ( номеpа фиксиpуют невыполненные огpаничения )", viol)
                    self.isucc = 0
                    self.qm(0)
                    continue
                if not self.grad_update(x, self.f, vlast):
                    continue
                self.deltaf = self.f - self.fbase
                fail = (self.deltaf > 0.0 and self.minmax == 1) or (self.deltaf < 0.0 and self.minmax == 0)
                if not fail:
                    self.isucc = 1
                    self.nsucc += 1
                    newcycle = True
                else:
                    self.isucc = 0
                    self.qm(0)
            if ended:
                break
        x0 = list(self.xbase)
        bad, fv, vlast, viol = self.nikol(self.xbest)
        if not bad:
            self.f = fv
        self.out.append(" OПTИMИЗAЦИЯ  OKOHЧEHA")
        self.out.append(" ФУНКЦИЯ КАЧЕСТВА   - " + self.E(self.f, 14, 7))
        self.out.append(" ЧИCЛO PEAЛИЗAЦИЙ   - " + self.I(self.neval, 6))
        # The final report of the dialogue system for this method.
        self.out.append("")
        self.out.append(" ЧИCЛO BЫЧИСЛЕННЫХ ФУНКЦИЙ KAЧЕСТВА B   М Г С П   -" + self.I(self.nfcall, 6))
        self.out.append(" ЗНАЧЕНИЕ ФУНКЦИИ КАЧЕСТВА   - " + self.E(self.f, 17, 7))
        self.out.append(" KOOPДИHATЫ BEKTOPA ПOИCKA:")
        for j in range(0, N, 4):
            self.out.append(" " + "".join(self.E(v, 17, 7) for v in x0[j:j + 4]))
        return self.out


# ---- the feasibility search (FEASBL) that the driver runs on an infeasible
# start when the feasible-start search is switched on; for this method it is
# the Nelder-Mead simplex on the violation sum alone (no interpolation).
SQ2_S = 1.4142135381698608
BETA_S = 0.800000011920929


def violation_sum(model, x):
    t = 0.0
    for g in model.prog_h(x):
        if g < 0.0:
            t = t + g * g * 1.0
    return t


def collapsed(P, c, N):
    for i in range(N):
        a = abs(c[i])
        if a == 0.0:
            return False
        ss = 0.0
        for k in range(N + 1):
            ss = ss + (P[k][i] - c[i]) * (P[k][i] - c[i])
        sg = math.sqrt(ss / (N + 1))
        if a <= 1.0:
            while a < 0.10000000149011612:
                a = a / 0.10000000149011612
                sg = sg / 0.10000000149011612
        else:
            p10 = 1.0
            while math.trunc(a) >= p10:
                p10 = p10 * 10.0
            sg = sg / p10
        if sg >= 9.9999998245167e-15:
            return False
    return True


def feasbl(model, x, phi):
    """Returns the point found and its measure; raises where the run would
    reach the coordinate search, which this model does not render."""
    N = model.N
    step = 0.05000000074505806 * phi
    n = float(N)
    beta = 0.5
    xe = list(x)
    it = 0
    rv = 0.0
    while True:  # (re)start: a regular simplex of edge `step` from xe
        q = step / (n * SQ2_S)
        d1 = (math.sqrt(n + 1) + n - 1) * q
        d2 = (math.sqrt(n + 1) - 1) * q
        P = [[xe[i] + (0.0 if k == 0 else (d1 if i == k - 1 else d2)) for i in range(N)]
             for k in range(N + 1)]
        T = [violation_sum(model, P[k]) for k in range(N + 1)]
        xe = list(P[N])
        while True:
            H = L = 0
            for k in range(1, N + 1):
                if T[k] > T[H]:
                    H = k
                if T[k] < T[L]:
                    L = k
            TH, TL = T[H], T[L]
            c = [0.0] * N
            for i in range(N):
                sm = 0.0
                for k in range(N + 1):
                    sm = sm + P[k][i]
                c[i] = (sm - P[H][i]) * (1.0 / n)
            R = [c[i] + 1.0 * (c[i] - P[H][i]) for i in range(N)]
            TR = violation_sum(model, R)
            reflect = False
            if TR < TL:
                E = [c[i] + 2.0 * (R[i] - c[i]) for i in range(N)]
                TE = violation_sum(model, E)
                if TE < TL:
                    P[H], T[H] = E, TE
                    xe, rv = list(E), math.sqrt(TE)
                else:
                    reflect = True
            else:
                S = 1 if H == 0 else 0
                for k in range(N + 1):
                    if k != H and T[k] > T[S]:
                        S = k
                if TR <= T[S]:
                    reflect = True
                else:
                    if TR <= TH:
                        P[H] = list(R)
                    C = [c[i] + beta * (P[H][i] - c[i]) for i in range(N)]
                    TC = violation_sum(model, C)
                    if TH > TC:
                        P[H], T[H] = C, TC
                    else:
                        for k in range(N + 1):
                            P[k] = [(P[k][i] + P[L][i]) * 0.5 for i in range(N)]
                        T = [violation_sum(model, P[k]) for k in range(N + 1)]
                    L = 0
                    for k in range(1, N + 1):
                        if T[k] <= T[L]:
                            L = k
                    rv, xe = math.sqrt(T[L]), list(P[L])
            if reflect:
                P[H], T[H] = R, TR
                xe, rv = list(R), math.sqrt(TR)
            it += 1
            if collapsed(P, c, N):
                if beta < BETA_S:
                    beta = BETA_S
                    step = 20.0 * phi
                    break
                raise NotImplementedError("coordinate search")
            found = list(xe)
            if it == 2 * (N + 1):
                it = 0
                xe = list(c)
            if rv <= phi:
                return found, rv


CASES = {
    # 2000 trials, N = 2, start choice 1, bounds of the program, minimizing,
    # rule 1, pure random search, multi-coordinate, level 1.
    "done_when": dict(N=2, M=0, x0=[0.5, 0.5], q24=(2000, 100, 100), bounds=None,
                      q26=(1, 1, 0, 0.0), multi=1, level=1, feas_on=1, print_mode=1,
                      nfcall_before=1),
    # Coordinate-wise, plain uniform components, rule 4 at level 2, the
    # gradient weight growing, all four inequalities functional.
    "coordinatewise": dict(N=2, M=4, x0=[0.5, 0.5], q24=(1000, 50, 25), bounds=None,
                           q26=(1, 4, 1, 1.0), multi=0, level=2, feas_on=0, print_mode=1,
                           nfcall_before=1),
    # Maximizing with the gradient component in three variables, a typed box
    # reaching beyond the constraints (infeasible trials are listed), rule 3,
    # level 3.
    "maximize": dict(N=3, M=6, x0=[0.5, 0.5, 0.5], q24=(1500, 100, 100),
                     bounds=[-40.0, 40.0, -35.0, 35.0, -31.0, 31.0], q26=(0, 3, 1, 1.0),
                     multi=1, level=3, feas_on=1, print_mode=1, nfcall_before=1),
    # The problem without constraints: no feasible-start question, so plain
    # uniform components; the gradient coefficient is forced to 0.
    "unconstrained": dict(N=2, M=0, nineq=0, x0=[0.5, 0.5], q24=(2000, 100, 100), bounds=None,
                          q26=(1, 1, 1, 1.0), multi=1, level=1, feas_on=0, print_mode=1,
                          nfcall_before=1),
    # A start outside the constraints kept by the user (the feasible-start
    # search switched off): reported, given a penalty value; typed box.
    "infeasible_start": dict(N=2, M=1, x0=[40.0, 0.0], q24=(600, 5, 5),
                             bounds=[-50.0, 50.0, -50.0, 50.0], q26=(1, 1, 0, 0.0), multi=1,
                             level=1, feas_on=0, print_mode=2, nfcall_before=2),
    # Two runs in one session: the second must not depend on the first.
    "first_of_two": dict(N=2, M=2, x0=[0.5, 0.5], q24=(700, 20, 10), bounds=None,
                         q26=(1, 4, 1, 1.0), multi=0, level=2, feas_on=1, print_mode=1,
                         nfcall_before=1),
    "second_of_two": dict(N=2, M=2, x0=[0.5, 0.5], q24=(900, 30, 30), bounds=None,
                          q26=(1, 3, 1, 1.0), multi=1, level=1, feas_on=1, print_mode=1,
                          nfcall_before=1),
    # Print mode 2 with rule 2, level 1.
    "print_mode_2": dict(N=2, M=2, x0=[0.5, 0.5], q24=(800, 10, 10), bounds=None,
                         q26=(1, 2, 0, 1.0), multi=1, level=1, feas_on=1, print_mode=2,
                         nfcall_before=1),
    # A start beyond two bounds moved by the feasible-start search (criterion
    # 2 x 0.3): the point it finds is the search's start.
    "feasible_start": dict(N=2, M=1, x0=[40.0, 40.0], feasbl_phi=0.6, q24=(500, 50, 50),
                           bounds=[-50.0, 50.0, -50.0, 50.0], q26=(1, 1, 0, 0.0), multi=1,
                           level=1, feas_on=1, print_mode=1, nfcall_before=2),
    # From (35, -60) the simplex also contracts on its way in.
    "feasible_start_35_m60": dict(N=2, M=1, x0=[35.0, -60.0], feasbl_phi=0.6, q24=(500, 50, 50),
                                  bounds=[-50.0, 50.0, -50.0, 50.0], q26=(1, 1, 0, 0.0), multi=1,
                                  level=1, feas_on=1, print_mode=1, nfcall_before=2),
}

if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    for name, case in CASES.items():
        model = Model(case)
        out = model.run()
        if hasattr(model, "block"):
            with open(os.path.join(here, name + ".block.lines"), "w", encoding="utf-8") as f:
                for rec in model.block:
                    f.write(rec + "\n")
        with open(os.path.join(here, name + ".lines"), "w", encoding="utf-8") as f:
            for rec in out:
                f.write(rec + "\n")
        print(name, len(out), "records")
