"""Hostile programs against the binding layer's calls, with and without the
proxy modules.

The conversion of a later argument may run Python code: a sequence's
__len__ or __getitem__, a "this" property, another thread that takes the
interpreter lock while a collections.UserList is read. That code may
reallocate, shrink, delete or drop what an earlier argument refers to. A
call then works on the objects as they are once every argument is
converted (an element view is the element at its index), or raises a clean
TypeError, ValueError or IndexError. Further: a view never becomes an owner,
whatever door a program takes; <Type>_swigregister does not trust the class
it is given; the Fast DDS binding stand-in survives circular and long chains
of pointer objects. Each snippet runs in a fresh interpreter (see
hostile.check).
"""

import textwrap

import pytest

from hostile import MESSAGE_VECTORS, VECTORS, check
from module_layouts import MODULES

# What the snippets below share: arguments that run code while they are
# converted, and what that code does to a vector.
HOSTILE = """
import collections
import importlib
import os
import threading
import traceback


def perform(act):
    try:
        act()
    except BaseException:
        # An act that fails would pass for an argument the call refused.
        traceback.print_exc()
        os._exit(70)


class Hostile:
    # A sequence that runs `act` each time it is measured.
    def __init__(self, items, act):
        self.items, self.act = items, act

    def __len__(self):
        perform(self.act)
        return len(self.items)

    def __getitem__(self, i):
        return self.items[i]


class Sneaky:
    # Stands for `target`; its "this" runs `act` each time it is looked up.
    __slots__ = ("target", "act")

    def __init__(self, target, act):
        self.target, self.act = target, act

    @property
    def this(self):
        perform(self.act)
        return self.target.this


def grows(vector):
    # Moves the elements to a new buffer and frees the old one.
    return lambda: vector.reserve(vector.capacity() + 1)


def shrinks(vector):
    return vector.clear


ACTS = dict(grows=grows, shrinks=shrinks)
REFUSED = (TypeError, ValueError, IndexError)


def from_call(at, act):
    # Runs act at the at-th call and every later one: the overload
    # dispatcher may read an argument before the conversion does.
    calls = [0]

    def run():
        calls[0] += 1
        if calls[0] >= at:
            act()
    return run


def outcome(function, *args):
    # The result, or the clean refusal; anything else propagates.
    try:
        return function(*args)
    except REFUSED as e:
        return e
"""


def run(snippet, prelude=HOSTILE, flat=False, **names):
    check(prelude + textwrap.dedent(snippet), flat=flat, **names)


# -- a setter of an element view, whose sequence changes the vector ---------------

ITEMS = {"int": "[7, 8, 9]", "double": "[0.5, 1.5, 2.5]", "std__string": "['x', 'yz', '']",
         "std_msgs__msg__BaseDataType": "[message(7), message(8), message(9)]"}


def element_setters():
    """(module, vector class, element class, vector field of the element, items)
    of every vector of messages whose element has a vector field."""
    cases = []
    for module in MODULES:
        structs = {s.qualified: s for s in module.structs()}
        for container in module.containers():
            element = structs.get(container.element_type)
            fields = [f for f in element.fields if isinstance(f, tuple)] if element else []
            if fields:
                name, field = fields[0]
                cases.append((module.name[1:], container.name, element.name, name, ITEMS[field.element]))
    return cases


ELEMENT_SETTERS = element_setters()


@pytest.mark.parametrize("act", ["grows", "shrinks"])
@pytest.mark.parametrize("module, vector, element, field, items", ELEMENT_SETTERS,
                         ids=["%s.%s.%s" % (c[0], c[2], c[3]) for c in ELEMENT_SETTERS])
def test_an_element_setter_whose_sequence_changes_the_vector(module, vector, element, field, items, act):
    run("""
        mod = importlib.import_module("{module}")


        def message(i):
            d = mod.BaseDataType()
            d.arg_int([i])
            return d


        items = {items}
        for at in (1, 2, 3):
            v = mod.{vector}([mod.{element}() for _ in range(3)])
            for i in range(3):
                v[i].{field}(items + items)
            result = outcome(v[1].{field}, Hostile(items, from_call(at, ACTS["{act}"](v))))
            if len(v) == 0:
                assert isinstance(result, REFUSED), result
            else:
                assert result is None and list(v[1].{field}()) == items
                assert list(v[0].{field}()) == items + items
    """, module=module, vector=vector, element=element, field=field, items=items, act=act)


