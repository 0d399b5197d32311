"""A type bound by two modules is one type in the process.

Each case runs in a fresh interpreter: which proxy class wraps a returned
object depends on the order in which the modules were imported."""

import pytest

from conftest import run_python

CHECKS = """
import _motor_service_py as mx
import _shared_types_test_py as sx
import fastdds_standin as fds

# Objects of either module pass the other's argument checks.
from_shared = sx.new_Header()
mx.Header_frame_id(from_shared, "from motor")
assert sx.Header_frame_id(from_shared) == "from motor"
from_motor = mx.new_Header()
sx.Header_frame_id(from_motor, "from shared")
assert mx.Header_frame_id(from_motor) == "from shared"
sx.Header_stamp(from_motor, mx.new_Time())
assert mx.Header___eq__(mx.new_Header(sx.new_Header()), sx.new_Header()) is True

payload = fds.SerializedPayload_t(64)
assert mx.HeaderPubSubType_serialize(mx.new_HeaderPubSubType(), from_shared, payload,
                                     fds.DataRepresentationId_t(0)) is True
assert sx.HeaderPubSubType_deserialize(sx.new_HeaderPubSubType(), payload, from_motor) is True
assert sx.Header_frame_id(from_motor) == "from motor"

# A sample made by create_data of one module is a live sample for the other,
# and is freed once, whichever module frees it.
sample = sx.TimePubSubType_create_data(sx.new_TimePubSubType())
assert mx.TimePubSubType_serialize(mx.new_TimePubSubType(), sample, payload, fds.DataRepresentationId_t(2)) is True
assert mx.TimePubSubType_delete_data(mx.new_TimePubSubType(), sample) is None
for delete_data in (mx.TimePubSubType_delete_data, sx.TimePubSubType_delete_data):
    try:
        delete_data(sx.new_TimePubSubType(), sample)
    except TypeError:
        pass
    else:
        raise AssertionError("a freed sample was accepted")

# Returned objects are wrapped in the class registered last.
for stamp in (mx.Header_stamp(from_motor), sx.Header_stamp(from_motor), mx.Header_stamp(from_shared)):
    assert type(stamp) is last.Time, type(stamp)

# A later registration, from either module, replaces the class.
mx.Time_swigregister(first.Time)
assert type(sx.Header_stamp(from_shared)) is first.Time
print("ok")
"""


@pytest.mark.parametrize("first, last", [
    ("motor_service_py", "shared_types_test_py"),
    ("shared_types_test_py", "motor_service_py"),
])
def test_type_bound_by_two_modules(first, last):
    result = run_python("import %s as first\nimport %s as last\n" % (first, last) + CHECKS)
    assert result.returncode == 0 and result.stdout.strip() == "ok", result.stderr
