"""The vector and array classes and their iterators (containers.i), with and
without the proxy modules.

Removing from an empty vector, slices that follow Python's list in every
case, iterators that hold their container and an index, element views that
follow their vector, sequences read once, and insert and erase whose later
arguments change the vector. Each snippet runs in a fresh interpreter (see
hostile.check); snippets that exercise code shared by every vector or array
class run once per class.
"""

import pytest

from hostile import ARRAY, MESSAGE_VECTORS, VECTORS, check, run



# -- removing from an empty vector ------------------------------------------------

@pytest.mark.parametrize("cls, items", VECTORS, ids=[c for c, _ in VECTORS])
def test_pop_back_of_an_empty_vector(cls, items):
    check("""
        v = {cls}()
        assert raises(IndexError, v.pop_back) == "index out of range"
        assert len(v) == 0 and list(v) == []
        v.append({items}[0])
        v.pop_back()
        assert raises(IndexError, v.pop_back) == "index out of range"
        assert raises(IndexError, v.pop) == "pop from empty container"
        assert len(v) == 0
    """, cls=cls, items=items)


def test_pop_back_of_empty_vector_fields():
    check("""
        b = ms.BaseDataType()
        for field in (b.arg_int, b.arg_double, b.arg_string):
            assert raises(IndexError, field().pop_back) == "index out of range"
            assert len(field()) == 0
        m = mb.BoolMatrix()
        assert raises(IndexError, m.data().pop_back) == "index out of range"
        assert m == mb.BoolMatrix()
    """)


# -- slices -----------------------------------------------------------------------

@pytest.mark.parametrize("cls, items", VECTORS, ids=[c for c, _ in VECTORS])
def test_slice_assignment_from_the_vector_itself(cls, items):
    check("""
        items = {items}
        v = {cls}(items)
        v[::-1] = v
        assert list(v) == items[::-1]
        v = {cls}(items)
        v[0:1] = v
        assert list(v) == items + items[1:]
        v = {cls}(items)
        v[1:] = v
        assert list(v) == items[:1] + items
        v = {cls}(items)
        v[::2] = v[:2]
        assert list(v) == [items[0], items[1], items[1]]
    """, cls=cls, items=items)


def test_slice_assignment_between_views_of_one_field():
    check("""
        b = ms.BaseDataType()
        b.arg_int([1, 2, 3])
        b.arg_int()[1:2] = b.arg_int()
        assert list(b.arg_int()) == [1, 1, 2, 3, 3]
        b.arg_string(["x", "y"])
        b.arg_string()[::-1] = b.arg_string()
        assert list(b.arg_string()) == ["y", "x"]
    """)


def test_array_slice_assignment_from_itself():
    check("""
        a = {cls}({items})
        a[::-1] = a
        assert list(a) == list(range(15, -1, -1))
        a[:] = a
        assert list(a) == list(range(15, -1, -1))
    """, cls=ARRAY[0], items=ARRAY[1])


@pytest.mark.parametrize("cls, items", VECTORS, ids=[c for c, _ in VECTORS])
def test_extreme_indexes_and_steps(cls, items):
    check("""
        items = {items}
        big = 2 ** 63 - 1
        v = {cls}(items)
        for index in (-2 ** 63, -4, 3, big):
            assert raises(IndexError, v.__getitem__, index) == "index out of range"
            assert raises(IndexError, v.__delitem__, index) == "index out of range"
        assert list(v[::big]) == items[::big] and list(v[::-big]) == items[::-big]
        assert list(v[-2 ** 63:big:big]) == items[::big]
        v[::big] = {cls}(items[:1])
        v[::-big] = {cls}(items[:1])
        assert list(v) == [items[0], items[1], items[0]]
        del v[::-big]
        del v[::big]
        assert list(v) == [items[1]]
        assert list(v.__getslice__(-2 ** 63, big)) == [items[1]]
    """, cls=cls, items=items)


