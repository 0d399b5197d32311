"""Programs that misuse the modules on purpose.

Each snippet runs in a fresh interpreter (under the sanitizers too, when the
run preloads them): a signal, a sanitizer report, a hang or a wrong value
fails the case; a Python exception with a clear message is what is expected.
Snippets that exercise code shared by every vector or array class run once
per class.
"""

import textwrap

import pytest

from conftest import run_python

PRELUDE = """
import gc
import _motor_service_py as ext
import motor_service_py as ms
import matrix_base_py as mb
import tactile_sensor_py as ts
import get_current_action_py as ga


def raises(error, function, *args):
    try:
        function(*args)
    except error as e:
        return str(e)
    raise AssertionError("no %s from %r" % (error.__name__, function))


def surface(i):
    s = ts.TactileSensorSurface()
    s.sensor_id(i)
    return s


def status(i):
    g = ga.GoalStatus()
    g.status(i)
    return g
"""

# (class, three distinct elements); the elements are built in the snippet.
VECTORS = [
    ("ms.int32_t_vector", "[1, -2, 3]"),
    ("ms.double_vector", "[1.5, -2.0, 3.25]"),
    ("ms.string_vector", "['a', 'bc', '']"),
    ("mb.bool_vector", "[True, False, True]"),
    ("mb.uint8_t_vector", "[7, 255, 0]"),
    ("ts.TactileSensorSurface_vector", "[surface(1), surface(2), surface(3)]"),
    ("ga.GoalStatus_vector", "[status(1), status(2), status(3)]"),
]
ARRAY = ("ga.uint8_t_16_array", "list(range(16))")


def check(snippet, **names):
    code = PRELUDE + textwrap.dedent(snippet).format(**names) + "\nprint('survived')\n"
    result = run_python(code, timeout=60)
    assert result.returncode == 0, result.stderr[-4000:]
    assert result.stdout.strip().endswith("survived"), result.stdout + result.stderr
    assert "Sanitizer" not in result.stderr and "runtime error" not in result.stderr, result.stderr[-4000:]


# -- removing from an empty vector ------------------------------------------------

@pytest.mark.parametrize("cls, items", VECTORS, ids=[c for c, _ in VECTORS])
def test_pop_back_of_an_empty_vector(cls, items):
    check("""
        v = {cls}()
        assert raises(IndexError, v.pop_back) == "index out of range"
        assert len(v) == 0 and list(v) == []
        v.append({items}[0])
        v.pop_back()
        assert raises(IndexError, v.pop_back) == "index out of range"
        assert raises(IndexError, v.pop) == "pop from empty container"
        assert len(v) == 0
    """, cls=cls, items=items)


def test_pop_back_of_empty_vector_fields():
    check("""
        b = ms.BaseDataType()
        for field in (b.arg_int, b.arg_double, b.arg_string):
            assert raises(IndexError, field().pop_back) == "index out of range"
            assert len(field()) == 0
        m = mb.BoolMatrix()
        assert raises(IndexError, m.data().pop_back) == "index out of range"
        assert m == mb.BoolMatrix()
    """)


# -- slices -----------------------------------------------------------------------

@pytest.mark.parametrize("cls, items", VECTORS, ids=[c for c, _ in VECTORS])
def test_slice_assignment_from_the_vector_itself(cls, items):
    check("""
        items = {items}
        v = {cls}(items)
        v[::-1] = v
        assert list(v) == items[::-1]
        v = {cls}(items)
        v[0:1] = v
        assert list(v) == items + items[1:]
        v = {cls}(items)
        v[1:] = v
        assert list(v) == items[:1] + items
        v = {cls}(items)
        v[::2] = v[:2]
        assert list(v) == [items[0], items[1], items[1]]
    """, cls=cls, items=items)


def test_slice_assignment_between_views_of_one_field():
    check("""
        b = ms.BaseDataType()
        b.arg_int([1, 2, 3])
        b.arg_int()[1:2] = b.arg_int()
        assert list(b.arg_int()) == [1, 1, 2, 3, 3]
        b.arg_string(["x", "y"])
        b.arg_string()[::-1] = b.arg_string()
        assert list(b.arg_string()) == ["y", "x"]
    """)


def test_array_slice_assignment_from_itself():
    check("""
        a = {cls}({items})
        a[::-1] = a
        assert list(a) == list(range(15, -1, -1))
        a[:] = a
        assert list(a) == list(range(15, -1, -1))
    """, cls=ARRAY[0], items=ARRAY[1])


@pytest.mark.parametrize("cls, items", VECTORS, ids=[c for c, _ in VECTORS])
def test_extreme_indexes_and_steps(cls, items):
    check("""
        items = {items}
        big = 2 ** 63 - 1
        v = {cls}(items)
        for index in (-2 ** 63, -4, 3, big):
            assert raises(IndexError, v.__getitem__, index) == "index out of range"
            assert raises(IndexError, v.__delitem__, index) == "index out of range"
        assert list(v[::big]) == items[::big] and list(v[::-big]) == items[::-big]
        assert list(v[-2 ** 63:big:big]) == items[::big]
        v[::big] = {cls}(items[:1])
        v[::-big] = {cls}(items[:1])
        assert list(v) == [items[0], items[1], items[0]]
        del v[::-big]
        del v[::big]
        assert list(v) == [items[1]]
        assert list(v.__getslice__(-2 ** 63, big)) == [items[1]]
    """, cls=cls, items=items)
