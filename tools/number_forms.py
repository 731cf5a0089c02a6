#!/usr/bin/env python3
"""Builds tests/textio/data/number_forms.txt: each number form of the layout
writer (Iw, Fw.d, Ew.d, Dw.d) for a table of values, as the machine's Fortran
compiler writes them.  Negative zero is left out on purpose: the layout writer
writes it without a sign, where this compiler writes a minus.

Usage: tools/number_forms.py > tests/textio/data/number_forms.txt  (needs gfortran)
Lines: kind, value, descriptor, field between bars."""
import os, struct, subprocess, tempfile

REALS = [
    0.0, 1.0, -1.0, 0.5, -0.5, 0.25, 0.125, 0.375, 2.5, 3.5, 0.05, 0.95,
    0.9995, 0.99951, 0.09995, 123.456, -123.456, 1234.5678, 99999.5, 999.9995,
    1234567.0, -1234567.0, 1.0 / 3.0, 2.0 / 3.0, 3.141592653589793,
    -2.718281828459045, 1e-5, -1e-5, 1e10, 1e15, 1e16, 1e20, -2.5e20,
    9.9995e98, 1e99, 9.99e99, 1e100, 1.0e120, -1.0e120, 1e-98, 1e-99,
    1.5e-100, 1e-100, 1e-101, 1e-120, -3.3e-200, 1e300, 1.7976931348623157e308,
    2.2250738585072014e-308, 5e-324, 0.001, -0.001, 0.0049, 0.004, 7.0, 10.0,
    100.0, 1e30, 1.0000000331813535e32, 0.1, 0.2, 0.3, 12.0, 9.5, 10.5, 0.45,
    float('inf'), float('-inf'), float('nan'),
]
REAL_DESCS = [
    'F10.3', 'F5.2', 'F4.2', 'F3.1', 'F2.1', 'F4.1', 'F6.0', 'F3.0', 'F8.1',
    'F20.5', 'F12.8',
    'E10.3', 'E9.3', 'E8.3', 'E14.7', 'E17.8', 'E17.7', 'E12.5', 'E14.6',
    'E16.8', 'E10.3', 'E25.15', 'E25.16', 'E26.15', 'E11.4', 'E7.1', 'E6.1',
    'D23.15', 'D24.15', 'D26.15', 'D10.3', 'D9.3',
]
INTS = [0, 1, -1, 7, 42, -42, 999, 1000, -999, 99999, 100000, -99999, 123456,
        999999, 1234567, -123456, -12345, 2147483647, -2147483648]
INT_DESCS = ['I1', 'I2', 'I3', 'I4', 'I5', 'I6', 'I11', 'I12']

def main():
    here = os.path.dirname(os.path.abspath(__file__))
    cases = []
    for x in REALS:
        bits = struct.unpack('<Q', struct.pack('<d', x))[0]
        for d in REAL_DESCS:
            cases.append(('R', repr(x), 'R %016X %s' % (bits, d), d))
    for v in INTS:
        for d in INT_DESCS:
            cases.append(('I', str(v), 'I %d %s' % (v, d), d))
    with tempfile.TemporaryDirectory() as tmp:
        exe = os.path.join(tmp, 'number_forms')
        subprocess.run(['gfortran', '-O0', '-o', exe,
                        os.path.join(here, 'number_forms.f90')], check=True)
        out = subprocess.run([exe], input='\n'.join(c[2] for c in cases) + '\n',
                             capture_output=True, text=True, check=True).stdout
    fields = out.splitlines()
    assert len(fields) == len(cases)
    ver = subprocess.run(['gfortran', '--version'], capture_output=True,
                         text=True).stdout.splitlines()[0]
    print('# Number forms as written by %s (tools/number_forms.py).' % ver)
    print('# kind value descriptor |field|')
    for c, f in zip(cases, fields):
        print('%s %s %s %s' % (c[0], c[1], c[3], f))

main()
