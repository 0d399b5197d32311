"""Our modules beside another message package's module on SWIG's own runtime.

stock_messages (a test-only module, tests/stock_module/stock_messages.i) is
what stock SWIG makes of another package that binds the same vectors, Time
and Header: one binding type per C++ type in the process, so an object of
either module passes the argument checks of the other, and a returned object
is wrapped in the proxy class registered last. Each program runs in a fresh
interpreter with the stock modules (stock_messages and the binding stand-in
fastdds_stock_standin) imported before ours or after them, with the proxy
modules or with the extension modules only.

Objects are made by module A and used through the functions of module B, for
every pairing of the two runtimes. A runtime's own objects through its own
functions must work, and our functions take the objects of either stock
module, a -builtin one's too. Where B is a stock module and A's runtime is not
B's, a TypeError refusing the object is an answer too (a -builtin module takes
no proxy of another module, SWIG's own runtime no object of a -builtin one):
the rest of that case is then skipped. Nothing may crash, raise anything
else, give wrong values or wake a sanitizer.

Every program runs once more with stock_messages_builtin in place of
stock_messages: the same interface built with -builtin, whose objects are
instances of its own types, its methods take only those, and it has no flat
functions (its extension module holds the types).
"""

import textwrap

import pytest

from conftest import run_python
from hostile import HELPERS, assert_survived

ORDERS = ["stock first", "ours first"]
MODES = ["proxies", "flat"]
STOCKS = {"stock": "stock_messages", "builtin": "stock_messages_builtin"}
OUR_MODULES = ["algorithm_state_py", "motor_service_py", "matrix_base_py", "fastdds_standin"]

# (maker, user): which runtime makes the objects, whose functions use them.
PAIRS = [("stock", "ours"), ("ours", "stock"), ("stock", "stock"), ("ours", "ours")]

# kind: (our module binding it, three values, a fourth).
VECTORS = {
    "double_vector": ("algorithm_state_py", [1.5, -2.0, 3.25], 4.5),
    "string_vector": ("algorithm_state_py", ["a", "", "xyz"], "tail"),
    "int32_t_vector": ("algorithm_state_py", [1, -2, 2**31 - 1], -2**31),
    "uint8_t_vector": ("matrix_base_py", [0, 7, 255], 128),
    "bool_vector": ("matrix_base_py", [True, False, True], False),
}

# kind: (our module, message class, field) whose setter takes that vector.
FIELDS = {
    "double_vector": ("algorithm_state_py", "BaseDataType", "arg_double"),
    "string_vector": ("algorithm_state_py", "BaseDataType", "arg_string"),
    "int32_t_vector": ("algorithm_state_py", "BaseDataType", "arg_int"),
    "uint8_t_vector": ("matrix_base_py", "Uint8Matrix", "data"),
    "bool_vector": ("matrix_base_py", "BoolMatrix", "data"),
}

