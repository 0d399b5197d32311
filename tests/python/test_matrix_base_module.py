"""The matrix module _matrix_base_py, through its flat functions and its proxy
module matrix_base_py, with fastdds_standin in place of the Fast DDS binding."""

import ctypes
import decimal
import fractions
import math
import subprocess
import sys
import textwrap

import pytest

import _matrix_base_py as ext
import _motor_service_py as ms_ext
import fastdds_standin as fds
import matrix_base_py as mb
import motor_service_py as ms
from conftest import child_environment, round_trip


def _sanitized():
    with open("/proc/self/maps") as maps:
        return any("libasan" in line for line in maps)


UNDER_ASAN = _sanitized()

MATRICES = ("DoubleMatrix", "BoolMatrix", "Uint8Matrix")
VECTOR_OF = {"DoubleMatrix": "double_vector", "BoolMatrix": "bool_vector", "Uint8Matrix": "uint8_t_vector"}
VECTOR_CPP = {
    "DoubleMatrix": "std::vector< double,std::allocator< double > > const &",
    "BoolMatrix": "std::vector< bool,std::allocator< bool > > const &",
    "Uint8Matrix": "std::vector< uint8_t,std::allocator< uint8_t > > const &",
}
# Three element values of each matrix type, as the getters return them.
SAMPLE = {"DoubleMatrix": (1.5, -2.0, 3.25), "BoolMatrix": (True, False, True), "Uint8Matrix": (7, 255, 0)}
OTHER = {"DoubleMatrix": "BoolMatrix", "BoolMatrix": "Uint8Matrix", "Uint8Matrix": "DoubleMatrix"}


def fn(name):
    return getattr(ext, name)


def qualified(t):
    return "zandrel_msgs::msg::" + t


def seq_cpp(t):
    return "eprosima::fastdds::dds::LoanableSequence< %s,std::false_type >" % qualified(t)


def overload_text(func, prototypes):
    return ("Wrong number or type of arguments for overloaded function '%s'.\n"
            "  Possible C/C++ prototypes are:\n" % func
            + "".join("    %s\n" % p for p in prototypes))


def prototypes(t, what):
    q = qualified(t)
    s = seq_cpp(t)
    payload = "eprosima::fastdds::rtps::SerializedPayload_t &"
    handle = "eprosima::fastdds::rtps::InstanceHandle_t &"
    return {
        "new": ["%s::%s()" % (q, t), "%s::%s(%s const &)" % (q, t, q), "%s::%s(%s &&)" % (q, t, q)],
        "rows": ["%s::rows(uint32_t)" % q, "%s::rows() const" % q],
        "cols": ["%s::cols(uint32_t)" % q, "%s::cols() const" % q],
        "data": ["%s::data(%s)" % (q, VECTOR_CPP[t]), "%s::data()" % q],
        "seq": ["%s::LoanableSequence()" % s, "%s::LoanableSequence(%s::size_type)" % (s, s),
                "%s::LoanableSequence(%s const &)" % (s, s)],
        "compute_key": ["%sPubSubType::compute_key(%s,%s,bool)" % (q, payload, handle),
                        "%sPubSubType::compute_key(%s,%s)" % (q, payload, handle),
                        "%sPubSubType::compute_key(void const *const,%s,bool)" % (q, handle),
                        "%sPubSubType::compute_key(void const *const,%s)" % (q, handle)],
    }[what]


def overload_func(t, what):
    return {"new": "new_" + t, "seq": "new_%sSeq" % t,
            "compute_key": t + "PubSubType_compute_key"}.get(what, "%s_%s" % (t, what))


def rep(value):
    return fds.DataRepresentationId_t(value)


def matrix(t, rows=0, cols=0, data=()):
    m = getattr(mb, t)()
    m.rows(rows)
    m.cols(cols)
    m.data(list(data))
    return m


def raises_text(exc, text, call, *args):
    with pytest.raises(exc) as info:
        call(*args)
    assert type(info.value) is exc
    assert str(info.value) == text


# The method table, calling forms and constants: test_module_tables.py.


# ---------------------------------------------------------------------------
# Prototypes and error texts

def _overload_calls(t):
    m = getattr(mb, t)()
    h = fds.InstanceHandle_t()
    ps = getattr(mb, t + "PubSubType")()
    other = getattr(mb, OTHER[t])()
    return [
        ("new", (None,)), ("new", (other,)), ("new", (getattr(mb, t + "Seq")(),)),
        ("rows", (m, -1)), ("rows", ()), ("rows", (None,)), ("rows", (other,)),
        ("cols", (m, 2 ** 32)), ("cols", (None, 1)),
        ("data", (m, ["x"])), ("data", (None,)), ("data", (other, [])),
        ("seq", (2.5,)), ("seq", (None,)), ("seq", (m,)),
        ("compute_key", (ps, None, h)), ("compute_key", (ps, m, h, 1)), ("compute_key", (ps, other, h)),
        ("compute_key", (ps, fds.SerializedPayload_t(8), None)),
    ]


