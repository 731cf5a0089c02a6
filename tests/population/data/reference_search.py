#!/usr/bin/env python3
# A second, independent rendering of the population search, written from the
# description of the search and its files rather than from the C++ code: the
# generators, the warm-up, tournament, ranking, offspring with every draw in
# its order, the scatter history, the free-form records (15 significant
# digits, records broken at 80 characters) and the CP1251 bytes.  It writes
# the target file (and in the relative mode the two bounds files) of a run
# with the built-in problem, evaluated separately (QROBLK counts its calls),
# for the settings given as JSON; the committed tables next to this script
# come from it and reference_test.cpp compares the program's files with them.
#
#   tests/population/data/reference_search.py '{"GENERATIONS":400,"INTERIM_FILES":1}' default_400
#   tests/population/data/reference_search.py '{"GENERATIONS":300,"INTERIM_FILES":1,"SCALE_ON":1,"COORD_FORM":0,"START_POINT_FIRST":1}' relative_300
#   tests/population/data/reference_search.py '{"GENERATIONS":300,"INTERIM_FILES":1,"KEYS":{"5":9,"30001":9,"60002":8}}' keys_300
#
# KEYS maps the number of a key poll (one per gene, from 1) to key 9 or 8.
#
# Python floats are IEEE doubles and math.cos/exp are the C library's, as in
# the program.
import math, struct, sys, json
cfg = dict(START_SIZE=100, POP_SIZE=10, GENERATIONS=195000, START_TRIES=100000, START_POINT_FIRST=0,
           GROUP_SIZE=10, TOURNAMENT_SIZE=2, MUTATION_MODE=2, STEP_SOURCE=1, HISTORY_LENGTH=5,
           COORD_FORM=1, INTERIM_FILES=0, RESULT_FILE=0, FINAL_REPORT=1, SCALE_ON=0, RELATIVE_STEPS=100,
           BOUNDS_SOURCE=1, N=30, M=60, MINIMIZE=1, CLOSE=1.0, JOINT=2, BOUNDS_TEXT=None)
cfg.update(json.loads(sys.argv[1]))
KEYS = {int(k): v for k, v in cfg.get('KEYS', {}).items()}  # poll number -> key 8 or 9
POLLS = 0
outdir = sys.argv[2]  # prefix of the tables written
def f32(x): return struct.unpack('f', struct.pack('f', x))[0]
P_TAKE_BEST = f32(0.87); MUTATION_GATE = f32(0.87); P_LOCAL = f32(0.9); P_LOCAL_NEAR = 0.5
ZERO_EPS = f32(1e-6); ZERO_EPS_NEAR = f32(1e-4); JUMP = 10.0
st = 1
def RANDOM():
    global st
    s = st
    if s == 0: s = -1
    q = int(s / 44488)
    hi = q * 3399
    lo = (s - q*44488) * 48271 - hi
    if lo <= 0: lo += 2147483647
    st = lo
    return f32(lo * 2.0**-31)
S = 0.0
def QND(A, B, INIT, SEED):
    global S
    if INIT != 0: S = SEED
    S = 5.0*S
    if S >= 2.0**37: S -= 2.0**37
    if S >= 2.0**36: S -= 2.0**36
    if S >= 2.0**35: S -= 2.0**35
    return (B - A) * (S / 2.0**35) + A
# ---- free form
def ffr(x):
    if x == 0: return '  0.000000000000000E+000'
    if x != x or math.isinf(x): raise Exception('nonfinite')
    s = '%.14e' % abs(x)
    digs = s[0] + s[2:16]; e = int(s[17:]) + 1
    sg = '-' if x < 0 else ''
    if 0 <= e <= 15:
        body = sg + ('0' if e == 0 else '') + digs[:e] + '.' + digs[e:]
        return body.rjust(19) + '     '
    return (sg + '0.' + digs + 'E' + ('-' if e < 0 else '+') + '%03d' % abs(e)).rjust(24)
def rec(*items):
    lines = []; line = ' '; has = False
    for it in items:
        if isinstance(it, int): s = str(it).rjust(12)
        elif isinstance(it, float): s = ffr(it)
        else: s = it
        if has and len(line) + len(s) > 80:
            lines.append(line); line = ' '
        line += s; has = True
    lines.append(line)
    return lines
files = {}
def W(name, *items):
    files.setdefault(name, [])
    if not items: files[name].append('')
    else: files[name].extend(rec(*items))