@pytest.mark.parametrize("cls, items", VECTORS, ids=[c for c, _ in VECTORS])
def test_slices_behave_as_those_of_a_list(cls, items):
    # Every start, stop and step, beyond the ends and beyond Py_ssize_t
    # included: reading, deleting, assigning as many and assigning another
    # number of elements, each against a list of the same items.
    check("""
        import itertools
        items = {items}
        indexes = [None, -2 ** 70, -4, -1, 0, 1, 2, 3, 4, 2 ** 70]
        for n in range(4):
            for a, b, c in itertools.product(indexes, indexes, [None, -2 ** 70, -2, -1, 1, 2, 2 ** 70]):
                s, part = slice(a, b, c), items[:n]
                assert list({cls}(part)[s]) == part[s], (n, s)
                expected, v = list(part), {cls}(part)
                del expected[s]
                del v[s]
                assert list(v) == expected, (n, s)
                expected, v = list(part), {cls}(part)
                expected[s] = part[s][::-1]
                v[s] = part[s][::-1]
                assert list(v) == expected, (n, s)
                if c in (None, 1):
                    expected, v = list(part), {cls}(part)
                    expected[s] = items[1:]
                    v[s] = items[1:]
                    assert list(v) == expected, (n, s)
        # Indexes of another kind are refused, and the vector is left alone.
        v = {cls}(items)
        for s in (slice("a", None), slice(0, 1.5), slice(None, None, 1.0)):
            assert raises(TypeError, v.__getitem__, s) == "slice indices must be integers or None"
            assert raises(TypeError, v.__delitem__, s) == "slice indices must be integers or None"
            assert raises(TypeError, v.__setitem__, s, items[:1]) == "slice indices must be integers or None"
        assert list(v) == items
    """, cls=cls, items=items)


# -- iterators ------------------------------------------------------------------------

CONTAINERS = VECTORS + [ARRAY]


@pytest.mark.parametrize("cls, items", CONTAINERS, ids=[c for c, _ in CONTAINERS])
def test_iterators_outlive_and_follow_their_container(cls, items):
    check("""
        items = {items}
        v = {cls}(items)
        it, end, rit = v.iterator(), v.end(), v.rbegin()
        # The iterators keep the container, also through a delete_.
        del v
        gc.collect()
        assert it.value() == items[0] and next(rit) == items[-1]
        assert list(it) == items and list(rit) == items[-2::-1]
        assert raises(StopIteration, it.next) == "" and raises(StopIteration, rit.next) == ""
        assert "out of range" in raises(IndexError, it.value)
        assert "out of range" in raises(IndexError, it.incr)
        assert it == end and (end - it.copy()) == 0
        v = {cls}(items)
        first = v.begin()
        getattr(v, "__swig_destroy__")(v)
        assert first.value() == items[0] and first.advance(2).value() == items[2]
        assert "out of range" in raises(IndexError, first.decr, 3)
        assert "out of range" in raises(IndexError, first.advance, 2 ** 62)
        assert "out of range" in raises(IndexError, first.incr, 2 ** 64 - 1)
        assert first.decr(2).value() == items[0]
        assert "out of range" in raises(IndexError, first.previous)
    """, cls=cls, items=items)


@pytest.mark.parametrize("cls, items", VECTORS, ids=[c for c, _ in VECTORS])
def test_iterators_after_the_vector_changes(cls, items):
    check("""
        items = {items}
        v = {cls}(items)
        it, last, rit = iter(v), v.begin() + 2, v.rbegin()
        v.clear()
        assert raises(StopIteration, next, it) == "" and raises(StopIteration, next, rit) == ""
        assert "out of range" in raises(IndexError, last.value)
        v.resize(1)
        assert "out of range" in raises(IndexError, last.value)
        v.append(items[1])
        v.append(items[2])
        assert last.value() == items[2]
        big = {cls}(items * 100)
        walker = big.begin() + 250
        big.resize(3)
        assert "out of range" in raises(IndexError, walker.value)
        assert "out of range" in raises(IndexError, walker.incr)
    """, cls=cls, items=items)


def test_iterator_of_a_field_after_the_field_is_reassigned():
    check("""
        b = ms.BaseDataType()
        b.arg_int(list(range(100)))
        it = b.arg_int().begin() + 99
        rit = b.arg_int().rbegin()
        b.arg_int([7])
        assert "out of range" in raises(IndexError, it.value)
        assert raises(StopIteration, next, rit) == ""  # as Python's reversed() of a list
        del b
        gc.collect()
        assert "out of range" in raises(IndexError, it.value)
    """)


