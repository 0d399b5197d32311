"""get_buffer of the vector classes, and the element access of empty vectors."""

import ctypes

import pytest

from conftest import arg_text, ext, msp, null_text, raises_exactly

BUFFERS = [
    # (vector class, ctypes element, display name of the result)
    ("int32_t_vector", ctypes.c_int32, "int32_t *"),
    ("double_vector", ctypes.c_double, "double *"),
]


@pytest.mark.parametrize("cls, element, display", BUFFERS)
def test_buffer_of_the_vector(cls, element, display):
    get_buffer = getattr(ext, cls + "_get_buffer")
    vector = getattr(ext, "new_" + cls)()
    assert get_buffer(vector) is None  # no storage yet

    getattr(ext, cls + "_append")(vector, 42)
    pointer = get_buffer(vector)
    assert "'%s'" % display in repr(pointer)
    assert not pointer.own()
    assert element.from_address(int(pointer)).value == 42
    assert get_buffer(vector) == pointer
    with pytest.raises(TypeError):
        float(pointer)

    element.from_address(int(pointer)).value = 7
    assert getattr(ext, cls + "___getitem__")(vector, 0) == 7

    getattr(ext, cls + "_clear")(vector)
    assert get_buffer(vector) == pointer  # emptied, but the storage stays


def test_buffer_of_a_field_view_points_into_the_message():
    message = ext.new_BaseDataType()
    ext.BaseDataType_arg_double(message, [0.25, 2.0])
    address = int(ext.double_vector_get_buffer(ext.BaseDataType_arg_double(message)))
    ctypes.c_double.from_address(address).value = 1.5
    assert list(ext.BaseDataType_arg_double(message)) == [1.5, 2.0]
    expected = ext.new_BaseDataType()
    ext.BaseDataType_arg_double(expected, [1.5, 2.0])
    assert ext.BaseDataType___eq__(message, expected) is True

    proxy = msp.BaseDataType()
    proxy.arg_int([5, 6])
    ints = (ctypes.c_int32 * 2).from_address(int(proxy.arg_int().get_buffer()))
    ints[1] = -6
    assert list(proxy.arg_int()) == [5, -6]


@pytest.mark.parametrize("function, argument, error, text", [
    ("double_vector_get_buffer", "int32_t_vector", TypeError,
     arg_text("double_vector_get_buffer", 1, "std::vector< double > const *")),
    ("int32_t_vector_get_buffer", "BaseDataType", TypeError,
     arg_text("int32_t_vector_get_buffer", 1, "std::vector< int32_t > const *")),
    ("int32_t_vector_get_buffer", None, ValueError,
     null_text("int32_t_vector_get_buffer", 1, "std::vector< int32_t > const *")),
    ("double_vector_get_buffer", None, ValueError,
     null_text("double_vector_get_buffer", 1, "std::vector< double > const *")),
])
def test_buffer_errors(function, argument, error, text):
    value = getattr(ext, "new_" + argument)() if argument else None
    raises_exactly(error, text, getattr(ext, function), value)


def test_string_vector_has_no_buffer():
    assert not hasattr(ext, "string_vector_get_buffer")
    assert not hasattr(msp.string_vector, "get_buffer")


@pytest.mark.parametrize("cls, value", [("int32_t_vector", 3), ("double_vector", 0.5), ("string_vector", "s")])
def test_front_and_back_of_empty_vectors(cls, value):
    vector = getattr(ext, "new_" + cls)()
    for end in ("front", "back"):
        raises_exactly(IndexError, "index out of range", getattr(ext, "%s_%s" % (cls, end)), vector)
    getattr(ext, cls + "_append")(vector, value)
    assert getattr(ext, cls + "_front")(vector) == value
    assert getattr(ext, cls + "_back")(vector) == value
