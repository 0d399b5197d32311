"""<Type>_swigregister: a registration replaces the record of the last one,
which is freed with what it holds of its class.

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

from hostile import check
from test_hostile_calls import MEMORY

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
