"""Flat functions of the message types: kinds of values, overload dispatch,
error texts, comparisons, None and deleted objects, views."""

import gc
import math
import struct

import pytest

from conftest import (INSTRUMENTED, XCDR, arg_text, available_memory, ext, fds, msp, null_text,
                      overload_text, raises_exactly, representation, run_python)


class IntSub(int):
    pass


class StrSub(str):
    pass


class FloatLike:
    def __float__(self):
        return 1.0


def make(type_name):
    return getattr(ext, "new_" + type_name)()


OVERLOAD = object()  # expected: the function's overload TypeError
NULL_REF = object()  # expected: the null-reference ValueError of argument 2

# (field function, value given to the setter, what the getter then returns or the error)
VALUE_CASES = [
    ("Time_sec", 2147483647, 2147483647),
    ("Time_sec", -2147483648, -2147483648),
    ("Time_sec", 2147483648, OVERLOAD),
    ("Time_sec", -2147483649, OVERLOAD),
    ("Time_sec", True, 1),
    ("Time_sec", False, 0),
    ("Time_sec", IntSub(-5), -5),
    ("Time_sec", 1.0, OVERLOAD),
    ("Time_sec", "1", OVERLOAD),
    ("Time_sec", None, OVERLOAD),
    ("Time_nanosec", 4294967295, 4294967295),
    ("Time_nanosec", -1, OVERLOAD),
    ("Time_nanosec", 4294967296, OVERLOAD),
    ("Header_frame_id", "a\0b", "a\0b"),
    ("Header_frame_id", StrSub("base"), "base"),
    ("Header_frame_id", "\u00fc\u20ac", "\u00fc\u20ac"),
    ("Header_frame_id", "ab\udcff", OVERLOAD),  # a lone surrogate has no UTF-8 form
    ("Header_frame_id", b"x", OVERLOAD),
    ("Header_frame_id", 5, OVERLOAD),
    ("Header_frame_id", None, NULL_REF),
    ("Header_stamp", None, OVERLOAD),
    ("Header_stamp", 5, OVERLOAD),
    ("BaseDataType_arg_int", [1, -2147483648, 2147483647], [1, -2147483648, 2147483647]),
    ("BaseDataType_arg_int", (5, 6), [5, 6]),
    ("BaseDataType_arg_int", range(3), [0, 1, 2]),
    ("BaseDataType_arg_int", b"\x01\x02", [1, 2]),
    ("BaseDataType_arg_int", [True], [1]),
    ("BaseDataType_arg_int", [], []),
    ("BaseDataType_arg_int", [1, 2.5], OVERLOAD),
    ("BaseDataType_arg_int", [1, None], OVERLOAD),
    ("BaseDataType_arg_int", [2147483648], OVERLOAD),
    ("BaseDataType_arg_int", 5, OVERLOAD),
    ("BaseDataType_arg_int", iter([1]), OVERLOAD),
    ("BaseDataType_arg_int", None, NULL_REF),
    ("BaseDataType_arg_double", [1, 2.5], [1.0, 2.5]),
    ("BaseDataType_arg_double", [True, -0.0], [1.0, -0.0]),
    ("BaseDataType_arg_double", [10 ** 400], OVERLOAD),
    ("BaseDataType_arg_double", [FloatLike()], OVERLOAD),
    ("BaseDataType_arg_double", ["1"], OVERLOAD),
    ("BaseDataType_arg_double", None, NULL_REF),
    ("BaseDataType_arg_string", "xy", ["x", "y"]),
    ("BaseDataType_arg_string", ["a\0b", ""], ["a\0b", ""]),
    ("BaseDataType_arg_string", [b"x"], OVERLOAD),
    ("BaseDataType_arg_string", b"xy", OVERLOAD),
    ("BaseDataType_arg_string", ["\udc80"], OVERLOAD),
    ("BaseDataType_arg_string", None, NULL_REF),
]

DECLARED_VALUE_TYPES = {
    "Header_frame_id": "std::string const &",
    "BaseDataType_arg_int": "std::vector< int32_t,std::allocator< int32_t > > const &",
    "BaseDataType_arg_double": "std::vector< double,std::allocator< double > > const &",
    "BaseDataType_arg_string": "std::vector< std::string,std::allocator< std::string > > const &",
}


# A field holds these before a value is refused, and keeps them.
FORMER_VALUES = {
    "Time_sec": 9, "Time_nanosec": 9, "Header_frame_id": "keep", "BaseDataType_arg_int": [9],
    "BaseDataType_arg_double": [9.5], "BaseDataType_arg_string": ["keep"],
}


def _read(function, message):
    value = function(message)
    return list(value) if hasattr(value, "size") else value  # vector views as lists