N, M = cfg['N'], cfg['M']
PI, E = 3.141593, 2.718282
NH = 0; NK = 0
XLO = [-30.0]*N; XHI = [30.0]*N
SCALE = [0.0]*N; SHIFT = [0.0]*N
XREL = [(1.0 - (-30.0)) / (30.0 - (-30.0))]*N
def PROG_K(x):
    s1 = 0.0; s2 = 0.0
    for v in x: s1 = s1 + v*v
    for v in x: s2 = s2 + math.cos(2.0*PI*v)
    A = math.exp(-(0.2*math.sqrt(1.0/N)*s1))
    return -20.0*A - math.exp(s2/N) + 20.0 + E
def mapx(x): return [x[i]*SCALE[i] + SHIFT[i] for i in range(N)] if cfg['SCALE_ON'] == 1 else list(x)
def QROBLH(x):
    global NH
    xh = mapx(x); NH += 1
    g = []
    for v in xh: g += [30.0 - v, v + 30.0]
    return g[:M]
def QROBLK(x):
    global NK
    NK += 1
    return PROG_K(mapx(x))
C = cfg
def trunc(v): return float(math.trunc(v))
WARM='z_РАЗГОН_      0 (17).txt'; I1='z_ПРОМЕЖ_до    1 (18).txt'; I2='z_ПРОМЕЖ_после 2 (19).txt'
RES='z_РЕЗУЛ_итер   3 (20).txt'; TG='z_ЦЕЛЬ         4 (21).txt'
def bubble(m, n):
    for p in range(1, n):
        for k in range(0, n - p):
            if m[k][N] > m[k+1][N]: m[k], m[k+1] = m[k+1], m[k]
def listing(name, mem, n, ol, cl):
    for k in range(n):
        W(name, k+1, ol, mem[k][N])
        W(name, 'значения координат вектора поиска ')
        for j in range(N):
            if C['COORD_FORM'] == 1:
                v = mem[k][j] * SCALE[j] if C['SCALE_ON'] == 1 else mem[k][j]
            elif C['COORD_FORM'] == 0:
                v = (mem[k][j] - XLO[j]) / (XHI[j] - XLO[j])
            else: continue
            W(name, j+1, cl, v)
# 1
if C['BOUNDS_SOURCE'] == 2:
    vals = [float(t.replace('D','E')) for t in C['BOUNDS_TEXT'].replace(',', ' ').split()]
    for j in range(N): XLO[j] = vals[2*j]; XHI[j] = vals[2*j+1]