# -- views of views, whose outermost vector a later argument changes ---------------
MOTOR_GROUPS = """
    r = {module}.RobotMotorCfgGroupCmd()
    group = {module}.MotorCfgGroupCmd()
    group.pos_kp([0.25] * 6)
    r.group_cmd([group] * 3)
    outer = r.group_cmd()
"""
STATUS_LIST = """
    s = {module}.GoalStatusArray()
    s.status_list([status(1), status(2)])
    outer = s.status_list()
"""

# (modules; setup that makes `outer`, the vector the sequence changes; the
# call with `seq`; what the call sets, read again afterwards; the items of seq)
NESTED = {
    "group_cmd()[1].pos_kp(seq)": (
        ("motor_service_py", "motor_cfg_service_py"), MOTOR_GROUPS,
        "r.group_cmd()[1].pos_kp(seq)", "list(r.group_cmd()[1].pos_kp())", "[0.5, 1.5, 2.5]"),
    "poses()[2].ex_data()[0:2] = seq": (
        ("algorithm_state_py",), """
            p = {module}.Navigation2DPath()
            pose = {module}.NavigationPose2DState()
            pose.ex_data([data(i) for i in range(4)])
            p.poses([pose] * 3)
            outer = p.poses()
        """,
        "p.poses()[2].ex_data()[0:2] = seq", "list(p.poses()[2].ex_data())[:2]", "[data(7), data(8)]"),
    "input_args()[1].arg_int()[0:2] = seq": (
        ("algorithm_cmd_py",), """
            a = {module}.AlgorithmCmd()
            arg = {module}.BaseDataType()
            arg.arg_int([0] * 6)
            a.input_args([arg] * 3)
            outer = a.input_args()
        """,
        "a.input_args()[1].arg_int()[0:2] = seq", "list(a.input_args()[1].arg_int())[:2]", "[7, 8]"),
    # The array field of a vector element.
    "status_list()[1].goal_info().goal_id().uuid(seq)": (
        ("get_current_action_py",), STATUS_LIST,
        "s.status_list()[1].goal_info().goal_id().uuid(seq)",
        "list(s.status_list()[1].goal_info().goal_id().uuid())", "list(range(100, 116))"),
    "status_list()[1].goal_info().goal_id().uuid()[0:16] = seq": (
        ("get_current_action_py",), STATUS_LIST,
        "s.status_list()[1].goal_info().goal_id().uuid()[0:16] = seq",
        "list(s.status_list()[1].goal_info().goal_id().uuid())", "list(range(100, 116))"),
    "tactile_sensors()[1].double_data().data(seq)": (
        ("tactile_sensor_py",), """
            g = {module}.GripperSensorData()
            surface = {module}.TactileSensorSurface()
            surface.double_data().data([0.25] * 6)
            g.tactile_sensors([surface] * 3)
            outer = g.tactile_sensors()
        """,
        "g.tactile_sensors()[1].double_data().data(seq)", "list(g.tactile_sensors()[1].double_data().data())",
        "[0.5, 1.5, 2.5]"),
}
NESTED_CASES = [(case, module) for case in NESTED for module in NESTED[case][0]]


@pytest.mark.parametrize("act", ["grows", "shrinks"])
@pytest.mark.parametrize("case, module", NESTED_CASES, ids=["%s: %s" % (m, c) for c, m in NESTED_CASES])
def test_a_view_of_a_view_whose_outermost_vector_changes(case, module, act):
    _, setup, call, result, items = NESTED[case]
    run("""
        {module} = importlib.import_module("{module}")
        items = {items}


        def call(seq):
            {call}


        for at in (1, 2, 3):
            {setup}
            result = outcome(call, Hostile(items, from_call(at, ACTS["{act}"](outer))))
            if len(outer) == 0:
                assert isinstance(result, REFUSED), result
            else:
                assert result is None and {result} == items, {result}
    """, module=module, items=items, call=call, result=result, act=act,
        setup=textwrap.indent(textwrap.dedent(setup).format(module=module).strip(), " " * 4).lstrip())


# -- what runs Python code during a conversion -----------------------------------------
# A sequence argument reallocates the vector whose element the call works on
# from its __getitem__, from a "this" attribute (looked up to tell a wrapped
# vector from a sequence), or from another thread while a UserList is read.
TRIGGERS = {
    "__getitem__": """
        class Seq:
            def __len__(self):
                return len(items)

            def __getitem__(self, i):
                perform(act)
                return items[i]
    """,
    "this property": """
        class Seq:
            __slots__ = ()

            @property
            def this(self):
                perform(act)
                raise AttributeError("this")

            def __len__(self):
                return len(items)

            def __getitem__(self, i):
                return items[i]
    """,
}


