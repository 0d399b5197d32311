"""The frame of _motor_service_py: its method table, calling forms and constants."""

import glob
import re

import pytest

from conftest import ext

# (suffix, calling form) of the members of a vector class, in table order;
# get_buffer exists only where the element storage can be read in place.
VECTOR_MEMBERS = [
    ("iterator", "O"), ("__nonzero__", "O"), ("__bool__", "O"), ("__len__", "O"),
    ("__getslice__", "V"), ("__setslice__", "V"), ("__delslice__", "V"), ("__delitem__", "V"),
    ("__getitem__", "V"), ("__setitem__", "V"), ("pop", "O"), ("append", "V"), ("empty", "O"),
    ("size", "O"), ("swap", "V"), ("begin", "O"), ("end", "O"), ("rbegin", "O"), ("rend", "O"),
    ("clear", "O"), ("get_allocator", "O"), ("pop_back", "O"), ("erase", "V"), ("new", "V"),
    ("push_back", "V"), ("front", "O"), ("back", "O"), ("assign", "V"), ("resize", "V"),
    ("insert", "V"), ("reserve", "V"), ("capacity", "O"), ("get_buffer", "O"), ("delete", "O"),
    ("swigregister", "O"), ("swiginit", "V"),
]

ITERATOR_MEMBERS = [
    ("delete_SwigPyIterator", "O"), ("value", "O"), ("incr", "V"), ("decr", "V"), ("distance", "V"),
    ("equal", "V"), ("copy", "O"), ("next", "O"), ("__next__", "O"), ("previous", "O"),
    ("advance", "V"), ("__eq__", "V"), ("__ne__", "V"), ("__iadd__", "V"), ("__isub__", "V"),
    ("__add__", "V"), ("__sub__", "V"), ("swigregister", "O"),
]


def _member(cls, suffix):
    if suffix in ("new", "delete"):
        return "%s_%s" % (suffix, cls)
    return "%s_%s" % (cls, suffix)


def vector_block(cls, buffer):
    return [(_member(cls, s), f) for s, f in VECTOR_MEMBERS if buffer or s != "get_buffer"]


def sequence_block(t):
    return [("delete__%sSeq" % t, "O"), ("_%sSeq_swigregister" % t, "O"), ("delete_%sSeq" % t, "O"),
            ("new_%sSeq" % t, "V"), ("%sSeq___len__" % t, "O"), ("%sSeq___getitem__" % t, "V"),
            ("%sSeq_swigregister" % t, "O"), ("%sSeq_swiginit" % t, "V")]


def message_block(t, fields):
    return ([("delete_%s" % t, "O"), ("new_%s" % t, "V"), ("%s___eq__" % t, "V"), ("%s___ne__" % t, "V")]
            + [("%s_%s" % (t, f), "V") for f in fields]
            + [("%s_swigregister" % t, "O"), ("%s_swiginit" % t, "V")])


def support_block(t):
    s = t + "PubSubType"
    return [("new_" + s, "N"), ("delete_" + s, "O")] + [(s + "_" + m, f) for m, f in [
        ("serialize", "V"), ("deserialize", "V"), ("calculate_serialized_size", "V"), ("compute_key", "V"),
        ("create_data", "O"), ("delete_data", "V"), ("register_type_object_representation", "O"),
        ("is_bounded", "O"), ("is_plain", "V"), ("construct_sample", "V"), ("swigregister", "O"),
        ("swiginit", "V")]]


def family(structs, vectors=()):
    """The blocks of one family: per structure its new vector classes and its
    sequence, then the message blocks, then the support blocks."""
    entries = []
    for name, _ in structs:
        for cls, buffer in vectors:
            entries += vector_block(cls, buffer)
        vectors = ()
        entries += sequence_block(name)
    for name, fields in structs:
        entries += message_block(name, fields)
    for name, _ in structs:
        entries += support_block(name)
    return entries


EXPECTED_TABLE = (
    [("SWIG_PyInstanceMethod_New", "O")]
    + [(n if n.startswith("delete") else "SwigPyIterator_" + n, f) for n, f in ITERATOR_MEMBERS]
    + family([("Time", ["sec", "nanosec"])])
    + family([("Header", ["stamp", "frame_id"])])
    + family([("BaseDataType", ["arg_int", "arg_double", "arg_string"])],
             [("int32_t_vector", True), ("double_vector", True), ("string_vector", False)])
)

FUNCTIONS = [(k, v) for k, v in vars(ext).items() if callable(v)]