@pytest.mark.parametrize("t", MATRICES)
def test_overload_errors_list_the_prototypes(t):
    for what, args in _overload_calls(t):
        func = overload_func(t, what)
        raises_text(TypeError, overload_text(func, prototypes(t, what)), fn(func), *args)


@pytest.mark.parametrize("t", MATRICES)
@pytest.mark.parametrize("what,bound,given", [
    ("new", 1, 2), ("rows", 2, 3), ("cols", 2, 3), ("data", 2, 3), ("seq", 1, 2), ("compute_key", 4, 5)])
def test_too_many_arguments_give_count_and_overload_text(t, what, bound, given):
    func = overload_func(t, what)
    expected = ("%s expected at most %d arguments, got %d\nAdditional information:\n" % (func, bound, given)
                + overload_text(func, prototypes(t, what)))
    raises_text(TypeError, expected, fn(func), *[getattr(mb, t)()] * given)


@pytest.mark.parametrize("t", MATRICES)
def test_fixed_count_errors(t):
    ps = getattr(mb, t + "PubSubType")()
    raises_text(TypeError, "%sPubSubType_serialize expected 4 arguments, got 3" % t,
                fn(t + "PubSubType_serialize"), ps, getattr(mb, t)(), fds.SerializedPayload_t(8))
    raises_text(TypeError, "%sSeq___getitem__ expected 2 arguments, got 1" % t,
                fn(t + "Seq___getitem__"), getattr(mb, t + "Seq")())
    raises_text(TypeError, "swiginit expected 2 arguments, got 0", fn(t + "_swiginit"))


def _single_signature_cases(t):
    q = qualified(t)
    support = q + "PubSubType"
    m, other = getattr(mb, t)(), getattr(mb, OTHER[t])()
    ps = getattr(mb, t + "PubSubType")()
    p, r, s = fds.SerializedPayload_t(64), rep(0), getattr(mb, t + "Seq")()
    payload = "eprosima::fastdds::rtps::SerializedPayload_t &"
    representation = "eprosima::fastdds::dds::DataRepresentationId_t"
    type_error, overflow, null = TypeError, OverflowError, ValueError
    return [
        (type_error, "delete_" + t, (other,), 1, q + " *"),
        (null, t + "_data", (m, None), 2, VECTOR_CPP[t]),
        (type_error, "delete_%sSeq" % t, (m,), 1, seq_cpp(t) + " *"),
        (type_error, "delete__%sSeq" % t, (m,), 1,
         "eprosima::fastdds::dds::LoanableTypedCollection< %s,std::false_type > *" % q),
        (type_error, t + "Seq___len__", (m,), 1, seq_cpp(t) + " const *"),
        (null, t + "Seq___len__", (None,), 1, seq_cpp(t) + " const *"),
        (type_error, t + "Seq___getitem__", (m, 0), 1, seq_cpp(t) + " const *"),
        (null, t + "Seq___getitem__", (None, 0), 1, seq_cpp(t) + " const *"),
        (overflow, t + "Seq___getitem__", (s, -1), 2, "size_t"),
        (overflow, t + "Seq___getitem__", (s, 2 ** 64), 2, "size_t"),
        (type_error, t + "Seq___getitem__", (s, "0"), 2, "size_t"),
        (type_error, "delete_%sPubSubType" % t, (m,), 1, support + " *"),
        (null, t + "PubSubType_serialize", (None, m, p, r), 1, support + " *"),
        (type_error, t + "PubSubType_serialize", (ps, other, p, r), 2, "void const *const"),
        (null, t + "PubSubType_serialize", (ps, None, p, r), 2, "void const *const"),
        (type_error, t + "PubSubType_serialize", (ps, m, m, r), 3, payload),
        (null, t + "PubSubType_serialize", (ps, m, None, r), 3, payload),
        (type_error, t + "PubSubType_serialize", (ps, m, p, 0), 4, representation),
        (null, t + "PubSubType_serialize", (ps, m, p, None), 4, representation),
        (null, t + "PubSubType_deserialize", (ps, None, m), 2, payload),
        (type_error, t + "PubSubType_deserialize", (ps, p, other), 3, "void *"),
        (null, t + "PubSubType_deserialize", (ps, p, None), 3, "void *"),
        (type_error, t + "PubSubType_calculate_serialized_size", (ps, other, r), 2, "void const *const"),
        (type_error, t + "PubSubType_calculate_serialized_size", (ps, m, 2), 3, representation),
        (type_error, t + "PubSubType_create_data", (m,), 1, support + " *"),
        (null, t + "PubSubType_create_data", (None,), 1, support + " *"),
        (type_error, t + "PubSubType_delete_data", (ps, m), 2, "void *"),
        (type_error, t + "PubSubType_register_type_object_representation", (m,), 1, support + " *"),
        (type_error, t + "PubSubType_is_bounded", (m,), 1, support + " const *"),
        (null, t + "PubSubType_is_plain", (None, r), 1, support + " const *"),
        (type_error, t + "PubSubType_is_plain", (ps, 0), 2, representation),
        (null, t + "PubSubType_construct_sample", (None, m), 1, support + " const *"),
        (null, t + "PubSubType_construct_sample", (ps, None), 2, "void *"),
    ]


