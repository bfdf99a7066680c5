#!/usr/bin/env python3
"""Writes the fuzzers' seed corpus: one well-formed call of each plug-in
(and of evidencefit with each kind of callback answer), in the input layout
that fuzz_gateway.cpp reads. Run it from this folder after changing the
layout; the seeds are kept in the repository. Beside them lie regression
inputs, named for what they exercise, that once made a fuzzer fail; this
script leaves them alone (after a layout change, rewrite or drop them)."""
import math
import os
import struct

PALETTE = [0.0, 1.0, 2.0, 3.0, -1.0, 0.5, 2.9, -0.5, math.nan, math.inf, -math.inf, 1e300,
           -0.0, 2147483648.0, 4.0, 10.0]


def value(v):
    for i, p in enumerate(PALETTE):
        if (p == v and math.copysign(1, p) == math.copysign(1, v)) or (math.isnan(p) and math.isnan(v)):
            return bytes([i])
    return bytes([16]) + struct.pack('<d', v)


def matrix(rows):
    """A real double matrix from a list of rows."""
    r = len(rows)
    c = len(rows[0]) if r else 0
    data = b''.join(value(rows[i][j]) for j in range(c) for i in range(r))
    return bytes([0, r, c]) + data


def scalar(v):
    return matrix([[v]])


def sparse(rows, cols, stored):
    """A sparse real double matrix: it stores every other element in
    column-major order, whose values are `stored`."""
    assert len(stored) == rows * cols // 2
    return bytes([16, rows, cols]) + b''.join(value(v) for v in stored)


WORDS = ['min', 'max', 'MAX', 'read', 'write', 'sequence', 'combine', 'iou', 'bottom']


def word(w):
    """The char argument kWords[k], given by k or by the word itself."""
    return bytes([6, 1, w if isinstance(w, int) else WORDS.index(w)])


