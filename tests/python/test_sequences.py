"""The loanable sequence block (TimeSeq and its like)."""

import ctypes
import gc
import resource
import textwrap

import pytest

from conftest import INSTRUMENTED, arg_text, ext, fds, msp, null_text, overload_text, raises_exactly, run_python
from hostile import CHURN, check

SEQ = "eprosima::fastdds::dds::LoanableSequence< builtin_interfaces::msg::Time,std::false_type >"


def filled(count):
    """A TimeSeq of `count` elements, as Fast DDS leaves it after filling it.

    No function of ours or of the stand-in sets a length: a pre-allocated
    sequence gets its length written in place (LoanableCollection keeps its
    maximum and length right after the virtual table pointer)."""
    seq = ext.new_TimeSeq(count)
    ctypes.c_int32.from_address(int(seq) + 12).value = count
    assert fds.loanable_collection_length(seq) == count
    for i in range(count):
        ext.Time_sec(ext.TimeSeq___getitem__(seq, i), 10 + i)
    return seq


@pytest.mark.parametrize("args, maximum", [
    ((), 0),
    ((5,), 5),
    ((0,), 0),
    ((-3,), 0),
    ((True,), 1),
])
def test_constructor_counts(args, maximum):
    seq = ext.new_TimeSeq(*args)
    assert ext.TimeSeq___len__(seq) == 0
    assert fds.loanable_collection_length(seq) == 0
    assert fds.loanable_collection_maximum(seq) == maximum
    for index in (0, max(maximum - 1, 0)):
        raises_exactly(IndexError, "index out of range", ext.TimeSeq___getitem__, seq, index)


@pytest.mark.parametrize("value", [2.5, None, "3", 2 ** 31, ext.new_Time(), ext.new_HeaderSeq()])
def test_constructor_refuses_other_arguments(value):
    raises_exactly(TypeError, overload_text("new_TimeSeq"), ext.new_TimeSeq, value)


def test_copy_is_deep():
    source = filled(3)
    copy = ext.new_TimeSeq(source)
    assert ext.TimeSeq___len__(copy) == 3
    assert [ext.Time_sec(ext.TimeSeq___getitem__(copy, i)) for i in range(3)] == [10, 11, 12]
    ext.Time_sec(ext.TimeSeq___getitem__(copy, 1), 99)
    assert ext.Time_sec(ext.TimeSeq___getitem__(source, 1)) == 11
    ext.Time_sec(ext.TimeSeq___getitem__(source, 2), 77)
    assert ext.Time_sec(ext.TimeSeq___getitem__(copy, 2)) == 12


@pytest.mark.parametrize("index, error, text", [
    (3, IndexError, "index out of range"),
    (2 ** 64 - 1, IndexError, "index out of range"),
    (-1, OverflowError, arg_text("TimeSeq___getitem__", 2, "size_t")),
    (2 ** 64, OverflowError, arg_text("TimeSeq___getitem__", 2, "size_t")),
    ("0", TypeError, arg_text("TimeSeq___getitem__", 2, "size_t")),
    (0.0, TypeError, arg_text("TimeSeq___getitem__", 2, "size_t")),
    (None, TypeError, arg_text("TimeSeq___getitem__", 2, "size_t")),
])
def test_element_access_errors(index, error, text):
    raises_exactly(error, text, ext.TimeSeq___getitem__, filled(3), index)


def test_element_is_a_view_into_the_sequence():
    seq = filled(2)
    element = ext.TimeSeq___getitem__(seq, 1)
    assert isinstance(element, msp.Time) and not element.thisown
    ext.Time_nanosec(element, 5)
    assert ext.Time_nanosec(ext.TimeSeq___getitem__(seq, 1)) == 5


def test_element_keeps_its_sequence_alive():
    element = msp.TimeSeq(filled(2))[1]
    gc.collect()
    garbage = [ext.new_TimeSeq(2) for _ in range(32)]
    assert element.sec() == 11
    element.sec(5)
    assert element.__swig_container[1].sec() == 5
    del garbage


def test_proxy_iterates_up_to_the_length():
    seq = msp.TimeSeq(filled(3))
    assert len(seq) == 3
    assert [t.sec() for t in seq] == [10, 11, 12]


def test_delete_functions():
    seq = filled(2)
    element = ext.TimeSeq___getitem__(seq, 0)
    assert ext.delete_TimeSeq(seq) is None
    assert not seq.own()
    raises_exactly(ValueError, null_text("TimeSeq___len__", 1, SEQ + " const *"), ext.TimeSeq___len__, seq)
    assert ext.delete_TimeSeq(seq) is None
    del element

    # The typed collection's destroy function, given a sequence, destroys it as
    # the sequence it is, once.
    seq = filled(2)
    assert ext.delete__TimeSeq(seq) is None
    assert not seq.own()
    assert ext.delete__TimeSeq(seq) is None
    assert ext.delete_TimeSeq(seq) is None
    raises_exactly(TypeError, arg_text(
        "delete__TimeSeq", 1,
        "eprosima::fastdds::dds::LoanableTypedCollection< builtin_interfaces::msg::Time,std::false_type > *"),
        ext.delete__TimeSeq, ext.new_Time())