def test_method_table_names_and_order():
    assert len(EXPECTED_TABLE) == 217
    assert [name for name, _ in FUNCTIONS] == [name for name, _ in EXPECTED_TABLE]
    names = [name for name, _ in FUNCTIONS]
    assert names[19] == "delete__TimeSeq"
    assert names[216] == "BaseDataTypePubSubType_swiginit"


def _calling_form(function):
    """N and O are enforced by Python itself; a V function counts its tuple
    itself, so seven arguments (more than any takes) give its count error, or
    NotImplemented from a comparison."""
    try:
        result = function(*range(7))
    except TypeError as e:
        text = str(e)
    except SystemError as e:
        # Stock SWIG: the binary operators of the iterator return
        # NotImplemented without clearing the count error.
        text = str(e.__cause__)
    else:
        assert result is NotImplemented, function.__name__
        return "V"
    if "takes no arguments (7 given)" in text:
        return "N"
    if "takes exactly one argument (7 given)" in text:
        return "O"
    assert re.search(r"expected (at most )?\d+ arguments, got 7", text), text
    return "V"


def test_calling_forms():
    forms = {name: f for name, f in EXPECTED_TABLE}
    wrong = [(name, _calling_form(function), forms[name]) for name, function in FUNCTIONS
             if _calling_form(function) != forms[name]]
    assert wrong == []


@pytest.mark.parametrize("function, args, text", [
    ("new_TimePubSubType", (1,), "_motor_service_py.new_TimePubSubType() takes no arguments (1 given)"),
    ("delete_Time", (1, 2), "_motor_service_py.delete_Time() takes exactly one argument (2 given)"),
    ("int32_t_vector_get_buffer", (1, 2),
     "_motor_service_py.int32_t_vector_get_buffer() takes exactly one argument (2 given)"),
    ("TimeSeq___getitem__", (1,), "TimeSeq___getitem__ expected 2 arguments, got 1"),
    ("TimePubSubType_serialize", (1, 2, 3), "TimePubSubType_serialize expected 4 arguments, got 3"),
    ("TimeSeq_swiginit", (1,), "swiginit expected 2 arguments, got 1"),
    ("Time_swiginit", (1, 2, 3), "swiginit expected 2 arguments, got 3"),
])
def test_count_errors(function, args, text):
    with pytest.raises(TypeError) as info:
        getattr(ext, function)(*args)
    assert str(info.value) == text


def test_no_docstrings():
    assert ext.__doc__ is None
    assert [name for name, function in FUNCTIONS if function.__doc__ is not None] == []


def _installed_fastcdr_config():
    headers = glob.glob("/usr/include/fastcdr/config.h") + glob.glob("/usr/include/*/fastcdr/config.h")
    assert headers, "the Fast CDR configuration header is not installed"
    values = {}
    with open(headers[0]) as header:
        for line in header:
            m = re.match(r"#define (FASTCDR_\w+|HAVE_CXX11) (.+)$", line.strip())
            if m:
                values[m.group(1)] = m.group(2)
    return values


def test_module_constants():
    names = ["FASTCDR_VERSION_MAJOR", "FASTCDR_VERSION_MINOR", "FASTCDR_VERSION_MICRO", "FASTCDR_VERSION_STR",
             "HAVE_CXX11", "FASTCDR_IS_BIG_ENDIAN_TARGET", "FASTCDR_HAVE_FLOAT128", "FASTCDR_SIZEOF_LONG_DOUBLE",
             "FASTDDS_GEN_API_VER"]
    constants = [k for k, v in vars(ext).items() if not callable(v) and not k.startswith("__")]
    assert constants == names
    header = _installed_fastcdr_config()
    for name in names[:-1]:
        value = getattr(ext, name)
        if name == "FASTCDR_VERSION_STR":
            assert type(value) is str and '"%s"' % value == header[name]
        else:
            assert type(value) is int and value == int(header[name]), name
    assert type(ext.FASTDDS_GEN_API_VER) is int and ext.FASTDDS_GEN_API_VER == 3
    # The version is the installed Fast CDR's (2.2.5 here), whatever the micro.
    assert ext.FASTCDR_VERSION_STR == "%d.%d.%d" % (
        ext.FASTCDR_VERSION_MAJOR, ext.FASTCDR_VERSION_MINOR, ext.FASTCDR_VERSION_MICRO)
    assert (ext.FASTCDR_VERSION_MAJOR, ext.FASTCDR_VERSION_MINOR) == (2, 2)
    assert (ext.HAVE_CXX11, ext.FASTCDR_IS_BIG_ENDIAN_TARGET, ext.FASTCDR_HAVE_FLOAT128,
            ext.FASTCDR_SIZEOF_LONG_DOUBLE) == (1, 0, 1, 16)