IMPORTS = """
import copy
import importlib

assert "swig_runtime_data4" not in sys.modules
loaded = {}
for name in ORDER:
    loaded[name] = importlib.import_module(name)
    assert "swig_runtime_data4" in sys.modules

OUR_MESSAGES = "motor_service_py"
RUNTIME = {"stock_messages": "stock", "fastdds_stock_standin": "stock", "stock_messages_builtin": "builtin"}
ext = lambda module: sys.modules["_" + module]


class Refused(Exception):
    pass


def may_refuse(user, *makers):
    # Whether the functions of user's module may refuse objects of makers':
    # ours never, another runtime those of a runtime not its own.
    runtime = RUNTIME.get(user, "ours")
    return runtime != "ours" and any(RUNTIME.get(m, "ours") != runtime for m in makers)


def by(maker, user, function, *args):
    # function, of user's module, on objects of maker's, refused (TypeError,
    # or NotImplemented from a comparison of a -builtin module) only where
    # may_refuse allows it.
    try:
        result = function(*args)
    except TypeError:
        if not may_refuse(user, maker):
            raise
        raise Refused()
    if result is NotImplemented and may_refuse(user, maker):
        raise Refused()
    return result


def cases(function, *arguments):
    # Runs function(*a) for each a; a refusal ends only that one.
    for args in arguments:
        try:
            function(*args)
        except Refused:
            print("refused:", function.__name__, args[:1])


def delete_of(module, kind):
    # None for a -builtin module: its types free their objects themselves.
    return getattr(ext(module), "delete_" + kind, None)


def values_of(module, kind, v):
    return [op(module, kind, "__getitem__")(v, i) for i in range(op(module, kind, "__len__")(v))]


def time(module, sec, nanosec):
    t = new(module, "Time")
    op(module, "Time", "sec")(t, sec)
    op(module, "Time", "nanosec")(t, nanosec)
    return t


def header(module, frame_id, sec, nanosec):
    h = new(module, "Header")
    op(module, "Header", "frame_id")(h, frame_id)
    op(module, "Header", "stamp")(h, time(module, sec, nanosec))
    return h


def stamp_of(module, h):
    stamp = op(module, "Header", "stamp")(h)
    return (op(module, "Time", "sec")(stamp), op(module, "Time", "nanosec")(stamp))
"""

# The same names in both modes: new(module, class, *args) makes an object,
# op(module, class, name) is the function that a method calls.
PROXIES = """
PROXY = True
new = lambda module, kind, *args: getattr(loaded[module], kind)(*args)
op = lambda module, kind, name: getattr(getattr(loaded[module], kind), name)
"""

FLAT = """
PROXY = False


def new(module, kind, *args):
    if RUNTIME.get(module) == "builtin":
        return getattr(ext(module), kind)(*args)
    return getattr(ext(module), "new_" + kind)(*args)


def op(module, kind, name):
    if RUNTIME.get(module) == "builtin":
        return getattr(getattr(ext(module), kind), name)
    return getattr(ext(module), kind + "_" + name)
"""

NO_PROXY_LOADED = """
proxies = [name for name in sys.modules
           if (name.endswith("_py") or name.endswith("standin") or name == STOCK) and not name.startswith("_")]
assert not proxies, proxies
"""


def check(snippet, order, mode, stock):
    """Runs snippet in a fresh interpreter after the imports of the stock
    modules (with the stock module `stock`) and ours in that order and mode."""
    theirs, ours = [STOCKS[stock], "fastdds_stock_standin"], OUR_MODULES
    if mode == "flat":
        theirs, ours = ["_" + m for m in theirs], ["_" + m for m in ours]
    imports = theirs + ours if order == "stock first" else ours + theirs
    code = ("ORDER = %r\nVECTORS = %r\nSTOCK = %r\n" % (imports, VECTORS, STOCKS[stock]) + HELPERS + IMPORTS
            + (FLAT if mode == "flat" else PROXIES) + textwrap.dedent(snippet)
            + (NO_PROXY_LOADED if mode == "flat" else "") + "\nprint('survived')\n")
    assert_survived(run_python(code, timeout=300))


def every_way(function):
    """Every import order, with and without the proxy modules, with either
    stock module."""
    function = pytest.mark.parametrize("stock", STOCKS)(function)
    function = pytest.mark.parametrize("mode", MODES)(function)
    return pytest.mark.parametrize("order", ORDERS)(function)


