"""Float fields hold binary32 values: a setter rounds to the nearest float and
refuses finite values beyond float's range, the getter widens what is stored.

Every float field of every bound structure is checked, found from the IDL."""

import glob
import importlib
import math
import os
import struct
import sys

import pytest

from conftest import XCDR, XCDR2, fds, raises_exactly, representation
from module_layouts import MODULES

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
sys.path.insert(0, os.path.join(ROOT, "codegen"))
from idl_model import Reader, resolve_alias  # noqa: E402

FLT_MAX = 3.4028234663852886e38


def float_fields():
    reader = Reader()
    structs = {}
    for idl in sorted(glob.glob(os.path.join(ROOT, "idl", "*.idl"))):
        for s in reader.read(idl).structs():
            structs[s.qualified] = s
    for module in MODULES:
        for bound in module.structs():
            for m in structs[bound.qualified].members:
                t = resolve_alias(m.type)
                if t.kind == "primitive" and t.name == "float":
                    yield module.name, bound.qualified, m.name


FIELDS = list(float_fields())


def test_float_fields_are_found():
    assert ("_tactile_sensor_py", "zandrel_msgs::msg::TactileSensorSurface", "calibration_factor") in FIELDS


class Field:
    def __init__(self, module, qualified, name):
        self.ext = importlib.import_module(module)
        self.qualified, self.type, self.name = qualified, qualified.split("::")[-1], name
        self.accessor = getattr(self.ext, "%s_%s" % (self.type, name))
        self.made = []

    def new(self):
        message = getattr(self.ext, "new_" + self.type)()
        self.made.append(message)
        return message

    def overload_text(self):
        return ("Wrong number or type of arguments for overloaded function '%s_%s'.\n"
                "  Possible C/C++ prototypes are:\n"
                "    %s::%s(float)\n"
                "    %s::%s() const\n" % (self.type, self.name, self.qualified, self.name, self.qualified, self.name))

    def free(self):
        for message in self.made:
            getattr(self.ext, "delete_" + self.type)(message)


@pytest.fixture(params=FIELDS, ids=["%s.%s" % (q.split("::")[-1], f) for _, q, f in FIELDS])
def field(request):
    f = Field(*request.param)
    yield f
    f.free()


# The edges of the rule; the tests of each module hold the common values.
@pytest.mark.parametrize("value, stored", [
    (FLT_MAX, FLT_MAX),
    (-FLT_MAX, -FLT_MAX),
    (16777217, 16777216.0),            # an int is rounded to the nearest float too
    (1.5e-45, 1.401298464324817e-45),  # the smallest subnormal
    (-1e-46, -0.0),
])
def test_setter_rounds_to_binary32(field, value, stored):
    message = field.new()
    assert field.accessor(message, value) is None
    got = field.accessor(message)
    assert type(got) is float and got == stored and math.copysign(1, got) == math.copysign(1, stored)


@pytest.mark.parametrize("value", [math.nextafter(FLT_MAX, math.inf), -math.nextafter(FLT_MAX, math.inf),
                                   2 ** 128, 10 ** 400])
def test_setter_refuses_values_beyond_float(field, value):
    message = field.new()
    field.accessor(message, 0.25)
    raises_exactly(TypeError, field.overload_text(), field.accessor, message, value)
    assert field.accessor(message) == 0.25


@pytest.mark.parametrize("rep", [XCDR, XCDR2])
def test_the_wire_carries_binary32(field, rep):
    message = field.new()
    field.accessor(message, 0.1)
    support = getattr(field.ext, "new_%sPubSubType" % field.type)()
    try:
        operation = lambda name: getattr(field.ext, "%sPubSubType_%s" % (field.type, name))  # noqa: E731
        payload = fds.SerializedPayload_t(operation("calculate_serialized_size")(support, message, representation(rep)))
        assert operation("serialize")(support, message, payload, representation(rep)) is True
        assert struct.pack("<f", 0.1) in payload.get_data()
        back = field.new()
        assert operation("deserialize")(support, payload, back) is True
        assert field.accessor(back) == 0.10000000149011612
    finally:
        getattr(field.ext, "delete_%sPubSubType" % field.type)(support)
