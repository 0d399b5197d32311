"""The layer's pointer objects (pointer_type.i): what is taken for one, their
life as owners and views, and their chains.

Our own pointer objects are known by their type's identity; another
runtime's only when its type really is a C type of SWIG's layout. A class
made in Python passes for neither, whatever its name or docstring: given to
any function, to append, to == or to a _swiginit, it is refused cleanly or
compared as any other object, never read as a pointer. Views outlive a
delete_ of their owner and never become owners, whatever door a program
takes; a chain of pointer objects is never circular, and a long one is let
go link by link. Each program runs in a fresh interpreter (see
hostile.check).
"""

import textwrap

import pytest

from hostile import CHURN, STANDIN_CALLS, check, run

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
EVERY_FUNCTION = STANDIN_CALLS + """
import struct


def every_module_function(module, forged, other):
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
        every_module_function(getattr(target_module, "_" + "{module}", target_module), forged, ms.Header())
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


# -- views outlive an explicit delete_ of their owner -------------------------------

SEQUENCE_ELEMENT = """
    import ctypes
    seq = ext.new_TimeSeq(2)
    ctypes.c_int32.from_address(int(seq) + 12).value = 2
    element = ext.TimeSeq___getitem__(seq, 1)
    ext.delete_TimeSeq(seq)
    churn()
    ext.Time_sec(element, 4)
    assert ext.Time_sec(element) == 4
    assert "invalid null reference" in raises(ValueError, ext.TimeSeq___len__, seq)