# Each case is a function case(kind, values, extra) of the program, run for
# every vector kind, with A the module that makes the objects and B the module
# whose functions use them.
VECTOR_CASES = {
    "filled and read": """
        def case(kind, values, extra):
            v = new(A, kind, values)
            use = lambda name, *args: by(A, B, op(B, kind, name), v, *args)
            use("append", extra)
            assert use("__len__") == 4 and use("size") == 4 and use("empty") is False
            assert [use("__getitem__", i) for i in range(4)] == values + [extra]
            assert use("__getitem__", -1) == extra and use("back") == extra and use("front") == values[0]
            use("__setitem__", 0, extra)
            assert use("pop") == extra
            # The maker's own functions see what the other's did, and the
            # other's what the maker's did.
            assert values_of(A, kind, v) == [extra] + values[1:]
            op(A, kind, "append")(v, values[0])
            assert by(A, B, values_of, B, kind, v) == [extra] + values[1:] + [values[0]]
            use("push_back", extra)
            use("resize", 2)
            assert values_of(A, kind, v) == [extra, values[1]]
            use("clear")
            assert values_of(A, kind, v) == [] and use("empty") is True
            # An empty vector filled by the other.
            e = new(A, kind)
            for x in values:
                by(A, B, op(B, kind, "append"), e, x)
            assert values_of(A, kind, e) == values
            if PROXY:
                w = new(A, kind, values)
                w.append(extra)
                assert list(w) == values + [extra] and len(w) == 4 and w[3] == extra
        vector_cases(case)
    """,
    "sliced": """
        def case(kind, values, extra):
            v = new(A, kind, values)
            use = lambda name, *args: by(A, B, op(B, kind, name), v, *args)
            part = use("__getitem__", slice(1, 3))
            # The slice is B's: read through B's functions, then A's.
            assert values_of(B, kind, part) == values[1:3]
            assert by(B, A, values_of, A, kind, part) == values[1:3]
            assert values_of(B, kind, use("__getitem__", slice(None, None, -1))) == values[::-1]
            # A vector of A's as the slice's new value.
            use("__setitem__", slice(0, 1), new(A, kind, [extra, extra]))
            assert values_of(A, kind, v) == [extra, extra] + values[1:]
            use("__delitem__", slice(0, 2))
            assert values_of(A, kind, v) == values[1:]
            # A vector of B's, given to A's function on A's vector.
            by(B, A, op(A, kind, "__setitem__"), v, slice(0, 0), new(B, kind, [values[0]]))
            assert values_of(A, kind, v) == values
            assert by(A, B, values_of, B, kind, v) == values
        vector_cases(case)
    """,
    "iterated": """
        def steps(stepper, it):
            # The values of iterator it, stepped by stepper's functions.
            step, out = op(stepper, "SwigPyIterator", "__next__"), []
            while True:
                try:
                    out.append(step(it))
                except StopIteration:
                    return out

        def case(kind, values, extra):
            v = new(A, kind, values)
            if PROXY:
                # The maker's own class, as a program iterates.
                assert list(v) == values and [x for x in v] == values
                assert list(iter(v)) == values and sorted(v) == sorted(values)
            it = by(A, B, op(B, kind, "iterator"), v)
            if PROXY:
                assert by(A, B, list, it) == values
            else:
                assert steps(B, it) == values
            # An iterator of B's stepped by A's functions.
            again = by(A, B, op(B, kind, "iterator"), v)
            assert by(B, A, steps, A, again) == values
            # The iterator holds its vector.
            held = by(A, B, op(B, kind, "iterator"), v)
            del v
            gc.collect()
            churn = [new(A, kind, [extra] * 8) for _ in range(32)]
            assert (by(A, B, list, held) if PROXY else steps(B, held)) == values
        vector_cases(case)
    """,
    "copied": """
        def case(kind, values, extra):
            v = new(A, kind, values)
            # B's copy constructor of A's vector is B's own, independent copy.
            c = by(A, B, new, B, kind, v)
            op(B, kind, "append")(c, extra)
            assert values_of(B, kind, c) == values + [extra] and values_of(A, kind, v) == values
            assert by(B, A, values_of, A, kind, c) == values + [extra]
            # swap exchanges the contents of a vector of each.
            w = new(B, kind, [extra])
            by(A, B, op(B, kind, "swap"), v, w)
            assert values_of(A, kind, v) == [extra] and values_of(B, kind, w) == values
            by(B, A, op(A, kind, "swap"), v, w)
            assert values_of(A, kind, v) == values and values_of(B, kind, w) == [extra]
            if PROXY and RUNTIME.get(A) != "builtin":
                # copy.copy shares the object, as stock SWIG does (a -builtin
                # module's objects cannot be copied).
                alias = copy.copy(v)
                by(A, B, op(B, kind, "append"), alias, extra)
                assert values_of(A, kind, v) == values + [extra]
                del alias
                gc.collect()
                assert values_of(A, kind, v) == values + [extra]
        vector_cases(case)
    """,
    "freed by a delete_": """
        def case(kind, values, extra):
            for deleter in [m for m in (A, B) if delete_of(m, kind)]:
                v = new(A, kind, values)
                by(A, deleter, delete_of(deleter, kind), v)
                churn = [new(A, kind, [extra] * 8) for _ in range(32)]
                if RUNTIME.get(deleter, "ours") == "ours":
                    # Our delete_ leaves no address behind: ours refuse the
                    # object, and a second delete_ of either frees nothing.
                    for again in [m for m in (OURS, STOCK) if delete_of(m, kind)]:
                        by(A, again, delete_of(again, kind), v)
                    raises((ValueError, TypeError), op(OURS, kind, "__len__"), v)
                else:
                    # SWIG's own delete_ only disowns: ours then free nothing.
                    by(A, OURS, delete_of(OURS, kind), v)
                del v
                gc.collect()
        vector_cases(case)
    """,
}