def text(s):
    """A 1-row char argument of raw text, padded with spaces to whole blocks of 8."""
    data = s.encode() + b' ' * (-len(s) % 8)
    assert len(data) <= 64
    return bytes([6, 2, len(data) // 8]) + data


def call(nlhs, args, tail=b''):
    return bytes([nlhs, len(args)]) + b''.join(args) + tail


X = [[1.5, 4.25, 0.0], [2.5, 4.75, 7.0], [3.75, 5.5, 7.5], [0.0, 6.0, 8.25]]
Y = [[2.0, 1.0, 0.0], [2.5, 1.75, 3.0], [3.25, 2.0, 3.5], [0.0, 2.5, 3.75]]
SPANS = [[1.0, 3.0], [1.0, 4.0], [2.0, 4.0]]
INDEX = [[1.0, 7.0, 0.0], [3.0, 9.0, 15.0], [5.0, 11.0, 17.0], [0.0, 13.0, 19.0]]
L = 20.0
DX = [[1.5, 0.0], [2.0, 5.0], [3.5, 7.25], [6.0, 8.0]]
DS = [[0.5, 1.0], [0.75, 0.25], [1.0, 0.5], [0.5, 0.5]]

seeds = {
    'unpackstate': [call(2, [matrix([[10.0, 20.0, 30.0, 40.0, 50.0, 60.0]]),
                             matrix([[1.0, 0.0], [3.0, 5.0]]), scalar(2.0), scalar(2.0)])],
    'smoothpath': [call(2, [matrix(X), matrix(Y), scalar(2.0), matrix(SPANS), scalar(L)])],
    'crowdpush': [call(2, [matrix(X), matrix(Y), scalar(1.5), matrix(INDEX), scalar(L)])],
    'edgelife': [call(2, [matrix(X), matrix(Y), matrix([[0.0, 10.0, 0.0, 10.0]]), scalar(2.0),
                          matrix(SPANS), scalar(L)])],
    'sceneproject': [call(2, [matrix(X), matrix(Y), matrix(Y), scalar(0.01), scalar(0.02),
                              scalar(1.0), scalar(100.0), scalar(50.0), scalar(1.0),
                              scalar(-0.01), matrix([[1.0, 0.0, 0.0], [0.0, 1.0, 0.0],
                                                     [0.0, 0.0, 1.0]]),
                              matrix([[0.0, 0.0, 4.0]])])],
    'occlusionmodel': [call(6, [matrix(X), matrix(Y), scalar(0.4), scalar(0.3), scalar(0.9)])],
    'trackaudit': [call(20, [matrix([[1.0, 2.0, 3.0], [4.0, 0.0, 5.0]]),
                             matrix([[1.0, 1.0, 1.0], [2.0, 0.0, 2.0]]),
                             matrix([[1.25, 2.0, 0.0], [4.0, 4.0, 5.5], [9.0, 0.0, 3.0]]),
                             matrix([[1.0, 1.0, 0.0], [2.0, 2.0, 2.0], [9.0, 0.0, 1.0]]),
                             scalar(1.0)]),
                   call(10, [sparse(2, 3, [1.0, 4.0, 5.0]), matrix([[1.0, 1.0, 1.0], [2.0, 0.0, 2.0]]),
                             sparse(3, 2, [1.25, 0.0, 4.0]), sparse(3, 2, [1.0, 2.0, 2.0]),
                             scalar(1.0)])],
    'idaudit': [call(7, [matrix([[1.0, 2.0, 3.0], [4.0, 0.0, 5.0]]),
                         matrix([[1.0, 1.0, 1.0], [2.0, 0.0, 2.0]]),
                         sparse(3, 2, [1.25, 0.0, 4.0]),
                         matrix([[1.0, 1.0], [2.0, 2.0], [9.0, 0.0]]),
                         scalar(1.0)])],
    'hotaudit': [call(2, [matrix([[1.0, 2.0, 3.0], [4.0, 0.0, 5.0]]),
                          matrix([[1.0, 1.0, 1.0], [2.0, 0.0, 2.0]]),
                          sparse(3, 2, [1.25, 0.0, 4.0]),
                          matrix([[1.0, 1.0], [2.0, 2.0], [9.0, 0.0]]),
                          scalar(1.0)]),
                 call(1, [sparse(2, 3, [1.0, 4.0, 5.0]), matrix([[1.0, 1.0, 1.0], [2.0, 0.0, 2.0]]),
                          matrix([[1.0, 1.5, 0.0], [4.0, 4.0, 5.0]]), matrix([[1.0] * 3, [2.0] * 3]),
                          scalar(math.inf)])],
    'assignpairs': [call(3, [matrix([[1.0, 2.0, math.inf], [2.0, 10.0, 3.0]]), scalar(5.0)]),
                    call(3, [matrix([[4.0, 1.0], [1.0, 4.0], [0.5, -1.0]]), scalar(0.5), word(1)]),
                    call(3, [sparse(3, 4, [1.0, 2.0, 3.0, 0.5, 4.0, 2.9]), scalar(2.0), word(0)])],
    'motio': [call(1, [word('read'), text('1,1,0,0,10,10\n\n2 1 2 0 10 10 1 -1 -1 -1\n'),
                       text('gt.txt')]),
              call(1, [word('write'), matrix([[1.0, 3.0, 0.5, 2.0, 10.0, 20.0, 0.9],
                                              [2.0, 3.0, 1.5, 2.0, 10.0, 20.0, 1.0]])])],
    'motevaluate': [call(2, [word('sequence'),
                             matrix([[1.0, 1.0, 0.0, 0.0, 10.0, 10.0, 1.0, 1.0],
                                     [2.0, 1.0, 0.0, 0.0, 10.0, 10.0, 1.0, 1.0],
                                     [2.0, 2.0, 4.0, 0.0, 10.0, 10.0, 0.0, 8.0]]),
                             matrix([[1.0, 5.0, 0.0, 0.0, 10.0, 10.0],
                                     [2.0, 5.0, 2.0, 0.0, 10.0, 10.0],
                                     [2.0, 6.0, 4.0, 0.0, 10.0, 10.0]]),
                             scalar(0.5), word('iou'), matrix([[1.0, 1.0, 1.0]])]),
                    call(2, [word('sequence'), matrix([[1.0, 1.0, 0.0, 0.0, 10.0, 10.0]]),
                             matrix([[1.0, 5.0, 3.0, 0.0, 10.0, 10.0]]), scalar(4.0),
                             word('bottom'), matrix([[1.0, 0.0, 0.0]])])],
    # The tracking engine's plug-in: the detection file that
    # scripts/run-fuzzers.sh writes in the build folder (names of 8
    # characters: a text is padded to whole blocks of 8), a result file, a
    # cell of options (empty, or of two empty cells) and the display switch.
    'trackengine': [call(5, [text('det8.txt'), text('out8.txt'), bytes([7, 0, 0]), scalar(0.0)]),
                    call(1, [text('det8.txt'), text('out8.txt'), bytes([7, 1, 2]), scalar(1.0)])],
    # The engine's linker over detection tables: two people over three
    # frames (one slot empty), without and with heights.
    'linkframes': [call(2, [matrix([[1.0, 5.0], [1.5, 0.0], [2.0, 5.5]]),
                            matrix([[1.0, 1.0], [1.0, 0.0], [1.0, 1.0]]),
                            matrix([[1.0, 0.5], [1.0, 0.0], [1.0, 0.5]]), matrix([]),
                            matrix([[1.0, 3.0, 1.0, 0.0, 0.5, math.inf]])]),
                   call(1, [matrix([[1.0, 5.0], [1.5, 0.0], [2.0, 5.5]]),
                            matrix([[1.0, 1.0], [1.0, 0.0], [1.0, 1.0]]),
                            matrix([[1.0, 0.5], [1.0, 0.0], [1.0, 0.5]]),
                            matrix([[2.0, 2.0], [2.0, 0.0], [2.0, 2.0]]),
                            matrix([[1.0, math.inf, 2.0, -1.0, 1.0, 1.0]])])],
}
evidence = [matrix(X), matrix(Y), matrix(DX), matrix(DX), matrix(DS), scalar(0.5), scalar(0.5),
            matrix(SPANS), scalar(L)]
occlusion = matrix([[1.0, 0.5, 1.0]] * 4)
seeds['evidencefit'] = [
    call(8, evidence + [scalar(0.0)]),
    call(8, evidence + [scalar(1.0)], bytes([0])),                      # the callback fails
    call(8, evidence + [scalar(1.0)], bytes([1])),                      # through the handler
    call(8, evidence + [scalar(1.0)], bytes([2]) + occlusion * 6),      # six good arrays
    call(8, evidence + [scalar(1.0)], bytes([4, 1, 0, 6, 1, 3])),       # an empty error struct
]

here = os.path.dirname(os.path.abspath(__file__))
for name, inputs in seeds.items():
    folder = os.path.join(here, 'seeds', name)
    os.makedirs(folder, exist_ok=True)
    for k, data in enumerate(inputs):
        with open(os.path.join(folder, 'seed%d' % k), 'wb') as f:
            f.write(data)