def _single_signature_ids():
    cases = _single_signature_cases("DoubleMatrix")
    return ["%s-%s-arg%d" % (c[1].replace("DoubleMatrix", "T"), c[0].__name__, c[3]) for c in cases]


@pytest.mark.parametrize("t", MATRICES)
@pytest.mark.parametrize("index", range(len(_single_signature_ids())), ids=_single_signature_ids())
def test_single_signature_error_texts(t, index):
    exc, func, args, number, declared = _single_signature_cases(t)[index]
    text = "in method '%s', argument %d of type '%s'" % (func, number, declared)
    if exc is ValueError:
        text = "invalid null reference " + text
    raises_text(exc, text, fn(func), *args)


@pytest.mark.parametrize("t", MATRICES)
def test_release_functions_accept_none(t):
    ps = getattr(mb, t + "PubSubType")()
    for func, args in [("delete_" + t, (None,)), ("delete_%sSeq" % t, (None,)),
                       ("delete__%sSeq" % t, (None,)), ("delete_%sPubSubType" % t, (None,)),
                       (t + "PubSubType_delete_data", (ps, None))]:
        assert fn(func)(*args) is None, func


# ---------------------------------------------------------------------------
# rows and cols

class Int(int):
    pass


@pytest.mark.parametrize("t", MATRICES)
@pytest.mark.parametrize("field", ["rows", "cols"])
def test_dimension_accepts_uint32_ints_and_bools(t, field):
    m = getattr(mb, t)()
    f = fn("%s_%s" % (t, field))
    assert f(m) == 0
    for value, stored in [(4294967295, 4294967295), (0, 0), (True, 1), (False, 0), (Int(7), 7)]:
        assert f(m, value) is None
        got = f(m)
        assert got == stored and type(got) is int


@pytest.mark.parametrize("t", MATRICES)
@pytest.mark.parametrize("field", ["rows", "cols"])
def test_dimension_refuses_out_of_range_and_non_ints(t, field):
    m = getattr(mb, t)()
    f = fn("%s_%s" % (t, field))
    f(m, 5)
    text = overload_text("%s_%s" % (t, field), prototypes(t, field))
    for value in [-1, 4294967296, 2 ** 70, 3.0, None, "1", decimal.Decimal(2), m]:
        raises_text(TypeError, text, f, m, value)
        assert f(m) == 5


# ---------------------------------------------------------------------------
# data conversions

class Float(float):
    pass


ACCEPTED = {
    "DoubleMatrix": [
        ([1, 2.5, True], [1.0, 2.5, 1.0]), ((2.5,), [2.5]), (range(3), [0.0, 1.0, 2.0]),
        (b"\x01\x02", [1.0, 2.0]), (bytearray(b"\x03"), [3.0]), ([Float(1.5), Int(3)], [1.5, 3.0]),
        ([-0.0, float("inf"), -1e308], [-0.0, float("inf"), -1e308]), ([2 ** 53 + 1], [2.0 ** 53]), ([], []),
    ],
    "BoolMatrix": [
        ([True, False, True], [True, False, True]), ((False,), [False]), ([], []),
    ],
    "Uint8Matrix": [
        ([0, 255], [0, 255]), (b"\x01\xff\x00", [1, 255, 0]), (bytearray(b"\x07\x08"), [7, 8]),
        (range(256), list(range(256))), ([True, False, Int(9)], [1, 0, 9]), ((), []),
    ],
}
ELEMENT_TYPE = {"DoubleMatrix": float, "BoolMatrix": bool, "Uint8Matrix": int}


def _refused(t):
    # Built per test: the wrapped vectors must be alive while the call runs.
    common = [[None], ["x"], [[1]], "ab", {1: 2}, {1}, (x for x in [1]), 5, object(), getattr(mb, t)()]
    vectors = [getattr(mb, VECTOR_OF[o])() for o in MATRICES if o != t]
    vectors += [getattr(mb, VECTOR_OF[o])([SAMPLE[o][0]]) for o in MATRICES if o != t]
    return common + vectors + {
        "DoubleMatrix": [[2 ** 1024], [1.0, fractions.Fraction(1, 2)], [decimal.Decimal(1)], ["1.0"]],
        "BoolMatrix": [[1, 0], [True, 1], [0], b"\x01", bytearray(b"\x00"), [1.0], range(1)],
        "Uint8Matrix": [[256], [-1], [0, 1.0], [2 ** 64], [Float(1.0)]],
    }[t]