VECTOR_SETUP = """
import traceback

MAKER, USER = {maker!r}, {user!r}


def vector_cases(case):
    # case(kind, values, extra) for every kind, with A, B and OURS the
    # modules of that kind; a failed kind does not hide the others.
    global A, B, OURS
    failed = []
    for kind, (OURS, values, extra) in VECTORS.items():
        A, B = [STOCK if side == "stock" else OURS for side in (MAKER, USER)]
        try:
            case(kind, values, extra)
        except Refused:
            print("refused:", case.__name__, kind)
        except Exception:
            # Printed at once: a fault may yet crash the interpreter.
            print("failed:", kind, file=sys.stderr)
            traceback.print_exc()
            sys.stderr.flush()
            failed.append(kind)
    assert not failed, failed
"""


@every_way
@pytest.mark.parametrize("maker, user", PAIRS)
@pytest.mark.parametrize("case", sorted(VECTOR_CASES))
def test_vectors_of_either_runtime_through_the_functions_of_both(case, maker, user, order, mode, stock):
    check(VECTOR_SETUP.format(maker=maker, user=user) + textwrap.dedent(VECTOR_CASES[case]), order, mode, stock)


@every_way
@pytest.mark.parametrize("maker, user", PAIRS)
def test_vectors_as_fields_of_our_messages(maker, user, order, mode, stock):
    """A vector of A's set into one of our messages, and the field's view
    used through B's functions."""
    check(VECTOR_SETUP.format(maker=maker, user=user) + "FIELDS = %r\n" % FIELDS + textwrap.dedent("""
        def case(kind, values, extra):
            M, T, F = FIELDS[kind]
            m = new(M, T)
            by(A, M, op(M, T, F), m, new(A, kind, values))
            view = op(M, T, F)(m)
            assert values_of(M, kind, view) == values
            by(M, B, op(B, kind, "append"), view, extra)
            assert values_of(M, kind, op(M, T, F)(m)) == values + [extra]
            assert by(M, B, values_of, B, kind, view) == values + [extra]
            # The view keeps its message alive for either's functions.
            del m
            gc.collect()
            churn = [new(M, T) for _ in range(32)]
            assert values_of(M, kind, view) == values + [extra]
            assert by(M, B, values_of, B, kind, view) == values + [extra]
        vector_cases(case)
    """), order, mode, stock)


