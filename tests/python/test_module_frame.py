"""The frame of _motor_service_py: entries the other tests name, and its count errors."""

import pytest

from conftest import ext

FUNCTIONS = [name for name, v in vars(ext).items() if callable(v)]


def test_named_entries():
    # The table as a whole is checked for every module in test_module_tables.py.
    assert FUNCTIONS[19] == "delete__TimeSeq"
    assert FUNCTIONS[216] == "BaseDataTypePubSubType_swiginit"
    assert FUNCTIONS[572] == "MotorDebugBatch_RequestPubSubType_swiginit"


@pytest.mark.parametrize("function, args, text", [
    ("new_TimePubSubType", (1,), "_motor_service_py.new_TimePubSubType() takes no arguments (1 given)"),
    ("delete_Time", (1, 2), "_motor_service_py.delete_Time() takes exactly one argument (2 given)"),
    ("int32_t_vector_get_buffer", (1, 2),
     "_motor_service_py.int32_t_vector_get_buffer() takes exactly one argument (2 given)"),
    ("TimeSeq___getitem__", (1,), "TimeSeq___getitem__ expected 2 arguments, got 1"),
    ("TimePubSubType_serialize", (1, 2, 3), "TimePubSubType_serialize expected 4 arguments, got 3"),
    ("TimeSeq_swiginit", (1,), "swiginit expected 2 arguments, got 1"),
    ("Time_swiginit", (1, 2, 3), "swiginit expected 2 arguments, got 3"),
])
def test_count_errors(function, args, text):
    with pytest.raises(TypeError) as info:
        getattr(ext, function)(*args)
    assert str(info.value) == text