@pytest.mark.parametrize("t", MATRICES)
def test_data_accepts_sequences_of_convertible_elements(t):
    m = getattr(mb, t)()
    assert len(m.data()) == 0
    for value, stored in ACCEPTED[t]:
        m.data(list(SAMPLE[t]))
        assert fn(t + "_data")(m, value) is None
        got = list(m.data())
        assert got == stored and all(type(x) is ELEMENT_TYPE[t] for x in got), (value, got)
    if t == "DoubleMatrix":
        m.data([-0.0])
        assert math.copysign(1.0, m.data()[0]) == -1.0


@pytest.mark.parametrize("t", MATRICES)
def test_data_refuses_other_values_and_keeps_the_elements(t):
    m = matrix(t, data=SAMPLE[t])
    text = overload_text(t + "_data", prototypes(t, "data"))
    for value in _refused(t):
        raises_text(TypeError, text, fn(t + "_data"), m, value)
        assert list(m.data()) == list(SAMPLE[t]), value


@pytest.mark.parametrize("t", MATRICES)
def test_data_none_is_a_null_reference_and_keeps_the_elements(t):
    m = matrix(t, data=SAMPLE[t])
    raises_text(ValueError, "invalid null reference in method '%s_data', argument 2 of type '%s'"
                % (t, VECTOR_CPP[t]), fn(t + "_data"), m, None)
    assert list(m.data()) == list(SAMPLE[t])


@pytest.mark.parametrize("vector,refused", [
    ("double_vector", ["x", None, 2 ** 1024]),
    ("bool_vector", [1, 0, None, 1.0]),
    ("uint8_t_vector", [256, -1, 1.0, None]),
])
def test_vector_element_writes_follow_the_same_rules(vector, refused):
    t = [k for k, v in VECTOR_OF.items() if v == vector][0]
    m = matrix(t, data=SAMPLE[t][:1])
    view = m.data()
    for value in refused:
        with pytest.raises((TypeError, OverflowError)):
            view.append(value)
        with pytest.raises((TypeError, OverflowError)):
            view[0] = value
    assert list(m.data()) == list(SAMPLE[t][:1])


# ---------------------------------------------------------------------------
# copy semantics

@pytest.mark.parametrize("t", MATRICES)
def test_data_setter_copies_a_wrapped_vector(t):
    a, b, c = SAMPLE[t]
    v = getattr(mb, VECTOR_OF[t])([a, b])
    m = getattr(mb, t)()
    m.data(v)
    assert list(v) == [a, b]
    v.append(c)
    v[0] = b
    assert list(m.data()) == [a, b]
    m.data().append(c)
    assert list(v) == [b, b, c]


@pytest.mark.parametrize("t", MATRICES)
def test_data_setter_copies_a_view_of_another_matrix(t):
    a, b, c = SAMPLE[t]
    source = matrix(t, data=[a, b])
    target = getattr(mb, t)()
    fn(t + "_data")(target, fn(t + "_data")(source))
    source.data().append(c)
    assert list(target.data()) == [a, b]
    fn(t + "_data")(target, fn(t + "_data")(target))
    assert list(target.data()) == [a, b]


@pytest.mark.parametrize("t", MATRICES)
def test_view_refers_to_the_matrix_elements(t):
    a, b, c = SAMPLE[t]
    m = getattr(mb, t)()
    view = fn(t + "_data")(m)
    assert view.thisown is False
    m.data([a, b])
    assert list(view) == [a, b]
    view.append(c)
    assert list(m.data()) == [a, b, c]
    view[0] = c
    del view[1]
    assert list(m.data()) == [c, c]
    view.resize(3, b)
    assert list(m.data()) == [c, c, b]
    view.clear()
    assert len(m.data()) == 0
    assert m == getattr(mb, t)()


@pytest.mark.parametrize("t", MATRICES)
def test_copy_constructor_makes_an_independent_copy(t):
    a, b, c = SAMPLE[t]
    m = matrix(t, 2, 3, [a, b])
    copy = getattr(mb, t)(m)
    assert copy.thisown and copy == m
    # The move constructor is never chosen: the source keeps its elements.
    assert list(m.data()) == [a, b]
    copy.data().append(c)
    copy.rows(9)
    assert (m.rows(), m.cols(), list(m.data())) == (2, 3, [a, b])