MESSAGE_CASES = {
    "filled and compared": """
        t = new(A, "Time")
        by(A, B, op(B, "Time", "sec"), t, 5)
        by(A, B, op(B, "Time", "nanosec"), t, 7)
        assert (op(A, "Time", "sec")(t), op(A, "Time", "nanosec")(t)) == (5, 7)
        u = time(B, 5, 7)
        assert by(A, B, op(B, "Time", "__eq__"), t, u) is True
        assert by(A, B, op(B, "Time", "__ne__"), t, u) is False
        assert by(B, A, op(A, "Time", "__eq__"), t, u) is True
        op(B, "Time", "sec")(u, 6)
        assert by(A, B, op(B, "Time", "__eq__"), t, u) is False
        assert by(B, A, op(A, "Time", "__ne__"), u, t) is True
        h, g = header(A, "map", 1, 2), header(B, "map", 1, 2)
        assert by(A, B, op(B, "Header", "__eq__"), h, g) is True
        assert by(B, A, op(A, "Header", "__eq__"), g, h) is True
        by(A, B, op(B, "Header", "frame_id"), h, "odom")
        assert op(A, "Header", "frame_id")(h) == "odom"
        assert by(A, B, op(B, "Header", "__eq__"), h, g) is False
        if PROXY:
            assert (t == time(A, 5, 7)) is True and (h == header(A, "odom", 1, 2)) is True
    """,
    "passed as arguments": """
        # A's Time given to B's Header, and B's Time to A's Header.
        g = header(B, "base", 0, 0)
        by(A, B, op(B, "Header", "stamp"), g, time(A, 3, 4))
        assert stamp_of(B, g) == (3, 4)
        h = header(A, "base", 0, 0)
        by(B, A, op(A, "Header", "stamp"), h, time(B, 8, 9))
        assert stamp_of(A, h) == (8, 9)
        # A stamp view of A's Header, changed and read by B's functions.
        stamp = by(A, B, op(B, "Header", "stamp"), h)
        by(A, B, op(B, "Time", "sec"), stamp, 11)
        assert stamp_of(A, h) == (11, 9)
        assert by(A, B, op(B, "Time", "nanosec"), stamp) == 9
        # B's view given to A's Header as the new stamp.
        by(B, A, op(A, "Header", "stamp"), header(A, "x", 0, 0), stamp)
        k = new(A, "Header")
        by(A, B, op(B, "Header", "stamp"), k, stamp)
        assert stamp_of(A, k) == (11, 9)
        del stamp
        gc.collect()
        assert stamp_of(A, h) == (11, 9)
    """,
    "copied": """
        h = header(A, "map", 1, 2)
        c = by(A, B, new, B, "Header", h)
        op(B, "Header", "frame_id")(c, "odom")
        op(B, "Time", "sec")(op(B, "Header", "stamp")(c), 5)
        assert op(A, "Header", "frame_id")(h) == "map" and stamp_of(A, h) == (1, 2)
        assert op(B, "Header", "frame_id")(c) == "odom" and stamp_of(B, c) == (5, 2)
        t = by(A, B, new, B, "Time", time(A, 3, 4))
        assert (op(B, "Time", "sec")(t), op(B, "Time", "nanosec")(t)) == (3, 4)
        if PROXY and RUNTIME.get(A) != "builtin":
            alias = copy.copy(h)
            by(A, B, op(B, "Header", "frame_id"), alias, "shared")
            assert op(A, "Header", "frame_id")(h) == "shared"
            del alias
            gc.collect()
            assert op(A, "Header", "frame_id")(h) == "shared"
    """,
    "serialized": """
        # Written by B's support class through payloads of each binding
        # stand-in, read back by A's into a message of B's, and the other way.
        message = header(A, "base_link", 3, 4)
        written = {}
        for binding in ("fastdds_stock_standin", "fastdds_standin"):
            fb = ext(binding) if not PROXY else loaded[binding]
            payload = lambda size: new(binding, "SerializedPayload_t", size)
            rep = new(binding, "DataRepresentationId_t", 2)
            data = op(binding, "SerializedPayload_t", "get_data")
            for writer, reader, sample_maker, into_maker in ((B, A, A, B), (A, B, B, A)):
                sample = message if sample_maker == A else header(B, "base_link", 3, 4)
                support = new(writer, "HeaderPubSubType")
                call = lambda name, *args: op(writer, "HeaderPubSubType", name)(support, *args)
                # Every runtime in the call: the sample's, the payload's and the support's.
                try:
                    size = call("calculate_serialized_size", sample, rep)
                    p = payload(size)
                    assert call("serialize", sample, p, rep) is True
                except TypeError:
                    if not may_refuse(writer, sample_maker, binding):
                        raise
                    print("refused: serialize", writer, sample_maker, binding)
                    continue
                written[(writer, binding)] = data(p)
                back = new(into_maker, "Header")
                read = lambda name, *args: op(reader, "HeaderPubSubType", name)(new(reader, "HeaderPubSubType"),
                                                                                 *args)
                try:
                    assert read("deserialize", p, back) is True
                except TypeError:
                    if not may_refuse(reader, into_maker, binding):
                        raise
                    print("refused: deserialize", reader, into_maker, binding)
                    continue
                assert op(into_maker, "Header", "frame_id")(back) == "base_link"
                assert stamp_of(into_maker, back) == (3, 4)
            # As a writer of the binding serializes a sample: the address that
            # the binding reads from the pointer object. (SWIG's own runtime
            # never ends its look-up of a -builtin module's object.)
            if binding == "fastdds_stock_standin":
                for writer in [m for m in (A, B) if "builtin" not in (RUNTIME.get(m), RUNTIME.get(A))]:
                    support = new(writer, "HeaderPubSubType")
                    p = payload(64)
                    assert fb.topic_data_type_serialize(support, message, p, 2) is True
                    written[(writer, "binding")] = data(p)
                    back = new(A, "Header")
                    assert fb.topic_data_type_deserialize(support, p, back) is True
                    assert op(A, "Header", "frame_id")(back) == "base_link" and stamp_of(A, back) == (3, 4)
        # The same bytes, whoever wrote them. (A -builtin module takes no
        # proxy of another module: with the proxies, its support class writes
        # into no payload, and ours take none of its samples.)
        if not written and PROXY and "builtin" in (RUNTIME.get(A), RUNTIME.get(B)):
            return
        assert len(set(written.values())) == 1, written
        assert list(written.values())[0].hex().startswith("00090000")
    """,
    "freed by a delete_": """
        GETTER = {"Time": "sec", "Header": "frame_id"}
        for kind, make in (("Time", lambda m: time(m, 1, 2)), ("Header", lambda m: header(m, "f", 1, 2))):
            for deleter in [m for m in (A, B) if delete_of(m, kind)]:
                obj = make(A)
                by(A, deleter, delete_of(deleter, kind), obj)
                churn = [make(A) for _ in range(32)]
                if RUNTIME.get(deleter, "ours") == "ours":
                    for again in [m for m in (OUR_MESSAGES, STOCK) if delete_of(m, kind)]:
                        by(A, again, delete_of(again, kind), obj)
                    raises((ValueError, TypeError), op(OUR_MESSAGES, kind, GETTER[kind]), obj)
                else:
                    by(A, OUR_MESSAGES, delete_of(OUR_MESSAGES, kind), obj)
                del obj
                gc.collect()
    """,
}