@pytest.mark.parametrize("cls, items", CONTAINERS, ids=[c for c, _ in CONTAINERS])
def test_iterators_have_one_owner(cls, items):
    check("""
        items = {items}
        v = {cls}(items)
        it = v.begin()
        same = it
        it += 1
        assert it is same and it.value() == items[1]
        it -= 1
        assert it.incr() is it and it.decr() is it and it.advance(1) is it
        assert it.value() == items[1]
        other = it + 1
        assert other is not it and other.value() == items[2] and it.value() == items[1]
        back = other - 2
        assert back.value() == items[0] and other - back == 2 and back - other == -2
        copy = it.copy()
        del it, same
        gc.collect()
        assert copy.value() == items[1]
        module = type(copy).__module__
        import importlib
        ext_module = importlib.import_module("_" + module)
        assert ext_module.delete_SwigPyIterator(copy) is None
        assert ext_module.delete_SwigPyIterator(copy) is None
        assert "invalid null reference" in raises(ValueError, copy.value)
        del copy
        gc.collect()
    """, cls=cls, items=items)


@pytest.mark.parametrize("cls, items", VECTORS, ids=[c for c, _ in VECTORS])
def test_iterators_of_two_vectors_do_not_mix(cls, items):
    check("""
        items = {items}
        v, w = {cls}(items), {cls}(items)
        assert (v.begin() == w.begin()) is False and v.begin() != w.begin()
        assert "different containers" in raises(TypeError, v.begin().distance, w.begin())
        assert "unsupported operand" in raises(TypeError, lambda: v.end() - w.begin())
        assert (v.begin() == v.rend()) is False
        argument = "argument 2 of type"
        assert argument in raises(TypeError, v.erase, w.begin())
        assert argument in raises(TypeError, v.insert, w.begin(), items[0])
        assert argument in raises(TypeError, v.erase, v.rbegin())
        assert "argument 3 of type" in raises(TypeError, v.erase, v.begin(), w.end())
        assert "out of range" in raises(IndexError, v.erase, v.end())
        assert "out of range" in raises(IndexError, v.erase, v.end(), v.begin())
        stale = v.begin() + 3
        v.pop_back()
        assert "out of range" in raises(IndexError, v.insert, stale, items[0])
        assert "out of range" in raises(IndexError, v.erase, v.begin() + 2)
        assert list(v) == items[:2] and list(w) == items
        v.insert(v.end(), items[2])
        v.erase(v.begin())
        v.erase(v.begin(), v.begin() + 1)
        v.insert(v.begin(), 2, items[0])
        assert list(v) == [items[0], items[0], items[2]]
    """, cls=cls, items=items)


def test_iterator_functions_refuse_none_and_wrong_counts():
    check("""
        it = ms.int32_t_vector([1]).begin()
        for name in ("value", "copy", "next", "__next__", "previous"):
            text = raises(ValueError, getattr(ext, "SwigPyIterator_" + name), None)
            assert text.startswith("invalid null reference in method 'SwigPyIterator_%s', argument 1" % name), text
        for name in ("distance", "equal", "advance", "__iadd__", "__isub__"):
            raises((ValueError, TypeError), getattr(ext, "SwigPyIterator_" + name), None, 1)
            raises(ValueError, getattr(ext, "SwigPyIterator_" + name), it, None) if name in ("distance", "equal") else None
        for name in ("incr", "decr"):
            assert "Wrong number or type" in raises(TypeError, getattr(ext, "SwigPyIterator_" + name), None)
        for name in ("__eq__", "__ne__", "__add__", "__sub__"):
            function = getattr(ext, "SwigPyIterator_" + name)
            assert function(None, it) is NotImplemented and function(it, None) is NotImplemented
            assert function(it) is NotImplemented and function(it, 1, 2) is NotImplemented
            assert function() is NotImplemented
        assert ext.delete_SwigPyIterator(None) is None
        assert it.value() == 1
    """)


@pytest.mark.parametrize("cls, make, field", [("ga.GoalStatus_vector", "status", "status"),
                                              ("ts.TactileSensorSurface_vector", "surface", "sensor_id")])