INTV = [0]*N
if C['SCALE_ON'] == 1:
    st_lo = list(XLO); st_hi = list(XHI)
    for j in range(N):
        SCALE[j] = abs(XHI[j] - XLO[j]) / C['RELATIVE_STEPS']
        SHIFT[j] = (XHI[j] + XLO[j]) / 2
        XLO[j] = float(-(C['RELATIVE_STEPS']//2)); XHI[j] = float(C['RELATIVE_STEPS']//2)
        INTV[j] = 1
QND(-1, 1, 1, 28395403264.0)
files[WARM] = []; files[TG] = []
if C['INTERIM_FILES'] == 1: files[I1] = []; files[I2] = []
if C['RESULT_FILE'] == 1: files[RES] = []
W(WARM, 'СТАТИСТИЧЕСКИЙ АНАЛИЗ исходной популяции')
POP = [[0.0]*(N+1) for _ in range(1001)]
acc = 0; groups = 0
console = []
for tries in range(C['START_TRIES']):
    if acc >= C['START_SIZE']: break
    x = []
    for j in range(N):
        r = RANDOM()
        if C['START_POINT_FIRST'] == 1 and acc == 0: r = f32(XREL[j])
        lo, hi = XLO[j], XHI[j]
        if INTV[j] == 0: x.append((hi - lo)*r + lo)
        elif r < 0.5: x.append(trunc((lo - 1) + (hi + 1 - lo)*r))
        else: x.append(trunc((hi + 1 - lo)*r + lo))
    g = QROBLH(x)
    if all(v >= 0 for v in g):
        f = QROBLK(x)
        if C['MINIMIZE'] == 0: f = -f
        POP[acc] = x + [f]; acc += 1
        if acc % C['GROUP_SIZE'] == 0:
            groups += 1
            W(WARM, groups, 'группа\xa0особей (', C['GROUP_SIZE'], ' штук) получена\xa0 ')
SS = C['START_SIZE']; PS = C['POP_SIZE']
if PS < acc or (acc == SS and PS >= SS): bubble(POP, SS)
assert acc == SS
W(WARM, 'диапозоны изменения переменных в начальной популяции')
for j in range(N):
    mn = 1e30; mx = -1e30
    for k in range(acc):
        mn = min(mn, POP[k][j]); mx = max(mx, POP[k][j])
    W(WARM, j+1, ' МИН  - ', mn, ' МАКС - ', mx)
    W(WARM, j+1, ' min_ - ', XLO[j], ' max_ - ', XHI[j])
W(WARM)
W(WARM, 'ПОПУЛЯЦИЯ НА РАЗГОНЕ')
listing(WARM, POP, SS, 'значениe целевой функции -', ' переменная -')
VAR_SCATTER = [0.0]*N
H = C['HISTORY_LENGTH']
hist = [[0.0]*(H+1) for _ in range(N)]
u = 0.0
INTERIM = [[0.0]*(N+1) for _ in range(1001)]
for gen in range(1, C['GENERATIONS']+1):
    rng = acc if gen == 1 else PS
    for c in range(1, PS):
        rows = []
        for t in range(C['TOURNAMENT_SIZE']):
            r = RANDOM()
            rows.append(list(POP[int(rng*r + 1) - 1]))
        for s_ in range(C['TOURNAMENT_SIZE'] - 1):
            if rows[s_][N] < rows[s_+1][N]: rows[s_], rows[s_+1] = rows[s_+1], rows[s_]
        INTERIM[c] = rows[-1]
    INTERIM[0] = list(POP[0])
    tot = 0.0
    for m in range(1, PS): tot = tot + INTERIM[m][N]
    tot = tot + INTERIM[0][N]
    mean = tot / PS
    gap = abs((mean - POP[0][N]) / mean * 100)
    VAR_RANGE = []
    a = 0.0
    for j in range(N):
        vs = [INTERIM[m][j] for m in range(PS)]
        VAR_RANGE.append(abs(max(vs) - min(vs)))
        a = a + VAR_RANGE[j]
    AREA = a / N
    if C['INTERIM_FILES'] == 1:
        W(I1); W(I1, gen, 'итерация'); W(I1, 'ПРОМЕЖ_ФАЙЛ до ранжирования'); W(I1)
        listing(I1, INTERIM, PS, 'значениe целевой функции -', ' переменная -')
        W(I1, gen, 'итерация')
        W(I1, 'степень отличия элементов промеж. массива от лучшего решения', gap, ' процентов')
        W(I1, 'значение параметра области сходимости -', AREA)
    bubble(INTERIM, PS)
    dup = sum(1 for k in range(PS-1) if INTERIM[k][N] == INTERIM[k+1][N])
    if C['INTERIM_FILES'] == 1:
        W(I2); W(I2, gen, 'итерация'); W(I2, 'ПРОМЕЖ_ФАЙЛ после ранжирования'); W(I2)
        W(I2, 'В ПРОМЕЖУТОЧНОМ массиве размером', PS, 'единиц')
        W(I2, dup, ' совнадающих  решений (по блокам)')
        W(I2)
        listing(I2, INTERIM, PS, 'значениe целевой функции -', ' переменная -')
    PARENTS = [list(INTERIM[m]) for m in range(PS)]
    BEST = PARENTS[0][:N]
    LP = P_LOCAL; ZL = ZERO_EPS
    for k in range(PS):
        PAR = PARENTS[k]
        CH = [0.0]*(N+1)
        for j in range(N):
            POLLS += 1  # the key poll of every gene: 9 divides the jump scale by 10, 8 multiplies it
            key = KEYS.get(POLLS, 0)
            if key == 9: JUMP = JUMP / 10
            elif key == 8: JUMP = JUMP * 10
            elif key != 0: raise Exception('only keys 8 and 9')
            r = RANDOM()
            CH[j] = BEST[j] if r < P_TAKE_BEST else PAR[j]
            if VAR_RANGE[j] > ZL: A = VAR_RANGE[j]
            elif VAR_SCATTER[j] > ZL: A = VAR_SCATTER[j]
            else:
                q1 = QND(0, 1, 0, 0); q2 = QND(0, 1, 0, 0); A = q1*q2
                if C['INTERIM_FILES'] == 1: W(TG, j+1, 'переменная в НУЛЕВОЙ области - ВЫПОЛНЯЕТСЯ ДОВОДКА')
            r = RANDOM()
            if C['MUTATION_MODE'] == 2: gated = r > MUTATION_GATE and BEST[j] == PAR[j]
            elif C['MUTATION_MODE'] == 1: gated = r > MUTATION_GATE
            else: gated = False
            if not gated: continue
            if VAR_SCATTER[j] > ZL: LP = P_LOCAL
            if gap <= C['CLOSE'] and VAR_SCATTER[j] <= ZL:
                LP = P_LOCAL_NEAR; ZL = ZERO_EPS_NEAR
            if C['STEP_SOURCE'] == 2: u = QND(0, 1, 0, 0)
            elif C['STEP_SOURCE'] == 1: u = RANDOM()
            r2 = RANDOM()
            lo, hi = XLO[j], XHI[j]
            if r2 > LP:
                if INTV[j] == 1: CH[j] = trunc((lo - 1) + (hi + 1 - lo)*u)
                else:
                    r3 = RANDOM()
                    if JUMP > f32(1.1) or r3 >= 0.5: CH[j] = (hi - lo)*u + lo
                    else: CH[j] = CH[j] + ((hi - lo)/2)*(2*u-1)*JUMP
            else:
                if INTV[j] == 1: CH[j] = trunc(CH[j] + (2*u - 1)*A)
                else: CH[j] = CH[j] + (2*u - 1)*A
        g = QROBLH(CH[:N])
        if not all(v >= 0 for v in g): continue
        f = QROBLK(CH[:N])
        if C['MINIMIZE'] == 0: f = -f
        CH[N] = f
        if any(INTERIM[m][:N] == CH[:N] for m in range(PS)): continue
        INTERIM[PS-1] = CH
        bubble(INTERIM, PS)
    if C['RESULT_FILE'] == 1:
        W(RES); W(RES, gen, 'ИТЕРАЦИЯ - популяция (результаты оптимизации)')
        listing(RES, INTERIM, PS, ' решение(особь), значениe целевой функции -', ' КООРДИНАТА -')
    flag = False
    for j in range(N):
        mean = 0.0
        for m in range(PS): mean = mean + INTERIM[m][j]
        mean = mean / PS
        t = 0.0
        for m in range(PS): t = abs(INTERIM[m][j] - mean) / PS + t
        VAR_SCATTER[j] = t
        if t >= ZL: hist[j][H] = t; flag = True
    if flag:
        for s_ in range(1, H):
            for j in range(N): hist[j][s_] = hist[j][s_+1]
    for j in range(N):
        sm = 0.0; cnt = 0
        for s_ in range(1, H):
            if hist[j][s_] > ZL: sm = sm + hist[j][s_]; cnt += 1
        if cnt > 0: VAR_SCATTER[j] = sm / cnt
        if VAR_SCATTER[j] <= ZERO_EPS and C['INTERIM_FILES'] == 1:
            W(TG, j+1, 'переменная в НУЛЕВОЙ области - необходима ДОВОДКА')
    POP = [list(INTERIM[m]) for m in range(PS)] + POP[PS:]
    W(TG, gen, 'итерация', '  значение целевой функции -', INTERIM[0][N])
    W(TG, 'значение параметра области сходимости -', AREA)
x = INTERIM[0]
if C['FINAL_REPORT'] == 1:
    W(TG); W(TG); W(TG, 'значение целевой функции -', x[N]); W(TG, 'оптимальные значения в РЕАЛЬНОМ диапозоне')
    for j in range(N): W(TG, j+1, ' КООРДИНАТА -', x[j]*SCALE[j] if C['SCALE_ON'] == 1 else x[j])
    W(TG); W(TG, 'оптимальные значения в ОТНОСИТЕЛЬНОМ диапозоне')
    for j in range(N): W(TG, j+1, ' КООРДИНАТА -', (x[j] - XLO[j]) / (XHI[j] - XLO[j]))
W(TG); W(TG, 'обращений к целевой функции -', NK); W(TG, 'обращений к оганичениям     -', NH)
if C['RESULT_FILE'] == 1:
    W(RES, 'обращений к целевой функции -', NK); W(RES, 'обращений к оганичениям     -', NH)
if C['SCALE_ON'] == 1:
    files['Z_MIRT_KASL'] = []; files['Z_MIRT_KASL_otl'] = []
    for j in range(N): W('Z_MIRT_KASL', SHIFT[j] + (x[j] - 1)*SCALE[j], SHIFT[j] + (x[j] + 1)*SCALE[j])
    for j in range(N): W('Z_MIRT_KASL_otl', st_lo[j], st_hi[j])
import os
here = os.path.dirname(os.path.abspath(__file__))
out = {TG: '_target.txt', 'Z_MIRT_KASL': '_bounds.txt', 'Z_MIRT_KASL_otl': '_bounds_otl.txt'}
for name, suffix in out.items():
    if name in files:
        with open(os.path.join(here, outdir + suffix), 'wb') as f:
            f.write(''.join(l + '\r\n' for l in files[name]).encode('cp1251'))