@every_way
@pytest.mark.parametrize("maker, user", PAIRS)
@pytest.mark.parametrize("case", sorted(MESSAGE_CASES))
def test_time_and_header_of_either_runtime_through_the_functions_of_both(case, maker, user, order, mode, stock):
    a, b = [{"stock": STOCKS[stock], "ours": "motor_service_py"}[side] for side in (maker, user)]
    body = "\n".join("    " + line for line in textwrap.dedent(MESSAGE_CASES[case]).splitlines())
    check("A, B = %r, %r\n\ndef case():\n%s\n\ncases(case, ())\n" % (a, b, body), order, mode, stock)


# Objects of both runtimes, made from each other's, as a program that uses
# both modules makes them; names ending in _keep stay alive.
MIXED = """
def mixed(i):
    s = new(STOCK, "double_vector", [float(i)])
    o = new("algorithm_state_py", "double_vector", [1.0, 2.0])
    op(STOCK, "double_vector", "append")(s, 2.0)
    op("algorithm_state_py", "double_vector", "append")(o, float(i))
    strings = new(STOCK, "string_vector", ["s%d" % i])
    flags = new("matrix_base_py", "bool_vector", [True])
    th, oh = header(STOCK, "a", i, 1), header(OUR_MESSAGES, "b", i, 2)
    data = new("algorithm_state_py", "BaseDataType")
    for kind, field, v in (("double_vector", "arg_double", s), ("string_vector", "arg_string", strings)):
        try:
            op("algorithm_state_py", "BaseDataType", field)(data, v)
        except TypeError:
            pass
    try:
        op(STOCK, "Header", "stamp")(th, op(OUR_MESSAGES, "Header", "stamp")(oh))
        op(OUR_MESSAGES, "Header", "stamp")(oh, time(STOCK, i, 3))
    except TypeError:
        pass
    stock_iterator = op(STOCK, "double_vector", "iterator")(s)
    our_iterator = op("algorithm_state_py", "double_vector", "iterator")(o)
    return [s, o, strings, flags, th, oh, data, stock_iterator, our_iterator,
            op(OUR_MESSAGES, "Header", "stamp")(oh), op("algorithm_state_py", "BaseDataType", "arg_double")(data)]
"""