@pytest.mark.parametrize("t", MATRICES)
def test_deleted_objects_are_refused_afterwards(t):
    m = matrix(t, 1, 1, SAMPLE[t][:1])
    live = matrix(t, 1, 1, SAMPLE[t][:1])
    assert fn("delete_" + t)(m) is None
    assert m.thisown is False
    assert fn("delete_" + t)(m) is None
    ps = getattr(mb, t + "PubSubType")()
    p = fds.SerializedPayload_t(64)
    assert ps.serialize(live, p, rep(0))
    for call, args in [(fn(t + "_rows"), (m,)), (fn(t + "_data"), (m, [])), (getattr(mb, t), (m,)),
                       (ps.serialize, (m, p, rep(0))), (ps.deserialize, (p, m)),
                       (ps.compute_key, (m, fds.InstanceHandle_t()))]:
        with pytest.raises((TypeError, ValueError)):
            call(*args)
    assert fn(t + "___eq__")(m, live) is NotImplemented

    vector = getattr(mb, VECTOR_OF[t])(list(SAMPLE[t]))
    fn("delete_" + VECTOR_OF[t])(vector)
    with pytest.raises((TypeError, ValueError)):
        live.data(vector)
    assert list(live.data()) == list(SAMPLE[t][:1])

    seq = getattr(mb, t + "Seq")(2)
    fn("delete_%sSeq" % t)(seq)
    with pytest.raises((TypeError, ValueError)):
        len(seq)
    with pytest.raises((TypeError, ValueError)):
        getattr(mb, t + "Seq")(seq)
    # The typed collection's release function, given the sequence itself,
    # frees it at most once.
    other = getattr(mb, t + "Seq")(2)
    try:
        fn("delete__%sSeq" % t)(other)
    except TypeError:
        pass
    del other


# ---------------------------------------------------------------------------
# comparison

@pytest.mark.parametrize("t", MATRICES)
def test_equality_compares_rows_cols_and_data(t):
    a, b, c = SAMPLE[t]
    eq, ne = fn(t + "___eq__"), fn(t + "___ne__")
    assert eq(getattr(mb, t)(), getattr(mb, t)()) is True
    base = matrix(t, 2, 3, [a, b, c])
    pairs = [
        (matrix(t, 2, 3, [a, b, c]), True),
        (matrix(t, 3, 2, [a, b, c]), False),
        (matrix(t, 2, 3, [a, b]), False),
        (matrix(t, 2, 3, [a, b, c, c]), False),
        (matrix(t, 2, 3, [b, b, c]), False),
        (matrix(t, 2, 4294967295, [a, b, c]), False),
    ]
    for other, equal in pairs:
        assert eq(base, other) is equal and eq(other, base) is equal
        assert ne(base, other) is (not equal)
    # No tie between the fields: 2 by 2 with three elements is kept as it is.
    odd = matrix(t, 2, 2, [a, b, c])
    assert getattr(mb, t)(odd) == odd and len(odd.data()) == 3


def test_double_matrix_uses_floating_point_equality():
    nan = matrix("DoubleMatrix", 1, 1, [float("nan")])
    assert ext.DoubleMatrix___eq__(nan, nan) is False
    assert ext.DoubleMatrix___ne__(nan, mb.DoubleMatrix(nan)) is True
    assert matrix("DoubleMatrix", 1, 1, [0.0]) == matrix("DoubleMatrix", 1, 1, [-0.0])


@pytest.mark.parametrize("t", MATRICES)
def test_comparison_with_anything_else_is_not_implemented(t):
    m = getattr(mb, t)()
    ps = getattr(mb, t + "PubSubType")()
    sample = ps.create_data()
    others = [getattr(mb, OTHER[t])(), None, 5, m.data(), getattr(mb, t + "Seq")(), sample]
    for name in ("___eq__", "___ne__"):
        f = fn(t + name)
        for other in others:
            assert f(m, other) is NotImplemented
            assert f(other, m) is NotImplemented
        assert f(m) is NotImplemented
        assert f(m, m, m) is NotImplemented
    assert (m == getattr(mb, OTHER[t])()) is False
    assert (m != 5) is True
    ps.delete_data(sample)


# ---------------------------------------------------------------------------
# sequences of matrices

def _fill(seq, length):
    # Only Fast DDS sets a sequence's length; stand in for it on the
    # LoanableCollection layout (vtable, int32 maximum, int32 length).
    address = int(seq.this)
    maximum = ctypes.c_int32.from_address(address + 8)
    assert maximum.value == fds.loanable_collection_maximum(seq) >= length
    ctypes.c_int32.from_address(address + 12).value = length
    assert fds.loanable_collection_length(seq) == length == len(seq)


@pytest.mark.parametrize("t", MATRICES)
@pytest.mark.parametrize("count,maximum", [((), 0), ((5,), 5), ((0,), 0), ((-3,), 0), ((True,), 1)])
def test_new_sequence_preallocates_but_stays_empty(t, count, maximum):
    seq = getattr(mb, t + "Seq")(*count)
    assert seq.thisown
    assert len(seq) == fn(t + "Seq___len__")(seq) == 0
    assert fds.loanable_collection_maximum(seq) == maximum
    assert fds.loanable_collection_length(seq) == 0
    for index in (0, 4, 2 ** 64 - 1):
        raises_text(IndexError, "index out of range", fn(t + "Seq___getitem__"), seq, index)