@pytest.mark.parametrize("trigger", sorted(TRIGGERS))
def test_code_run_by_a_conversion_reallocates_the_vector(trigger):
    run(TRIGGERS[trigger] + """
        items = [7, 8, 9]
        v = asp.BaseDataType_vector([data(1), data(2)])
        act = grows(v)
        v[0].arg_int(Seq())
        assert list(v[0].arg_int()) == items and list(v[1].arg_int()) == [2]
    """)


def test_another_thread_reallocates_the_vector_while_a_user_list_is_read():
    run("""
        sys.setswitchinterval(1e-6)
        current = [asp.BaseDataType_vector()]
        stop = False


        def reallocate():
            # One call each time, so that no write of the main thread is undone.
            while not stop:
                vector = current[0]
                vector.reserve(vector.capacity() + 1)


        worker = threading.Thread(target=reallocate)
        worker.start()
        try:
            for i in range(3000):
                v = current[0] = asp.BaseDataType_vector([data(1), data(2)])
                items = collections.UserList([i, i + 1, i + 2, i + 3])
                v[0].arg_int(items)
                assert list(v[0].arg_int()) == items and list(v[1].arg_int()) == [2]
        finally:
            stop = True
            worker.join()
    """)


# -- a later argument whose "this" changes the vector of an earlier one ----------------
# (what the call does, with `element` the element at index 1 of v, `copy` an
# equal message, `support` its support object and `act` the change; the
# result that is right while the element is still there; how the call
# refuses an element that is gone: a comparison as it refuses a deleted
# message, with NotImplemented)
ELEMENT_OPERATIONS = {
    "__eq__": ("outcome(element.__eq__, Sneaky(copy, act))", "result is True", "result is NotImplemented"),
    "serialize": ("outcome(support.serialize, element, Sneaky(payload, act), rep)",
                  "result is True and support.deserialize(payload, back) and back == copy",
                  "isinstance(result, REFUSED)"),
    "calculate_serialized_size": ("outcome(support.calculate_serialized_size, element, Sneaky(rep, act))",
                                  "result == size", "isinstance(result, REFUSED)"),
}


# The size of a plain type (PIDParams) is known without reading the sample,
# so only its element's disappearance shows.
OPERATION_CASES = [(cls, items, operation, act) for cls, items in MESSAGE_VECTORS for operation in ELEMENT_OPERATIONS
                   for act in ("grows", "shrinks")
                   if (cls, operation, act) != ("ms.PIDParams_vector", "calculate_serialized_size", "grows")]


@pytest.mark.parametrize("cls, items, operation, act", OPERATION_CASES,
                         ids=["%s-%s-%s" % (c[0], c[2], c[3]) for c in OPERATION_CASES])
def test_an_operation_on_an_element_whose_vector_a_later_argument_changes(cls, items, operation, act):
    call, right, refused = ELEMENT_OPERATIONS[operation]
    run("""
        import fastdds_standin as fds
        rep = fds.DataRepresentationId_t(fds.XCDR2_DATA_REPRESENTATION)
        for at in (1, 2, 3):
            v = {cls}({items})
            element = v[1]
            copy, back = type(element)(element), type(element)()
            support = getattr(sys.modules[type(element).__module__], type(element).__name__ + "PubSubType")()
            size = support.calculate_serialized_size(copy, rep)
            payload = fds.SerializedPayload_t(size)
            act = from_call(at, ACTS["{act}"](v))
            result = {call}
            if len(v) == 0:
                assert {refused}, result
            else:
                assert {right}, result
    """, cls=cls, items=items, call=call, right=right, refused=refused, act=act)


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


# -- support operations whose sample or payload is dropped by a later argument ----------
# A message type of every module with a field whose contents live on the heap.
# The value of that field is an expression in i.
SAMPLES = [
    ("motor_service_py", "MotorService_Response", "message", "str(i) * 40"),
    ("motor_cfg_service_py", "MotorCfgGroupReply", "err_msg", "str(i) * 40"),
    ("policy_service_py", "PolicyChange_Response", "err_msg", "str(i) * 40"),
    ("load_map_py", "LoadMap_Request", "map_path", "str(i) * 40"),
    ("set_mode_py", "SetMode_Request", "mode", "str(i) * 40"),
    ("matrix_base_py", "DoubleMatrix", "data", "[float(i)] * 40"),
    ("tactile_sensor_py", "TactileSensorSurface", "sensor_name", "str(i) * 40"),
    ("get_current_action_py", "GetCurrentAction_Response", "action_name", "str(i) * 40"),
    ("pellux_cmd_py", "Header", "frame_id", "str(i) * 40"),
    ("locomotion_cmd_py", "Header", "frame_id", "str(i) * 40"),
    ("algorithm_state_py", "BaseDataType", "arg_string", "[str(i) * 40]"),
    ("algorithm_cmd_py", "AlgorithmCmd", "name", "str(i) * 40"),
]


