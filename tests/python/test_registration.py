"""Registered proxy classes (registration.i): <Type>_swigregister does not
trust the class it is given, and a registration replaces the record of the
last one, which is freed with what it holds of its class.

Re-registering one class any number of times, or registering many classes
that are then dropped, keeps the memory bounded, and a replaced class is
collected. Objects made while a replaced class was registered keep working
and are freed; a class whose __new__ registers another while an instance of
it is being made does not free what that call uses. Each program runs in a
fresh interpreter (see hostile.check); memory is the C and C++ heap's (the
sanitizer's count under the sanitizers).
"""

import textwrap

import pytest

from hostile import MEMORY, STANDIN_CALLS, check, run

# (what a round of the loop registers, rounds, the bound in MB): the same
# class again and again, or a new class each time, which is then dropped.
GROWTH = {
    "one class again": ("ext.Header_swigregister(ms.Header)", 300000, 2),
    "a new class each time": ("ext.Header_swigregister(type('Passing', (ms.Header,), dict()))", 20000, 2),
    "a new class with a destroy function each time":
        ("ext.Header_swigregister(type('Passing', (ms.Header,), dict(__swig_destroy__=ext.delete_Header)))",
         20000, 2),
}


@pytest.mark.parametrize("case", sorted(GROWTH))
def test_registrations_keep_memory_bounded(case):
    register, rounds, bound = GROWTH[case]
    check(MEMORY + textwrap.dedent("""
        import weakref
        for _ in range(100):
            {register}
        gc.collect()
        before = allocated()
        for _ in range({rounds}):
            {register}
        gc.collect()
        grown = allocated() - before
        assert grown < {bound} * MB, grown
        # A replaced class is collected; the last one stays registered.
        classes = [type("Dropped", (ms.Header,), dict()) for _ in range(8)]
        dropped = [weakref.ref(c) for c in classes]
        for c in classes:
            ext.Header_swigregister(c)
        del classes, c
        gc.collect()
        assert [r() is None for r in dropped] == [True] * 7 + [False]
        ext.Header_swigregister(ms.Header)
        gc.collect()
        assert dropped[-1]() is None
        assert type(ms.Header(ms.Header())) is ms.Header
    """), register=register, rounds=rounds, bound=bound)


def test_objects_made_under_a_replaced_class_keep_working():
    check(MEMORY + textwrap.dedent("""
        class Old(ms.BaseDataType):
            pass


        ext.BaseDataType_swigregister(Old)
        vector = ms.BaseDataType_vector([ms.BaseDataType() for _ in range(3)])
        made = [vector[1], ms.BaseDataType_vector([ms.BaseDataType()]).back(), ext.new_BaseDataType()]
        owners = [Old() for _ in range(4)]
        for owner in owners:
            owner.arg_double([0.5] * 250000)
        before = allocated()
        for _ in range(3):
            ext.BaseDataType_swigregister(type("Newer", (ms.BaseDataType,), dict()))
        ext.BaseDataType_swigregister(ms.BaseDataType)
        gc.collect()
        assert [type(m).__name__ for m in made[:2]] == ["Old", "Old"]
        made[0].arg_int([5])
        assert list(vector[1].arg_int()) == [5] and type(vector[1]) is ms.BaseDataType
        del owners, owner
        gc.collect()
        assert before - allocated() > 6 * MB, (before - allocated()) // MB
    """))


def test_a_class_whose_new_registers_another_while_an_instance_is_made():
    check("""
        class Swapping(ms.Time):
            def __new__(cls, *args):
                ext.Time_swigregister(type("Next", (ms.Time,), dict()))
                gc.collect()
                [type("Filler", (ms.Time,), dict()) for _ in range(32)]
                return super().__new__(cls)


        for make in (lambda: ms.Header().stamp(), lambda: ext.Header_stamp(ext.new_Header())):
            ext.Time_swigregister(Swapping)
            made = make()
            made.sec(3)
            assert made.sec() == 3
            gc.collect()
        ext.Time_swigregister(ms.Time)
        assert type(ms.Header().stamp()) is ms.Time
    """)


# What a class may give as its __swig_destroy__ instead of the module's own delete function.
DESTROYS = {
    "a Python function": "lambda obj: None",
    "a callable object": "type('Destroy', (), dict(__call__=lambda self, obj: None))()",
    "an int": "5",
    "a builtin": "len",
    "another type's delete function": "ext.delete_Header",
}


@pytest.mark.parametrize("destroy", sorted(DESTROYS))
def test_a_registered_class_whose_destroy_function_is_not_the_modules(destroy):
    run(prelude=MEMORY, snippet="""
        class Odd(ms.BaseDataType):
            __swig_destroy__ = {destroy}


        try:
            ext.BaseDataType_swigregister(Odd)
        except (TypeError, ValueError):
            pass
        before = allocated()
        for _ in range(8):
            flat = ext.new_BaseDataType()
            ext.BaseDataType_arg_double(flat, [0.5] * 250000)
            proxy = ms.BaseDataType()
            proxy.arg_double([0.5] * 250000)
            del flat, proxy
            gc.collect()
        # Owners dropped while the odd class is registered are still freed.
        assert allocated() - before < 8 * MB, (allocated() - before) // MB
        ext.BaseDataType_swigregister(ms.BaseDataType)
        proxy = ms.BaseDataType()
        proxy.arg_int([1])
        assert type(ms.BaseDataType_vector([proxy])[0]) is ms.BaseDataType
        del proxy
        gc.collect()
    """, destroy=DESTROYS[destroy])


