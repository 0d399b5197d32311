"""Vectors from every source a program meets, in either import order.

A vector reaches a program from our constructor, or from another package's
module on SWIG's own runtime (stock_messages): its constructor, its getter of
a message's vector field, its slice, or a field of the message copy that its
pop returns. Whichever class was registered last for the type wraps it; each
case uses the vector through that class, as a program does, and through our
class given the same object. Every operation that a program uses on a vector
must work on each: len, index, iteration, reversed, slices, insert and erase
at an iterator, sum and list. Each program runs in a fresh interpreter.
"""

import textwrap

import pytest

from conftest import run_python
from hostile import HELPERS, assert_survived

ORDERS = {
    "stock first": "import stock_messages as sm\nimport algorithm_state_py as a\n",
    "ours first": "import algorithm_state_py as a\nimport stock_messages as sm\n",
}

SETUP = """
import traceback

import _algorithm_state_py as ext


def message(i):
    m = a.BaseDataType()
    m.arg_int([i])
    return m


# kind: (values, what an element is compared by)
KINDS = {
    "double_vector": ([1.5, -2.0, 3.25, 8.0], lambda x: x),
    "BaseDataType_vector": ([message(i) for i in (1, 2, 3, 4)], lambda m: m.arg_int()[0]),
}


def make(source, kind, values):
    # (a vector from source, what must stay alive with it): a stock getter's
    # vector holds nothing, as stock SWIG makes it, so its message is kept.
    if source == "ours":
        return getattr(a, kind)(values), None
    if source == "their constructor":
        return getattr(sm, kind)(values), None
    if source == "their slice":
        return getattr(sm, kind)(values[1:2] + values + values[:1])[1:-1], None
    m = sm.BaseDataType()
    m.arg_double(values)
    if source == "their pop copy":
        m = sm.BaseDataType_vector([m]).pop()
    return m.arg_double(), m


def through(v, via, kind):
    # v as the program has it, or the same object in our class.
    if via == "its class":
        return v
    w = getattr(a, kind).__new__(getattr(a, kind))
    getattr(ext, kind + "_swiginit")(w, v.this)
    return w


def operations(kind, values, key):
    keys = [key(x) for x in values]
    keys_of = lambda w: [key(x) for x in w]

    def length(w):
        assert len(w) == len(values) and w.size() == len(values)

    def index(w):
        assert key(w[0]) == keys[0] and key(w[-1]) == keys[-1] and key(w[2]) == keys[2]

    def iterate(w):
        assert keys_of(w) == keys
        it = w.iterator()
        assert key(next(it)) == keys[0] and key(it.next()) == keys[1]
        out, position, end = [], w.begin(), w.end()
        while position != end:
            out.append(key(position.value()))
            position.incr()
        assert out == keys

    def reverse(w):
        assert [key(x) for x in reversed(w)] == keys[::-1]
        out, position, end = [], w.rbegin(), w.rend()
        while position != end:
            out.append(key(position.value()))
            position.incr()
        assert out == keys[::-1]

    def slices(w):
        assert keys_of(w[1:3]) == keys[1:3] and keys_of(w[::-2]) == keys[::-2]

    def insert_and_erase(w):
        w.insert(w.begin(), values[-1])
        w.insert(w.end(), values[0])
        assert keys_of(w) == keys[-1:] + keys + keys[:1]
        w.erase(w.begin())
        # (end() - 1: a stock iterator's copy cannot step back.)
        w.erase(w.begin() + (len(w) - 1))
        assert keys_of(w) == keys
        w.erase(w.begin() + 1)
        assert keys_of(w) == keys[:1] + keys[2:]

    def total(w):
        assert (sum(w) if kind == "double_vector" else sum(map(key, w))) == sum(keys)

    def as_list(w):
        assert [key(x) for x in list(w)] == keys

    return [length, index, iterate, reverse, slices, insert_and_erase, total, as_list]


failed = []
for kind, (values, key) in KINDS.items():
    if kind not in KINDS_OF_SOURCE:
        continue
    for via in ("its class", "our class"):
        for operation in operations(kind, values, key):
            # A fresh vector for each: some operations change it.
            v, keep = make(SOURCE, kind, values)
            try:
                w = through(v, via, kind)
                operation(w)
                # One object, whichever class wraps it.
                assert len(v) == len(w)
            except Exception:
                # Printed at once: a fault may yet crash the interpreter.
                print("failed:", kind, via, operation.__name__, file=sys.stderr)
                traceback.print_exc()
                sys.stderr.flush()
                failed.append((kind, via, operation.__name__))
            v = w = keep = None
            gc.collect()
assert not failed, failed
"""

# source: the kinds it gives (a stock message has vector fields of doubles only).
KINDS_OF = {
    "ours": ["double_vector", "BaseDataType_vector"],
    "their constructor": ["double_vector", "BaseDataType_vector"],
    "their slice": ["double_vector", "BaseDataType_vector"],
    "their getter": ["double_vector"],
    "their pop copy": ["double_vector"],
}


@pytest.mark.parametrize("order", ORDERS)
@pytest.mark.parametrize("source", KINDS_OF)
def test_every_operation_on_a_vector_from_every_source(source, order):
    code = (HELPERS + ORDERS[order] + "SOURCE = %r\nKINDS_OF_SOURCE = %r\n" % (source, KINDS_OF[source])
            + textwrap.dedent(SETUP) + "\nprint('survived')\n")
    assert_survived(run_python(code, timeout=300))