@pytest.mark.parametrize("function, value, expected", VALUE_CASES)
def test_kinds_of_values(function, value, expected):
    message = make(function.split("_")[0])
    f = getattr(ext, function)
    if function in FORMER_VALUES:
        f(message, FORMER_VALUES[function])
    before = _read(f, message)
    if expected is OVERLOAD:
        raises_exactly(TypeError, overload_text(function), f, message, value)
    elif expected is NULL_REF:
        raises_exactly(ValueError, null_text(function, 2, DECLARED_VALUE_TYPES[function]), f, message, value)
    else:
        assert f(message, value) is None
        got = _read(f, message)
        assert got == expected and type(got) is type(expected)
        if isinstance(expected, list) and expected and isinstance(expected[0], float):
            assert [math.copysign(1, x) for x in got] == [math.copysign(1, x) for x in expected]
        return
    assert _read(f, message) == before  # a refused value leaves the field as it was


def test_double_keeps_nan_and_infinities():
    message = ext.new_BaseDataType()
    ext.BaseDataType_arg_double(message, [math.nan, math.inf, -math.inf])
    got = list(ext.BaseDataType_arg_double(message))
    assert math.isnan(got[0]) and got[1:] == [math.inf, -math.inf]
    # NaN never equals, not even the same message.
    assert ext.BaseDataType___eq__(message, message) is False
    assert ext.BaseDataType___ne__(message, message) is True


@pytest.mark.parametrize("setter, other_vector", [
    ("BaseDataType_arg_int", "new_double_vector"),
    ("BaseDataType_arg_double", "new_int32_t_vector"),
    ("BaseDataType_arg_string", "new_int32_t_vector"),
])
def test_sequence_field_refuses_other_vector_class(setter, other_vector):
    message = ext.new_BaseDataType()
    raises_exactly(TypeError, overload_text(setter), getattr(ext, setter), message, getattr(ext, other_vector)())


def test_sequence_field_copies_its_own_vector_class():
    message = ext.new_BaseDataType()
    source = ext.new_int32_t_vector((7, 8))
    ext.BaseDataType_arg_int(message, source)
    ext.int32_t_vector_append(source, 9)
    assert list(ext.BaseDataType_arg_int(message)) == [7, 8]


def _frame_id_from_bytes(raw):
    """A Header whose frame_id holds raw bytes, built by decoding XCDR."""
    support = ext.new_HeaderPubSubType()
    payload = fds.SerializedPayload_t(64)
    payload.set_data(b"\x00\x01\x00\x00" + bytes(8) + struct.pack("<I", len(raw) + 1) + raw + b"\0")
    header = ext.new_Header()
    assert ext.HeaderPubSubType_deserialize(support, payload, header) is True
    return header


def test_invalid_utf8_comes_back_surrogate_escaped_and_is_refused_back():
    header = _frame_id_from_bytes(b"ab\xff")
    frame = ext.Header_frame_id(header)
    assert frame == "ab\udcff"
    raises_exactly(TypeError, overload_text("Header_frame_id"), ext.Header_frame_id, ext.new_Header(), frame)


def test_string_keeps_embedded_nul_as_its_bytes():
    header = ext.new_Header()
    ext.Header_frame_id(header, "a\0b")
    assert ext.Header_frame_id(header) == "a\0b"
    assert ext.Header___eq__(header, _frame_id_from_bytes(b"a\0b"))


def test_getter_returns_a_copy_of_strings():
    header = ext.new_Header()
    ext.Header_frame_id(header, "one")
    value = ext.Header_frame_id(header)
    ext.Header_frame_id(header, "two")
    assert value == "one"


@pytest.mark.skipif(INSTRUMENTED, reason="gigabytes of copying under instrumentation")
@pytest.mark.skipif(available_memory() < 8 << 30, reason="needs about 5 GiB of memory")
def test_strings_of_two_gibibytes_are_refused():
    # The strings are decoded from a payload whose bytes past the prefix are
    # the buffer's zeros. Huge pages make the gigabytes quick to fault in.
    result = run_python("""
        import struct
        import fastdds_standin as fds
        import motor_service_py
        import _motor_service_py as ext
        n = 2 ** 31
        payload = fds.SerializedPayload_t(4 + 16 + n + 1)

        def decode(type_name, prefix):
            payload.set_data(b"\\x00\\x01\\x00\\x00" + prefix + struct.pack("<I", n + 1))
            payload.length = 4 + len(prefix) + 4 + n + 1
            message = getattr(ext, "new_" + type_name)()
            support = getattr(ext, "new_%sPubSubType" % type_name)()
            assert getattr(ext, type_name + "PubSubType_deserialize")(support, payload, message)
            return message

        def refused(read):
            try:
                read()
            except OverflowError as e:
                return str(e)

        header = decode("Header", bytes(8))
        print(refused(lambda: ext.Header_frame_id(header)))
        ext.delete_Header(header)
        base = decode("BaseDataType", struct.pack("<III", 0, 0, 1))
        strings = ext.BaseDataType_arg_string(base)
        for read in (lambda: strings[0], strings.front, strings.back, lambda: next(iter(strings))):
            print(refused(read))
    """, env={"GLIBC_TUNABLES": "glibc.malloc.hugetlb=1"}, timeout=600)
    assert result.stdout.splitlines() == ["string too long to convert"] * 5, result.stderr