def test_every_module_has_a_sample():
    assert sorted(s[0] for s in SAMPLES) == sorted(m.name[1:] for m in MODULES)


@pytest.mark.parametrize("module, name, field, value", SAMPLES, ids=[s[0] for s in SAMPLES])
def test_a_support_operation_whose_sample_is_dropped_by_a_later_argument(module, name, field, value):
    run("""
        import fastdds_standin as fds
        mod = importlib.import_module("{module}")
        rep = fds.DataRepresentationId_t(fds.XCDR2_DATA_REPRESENTATION)
        support = mod.{name}PubSubType()


        def sample(i=7):
            m = mod.{name}()
            m.{field}({value})
            return m


        expected = sample()
        size = support.calculate_serialized_size(expected, rep)
        written = fds.SerializedPayload_t(size)
        assert support.serialize(expected, written, rep)
        key = support.compute_key(expected, fds.InstanceHandle_t())
        DROPS = dict(this_none=lambda o: setattr(o, "this", None), del_this=lambda o: delattr(o, "this"),
                     destroyed=lambda o: o.__swig_destroy__(o))


        def at_read(at, victim, drop):
            # Drops the victim at the at-th look-up, then fills the memory it had.
            reads = [0]

            def act():
                reads[0] += 1
                if reads[0] == at:
                    drop(victim)
                    gc.collect()
                    kept.append([sample(i) for i in range(100, 164)])
            return act


        kept = []
        for drop in DROPS.values():
            for at in (1, 2, 3):
                m, payload = sample(), fds.SerializedPayload_t(size)
                result = outcome(support.serialize, m, Sneaky(payload, at_read(at, m, drop)), rep)
                assert isinstance(result, REFUSED) or result is True and payload.get_data() == written.get_data()
                m = sample()
                result = outcome(support.calculate_serialized_size, m, Sneaky(rep, at_read(at, m, drop)))
                assert isinstance(result, REFUSED) or result == size, result
                m = sample()
                result = outcome(support.compute_key, m, Sneaky(fds.InstanceHandle_t(), at_read(at, m, drop)))
                assert isinstance(result, REFUSED) or result == key, result
                payload, back = fds.SerializedPayload_t(size), mod.{name}()
                payload.set_data(written.get_data())
                result = outcome(support.deserialize, payload, Sneaky(back, at_read(at, payload, drop)))
                assert isinstance(result, REFUSED) or result is True and back == expected, result
    """, module=module, name=name, field=field, value=value)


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


def test_flat_element_setters_whose_sequence_changes_the_vector():
    run("""
        def flat_grows(v):
            return lambda: ext.BaseDataType_vector_reserve(v, ext.BaseDataType_vector_capacity(v) + 1)


        def flat_shrinks(v):
            return lambda: ext.BaseDataType_vector_clear(v)


        for act in (flat_grows, flat_shrinks):
            for at in (1, 2, 3):
                v = ext.new_BaseDataType_vector([flat_data(1), flat_data(2), flat_data(3)])
                element = ext.BaseDataType_vector___getitem__(v, 1)
                result = outcome(ext.BaseDataType_arg_int, element, Hostile([7, 8, 9], from_call(at, act(v))))
                # Without the proxy classes the element may be refused, never used where it was.
                if ext.BaseDataType_vector___len__(v) == 0 or isinstance(result, REFUSED):
                    assert isinstance(result, REFUSED), result
                else:
                    assert first_int(ext.BaseDataType_vector___getitem__(v, 1)) == 7
    """, flat=True)


def test_flat_elements_after_their_vector_changes():
    check("""
        v = ext.new_BaseDataType_vector([flat_data(1), flat_data(2)])
        first, second = ext.BaseDataType_vector_front(v), ext.BaseDataType_vector___getitem__(v, 1)
        for i in range(200):
            ext.BaseDataType_vector_append(v, flat_data(10 + i % 100))
        ext.BaseDataType_vector_insert(v, ext.BaseDataType_vector_begin(v), flat_data(0))
        churn = [flat_data(-1) for _ in range(64)]
        # The element at its index, or refused; never what its old address holds.
        for element, expected in ((first, 0), (second, 1)):
            try:
                value = first_int(element)
            except (TypeError, ValueError):
                continue
            assert value == expected, value
        ext.BaseDataType_vector_clear(v)
        churn += [flat_data(-1) for _ in range(64)]
        for element in (first, second):
            raises((TypeError, ValueError, IndexError), first_int, element)
    """, flat=True)