@pytest.mark.parametrize("t", MATRICES)
def test_sequence_elements_are_views_and_copies_are_deep(t):
    a, b, c = SAMPLE[t]
    seq = getattr(mb, t + "Seq")(3)
    _fill(seq, 3)
    element = fn(t + "Seq___getitem__")(seq, 1)
    assert isinstance(element, getattr(mb, t)) and element.thisown is False
    element.rows(7)
    element.data([a, b])
    assert fn(t + "_rows")(seq[1]) == 7 and list(seq[1].data()) == [a, b]
    assert [x.rows() for x in seq] == [0, 7, 0]
    raises_text(IndexError, "index out of range", fn(t + "Seq___getitem__"), seq, 3)

    assert getattr(mb, t)(seq[1]) == seq[1]
    copy = getattr(mb, t + "Seq")(seq)
    assert len(copy) == 3 and list(copy) == list(seq)
    copy[1].data().append(c)
    copy[0].cols(4)
    assert list(seq[1].data()) == [a, b] and seq[0].cols() == 0

    # Releasing a view must not free the element inside the sequence.
    try:
        fn("delete_" + t)(seq[1])
    except TypeError:
        pass
    assert seq[1].rows() == 7 and list(seq[1].data()) == [a, b]
    assert fds.loanable_collection_length(copy) == 3


@pytest.mark.parametrize("t", MATRICES)
def test_sequence_is_a_loanable_collection(t):
    seq = getattr(mb, t + "Seq")(2)
    assert fds.loanable_collection_maximum(seq) == 2
    with pytest.raises(TypeError):
        fds.loanable_collection_length(getattr(mb, t)())


@pytest.mark.skipif(UNDER_ASAN, reason="the sanitizer's allocator ignores the address-space limit")
def test_sequence_too_large_to_allocate_raises_memory_error():
    script = textwrap.dedent("""
        import resource, matrix_base_py as mb
        resource.setrlimit(resource.RLIMIT_AS, (2 << 30, resource.getrlimit(resource.RLIMIT_AS)[1]))
        for t in ("DoubleMatrix", "BoolMatrix", "Uint8Matrix"):
            try:
                getattr(mb, t + "Seq")(2 ** 31 - 1)
            except MemoryError:
                print(t, "MemoryError")
        print(len(mb.DoubleMatrixSeq(4)))
    """)
    out = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=120,
                         env=child_environment())
    assert out.returncode == 0, out.stderr
    assert out.stdout.split("\n") == [
        "DoubleMatrix MemoryError", "BoolMatrix MemoryError", "Uint8Matrix MemoryError", "0", ""]


# ---------------------------------------------------------------------------
# support classes with the stand-in payloads

# A small matrix of each type and its payloads (little-endian host): plain
# XCDR1, and XCDR2 with the DHEADER of an appendable structure.
WIRE = {
    "DoubleMatrix": ((1, 2, [1.0, 2.0]),
                     "0001 0000 01000000 02000000 02000000 00000000 000000000000f03f 0000000000000040",
                     "0009 0000 1c000000 01000000 02000000 02000000 000000000000f03f 0000000000000040"),
    "BoolMatrix": ((1, 2, [True, False]),
                   "0001 0000 01000000 02000000 02000000 0100",
                   "0009 0000 0e000000 01000000 02000000 02000000 0100"),
    "Uint8Matrix": ((1, 2, [0, 255]),
                    "0001 0000 01000000 02000000 02000000 00ff",
                    "0009 0000 0e000000 01000000 02000000 02000000 00ff"),
}


