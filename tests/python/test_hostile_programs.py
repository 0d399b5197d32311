"""Programs that misuse the modules on purpose.

Each snippet runs in a fresh interpreter (under the sanitizers too, when the
run preloads them): a signal, a sanitizer report, a hang or a wrong value
fails the case; a Python exception with a clear message is what is expected.
Snippets that exercise code shared by every vector or array class run once
per class.
"""

import textwrap

import pytest

from hostile import ARRAY, VECTORS, check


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

CHURN = """
def churn():
    # Reuse freed memory, so that a view into a freed owner would read garbage.
    gc.collect()
    return [ext.new_Header() for _ in range(64)] + [ext.new_BaseDataType() for _ in range(64)]
"""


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


# -- the process-wide sample table, the binding stand-in, pointer-object chains ----------

def test_samples_freed_while_the_interpreter_shuts_down():
    check("""
        import sys
        support = ext.new_TimePubSubType()


        class Late:
            def __init__(self):
                self.support = support
                self.sample = ext.TimePubSubType_create_data(support)

            def __del__(self):
                ext.TimePubSubType_delete_data(self.support, self.sample)


        keep = Late()
        runtime = sys.modules["swig_runtime_data4"]
        del runtime.zandrel_live_samples
        gc.collect()
        sample = ext.TimePubSubType_create_data(support)
        assert ext.TimePubSubType_delete_data(support, sample) is None
        assert "argument 2 of type 'void *'" in raises(TypeError, ext.TimePubSubType_delete_data, support, sample)
        # Late's finaliser runs while the interpreter shuts down.
    """)


def test_the_stand_in_refuses_none_and_deleted_objects():
    check("""
        import fastdds_standin as fds
        raw = fds._fastdds_standin
        for function in (raw.InstanceHandle_t_get_value, raw.InstanceHandle_t_isDefined,
                         raw.SerializedPayload_t_get_data, raw.SerializedPayload_t_length_get,
                         raw.DataRepresentationId_t_get_value):
            assert raises(ValueError, function, None).startswith("invalid null reference")
        support = ext.new_TimePubSubType()
        payload = fds.SerializedPayload_t(64)
        representation = fds.DataRepresentationId_t(0)
        handle = fds.InstanceHandle_t()
        raw.delete_SerializedPayload_t(payload)
        raw.delete_DataRepresentationId_t(representation)
        raw.delete_InstanceHandle_t(handle)
        assert raw.delete_SerializedPayload_t(payload) is None
        for function, args in ((raw.SerializedPayload_t_get_buffer, (payload,)),
                               (raw.SerializedPayload_t_set_data, (payload, b"12")),
                               (raw.DataRepresentationId_t_get_value, (representation,)),
                               (raw.InstanceHandle_t_get_value, (handle,)),
                               (ext.TimePubSubType_serialize,
                                (support, ext.new_Time(), payload, fds.DataRepresentationId_t(0))),
                               (ext.TimePubSubType_serialize,
                                (support, ext.new_Time(), fds.SerializedPayload_t(64), representation)),
                               (ext.TimePubSubType_deserialize, (support, payload, ext.new_Time())),
                               (ext.TimePubSubType_compute_key, (support, ext.new_Time(), handle))):
            assert raises((ValueError, TypeError), function, *args)
    """)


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


def test_odd_this_attributes_are_refused():
    check("""
        class Loop:
            pass


        loop = Loop()
        loop.this = loop
        assert "Wrong number or type" in raises(TypeError, ext.Time_sec, loop)
        assert "argument 1 of type" in raises(TypeError, ext.delete_Time, loop)


        class Fresh:
            __slots__ = ()
            # A pointer object made for each look-up is gone before it could be used.
            this = property(lambda self: ms.Time().this)


        assert "Wrong number or type" in raises(TypeError, ext.Time_sec, Fresh(), 5)
        assert "non SwigPyObject" in raises(TypeError, ext.Time_swiginit, ms.Time(), 5)
        fresh = Loop()
        assert ext.Time_swiginit(fresh, ext.new_Time()) is None and ext.Time_sec(fresh) == 0
    """)


@pytest.mark.parametrize("drop", ["target.__swig_destroy__(target)", "target.this = None"])
def test_the_object_a_function_works_on_survives_the_conversion_of_later_arguments(drop):
    check("""
        target = ms.BaseDataType()
        reads = [0]


        class Hostile:
            # Read twice: once to choose the overload, once to convert.
            def __len__(self):
                return 2

            def __getitem__(self, i):
                reads[0] += 1
                if reads[0] == 4:
                    {drop}
                    gc.collect()
                    [ms.BaseDataType() for _ in range(64)]
                if i >= 2:
                    raise IndexError
                return 7


        assert ext.BaseDataType_arg_int(target, Hostile()) is None and reads[0] == 4
        vector = ms.int32_t_vector([1, 2, 3])
        reads[0] = 0
        target = vector
        vector[0:1] = Hostile()
        assert reads[0] == 4
    """, drop=drop)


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