# -- <Type>_swigregister and the class it is given ---------------------------------------
MEMORY = """
import ctypes


class MallInfo(ctypes.Structure):
    _fields_ = [(name, ctypes.c_size_t) for name in
                "arena ordblks smblks hblks hblkhd usmblks fsmblks uordblks fordblks keepcost".split()]


def allocated():
    # Bytes the C and C++ heaps hold, from the sanitizer's allocator when there is one.
    process = ctypes.CDLL(None)
    if hasattr(process, "__sanitizer_get_current_allocated_bytes"):
        process.__sanitizer_get_current_allocated_bytes.restype = ctypes.c_size_t
        return process.__sanitizer_get_current_allocated_bytes()
    process.mallinfo2.restype = MallInfo
    info = process.mallinfo2()
    return info.uordblks + info.hblkhd


MB = 1 << 20
"""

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


# -- the Fast DDS binding stand-in and chains of pointer objects ----------------------------
STANDIN_CALLS = """
import time
import fastdds_standin as fds
raw = fds._fastdds_standin


def cleanly(function, *args):
    # Returns or raises an exception other than SystemError, within a bounded time.
    start = time.monotonic()
    try:
        function(*args)
    except SystemError:
        raise
    except Exception:
        pass
    assert time.monotonic() - start < 5, function


def every_function(obj):
    # Every function of the stand-in with obj first, and repr. swiginit comes
    # last, given a pointer object to chain: with anything else it fails on
    # its own (see the test of swiginit).
    names = [n for n in dir(raw) if callable(getattr(raw, n)) and not n.startswith("__")
             and not n.endswith("_swigregister") and n != "SWIG_PyInstanceMethod_New"]
    for name in names:
        if not name.endswith("_swiginit"):
            for args in ((obj,), (obj, 1), (obj, b"x")):
                cleanly(getattr(raw, name), *args)
    for text in (repr, str):
        cleanly(text, obj)
        cleanly(text, getattr(obj, "this", obj))
    for name in names:
        if name.endswith("_swiginit"):
            cleanly(getattr(raw, name), obj, fds.SerializedPayload_t(8).this)
"""


def test_the_stand_in_swiginit_with_what_is_not_a_pointer_object():
    run(prelude=STANDIN_CALLS, snippet="""
        for name in ("SerializedPayload_t", "InstanceHandle_t", "DataRepresentationId_t"):
            for other in (fds.SerializedPayload_t(8), None, 5):
                cleanly(getattr(raw, name + "_swiginit"), fds.InstanceHandle_t(), other)
    """)


# Objects whose "this" never ends in a pointer object of a stand-in type.
CIRCULAR = {
    "a this that is the object itself": "obj = Loop()\nobj.this = obj",
    "a this that leads back to the object": "obj, other = Loop(), Loop()\nobj.this = other\nother.this = obj",
    "a pointer object appended to itself": "obj = fds.SerializedPayload_t(8)\nobj.this.append(obj.this)",
    "two pointer objects appended to each other":
        "obj, other = fds.InstanceHandle_t(), fds.DataRepresentationId_t(0)\n"
        "obj.this.append(other.this)\nother.this.append(obj.this)",
    "SerializedPayload_t_swiginit with its own pointer object":
        "obj = fds.SerializedPayload_t(8)\nraw.SerializedPayload_t_swiginit(obj, obj.this)",
    "InstanceHandle_t_swiginit with its own pointer object":
        "obj = fds.InstanceHandle_t()\nraw.InstanceHandle_t_swiginit(obj, obj.this)",
    "DataRepresentationId_t_swiginit with its own pointer object":
        "obj = fds.DataRepresentationId_t(2)\nraw.DataRepresentationId_t_swiginit(obj, obj.this)",
}


@pytest.mark.parametrize("case", sorted(CIRCULAR))
def test_the_stand_in_with_a_circular_object(case):
    run(prelude=STANDIN_CALLS, snippet="""
        class Loop:
            pass


        try:
            {make}
        except ValueError:
            pass  # a chain that would be circular may be refused
        else:
            every_function(obj)
            del obj
            gc.collect()
    """, make=textwrap.indent(CIRCULAR[case], " " * 4).lstrip(), timeout=30)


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