@every_way
def test_making_and_freeing_objects_of_both_in_a_loop(order, mode, stock):
    check(MIXED + """
for i in range(10000):
    s, o = mixed(i)[:2]
    if PROXY:
        assert list(s) == [float(i), 2.0] and list(o) == [1.0, 2.0, float(i)]
    if i % 1000 == 0:
        gc.collect()
""", order, mode, stock)


@every_way
def test_ending_the_interpreter_with_objects_of_both_alive(order, mode, stock):
    # Kept at module level, so the interpreter frees them as it ends.
    check(MIXED + """
objects_keep = [mixed(i) for i in range(2)]
stock_view_keep = op(STOCK, "Header", "stamp")(objects_keep[0][4])
cycle_keep = [objects_keep]
cycle_keep.append(cycle_keep)
""", order, mode, stock)


def test_registering_every_class_of_our_module_again_brings_a_chain_back():
    """Imported after ours, the stock module wraps our results in its classes,
    whose views do not hold their owner. Registering every class of one of our
    modules again, as the Python page shows, makes each link of a chain
    through a temporary message ours: each holds its owner, so the value read
    is the one written."""
    assert_survived(run_python("""
        import gc
        import tactile_sensor_py as ts, _tactile_sensor_py
        import stock_messages
        grip = ts.GripperSensorData()
        grip.header().stamp().sec(7)
        assert type(grip.header()) is stock_messages.Header
        assert type(grip.header().stamp()) is stock_messages.Time
        for name in dir(_tactile_sensor_py):
            if name.endswith("_swigregister"):
                getattr(_tactile_sensor_py, name)(getattr(ts, name[:-len("_swigregister")]))
        for i in range(2000):
            stamp = ts.GripperSensorData(grip).header().stamp()
            assert type(stamp) is ts.Time and stamp.sec() == 7
            if i % 500 == 0:
                gc.collect()
        print("survived")
    """))
