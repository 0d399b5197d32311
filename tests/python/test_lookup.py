"""Finding an argument's pointer object, holding it for the call and
resolving its address after the call's conversions (lookup.i), with and
without the proxy modules.

The conversion of a later argument may run Python code: a sequence's
__len__ or __getitem__, a "this" property, another thread that takes the
interpreter lock while a collections.UserList is read. That code may
reallocate, shrink, delete or drop what an earlier argument refers to. A
call then works on the objects as they are once every argument is
converted (an element view is the element at its index), or raises a clean
TypeError, ValueError or IndexError. Odd, circular and endless chains of
"this" attributes and pointer objects are refused, in the modules and the
Fast DDS binding stand-in.

The look-up of a "this" runs Python code: the __eq__ of a key in the
instance dictionary whose hash is that of "this", a collection (and its
gc.callbacks) while an instance's dictionary is made, a property. That code
may drop the dictionary, the link of the chain being followed, or the
pointer object itself. The layer holds each of them across that code; a call
then works on what it found or refuses the argument cleanly. The same holds
for the dictionaries the layer writes to ("this" of a new proxy instance,
its container back-reference). Each program runs in a fresh interpreter
(see hostile.check).
"""

import textwrap

import pytest

from hostile import MESSAGE_VECTORS, STANDIN_CALLS, check, run
from module_layouts import MODULES

PRELUDE = """
import fastdds_standin as fds


class Collides:
    # A key with the hash of `name`: a look-up of `name` in a dictionary that
    # has this key first compares them, which runs `act` (once).
    def __init__(self, name, act):
        self.hash, self.act = hash(name), act

    def __hash__(self):
        return self.hash

    def __eq__(self, other):
        act, self.act = self.act, None
        if act:
            act()
        return False


def plant(obj, name, act):
    # obj's dictionary again, with a Collides key before all the others.
    planted = dict([(Collides(name, act), None)])
    planted.update(vars(obj))
    obj.__dict__ = planted


class Plain:
    pass


def churn():
    gc.collect()
    return [ext.new_Header() for _ in range(64)] + [ext.new_BaseDataType() for _ in range(64)]


support = ext.new_TimePubSubType()
rep = fds.DataRepresentationId_t(fds.XCDR2_DATA_REPRESENTATION)

# The calls given the hostile argument: the object a function works on, a
# delete_, the sample of a support operation, an argument of another kind.
CALLS = dict(
    method=lambda x: ext.Time_sec(x),
    delete=lambda x: ext.delete_Time(x),
    sample=lambda x: ext.TimePubSubType_serialize(support, x, fds.SerializedPayload_t(64), rep),
    argument=lambda x: ext.Header_stamp(ext.new_Header(), x),
    proxy=lambda x: ms.Header().stamp(x),
)


def attempt(call, x):
    try:
        call(x)
    except (TypeError, ValueError):
        pass
    churn()
"""

# Each makes `x`, the argument, whose look-up runs code that drops what the
# look-up is using; `owner` is the Time proxy whose pointer object it finds.
CASES = {
    "the instance dictionary dropped by a key's __eq__": """
        x = ms.Time()
        plant(x, "this", lambda: setattr(x, "__dict__", dict()))
    """,
    "the pointer object dropped by a key's __eq__": """
        x = ms.Time()
        plant(x, "this", lambda: vars(x).pop("this"))
    """,
    "the link of a chain dropped by a key's __eq__ in its dictionary": """
        x, link = Plain(), ms.Time()
        x.this = link
        plant(link, "this", lambda: delattr(x, "this"))
        del link
    """,
    "the link of a chain dropped by its own property": """
        class Link:
            @property
            def this(self):
                del x.this
                churn()
                return owner.this
        owner = ms.Time()
        x = Plain()
        x.this = Link()
    """,
    "the link of a chain dropped by a collection while its dictionary is made": """
        x, link = Plain(), Plain()
        link.this = ms.Time().this
        x.this = link
        del link
        fire = [AT]

        def collected(phase, info):
            if phase == "start" and fire[0] > 0:
                fire[0] -= 1
                if fire[0] == 0 and hasattr(x, "this"):
                    del x.this
        gc.callbacks.append(collected)
        gc.set_threshold(1)
    """,
}


@pytest.mark.parametrize("call", ["method", "delete", "sample", "argument", "proxy"])
@pytest.mark.parametrize("case", sorted(CASES))
def test_a_look_up_whose_python_code_drops_what_it_uses(case, call):
    # A collection is made to come at each of the first allocations of the call.
    ats = range(1, 7) if "collection" in case else [1]
    program = PRELUDE
    for at in ats:
        program += textwrap.dedent(CASES[case]).replace("AT", str(at)) + textwrap.dedent("""
            attempt(CALLS["%s"], x)
            gc.set_threshold(700)
            gc.callbacks.clear()
            del x
            churn()
        """ % call)
    check(program)


# A proxy class whose instances get a key that collides with what the layer
# stores in them: "this", or the back-reference of a view to its container.
PLANTED = """
class Planted(ms.Time):
    def __new__(cls, *args):
        inst = super().__new__(cls)
        plant(inst, "{name}", lambda: setattr(inst, "__dict__", dict()))
        return inst


h = ms.Header()
h.stamp().sec(4)
ext.Time_swigregister(Planted)
for make in (lambda: h.stamp(), lambda: ext.Header_stamp(h), lambda: ms.Time(), lambda: ms.Time(h.stamp())):
    try:
        made = make()
        made.sec()
    except (TypeError, ValueError, AttributeError):
        pass
    churn()
ext.Time_swigregister(ms.Time)
assert h.stamp().sec() == 4 and type(h.stamp()) is ms.Time
"""


@pytest.mark.parametrize("name", ["this", "__swig_container"])
def test_a_registered_class_whose_instances_have_a_colliding_key(name):
    check(PRELUDE + PLANTED, name=name)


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
