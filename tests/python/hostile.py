"""Running a hostile program: a snippet in a fresh interpreter, with or
without the proxy modules.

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
    result = run_python(code, timeout=timeout)
    assert result.returncode == 0, "exit status %d\n%s" % (result.returncode, result.stderr[-4000:])
    # Without the proxy classes SWIG reports, on stdout, the owners it cannot free.
    assert "\nsurvived\n" in "\n" + result.stdout, result.stdout[-4000:] + result.stderr[-4000:]
    assert "Sanitizer" not in result.stderr and "runtime error" not in result.stderr, result.stderr[-4000:]
