"""The layer's pointer type: what is taken for a pointer object.

Our own pointer objects are known by their type's identity; another
runtime's only when its type really is a C type of SWIG's layout. A class
made in Python passes for neither, whatever its name or docstring: given to
any function, to append, to == or to a _swiginit, it is refused cleanly or
compared as any other object, never read as a pointer. Each program runs in
a fresh interpreter (see hostile.check).
"""

import textwrap

import pytest

from hostile import check

# Classes that carry SWIG's type name; `forged` is an instance, its bytes
# (where it has any) an address the program chose, and a type record's.
FORGED = {
    "bytes subclass": """
        class SwigPyObject(bytes):
            __slots__ = ()
        forged = SwigPyObject(struct.pack("<9Q", *([0x4141414141414141] * 9)))
    """,
    "bytes subclass pointing into a live message": """
        class SwigPyObject(bytes):
            __slots__ = ()
        target = ms.Header()
        forged = SwigPyObject(struct.pack("<9Q", *([int(target.this)] * 9)))
    """,
    "slots of SWIG's size": """
        class SwigPyObject:
            __slots__ = ("ptr", "ty", "own", "next")
        forged = SwigPyObject()
        forged.ptr = forged.ty = forged.own = forged.next = 0x4141414141414141
    """,
    "the layer's docstring": """
        class SwigPyObject:
            __slots__ = ("ptr", "ty", "own", "next", "owner", "element", "index", "offset")
        SwigPyObject.__doc__ = type(ms.Header().this).__doc__
        forged = SwigPyObject()
        for name in SwigPyObject.__slots__:
            setattr(forged, name, 0x4141414141414141)
    """,
    "made by type()": """
        SwigPyObject = type("SwigPyObject", (), dict(__doc__=type(ms.Header().this).__doc__))
        forged = SwigPyObject()
    """,
    "a tuple subclass": """
        class SwigPyObject(tuple):
            pass
        forged = SwigPyObject((0x4141414141414141,) * 9)
    """,
    "an int subclass": """
        class SwigPyObject(int):
            pass
        forged = SwigPyObject(0x4141414141414141 << 200)
    """,
}

# Every function of an extension module, given the forged object in each of
# its first three places; <Type>_swigregister is the registration's own test.
EVERY_FUNCTION = """
import struct


def cleanly(function, *args):
    try:
        function(*args)
    except SystemError:
        raise
    except Exception:
        pass


def every_function(module, forged, other):
    for name in sorted(dir(module)):
        function = getattr(module, name)
        if not callable(function) or name.startswith("__") or name.endswith("_swigregister"):
            continue
        for args in ((forged,), (forged, 1), (other, forged), (other, forged, 1), (other, other, forged)):
            cleanly(function, *args)
"""


@pytest.mark.parametrize("case", sorted(FORGED))
@pytest.mark.parametrize("module", ["_motor_service_py", "fastdds_standin"])
def test_a_forged_pointer_object_is_refused_by_every_function(case, module):
    check(EVERY_FUNCTION + textwrap.dedent(FORGED[case]) + textwrap.dedent("""
        import {module} as target_module
        every_function(getattr(target_module, "_" + "{module}", target_module), forged, ms.Header())
        assert ms.Header().frame_id() == ""
    """), module=module)


@pytest.mark.parametrize("case", sorted(FORGED))
def test_a_forged_pointer_object_is_no_link_of_a_chain(case):
    check(EVERY_FUNCTION + textwrap.dedent(FORGED[case]) + textwrap.dedent("""
        import fastdds_standin as fds
        for obj in (ms.Header(), fds.SerializedPayload_t(8)):
            assert "non SwigPyObject" in raises(TypeError, obj.this.append, forged)
            assert (obj.this == forged) is False and (obj.this != forged) is True
            assert (forged == obj.this) is False
            assert obj.this.next() is None
            repr(obj.this)
        # As the "this" of a proxy, or the object that _swiginit chains to.
        h = ms.Header()
        for make in (lambda: ext.Header_swiginit(h, forged), lambda: ext.Time_swiginit(ms.Time(), forged),
                     lambda: fds._fastdds_standin.InstanceHandle_t_swiginit(fds.InstanceHandle_t(), forged)):
            cleanly(make)
        h.this = forged
        assert "overloaded function" in raises(TypeError, h.frame_id)
        raises(TypeError, ext.Header_frame_id, h)
        cleanly(ext.delete_Header, h)
        del h
        gc.collect()
    """))


def test_a_forged_pointer_object_as_a_sample_and_a_sequence_element():
    check(EVERY_FUNCTION + textwrap.dedent(FORGED["bytes subclass pointing into a live message"]) + textwrap.dedent("""
        import fastdds_standin as fds
        support = ms.HeaderPubSubType()
        rep = fds.DataRepresentationId_t(fds.XCDR2_DATA_REPRESENTATION)
        for function, args in ((support.serialize, (forged, fds.SerializedPayload_t(64), rep)),
                               (support.calculate_serialized_size, (forged, rep)),
                               (support.delete_data, (forged,)),
                               (ms.PIDParams_vector, ([forged],))):
            raises(TypeError, function, *args)
        target.frame_id("kept")
        assert target.frame_id() == "kept"
    """))