def test_element_views_follow_their_vector(cls, make, field):
    check("""
        v = {cls}([{make}(1), {make}(2)])
        first, second = v.front(), v[1]
        for i in range(200):
            v.append({make}(10 + i % 100))
        v.insert(v.begin(), {make}(0))
        # An element view is the element at its index, wherever the vector keeps it.
        assert (first.{field}(), second.{field}()) == (0, 1)
        second.{field}(7)
        assert v[1].{field}() == 7
        v.clear()
        gc.collect()
        churn = [{make}(i) for i in range(64)]
        assert "Wrong number or type" in raises(TypeError, first.{field})
        assert "Wrong number or type" in raises(TypeError, second.{field}, 3)
        assert first != v.iterator() and len(v) == 0
        v.append({make}(5))
        assert first.{field}() == 5 and "Wrong number or type" in raises(TypeError, second.{field})
        del v
        gc.collect()
        assert first.{field}() == 5
    """, cls=cls, make=make, field=field)


@pytest.mark.parametrize("cls, items", [VECTORS[0], VECTORS[5]], ids=[VECTORS[0][0], VECTORS[5][0]])
def test_iteration_while_another_thread_changes_the_vector(cls, items):
    check("""
        import sys
        import threading
        sys.setswitchinterval(1e-6)
        items = {items}
        v = {cls}(items * 50)
        stop = False


        def mutate():
            while not stop:
                v.clear()
                for _ in range(3):
                    v.append(items[0])
                v.resize(150, items[1])


        worker = threading.Thread(target=mutate)
        worker.start()
        try:
            for _ in range(200):
                for element in v:
                    assert element in items
                it = v.begin()
                try:
                    it.advance(100)
                    it.value()
                except IndexError:
                    pass
        finally:
            stop = True
            worker.join()
    """, cls=cls, items=items)


@pytest.mark.parametrize("cls, items", VECTORS + [ARRAY], ids=[c for c, _ in VECTORS + [ARRAY]])
def test_sequences_whose_elements_cannot_be_read(cls, items):
    check("""
        items = {items}


        class Failing:
            def __init__(self, fail_at):
                self.reads, self.fail_at = 0, fail_at

            def __len__(self):
                return len(items)

            def __getitem__(self, i):
                self.reads += 1
                if self.reads == self.fail_at:
                    raise KeyError("unreadable")
                return items[i]


        container = {cls}(items)
        for fail_at in (1, 2, len(items) + 1, len(items) + 2):
            raises(TypeError, {cls}, Failing(fail_at))
            raises(TypeError, container.__setitem__, slice(None), Failing(fail_at))
        assert list(container) == items
    """, cls=cls, items=items)


@pytest.mark.parametrize("act", ["grows", "shrinks"])
@pytest.mark.parametrize("count", [None, 2], ids=["insert(pos, x)", "insert(pos, n, x)"])
@pytest.mark.parametrize("cls, items", MESSAGE_VECTORS, ids=[c for c, _ in MESSAGE_VECTORS])
def test_insert_whose_element_argument_changes_the_vector(cls, items, count, act):
    run("""
        items = {items}
        count = {count}
        for at in (1, 2, 3):
            v = {cls}(items)
            extra = {items}[2]
            x = Sneaky(extra, from_call(at, ACTS["{act}"](v)))
            result = outcome(v.insert, v.begin() + 1, x) if count is None else outcome(v.insert, v.begin() + 1, 2, x)
            if len(v) == 0:
                assert isinstance(result, REFUSED), result
            else:
                assert not isinstance(result, REFUSED), result
                assert list(v) == items[:1] + [extra] * (count or 1) + items[1:]
    """, cls=cls, items=items, count=count, act=act)


@pytest.mark.parametrize("cls, items", VECTORS, ids=[c for c, _ in VECTORS])
def test_erase_whose_last_iterator_reallocates_the_vector(cls, items):
    run("""
        items = {items}
        for at in (1, 2, 3):
            v = {cls}(items)
            last = v.begin() + 2
            result = outcome(v.erase, v.begin(), Sneaky(last, from_call(at, grows(v))))
            assert not isinstance(result, REFUSED), result
            assert list(v) == items[2:]
    """, cls=cls, items=items)