@pytest.mark.parametrize("type_name", ["Time", "Header", "BaseDataType"])
def test_constructor_copies_and_refuses_everything_else(type_name):
    new = getattr(ext, "new_" + type_name)
    other = ext.new_Time() if type_name != "Time" else ext.new_Header()
    source = new()
    copy = new(source)
    assert getattr(ext, type_name + "___eq__")(copy, source) is True
    assert int(copy) != int(source)
    for bad in (None, other, 5):
        raises_exactly(TypeError, overload_text("new_" + type_name), new, bad)
    raises_exactly(TypeError, "new_%s expected at most 1 arguments, got 2\nAdditional information:\n%s"
                   % (type_name, overload_text("new_" + type_name)), new, source, source)


def test_copy_leaves_the_source_intact():
    header = ext.new_Header()
    ext.Header_frame_id(header, "map")
    ext.Time_sec(ext.Header_stamp(header), 4)
    copy = ext.new_Header(header)
    assert ext.Header_frame_id(header) == "map"
    assert ext.Header_frame_id(copy) == "map" and ext.Time_sec(ext.Header_stamp(copy)) == 4
    ext.Header_frame_id(copy, "odom")
    assert ext.Header_frame_id(header) == "map"


def test_nested_setter_copies_its_argument():
    header = ext.new_Header()
    stamp = ext.new_Time()
    ext.Time_sec(stamp, 11)
    ext.Header_stamp(header, stamp)
    ext.Time_sec(stamp, 12)
    assert ext.Time_sec(ext.Header_stamp(header)) == 11
    assert ext.Time_sec(stamp) == 12


@pytest.mark.parametrize("function, args", [
    ("Time_sec", ()),
    ("Time_sec", (None,)),
    ("Time_sec", (None, 1)),
    ("Header_frame_id", (None,)),
    ("Header_frame_id", (None, "x")),
    ("Header_stamp", (ext.new_Header(), ext.new_Header())),
    ("BaseDataType_arg_int", (ext.new_Header(),)),
])
def test_overload_error(function, args):
    raises_exactly(TypeError, overload_text(function), getattr(ext, function), *args)


@pytest.mark.parametrize("function, args", [
    ("Header_stamp", (ext.new_Header(), ext.new_Time(), 1)),
    ("Time_sec", (ext.new_Time(), 1, 2)),
])
def test_too_many_arguments_adds_the_overload_text(function, args):
    raises_exactly(TypeError, "%s expected at most 2 arguments, got 3\nAdditional information:\n%s"
                   % (function, overload_text(function)), getattr(ext, function), *args)


# -- comparisons ----------------------------------------------------------------

def _pairs():
    t, h = ext.new_Time(), ext.new_Header()
    return [(t, None), (None, t), (t, h), (t,), (), (t, t, t), (t, 5), (h, t)]


@pytest.mark.parametrize("function", ["Time___eq__", "Time___ne__"])
@pytest.mark.parametrize("args", _pairs())
def test_comparison_returns_not_implemented(function, args):
    assert getattr(ext, function)(*args) is NotImplemented


def test_comparison_of_messages():
    a, b = ext.new_Time(), ext.new_Time()
    assert ext.Time___eq__(a, b) is True and ext.Time___ne__(a, b) is False
    ext.Time_nanosec(b, 1000000000)
    assert ext.Time___eq__(a, b) is False and ext.Time___ne__(a, b) is True


def test_proxy_comparison_with_other_objects_falls_back_to_python():
    assert (msp.Time() == 5) is False
    assert (msp.Time() != 5) is True
    assert (msp.Time() == msp.Time()) is True
    assert (msp.Header() == msp.Time()) is False


# -- None and deleted objects as the object a function works on --------------

SEQ = "eprosima::fastdds::dds::LoanableSequence< builtin_interfaces::msg::Time,std::false_type >"


