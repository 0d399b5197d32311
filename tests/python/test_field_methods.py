"""Field names on messages (field_methods.i): assigning to or deleting a
field's name raises AttributeError naming the call that sets the field, and
leaves both the field and the method as they were; other attributes are set
as on any object."""

import importlib

import pytest

from module_layouts import MODULES

# (proxy module, class, field, value assigned, how the message shows it, the
# field's value before, a value its method sets), over kinds of field and
# modules.
ASSIGNMENTS = [
    ("motor_service_py", "Header", "frame_id", "base_link", "'base_link'", "", "base_link"),
    ("motor_service_py", "Time", "sec", 3, "3", 0, 3),
    ("motor_service_py", "MotorCfgGroupCmd", "group_name", "x", "'x'", "", "x"),
    ("motor_service_py", "MotorCfgGroupCmd", "mode", True, "True", 0, 2),
    ("tactile_sensor_py", "TactileSensorSurface", "sensor_id", 1.5, "1.5", 0, 4),
    ("get_current_action_py", "UUID", "uuid", [1] * 16, "value", [0] * 16, [1] * 16),
    ("set_mode_py", "SetMode_Request", "mode", 2**70, "value", "", "walk"),
    ("load_map_py", "LoadMap_Request", "map_path", "p" * 41, "value", "", "p" * 41),
]


def _plain(value):
    return value if isinstance(value, (str, int, float)) else list(value)


@pytest.mark.parametrize("module, cls, field, value, shown, default, later", ASSIGNMENTS)
def test_assignment_and_deletion_of_a_field_are_refused(module, cls, field, value, shown, default, later):
    msg = getattr(importlib.import_module(module), cls)()
    with pytest.raises(AttributeError) as info:
        setattr(msg, field, value)
    assert str(info.value) == "field %s of '%s' is set by calling it: msg.%s(%s)" % (field, cls, field, shown)
    with pytest.raises(AttributeError) as info:
        delattr(msg, field)
    assert str(info.value) == "field %s of '%s' cannot be deleted" % (field, cls)
    # The method and the field are untouched, and the method still sets it.
    assert field not in vars(msg)
    assert _plain(getattr(msg, field)()) == default
    getattr(msg, field)(later)
    assert _plain(getattr(msg, field)()) == later


def test_every_field_of_every_module_is_guarded():
    unguarded = []
    for layout in MODULES:
        proxy = importlib.import_module(layout.name[1:])
        for struct in layout.structs():
            msg = getattr(proxy, struct.name)()
            for field in struct.field_names():
                try:
                    setattr(msg, field, 0)
                except AttributeError:
                    continue
                unguarded.append("%s.%s.%s" % (proxy.__name__, struct.name, field))
    assert unguarded == []


def test_other_attributes_are_set_as_on_any_object():
    import motor_service_py as ms
    header = ms.Header()
    header.thisown = False
    assert not header.thisown
    header.thisown = True
    header.note = "mine"
    assert header.note == "mine"
    del header.note
    assert not hasattr(header, "note")
    with pytest.raises(AttributeError):
        del header.note
    # A view is guarded as its owner is, and keeps its "this".
    stamp = header.stamp()
    with pytest.raises(AttributeError, match=r"msg\.sec\(5\)"):
        stamp.sec = 5
    stamp.sec(5)
    assert header.stamp().sec() == 5
    # The class itself can still be changed, as any Python class.
    assert callable(ms.Header.frame_id)


def test_a_value_shown_in_the_message_runs_no_code_of_its_own():
    import motor_service_py as ms

    class Loud(str):
        def __repr__(self):
            raise AssertionError("repr of the value was called")

    class Hostile:
        def __repr__(self):
            raise AssertionError("repr of the value was called")

    header = ms.Header()
    for value in (Loud("x"), Hostile(), 10**5000, None, b"x"):
        with pytest.raises(AttributeError, match=r"msg\.frame_id\(value\)$"):
            header.frame_id = value


def test_a_subclass_is_guarded_and_may_guard_otherwise():
    import motor_service_py as ms

    class Mine(ms.Header):
        pass

    mine = Mine()
    with pytest.raises(AttributeError, match="field frame_id of 'Mine'"):
        mine.frame_id = "x"
    mine.extra = 1
    mine.frame_id("y")
    assert mine.frame_id() == "y" and ms.Header(mine).frame_id() == "y"

    class Recorded:
        def __setattr__(self, name, value):
            object.__setattr__(self, "recorded", name)

    class Mixed(ms.Header, Recorded):
        pass

    mixed = Mixed()
    mixed.extra = 1                  # passed on along the class's bases
    assert mixed.recorded == "extra"
    with pytest.raises(AttributeError, match="field frame_id of 'Mixed'"):
        mixed.frame_id = "x"

    class Open(ms.Header):
        def __setattr__(self, name, value):
            object.__setattr__(self, name, value)

    shadowed = Open()
    shadowed.frame_id = "shadow"     # the subclass's own choice
    assert shadowed.frame_id == "shadow"