@pytest.mark.skipif(sys.byteorder != "little", reason="payloads written for a little-endian host")
@pytest.mark.parametrize("t", MATRICES)
@pytest.mark.parametrize("version", [0, 2], ids=["xcdr1", "xcdr2"])
def test_serialize_writes_the_chosen_representation(t, version):
    (rows, cols, data), *payloads = WIRE[t]
    expected = bytes.fromhex(payloads[version // 2].replace(" ", ""))
    ps = getattr(mb, t + "PubSubType")()
    m = matrix(t, rows, cols, data)
    assert fn(t + "PubSubType_calculate_serialized_size")(ps, m, rep(version)) == len(expected)
    p = fds.SerializedPayload_t(64)
    assert fn(t + "PubSubType_serialize")(ps, m, p, rep(version)) is True
    assert p.get_data() == expected and p.length == len(expected)
    back = matrix(t, 5, 5, SAMPLE[t])
    assert fn(t + "PubSubType_deserialize")(ps, p, back) is True
    assert back == m


@pytest.mark.parametrize("t", MATRICES)
@pytest.mark.parametrize("version", [0, 2], ids=["xcdr1", "xcdr2"])
@pytest.mark.parametrize("shape", ["default", "extremes", "long"])
def test_round_trip_and_sizes(t, version, shape):
    a, b, c = SAMPLE[t]
    m = {"default": lambda: getattr(mb, t)(),
         "extremes": lambda: matrix(t, 4294967295, 0, [c]),
         "long": lambda: matrix(t, 3, 1000, [a, b, c] * 1000)}[shape]()
    r = round_trip(mb, t, m, version)
    ps, size, p = r.support, r.size, r.payload
    assert type(size) is int and size >= 4 + 12

    # The calculated size may exceed what is written (Fast CDR's estimate
    # of an empty sequence of doubles pads for the first element).
    assert 16 <= p.length <= size
    small = fds.SerializedPayload_t(p.length - 1)
    assert ps.serialize(m, small, rep(version)) is False
    assert list(r.back.data()) == list(m.data())
    # A sample from create_data takes the same path.
    sample = ps.create_data()
    try:
        assert ps.deserialize(p, sample) is True
        assert ps.calculate_serialized_size(sample, rep(version)) == size
        again = fds.SerializedPayload_t(p.length)
        assert ps.serialize(sample, again, rep(version)) is True
        assert again.get_data() == p.get_data()
    finally:
        ps.delete_data(sample)


@pytest.mark.parametrize("t", MATRICES)
def test_deserialize_refuses_damaged_payloads(t):
    ps = getattr(mb, t + "PubSubType")()
    m = matrix(t, 1, 3, SAMPLE[t])
    good = fds.SerializedPayload_t(64)
    assert ps.serialize(m, good, rep(2))
    data = good.get_data()
    huge_count = data[:16] + b"\xff\xff\xff\x7f" + data[20:]
    for damaged in [data[:-1], data[:6], b"\x07\x07\x00\x00" + data[4:], huge_count, b""]:
        p = fds.SerializedPayload_t(64)
        p.set_data(damaged)
        target = getattr(mb, t)()
        assert ps.deserialize(p, target) is False, damaged.hex()


@pytest.mark.parametrize("t", MATRICES)
def test_create_data_and_delete_data(t):
    ps = getattr(mb, t + "PubSubType")()
    other_ps = getattr(mb, OTHER[t] + "PubSubType")()
    sample = fn(t + "PubSubType_create_data")(ps)
    assert "void *" in repr(sample)
    h, p, r = fds.InstanceHandle_t(), fds.SerializedPayload_t(64), rep(0)
    assert type(ps.compute_key(sample, h)) is bool
    # The pointer is no message: the accessors refuse it.
    raises_text(TypeError, overload_text(t + "_rows", prototypes(t, "rows")), fn(t + "_rows"), sample)
    # Nor is it a sample of another support class.
    foreign = other_ps.create_data()
    raises_text(TypeError, "in method '%sPubSubType_serialize', argument 2 of type 'void const *const'" % t,
                ps.serialize, foreign, p, r)
    raises_text(TypeError, "in method '%sPubSubType_delete_data', argument 2 of type 'void *'" % t,
                ps.delete_data, foreign)
    assert other_ps.delete_data(foreign) is None

    assert fn(t + "PubSubType_delete_data")(ps, sample) is None
    # A freed sample is neither freed again nor used.
    try:
        ps.delete_data(sample)
    except TypeError:
        pass
    with pytest.raises(TypeError):
        ps.serialize(sample, p, r)


@pytest.mark.parametrize("t", MATRICES)
def test_support_object_operations(t):
    ps = getattr(mb, t + "PubSubType")()
    assert ps.thisown
    m = matrix(t, 1, 1, SAMPLE[t][:1])
    h = fds.InstanceHandle_t()
    p = fds.SerializedPayload_t(64)
    assert ps.serialize(m, p, rep(0))
    sample = ps.create_data()
    for args in [(p, h), (p, h, True), (m, h), (m, h, False), (sample, h)]:
        assert type(fn(t + "PubSubType_compute_key")(ps, *args)) is bool
    ps.delete_data(sample)
    assert type(ps.is_bounded()) is bool
    assert all(type(ps.is_plain(rep(v))) is bool for v in (0, 1, 2))
    assert type(ps.construct_sample(m)) is bool
    assert ps.register_type_object_representation() is None
    assert ps.register_type_object_representation() is None
    # A TopicDataType to the Fast DDS binding.
    assert t in fds.topic_data_type_get_name(ps)
    assert fds.topic_data_type_max_serialized_type_size(ps) > 0

    assert fn("delete_%sPubSubType" % t)(ps) is None
    assert ps.thisown is False
    assert fn("delete_%sPubSubType" % t)(ps) is None
    with pytest.raises(ValueError):
        ps.is_bounded()
    with pytest.raises((TypeError, ValueError)):
        fds.topic_data_type_get_name(ps)


# ---------------------------------------------------------------------------
# get_buffer

BUFFERED = [("double_vector", "DoubleMatrix", ctypes.c_double, "double *"),
            ("uint8_t_vector", "Uint8Matrix", ctypes.c_uint8, "uint8_t *")]


@pytest.mark.parametrize("vector,t,ctype,display", BUFFERED, ids=[b[0] for b in BUFFERED])
def test_get_buffer_of_a_vector(vector, t, ctype, display):
    a, b, _ = SAMPLE[t]
    get_buffer = fn(vector + "_get_buffer")
    v = getattr(mb, vector)()
    assert get_buffer(v) is None
    v.append(a)
    v.append(b)
    pointer = get_buffer(v)
    assert pointer is not None and display in repr(pointer)
    assert pointer.own() is False
    assert get_buffer(v) == pointer
    assert ctype.from_address(int(pointer)).value == a
    assert ctype.from_address(int(pointer) + ctypes.sizeof(ctype)).value == b
    v.clear()
    assert get_buffer(v) is not None


@pytest.mark.parametrize("vector,t,ctype,display", BUFFERED, ids=[b[0] for b in BUFFERED])
def test_get_buffer_writes_reach_the_matrix(vector, t, ctype, display):
    a, b, c = SAMPLE[t]
    m = getattr(mb, t)()
    assert fn(vector + "_get_buffer")(m.data()) is None
    m.data([a, b])
    pointer = fn(vector + "_get_buffer")(fn(t + "_data")(m))
    (ctype * 2).from_address(int(pointer))[1] = c
    assert list(m.data()) == [a, c]
    assert m == matrix(t, 0, 0, [a, c])


@pytest.mark.parametrize("vector,t,ctype,display", BUFFERED, ids=[b[0] for b in BUFFERED])
def test_get_buffer_refuses_other_objects(vector, t, ctype, display):
    declared = "std::vector< %s > const *" % ("double" if vector == "double_vector" else "uint8_t")
    text = "in method '%s_get_buffer', argument 1 of type '%s'" % (vector, declared)
    for other in [mb.bool_vector([True]), getattr(mb, t)(), [1]] + [
            getattr(mb, v)() for v, *_ in BUFFERED if v != vector]:
        raises_text(TypeError, text, fn(vector + "_get_buffer"), other)
    raises_text(ValueError, "invalid null reference " + text, fn(vector + "_get_buffer"), None)


def test_bool_vector_has_no_buffer():
    assert not hasattr(ext, "bool_vector_get_buffer")
    assert not hasattr(mb.bool_vector, "get_buffer")


# ---------------------------------------------------------------------------
# one type in the process with motor_service_py



def test_double_vector_is_one_type_with_motor_service():
    m = matrix("DoubleMatrix", 1, 2)
    ext.DoubleMatrix_data(m, ms.double_vector([1.0, 2.0]))
    assert list(m.data()) == [1.0, 2.0]
    # A view made by this module, given to the other, is copied there.
    message = ms.BaseDataType()
    ms_ext.BaseDataType_arg_double(message, ext.DoubleMatrix_data(m))
    m.data().append(3.0)
    assert list(message.arg_double()) == [1.0, 2.0]
    ms_ext.BaseDataType_arg_double(message, ext.new_double_vector([4.0]))
    assert list(message.arg_double()) == [4.0]
    # Each module's get_buffer takes the other's vector.
    assert ms_ext.double_vector_get_buffer(m.data()) == ext.double_vector_get_buffer(m.data())
    address = int(ext.double_vector_get_buffer(message.arg_double()))
    ctypes.c_double.from_address(address).value = 8.5
    assert list(message.arg_double()) == [8.5]
    # Types that only one module binds stay apart.
    with pytest.raises(TypeError):
        ms_ext.Time_sec(m)
    with pytest.raises(TypeError):
        ext.DoubleMatrix_rows(ms.Time())
    with pytest.raises(TypeError):
        ms_ext.double_vector_get_buffer(mb.uint8_t_vector([1]))


def test_fastdds_objects_serve_both_modules():
    p = fds.SerializedPayload_t(128)
    r, h = rep(2), fds.InstanceHandle_t()
    time_support, matrix_support = ms.TimePubSubType(), mb.DoubleMatrixPubSubType()
    stamp = ms.Time()
    stamp.sec(3)
    m = matrix("DoubleMatrix", 1, 1, [0.5])
    for support, sample, empty in [(time_support, stamp, ms.Time()), (matrix_support, m, mb.DoubleMatrix())]:
        assert support.serialize(sample, p, r) is True
        assert support.deserialize(p, empty) is True and empty == sample
        assert type(support.compute_key(p, h)) is bool
        assert type(support.is_plain(r)) is bool
    assert fds.topic_data_type_get_name(time_support) != fds.topic_data_type_get_name(matrix_support)
    assert fds.loanable_collection_maximum(ms.TimeSeq(2)) == 2
    assert fds.loanable_collection_maximum(mb.DoubleMatrixSeq(3)) == 3
    with pytest.raises(TypeError):
        time_support.serialize(m, p, r)


@pytest.mark.parametrize("order", [("matrix_base_py", "motor_service_py"), ("motor_service_py", "matrix_base_py")])
def test_last_registered_proxy_class_wraps_shared_vectors(order):
    script = textwrap.dedent("""
        import importlib
        first, last = [importlib.import_module(n) for n in %r]
        import matrix_base_py as mb, motor_service_py as ms
        views = [mb.DoubleMatrix().data(), ms.BaseDataType().arg_double()]
        print(all(type(v) is last.double_vector for v in views))
    """ % (order,))
    out = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=120,
                         env=child_environment())
    assert out.returncode == 0, out.stderr
    assert out.stdout == "True\n"
