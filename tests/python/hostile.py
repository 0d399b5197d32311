"""Running a hostile program: a snippet in a fresh interpreter, with or
without the proxy modules, and what the programs of several test files
share.

A signal, a sanitizer report, a hang, an exit status other than 0 or a
snippet that stops early fails the program. Flat programs import only the
extension modules and check at their end that no proxy module was loaded.
"""

import textwrap

from conftest import run_python

HELPERS = """
import gc
import sys


def raises(error, function, *args):
    try:
        function(*args)
    except error as e:
        return str(e)
    raise AssertionError("no %s from %r" % (getattr(error, "__name__", error), function))
"""

PROXIES = """
import _motor_service_py as ext
import motor_service_py as ms
import matrix_base_py as mb
import tactile_sensor_py as ts
import get_current_action_py as ga
import algorithm_state_py as asp


def surface(i):
    s = ts.TactileSensorSurface()
    s.sensor_id(i)
    return s


def status(i):
    g = ga.GoalStatus()
    g.status(i)
    return g


def data(i):
    d = asp.BaseDataType()
    d.arg_int([i])
    return d


def pid(i):
    p = ms.PIDParams()
    p.kp(float(i))
    return p
"""

FLAT = """
import _motor_service_py as ext
import _get_current_action_py as gax
import _algorithm_state_py as asx


def flat_data(i):
    d = ext.new_BaseDataType()
    ext.BaseDataType_arg_int(d, [i])
    return d


def first_int(d):
    return ext.int32_t_vector___getitem__(ext.BaseDataType_arg_int(d), 0)
"""

NO_PROXY_LOADED = """
loaded = [name for name in sys.modules if name.endswith("_py") and not name.startswith("_")]
assert not loaded and "fastdds_standin" not in sys.modules, loaded
"""

# (class, three distinct elements); the elements are built in the snippet.
VECTORS = [
    ("ms.int32_t_vector", "[1, -2, 3]"),
    ("ms.double_vector", "[1.5, -2.0, 3.25]"),
    ("ms.string_vector", "['a', 'bc', '']"),
    ("mb.bool_vector", "[True, False, True]"),
    ("mb.uint8_t_vector", "[7, 255, 0]"),
    ("asp.int8_t_vector", "[-128, 127, 0]"),
    ("ts.TactileSensorSurface_vector", "[surface(1), surface(2), surface(3)]"),
    ("ga.GoalStatus_vector", "[status(1), status(2), status(3)]"),
    ("asp.BaseDataType_vector", "[data(1), data(2), data(3)]"),
    ("ms.MotorMode_vector", "[ext.MotorMode_POSITION, ext.MotorMode_PD, 77]"),
    ("ms.PIDParams_vector", "[pid(1), pid(2), pid(3)]"),
]
ARRAY = ("ga.uint8_t_16_array", "list(range(16))")
MESSAGE_VECTORS = [v for v in VECTORS if v[0] in ("ts.TactileSensorSurface_vector", "ga.GoalStatus_vector",
                                                 "asp.BaseDataType_vector", "ms.PIDParams_vector")]


def check(snippet, flat=False, timeout=60, **names):
    """Runs snippet (formatted with names) after the helpers and the imports
    of the proxy modules, or with flat only those of the extension modules."""
    code = (HELPERS + (FLAT if flat else PROXIES) + textwrap.dedent(snippet).format(**names)
            + (NO_PROXY_LOADED if flat else "") + "\nprint('survived')\n")
    assert_survived(run_python(code, timeout=timeout))


def assert_survived(result):
    """The program ended with status 0 after printing 'survived', and no
    sanitizer spoke."""
    assert result.returncode == 0, "exit status %d\n%s" % (result.returncode, result.stderr[-4000:])
    # Without the proxy classes SWIG reports, on stdout, the owners it cannot free.
    assert "\nsurvived\n" in "\n" + result.stdout, result.stdout[-4000:] + result.stderr[-4000:]
    assert "Sanitizer" not in result.stderr and "runtime error" not in result.stderr, result.stderr[-4000:]