"""

# The cases named "flat: ..." import no proxy module: the flat functions keep
# the same rules.
VIEW_CASES = {
    "nested message": """
        h = ms.Header()
        view = h.stamp()
        ext.delete_Header(h)
        churn()
        view.sec(5)
        assert view.sec() == 5
        assert "overloaded function 'Header_frame_id'" in raises(TypeError, h.frame_id)
    """,
    "vector field": """
        b = ms.BaseDataType()
        b.arg_string(["x", "y"])
        view = b.arg_string()
        ext.delete_BaseDataType(b)
        churn()
        view.append("z")
        assert list(view) == ["x", "y", "z"]
    """,
    "sequence element": SEQUENCE_ELEMENT,
    "destroy function": """
        d = mb.DoubleMatrix()
        d.data([1.0, 2.0])
        view = d.data()
        d.__swig_destroy__(d)
        churn()
        assert list(view) == [1.0, 2.0]
    """,
    "vector element": """
        v = ga.GoalStatus_vector([status(1), status(2)])
        element = v[1]
        ga._get_current_action_py.delete_GoalStatus_vector(v)
        churn()
        assert element.status() == 2
        element.goal_info().stamp().sec(9)
        assert element.goal_info().stamp().sec() == 9
    """,
    "owner attributes rebound": """
        h = ms.Header()
        view = h.stamp()
        del view.__swig_container
        view.__swig_container = None
        h.this = ms.Header().this
        del h
        churn()
        view.sec(3)
        assert view.sec() == 3
    """,
    "view of a view": """
        g = ga.GoalStatus()
        sec = g.goal_info().stamp()
        ga._get_current_action_py.delete_GoalStatus(g)
        churn()
        sec.sec(7)
        assert sec.sec() == 7
    """,
    "flat: nested message": """
        h = ext.new_Header()
        view = ext.Header_stamp(h)
        ext.delete_Header(h)
        churn()
        ext.Time_sec(view, 5)
        assert ext.Time_sec(view) == 5
        assert "overloaded function 'Header_frame_id'" in raises(TypeError, ext.Header_frame_id, h)
    """,
    "flat: vector field": """
        b = ext.new_BaseDataType()
        ext.BaseDataType_arg_string(b, ["x", "y"])
        view = ext.BaseDataType_arg_string(b)
        ext.delete_BaseDataType(b)
        churn()
        ext.string_vector_append(view, "z")
        assert [ext.string_vector___getitem__(view, i) for i in range(3)] == ["x", "y", "z"]
    """,
    "flat: sequence element": SEQUENCE_ELEMENT,
    "flat: vector element": """
        v = ext.new_BaseDataType_vector([flat_data(1), flat_data(2)])
        element = ext.BaseDataType_vector___getitem__(v, 1)
        ext.delete_BaseDataType_vector(v)
        churn()
        try:
            before = first_int(element)
        except (TypeError, ValueError):
            pass  # an element without its proxy class may be refused instead, as a deleted object is
        else:
            assert before == 2
            ext.BaseDataType_arg_int(element, [9])
            assert first_int(element) == 9
    """,
    "flat: view of a view": """
        g = gax.new_GoalStatus()
        stamp = gax.GoalInfo_stamp(gax.GoalStatus_goal_info(g))
        gax.delete_GoalStatus(g)
        churn()
        gax.Time_sec(stamp, 7)
        assert gax.Time_sec(stamp) == 7
    """,
    "flat: iterator": """
        v = ext.new_int32_t_vector([1, 2, 3])
        it = ext.int32_t_vector_begin(v)
        ext.delete_int32_t_vector(v)
        churn()
        assert ext.SwigPyIterator_value(it) == 1
        assert ext.SwigPyIterator_next(it) == 1 and ext.SwigPyIterator_value(it) == 2
    """,
}


@pytest.mark.parametrize("case", sorted(VIEW_CASES))
def test_views_outlive_a_delete_of_their_owner(case):
    check(CHURN + textwrap.dedent(VIEW_CASES[case]), flat=case.startswith("flat: "))


def test_a_view_cannot_take_ownership():
    check("""
        view = ms.Header().stamp()
        assert "cannot own" in raises(ValueError, setattr, view, "thisown", True)
        assert "cannot own" in raises(ValueError, view.this.acquire)
        assert view.thisown is False
        del view
        gc.collect()
        element = ga.GoalStatus_vector([status(1)])[0]
        assert "cannot own" in raises(ValueError, element.this.own, 1)
        del element
        gc.collect()
    """)


# Objects, and whether another runtime finds their address in SWIG's address
# field (ptr, right after the object header), where it reads it directly: a
# view at a fixed place in its owner keeps it there; an element of a
# container that may move or free it, and anything inside one, keeps none,
# and only our functions find it, where it is now.
ADDRESS_FIELDS = [
    ("ms.Header()", True),
    ("ms.Header().stamp()", True),
    ("data(1).arg_int()", True),
    ("ga.GoalStatus().goal_info().stamp()", True),
    ("ga.GoalStatus_vector([status(1)])[0]", False),
    ("ga.GoalStatus_vector([status(1)]).back().goal_info().stamp()", False),
    ("asp.BaseDataType_vector([data(1)])[0].arg_int()", False),
    ("lent()[1]", False),
    ("lent()[0].stamp()", False),
]


def test_what_another_runtime_reads_as_the_address_of_a_view():
    check("""
        import ctypes
        import fastdds_standin as fds


        support, loans = ms.HeaderPubSubType(), []


        def lent():
            loans.append(ms.HeaderSeq())
            assert fds.loanable_collection_loan_samples(loans[-1], support, 2)
            return loans[-1]


        for source, fixed in {cases!r}:
            view = eval(source)
            pointer = view.this
            address = int(pointer)
            field = ctypes.c_void_p.from_address(id(pointer) + 16).value
            assert address != 0 and field == (address if fixed else None), source
            # Comparisons use the address as it is now; repr names the object.
            assert pointer == pointer and pointer != 1 and hex(id(pointer)) in repr(pointer)
            assert "unhashable" in raises(TypeError, hash, pointer)
            if source != "ms.Header()":
                assert "cannot own" in raises(ValueError, pointer.acquire)
                pointer.disown()
                assert int(pointer) == address and pointer.own() is False
        for seq in loans:
            assert fds.loanable_collection_return_loan(seq, support)
    """, cases=ADDRESS_FIELDS)


def test_circular_chains_of_pointer_objects_are_refused():
    check("""
        import fastdds_standin as fds
        h = ms.Header()
        assert "circular" in raises(ValueError, h.this.append, h.this)
        assert "circular" in raises(ValueError, ext.Header_swiginit, h, h.this)
        t = ms.Time()
        h.this.append(t.this)
        assert "circular" in raises(ValueError, t.this.append, h.this)
        assert ext.Time_sec(h) == 0 and h.frame_id() == ""
        repr(h.this)
        # The binding stand-in shares the pointer objects, and refuses too.
        payload = fds.SerializedPayload_t(8)
        assert "circular" in raises(ValueError, payload.this.append, payload.this)
        # A circular chain made by another SWIG runtime (here by hand: its
        # "next" field) is refused, not walked for ever.
        import ctypes
        this = payload.this
        next_field = ctypes.c_void_p.from_address(id(this) + 40)
        next_field.value = id(this)
        try:
            assert "Wrong number or type" in raises(TypeError, ext.Time_sec, payload)
            assert "argument 1 of type" in raises(TypeError, ext.delete_Time, payload)
            repr(this)
        finally:
            next_field.value = None
    """)


# -- a view made an owner through another door -----------------------------------------
# (setup that makes `owner` and its `view`, the delete_ function of the view's
# type, and a check that the owner kept its contents). A view's pointer
# object refuses ownership; the base pointer type's own and acquire must not
# make it an owner either, nor may a flat element's own pointer object.
OWNED_VIEWS = {
    "nested message": ("""
        owner = ms.Header()
        owner.stamp().sec(5)
        view = owner.stamp()
        """, "ext.delete_Time", "owner.stamp().sec() == 5"),
    "view of a view": ("""
        owner = ga.GoalStatus()
        owner.goal_info().stamp().sec(3)
        view = owner.goal_info().stamp()
        """, "ga._get_current_action_py.delete_Time", "owner.goal_info().stamp().sec() == 3"),
    "vector field": ("""
        owner = ms.BaseDataType()
        owner.arg_int([1, 2])
        view = owner.arg_int()
        """, "ext.delete_int32_t_vector", "list(owner.arg_int()) == [1, 2]"),
    "vector element": ("""
        owner = ga.GoalStatus_vector([status(1), status(2)])
        view = owner[1]
        """, "ga._get_current_action_py.delete_GoalStatus", "[owner[0].status(), owner[1].status()] == [1, 2]"),
    "sequence element": ("""
        owner = ext.new_TimeSeq(2)
        fds.loanable_collection_set_length(owner, 2)
        ext.Time_sec(ext.TimeSeq___getitem__(owner, 1), 4)
        view = ext.TimeSeq___getitem__(owner, 1)
        """, "ext.delete_Time", "ext.Time_sec(ext.TimeSeq___getitem__(owner, 1)) == 4"),
    "flat: vector element": ("""
        owner = ext.new_BaseDataType_vector([flat_data(1), flat_data(2)])
        view = ext.BaseDataType_vector___getitem__(owner, 1)
        """, "ext.delete_BaseDataType", "first_int(ext.BaseDataType_vector___getitem__(owner, 1)) == 2"),
    "flat: front": ("""
        owner = ext.new_BaseDataType_vector([flat_data(1), flat_data(2)])
        view = ext.BaseDataType_vector_front(owner)
        """, "ext.delete_BaseDataType", "first_int(ext.BaseDataType_vector___getitem__(owner, 0)) == 1"),
    "flat: element of a vector field": ("""
        owner = asx.new_Navigation2DPath()
        asx.Navigation2DPath_poses(owner, [asx.new_NavigationPose2DState() for _ in range(2)])
        pose = lambda: asx.NavigationPose2DState_vector___getitem__(asx.Navigation2DPath_poses(owner), 1)
        asx.NavigationPose2DState_x(pose(), 2.5)
        view = pose()
        """, "asx.delete_NavigationPose2DState", "asx.NavigationPose2DState_x(pose()) == 2.5"),
    "flat: nested message": ("""
        owner = ext.new_Header()
        ext.Time_sec(ext.Header_stamp(owner), 5)
        view = ext.Header_stamp(owner)
        """, "ext.delete_Time", "ext.Time_sec(ext.Header_stamp(owner)) == 5"),
    "flat: sequence element": ("""
        owner = ext.new_TimeSeq(2)
        _fds.loanable_collection_set_length(owner, 2)
        ext.Time_sec(ext.TimeSeq___getitem__(owner, 1), 4)
        view = ext.TimeSeq___getitem__(owner, 1)
        """, "ext.delete_Time", "ext.Time_sec(ext.TimeSeq___getitem__(owner, 1)) == 4"),
}

# How a program may try to make the pointer object of a view an owner.
DOORS = {
    "the base type's own": "base.own(pointer, True)",
    "the base type's acquire": "base.acquire(pointer)",
    "own": "pointer.own(True)",
    "acquire": "pointer.acquire()",
}


@pytest.mark.parametrize("case", sorted(OWNED_VIEWS))
def test_a_view_made_an_owner_through_another_door(case):
    setup, delete, intact = OWNED_VIEWS[case]
    flat = case.startswith("flat: ")
    check("""
        {imports}
        for door in {doors}:
            {setup}
            pointer = {pointer}
            base = type(pointer).__mro__[-2]  # the pointer type of the view's module, type(message.this)
            try:
                exec(door)
            except (ValueError, TypeError):
                pass
            try:
                {delete}(view)
            except (ValueError, TypeError):
                pass
            assert {intact}
            del view, pointer
            gc.collect()
            churn = [ext.new_BaseDataType() for _ in range(64)] + [ext.new_Time() for _ in range(64)]
            assert {intact}
            del owner
            gc.collect()
    """, flat=flat, doors=list(DOORS.values()), setup=textwrap.indent(textwrap.dedent(setup).strip(), " " * 4).lstrip(),
        delete=delete, intact=intact, pointer="view" if flat else "view.this",
        imports="import _fastdds_standin as _fds" if flat else "import fastdds_standin as fds")


# A pointer object of the stand-in and one of a module, each at the head of a
# long chain.
LONG_CHAINS = {"stand-in": "fds.SerializedPayload_t(1)", "module": "ms.Time()"}


@pytest.mark.parametrize("use", [False, True], ids=["dropped", "used and dropped"])
@pytest.mark.parametrize("chain", sorted(LONG_CHAINS))
def test_a_long_chain_of_pointer_objects(chain, use):
    run(prelude=STANDIN_CALLS, snippet="""
        head = {make}
        tail = head.this
        for _ in range(100000):
            link = {make}.this
            try:
                tail.append(link)
            except ValueError:
                break  # a chain may be refused at some length
            tail = link
        del tail, link
        if {use}:
            if "{chain}" == "stand-in":
                every_function(head)
            cleanly(repr, head.this)
        # Dropping the head drops the chain behind it.
        del head
        gc.collect()
    """, make=LONG_CHAINS[chain], chain=chain, use=use, timeout=30)