@pytest.mark.parametrize("function, args, declared", [
    ("TimeSeq___len__", (None,), SEQ + " const *"),
    ("TimeSeq___getitem__", (None, 0), SEQ + " const *"),
    ("TimePubSubType_is_bounded", (None,), "builtin_interfaces::msg::TimePubSubType const *"),
    ("TimePubSubType_create_data", (None,), "builtin_interfaces::msg::TimePubSubType *"),
    ("TimePubSubType_register_type_object_representation", (None,), "builtin_interfaces::msg::TimePubSubType *"),
    ("TimePubSubType_is_plain", (None, representation(XCDR)), "builtin_interfaces::msg::TimePubSubType const *"),
    ("int32_t_vector_size", (None,), "std::vector< int32_t > const *"),
    ("int32_t_vector_append", (None, 1), "std::vector< int32_t > *"),
    ("string_vector_front", (None,), "std::vector< std::string > const *"),
])
def test_none_as_object_of_single_signature_function(function, args, declared):
    raises_exactly(ValueError, null_text(function, 1, declared), getattr(ext, function), *args)


@pytest.mark.parametrize("function", [
    "delete_Time", "delete_Header", "delete_BaseDataType", "delete_TimeSeq", "delete__TimeSeq",
    "delete_TimePubSubType", "delete_int32_t_vector", "delete_string_vector", "delete_SwigPyIterator",
])
def test_delete_of_none_does_nothing(function):
    assert getattr(ext, function)(None) is None


def test_delete_refuses_another_type():
    header = ext.new_Header()
    raises_exactly(TypeError, arg_text("delete_Time", 1, "builtin_interfaces::msg::Time *"), ext.delete_Time, header)
    assert ext.Header_frame_id(header) == "" and header.own()


def test_use_after_delete_raises():
    time = ext.new_Time()
    ext.delete_Time(time)
    assert not time.own()
    raises_exactly(TypeError, overload_text("Time_sec"), ext.Time_sec, time)
    raises_exactly(TypeError, overload_text("Time_sec"), ext.Time_sec, time, 1)
    assert ext.Time___eq__(time, ext.new_Time()) is NotImplemented
    raises_exactly(ValueError, null_text("new_Time", 1, "builtin_interfaces::msg::Time const &"), ext.new_Time, time)
    raises_exactly(ValueError, null_text("Header_stamp", 2, "builtin_interfaces::msg::Time const &"),
                   ext.Header_stamp, ext.new_Header(), time)
    assert ext.delete_Time(time) is None  # nothing is freed twice

    vector = ext.new_int32_t_vector([1])
    ext.delete_int32_t_vector(vector)
    raises_exactly(ValueError, null_text("int32_t_vector_size", 1, "std::vector< int32_t > const *"),
                   ext.int32_t_vector_size, vector)


def test_use_of_a_deleted_proxy_raises():
    header = msp.Header()
    header.frame_id("x")
    ext.delete_Header(header)
    with pytest.raises(TypeError):
        header.frame_id()
    del header
    gc.collect()  # collecting the proxy frees nothing more


# -- views ---------------------------------------------------------------------

def test_nested_view_writes_into_the_owner():
    header = ext.new_Header()
    first, second = ext.Header_stamp(header), ext.Header_stamp(header)
    assert first is not second and int(first.this) == int(second.this)
    assert not first.thisown
    ext.Time_sec(first, 7)
    assert ext.Time_sec(second) == 7
    assert ext.Time_sec(ext.Header_stamp(ext.new_Header(header))) == 7


def test_delete_of_a_view_frees_nothing():
    header = ext.new_Header()
    ext.Header_frame_id(header, "frame")
    view = ext.Header_stamp(header)
    ext.Time_sec(view, 3)
    assert ext.delete_Time(view) is None
    assert ext.Time_sec(view) == 3
    assert ext.Time_sec(ext.Header_stamp(header)) == 3 and ext.Header_frame_id(header) == "frame"
    ext.delete_Header(header)


def _churn():
    # Reuse freed memory, so that a view into a freed owner would read garbage.
    return [ext.new_Header() for _ in range(64)]


@pytest.mark.parametrize("make_view, write, owner_shows", [
    (lambda: msp.Header().stamp(), lambda v: v.sec(3), lambda owner: owner.stamp().sec() == 3),
    (lambda: msp.BaseDataType().arg_int(), lambda v: v.append(5), lambda owner: list(owner.arg_int()) == [5]),
    (lambda: msp.BaseDataType().arg_string(), lambda v: v.append("s"),
     lambda owner: list(owner.arg_string()) == ["s"]),
])
def test_view_of_a_temporary_keeps_it_alive(make_view, write, owner_shows):
    view = make_view()
    gc.collect()
    garbage = _churn()
    write(view)
    assert owner_shows(view.__swig_container)
    del garbage


def test_vector_view_writes_into_the_owner():
    message = msp.BaseDataType()
    message.arg_int([1, 2])
    view = message.arg_int()
    view.append(3)
    view[0] = 10
    assert list(message.arg_int()) == [10, 2, 3]