# Reuses freed memory, for the cases that drop an owner.
CHURN = """
def churn():
    # Reuse freed memory, so that a view into a freed owner would read garbage.
    gc.collect()
    return [ext.new_Header() for _ in range(64)] + [ext.new_BaseDataType() for _ in range(64)]
"""

# Arguments that run code while they are converted, and what that code does
# to a vector; run() puts them before a snippet.
HOSTILE = """
import collections
import importlib
import os
import threading
import traceback


def perform(act):
    try:
        act()
    except BaseException:
        # An act that fails would pass for an argument the call refused.
        traceback.print_exc()
        os._exit(70)


class Hostile:
    # A sequence that runs `act` each time it is measured.
    def __init__(self, items, act):
        self.items, self.act = items, act

    def __len__(self):
        perform(self.act)
        return len(self.items)

    def __getitem__(self, i):
        return self.items[i]


class Sneaky:
    # Stands for `target`; its "this" runs `act` each time it is looked up.
    __slots__ = ("target", "act")

    def __init__(self, target, act):
        self.target, self.act = target, act

    @property
    def this(self):
        perform(self.act)
        return self.target.this


def grows(vector):
    # Moves the elements to a new buffer and frees the old one.
    return lambda: vector.reserve(vector.capacity() + 1)


def shrinks(vector):
    return vector.clear


ACTS = dict(grows=grows, shrinks=shrinks)
REFUSED = (TypeError, ValueError, IndexError)


def from_call(at, act):
    # Runs act at the at-th call and every later one: the overload
    # dispatcher may read an argument before the conversion does.
    calls = [0]

    def run():
        calls[0] += 1
        if calls[0] >= at:
            act()
    return run


def outcome(function, *args):
    # The result, or the clean refusal; anything else propagates.
    try:
        return function(*args)
    except REFUSED as e:
        return e
"""


def run(snippet, prelude=HOSTILE, flat=False, **names):
    check(prelude + textwrap.dedent(snippet), flat=flat, **names)


# The bytes the C and C++ heaps hold, for the cases that bound a growth.
MEMORY = """
import ctypes


class MallInfo(ctypes.Structure):
    _fields_ = [(name, ctypes.c_size_t) for name in
                "arena ordblks smblks hblks hblkhd usmblks fsmblks uordblks fordblks keepcost".split()]


def allocated():
    # Bytes the C and C++ heaps hold, from the sanitizer's allocator when there is one.
    process = ctypes.CDLL(None)
    if hasattr(process, "__sanitizer_get_current_allocated_bytes"):
        process.__sanitizer_get_current_allocated_bytes.restype = ctypes.c_size_t
        return process.__sanitizer_get_current_allocated_bytes()
    process.mallinfo2.restype = MallInfo
    info = process.mallinfo2()
    return info.uordblks + info.hblkhd


MB = 1 << 20
"""


# Every function of the Fast DDS binding stand-in, given one object.
STANDIN_CALLS = """
import time
import fastdds_standin as fds
raw = fds._fastdds_standin


def cleanly(function, *args):
    # Returns or raises an exception other than SystemError, within a bounded time.
    start = time.monotonic()
    try:
        function(*args)
    except SystemError:
        raise
    except Exception:
        pass
    assert time.monotonic() - start < 5, function


def every_function(obj):
    # Every function of the stand-in with obj first, and repr. swiginit comes
    # last, given a pointer object to chain: with anything else it fails on
    # its own (see the test of swiginit).
    names = [n for n in dir(raw) if callable(getattr(raw, n)) and not n.startswith("__")
             and not n.endswith("_swigregister") and n != "SWIG_PyInstanceMethod_New"]
    for name in names:
        if not name.endswith("_swiginit"):
            for args in ((obj,), (obj, 1), (obj, b"x")):
                cleanly(getattr(raw, name), *args)
    for text in (repr, str):
        cleanly(text, obj)
        cleanly(text, getattr(obj, "this", obj))
    for name in names:
        if name.endswith("_swiginit"):
            cleanly(getattr(raw, name), obj, fds.SerializedPayload_t(8).this)
"""