# (the class whose __new__ raises; the call that makes an instance of it)
RAISING_NEW = {
    "nested message": ("ms.Time", "ext.Header_stamp(header)"),
    "vector field": ("ms.int32_t_vector", "ext.BaseDataType_arg_int(owner)"),
    "vector element": ("ms.BaseDataType", "ext.BaseDataType_vector___getitem__(vector, 0)"),
    "front": ("ms.BaseDataType", "ext.BaseDataType_vector_front(vector)"),
    "back": ("ms.BaseDataType", "ext.BaseDataType_vector_back(vector)"),
    "sequence element": ("ms.Time", "ext.TimeSeq___getitem__(sequence, 1)"),
    # These two make a new owner (a copy), which the failure must free.
    "slice": ("ms.int32_t_vector", "ext.int32_t_vector___getitem__(ints, slice(None))"),
    "iterator value": ("ms.BaseDataType", "ext.SwigPyIterator_value(vector.begin())"),
}


@pytest.mark.parametrize("case", sorted(RAISING_NEW))
def test_a_registered_class_whose_new_raises(case):
    cls, call = RAISING_NEW[case]
    run(prelude=MEMORY, snippet="""
        import fastdds_standin as fds


        class Refused(Exception):
            pass


        class Raising({cls}):
            def __new__(cls, *args):
                raise Refused("no instance")


        register = getattr(ext, "{cls}".split(".")[1] + "_swigregister")
        header, owner = ms.Header(), ms.BaseDataType()
        owner.arg_int(list(range(250000)))
        ints = ms.int32_t_vector(owner.arg_int())
        element = ms.BaseDataType(owner)
        vector = ms.BaseDataType_vector([element, element])
        del element
        sequence = ext.new_TimeSeq(2)
        fds.loanable_collection_set_length(sequence, 2)
        register(Raising)
        before = allocated()
        for _ in range(8):
            try:
                {call}
            except Refused as e:
                assert str(e) == "no instance"
            else:
                raise AssertionError("the exception of __new__ is lost")
        gc.collect()
        assert allocated() - before < 2 * MB, (allocated() - before) // MB
        register({cls})
        assert type({call}) is {cls}
    """, cls=cls, call=call)


# (the class whose __new__ reallocates `outer`; setup; the call that makes an
# instance of it, `view`; what must then hold)
MOVING_NEW = {
    "vector element": ("asp.BaseDataType", "outer = asp.BaseDataType_vector([data(1), data(2), data(3)])", "outer[1]",
                       "list(view.arg_int()) == [2] and view.arg_int([9]) is None and list(outer[1].arg_int()) == [9]"),
    "back": ("asp.BaseDataType", "outer = asp.BaseDataType_vector([data(1), data(2), data(3)])", "outer.back()",
             "list(view.arg_int()) == [3] and view.arg_int([9]) is None and list(outer[2].arg_int()) == [9]"),
    "vector field of an element": (
        "asp.int32_t_vector", "outer = asp.BaseDataType_vector([data(1), data(2), data(3)])", "outer[1].arg_int()",
        "list(view) == [2] and view.append(5) is None and list(outer[1].arg_int()) == [2, 5]"),
    "nested message of an element": (
        "ga.GoalInfo", "outer = ga.GoalStatus_vector([status(1), status(2)])\nouter[1].goal_info().stamp().sec(7)",
        "outer[1].goal_info()",
        "view.stamp().sec() == 7 and view.stamp().sec(8) is None and outer[1].goal_info().stamp().sec() == 8"),
}


@pytest.mark.parametrize("case", sorted(MOVING_NEW))
def test_a_registered_class_whose_new_reallocates_the_owner(case):
    cls, setup, call, holds = MOVING_NEW[case]
    check(textwrap.dedent("""
        {setup}


        class Moving({cls}):
            def __new__(cls, *args):
                outer.reserve(outer.capacity() + 1)
                return super().__new__(cls)


        extension = sys.modules["_" + {cls}.__module__]
        register = getattr(extension, {cls}.__name__ + "_swigregister")
        register(Moving)
        view = {call}
        register({cls})
        assert {holds}
    """), setup=setup, cls=cls, call=call, holds=holds)


def test_the_stand_in_swiginit_with_what_is_not_a_pointer_object():
    run(prelude=STANDIN_CALLS, snippet="""
        for name in ("SerializedPayload_t", "InstanceHandle_t", "DataRepresentationId_t"):
            for other in (fds.SerializedPayload_t(8), None, 5):
                cleanly(getattr(raw, name + "_swiginit"), fds.InstanceHandle_t(), other)
    """)
