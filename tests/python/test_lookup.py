"""Finding an argument's pointer object while Python code frees what is
being looked at.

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

from hostile import check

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