def test_sequence_is_a_loanable_collection_for_fast_dds():
    for seq in (ext.new_TimeSeq(4), ext.new_HeaderSeq(4), msp.BaseDataTypeSeq(4)):
        assert fds.loanable_collection_maximum(seq) == 4
        assert fds.loanable_collection_length(seq) == 0
    with pytest.raises(TypeError):
        fds.loanable_collection_length(ext.new_Time())


# What Fast DDS does to a sequence while a program holds views of its
# elements (the stand-in lends and takes back samples as a reader does, and
# sets a length as a reader filling the sequence does): the sequence as it
# starts ("lent" samples or its "own"), and the act with what the views see.
# A view is the element at its index in the sequence as it is now; an index
# past the length is refused, whatever the sequence did with the sample.
SEQUENCE_CHANGES = {
    "loan returned": ("lent", """
        assert fds.loanable_collection_return_loan(seq, support)
        gone(second, stamp)
        assert fds.loanable_collection_set_length(seq, 2)
        assert (second.frame_id(), stamp.sec()) == ("", 0)
    """),
    "loan returned, then lent again": ("lent", """
        assert fds.loanable_collection_return_loan(seq, support)
        assert fds.loanable_collection_loan_samples(seq, support, 3)
        assert (second.frame_id(), stamp.sec()) == ("", 0)
    """),
    "lent samples cut short": ("lent", """
        assert fds.loanable_collection_set_length(seq, 1)
        gone(second, stamp)
        assert first.frame_id() == "first"
        assert fds.loanable_collection_set_length(seq, 2)
        assert (second.frame_id(), stamp.sec()) == ("second", 3)
    """),
    "own samples cut short": ("own", """
        assert fds.loanable_collection_set_length(seq, 0)
        gone(first, second, stamp)
        assert fds.loanable_collection_set_length(seq, 2)
        assert (second.frame_id(), stamp.sec()) == ("second", 3)
    """),
    "own samples grown past the maximum": ("own", """
        assert fds.loanable_collection_set_length(seq, 100)
        assert (first.frame_id(), second.frame_id(), stamp.sec()) == ("first", "second", 3)
    """),
}


@pytest.mark.parametrize("case", sorted(SEQUENCE_CHANGES))
def test_element_views_follow_their_sequence(case):
    start, act = SEQUENCE_CHANGES[case]
    check(CHURN + textwrap.dedent("""
        import fastdds_standin as fds
        support = ms.HeaderPubSubType()
        if {start!r} == "lent":
            seq = ms.HeaderSeq()
            assert fds.loanable_collection_loan_samples(seq, support, 2)
        else:
            seq = ms.HeaderSeq(2)
            assert fds.loanable_collection_set_length(seq, 2)
        first, second = seq[0], seq[1]
        stamp = second.stamp()
        first.frame_id("first")
        second.frame_id("second")
        stamp.sec(3)


        def gone(*views):
            churn()
            for view in views:
                assert int(view.this) == 0
                getter = view.frame_id if hasattr(view, "frame_id") else view.sec
                assert "Wrong number or type" in raises(TypeError, getter)
            raises(IndexError, seq.__getitem__, 1)

    """) + textwrap.dedent(act) + textwrap.dedent("""
        # The same element as a view made now, in every respect.
        assert second.this == seq[1].this and int(second.this) == int(seq[1].this) != 0
        assert int(stamp.this) == int(seq[1].stamp().this)
        # A loan still out is returned (the reader frees its samples).
        fds.loanable_collection_return_loan(seq, support)
    """), start=start)


@pytest.mark.skipif(INSTRUMENTED, reason="the address space limit needs an uninstrumented process")
@pytest.mark.parametrize("constructor", ["new_TimeSeq", "new_BaseDataTypeSeq"])
def test_count_that_cannot_be_allocated_raises_memory_error(constructor):
    def limit():
        resource.setrlimit(resource.RLIMIT_AS, (2 << 30, 2 << 30))

    result = run_python("""
        import _motor_service_py as ext
        try:
            ext.%s(2 ** 31 - 1)
        except MemoryError:
            print("MemoryError")
    """ % constructor, preexec_fn=limit)
    assert result.stdout.strip() == "MemoryError", result.stderr
