"""The support block (TimePubSubType and its like) driven with stand-in Fast DDS objects."""

import pytest

from conftest import (XCDR, XCDR2, arg_text, ext, fds, msp, null_text, overload_text, raises_exactly,
                      representation, run_python)
from hostile import run
from module_layouts import MODULES

TYPES = ["Time", "Header", "BaseDataType"]


def support_function(type_name, operation):
    return getattr(ext, "%sPubSubType_%s" % (type_name, operation))


def filled_messages():
    time = ext.new_Time()
    ext.Time_sec(time, -1)
    ext.Time_nanosec(time, 2)
    header = ext.new_Header()
    ext.Header_stamp(header, time)
    ext.Header_frame_id(header, "\u00fc")
    base = ext.new_BaseDataType()
    ext.BaseDataType_arg_int(base, [1, 2])
    ext.BaseDataType_arg_double(base, [0.5])
    ext.BaseDataType_arg_string(base, ["ab"])
    return {"Time": time, "Header": header, "BaseDataType": base}


# Exact encodings: encapsulation (PLAIN_CDR LE, or D_CDR2 LE with DHEADERs),
# then the members; the string is UTF-8 with its terminating NUL.
ENCODINGS = [
    ("Time", XCDR, "00010000" "ffffffff" "02000000"),
    ("Time", XCDR2, "00090000" "08000000" "ffffffff" "02000000"),
    ("Header", XCDR, "00010000" "ffffffff02000000" "03000000c3bc00"),
    ("Header", XCDR2, "00090000" "13000000" "08000000ffffffff02000000" "03000000c3bc00"),
    ("BaseDataType", XCDR, "00010000" "020000000100000002000000" "01000000" "000000000000e03f"
                           "01000000" "03000000616200"),
    ("BaseDataType", XCDR2, "00090000" "27000000" "020000000100000002000000" "01000000000000000000e03f"
                            "0b000000" "01000000" "03000000616200"),
]


@pytest.mark.parametrize("type_name, rep, hex_bytes", ENCODINGS)
def test_serialize_round_trip(type_name, rep, hex_bytes):
    support = getattr(ext, "new_%sPubSubType" % type_name)()
    message = filled_messages()[type_name]
    payload = fds.SerializedPayload_t(128)
    assert support_function(type_name, "serialize")(support, message, payload, representation(rep)) is True
    assert payload.get_data().hex() == hex_bytes
    size = support_function(type_name, "calculate_serialized_size")(support, message, representation(rep))
    assert type(size) is int and size == payload.length

    decoded = getattr(ext, "new_" + type_name)()
    assert support_function(type_name, "deserialize")(support, payload, decoded) is True
    assert getattr(ext, type_name + "___eq__")(decoded, message) is True


@pytest.mark.parametrize("rep, fits", [(XCDR, 12), (XCDR2, 16)])
def test_payload_too_small(rep, fits, time_support):
    time = filled_messages()["Time"]
    for size, expected in ((fits - 1, False), (fits, True)):
        payload = fds.SerializedPayload_t(size)
        assert ext.TimePubSubType_serialize(time_support, time, payload, representation(rep)) is expected


def test_deserialize_refuses_truncated_data():
    support = ext.new_HeaderPubSubType()
    payload = fds.SerializedPayload_t(128)
    ext.HeaderPubSubType_serialize(support, filled_messages()["Header"], payload, representation(XCDR))
    payload.length -= 2
    assert ext.HeaderPubSubType_deserialize(support, payload, ext.new_Header()) is False


def test_string_with_nul_is_not_serialized():
    support = ext.new_HeaderPubSubType()
    header = ext.new_Header()
    ext.Header_frame_id(header, "a\0b")
    payload = fds.SerializedPayload_t(128)
    assert ext.HeaderPubSubType_serialize(support, header, payload, representation(XCDR)) is False


def test_compute_key_is_false_in_every_form(time_support):
    time = filled_messages()["Time"]
    payload = fds.SerializedPayload_t(64)
    ext.TimePubSubType_serialize(time_support, time, payload, representation(XCDR))
    handle = fds.InstanceHandle_t()
    for args in ((payload, handle), (payload, handle, True), (time, handle), (time, handle, False)):
        assert ext.TimePubSubType_compute_key(time_support, *args) is False
    assert not handle.isDefined()


@pytest.mark.parametrize("args", [
    ("sample is None", None, "handle"),
    ("sample of another type", "header", "handle"),
    ("handle is None", "time", None),
    ("flag is an int", "time", "handle", 1),
    ("payload in the handle's place", "time", "payload"),
])
def test_compute_key_overload_errors(args, time_support):
    objects = {"time": ext.new_Time(), "header": ext.new_Header(), "handle": fds.InstanceHandle_t(),
               "payload": fds.SerializedPayload_t(8), None: None, 1: 1}
    raises_exactly(TypeError, overload_text("TimePubSubType_compute_key"), ext.TimePubSubType_compute_key,
                   time_support, *[objects[a] for a in args[1:]])


def test_compute_key_with_five_arguments(time_support):
    raises_exactly(TypeError, "TimePubSubType_compute_key expected at most 4 arguments, got 5\n"
                   "Additional information:\n" + overload_text("TimePubSubType_compute_key"),
                   ext.TimePubSubType_compute_key, time_support, ext.new_Time(), fds.InstanceHandle_t(), True, 1)


PAYLOAD = "eprosima::fastdds::rtps::SerializedPayload_t &"
REPRESENTATION = "eprosima::fastdds::dds::DataRepresentationId_t"


@pytest.mark.parametrize("function, args, error, number, declared", [
    ("serialize", ("time", "payload", 0), TypeError, 4, REPRESENTATION),
    ("serialize", ("time", "payload", None), ValueError, 4, REPRESENTATION),
    ("serialize", ("time", None, "xcdr"), ValueError, 3, PAYLOAD),
    ("serialize", ("time", "handle", "xcdr"), TypeError, 3, PAYLOAD),
    ("serialize", ("header", "payload", "xcdr"), TypeError, 2, "void const *const"),
    ("serialize", (None, "payload", "xcdr"), ValueError, 2, "void const *const"),
    ("serialize", ("deleted", "payload", "xcdr"), ValueError, 2, "void const *const"),
    ("serialize", ("header_sample", "payload", "xcdr"), TypeError, 2, "void const *const"),
    ("deserialize", ("payload", "header"), TypeError, 3, "void *"),
    ("deserialize", ("payload", None), ValueError, 3, "void *"),
    ("deserialize", ("payload", "deleted"), ValueError, 3, "void *"),
    ("deserialize", (None, "time"), ValueError, 2, PAYLOAD),
    ("calculate_serialized_size", ("header", "xcdr"), TypeError, 2, "void const *const"),
    ("calculate_serialized_size", (None, "xcdr"), ValueError, 2, "void const *const"),
    ("calculate_serialized_size", ("time", 2), TypeError, 3, REPRESENTATION),
    ("is_plain", (0,), TypeError, 2, REPRESENTATION),
    ("is_plain", (None,), ValueError, 2, REPRESENTATION),
    ("construct_sample", (None,), ValueError, 2, "void *"),
    ("construct_sample", (5,), TypeError, 2, "void *"),
    ("construct_sample", ("header",), TypeError, 2, "void *"),
    ("construct_sample", ("header_sample",), TypeError, 2, "void *"),
    ("construct_sample", ("deleted",), ValueError, 2, "void *"),
    ("delete_data", ("time",), TypeError, 2, "void *"),
    ("delete_data", ("header_sample",), TypeError, 2, "void *"),
])
def test_single_signature_errors(function, args, error, number, declared, time_support):
    header_support = ext.new_HeaderPubSubType()
    deleted = ext.new_Time()
    ext.delete_Time(deleted)
    objects = {"time": ext.new_Time(), "header": ext.new_Header(), "payload": fds.SerializedPayload_t(64),
               "handle": fds.InstanceHandle_t(), "xcdr": representation(XCDR), "deleted": deleted,
               "header_sample": ext.HeaderPubSubType_create_data(header_support)}
    values = [objects.get(a, a) if isinstance(a, str) else a for a in args]
    name = "TimePubSubType_" + function
    text = (null_text if error is ValueError else arg_text)(name, number, declared)
    try:
        raises_exactly(error, text, getattr(ext, name), time_support, *values)
    finally:
        ext.HeaderPubSubType_delete_data(header_support, objects["header_sample"])


def test_samples_from_create_data(time_support):
    sample = ext.TimePubSubType_create_data(time_support)
    assert "void *" in repr(sample)
    payload = fds.SerializedPayload_t(64)
    assert ext.TimePubSubType_serialize(time_support, filled_messages()["Time"], payload, representation(XCDR))
    assert ext.TimePubSubType_deserialize(time_support, payload, sample) is True
    copy = fds.SerializedPayload_t(64)
    assert ext.TimePubSubType_serialize(time_support, sample, copy, representation(XCDR)) is True
    assert copy.get_data() == payload.get_data()
    assert ext.TimePubSubType_calculate_serialized_size(time_support, sample, representation(XCDR2)) == 16
    assert ext.TimePubSubType_compute_key(time_support, sample, fds.InstanceHandle_t()) is False
    assert ext.TimePubSubType_construct_sample(time_support, sample) is False
    assert ext.TimePubSubType_construct_sample(time_support, ext.new_Time()) is False
    # No message function takes an untyped sample.
    raises_exactly(TypeError, overload_text("Time_sec"), ext.Time_sec, sample)

    assert ext.TimePubSubType_delete_data(time_support, sample) is None
    freed = arg_text("TimePubSubType_delete_data", 2, "void *")
    raises_exactly(TypeError, freed, ext.TimePubSubType_delete_data, time_support, sample)
    raises_exactly(TypeError, arg_text("TimePubSubType_serialize", 2, "void const *const"),
                   ext.TimePubSubType_serialize, time_support, sample, payload, representation(XCDR))
    assert ext.TimePubSubType_delete_data(time_support, None) is None


def test_delete_data_leaves_a_wrapped_message_to_its_owner(time_support):
    time = msp.Time()
    time.sec(8)
    raises_exactly(TypeError, arg_text("TimePubSubType_delete_data", 2, "void *"),
                   ext.TimePubSubType_delete_data, time_support, time)
    assert time.thisown and time.sec() == 8


def test_views_are_samples(time_support):
    header = filled_messages()["Header"]
    payload = fds.SerializedPayload_t(64)
    assert ext.TimePubSubType_serialize(time_support, ext.Header_stamp(header), payload, representation(XCDR))
    assert payload.get_data().hex() == "00010000ffffffff02000000"
    payload.set_data(bytes.fromhex("0001000005000000" "06000000"))
    assert ext.TimePubSubType_deserialize(time_support, payload, ext.Header_stamp(header)) is True
    assert (ext.Time_sec(ext.Header_stamp(header)), ext.Time_nanosec(ext.Header_stamp(header))) == (5, 6)


@pytest.mark.parametrize("type_name, bounded, name", [
    ("Time", True, "builtin_interfaces::msg::Time"),
    ("Header", False, "std_msgs::msg::Header"),
    ("BaseDataType", False, "std_msgs::msg::BaseDataType"),
])
def test_support_object(type_name, bounded, name):
    support = getattr(ext, "new_%sPubSubType" % type_name)()
    assert support_function(type_name, "is_bounded")(support) is bounded
    assert support_function(type_name, "is_plain")(support, representation(XCDR)) is False
    assert support_function(type_name, "register_type_object_representation")(support) is None
    assert support_function(type_name, "register_type_object_representation")(support) is None
    # Fast DDS takes it as its TopicDataType.
    assert fds.topic_data_type_get_name(support) == name
    assert fds.topic_data_type_get_name(getattr(msp, type_name + "PubSubType")()) == name
    assert getattr(ext, "delete_%sPubSubType" % type_name)(support) is None
    raises_exactly(ValueError, null_text("%sPubSubType_is_bounded" % type_name, 1,
                                         "%s::%sPubSubType const *" % (name.rsplit("::", 1)[0], type_name)),
                   support_function(type_name, "is_bounded"), support)


def test_without_fast_dds_binding():
    # Nothing of the Fast DDS binding is loaded: no payload, handle or
    # representation exists, so whatever stands in their place is refused.
    result = run_python("""
        import sys
        import _motor_service_py as ext
        assert "fastdds_standin" not in sys.modules
        support = ext.new_TimePubSubType()
        sample = ext.TimePubSubType_create_data(support)
        assert ext.TimePubSubType_is_bounded(support) is True
        ext.TimePubSubType_register_type_object_representation(support)
        seq = ext.new_TimeSeq(3)
        assert ext.TimeSeq___len__(seq) == 0
        for args in ((sample, object(), 0), (sample, b"", None)):
            try:
                ext.TimePubSubType_serialize(support, *args)
            except (TypeError, ValueError) as e:
                print(type(e).__name__, e)
        ext.TimePubSubType_delete_data(support, sample)
        ext.delete_TimePubSubType(support)
        ext.delete_TimeSeq(seq)
    """)
    assert result.returncode == 0, result.stderr
    declared = "eprosima::fastdds::rtps::SerializedPayload_t &"
    assert result.stdout.splitlines() == [
        "TypeError " + arg_text("TimePubSubType_serialize", 3, declared),
        "TypeError " + arg_text("TimePubSubType_serialize", 3, declared),
    ]


# (support class, the allocation that fails, what create_data gives): the
# sample's own allocation failing is no sample (None, as the library gives
# it); an allocation its constructor makes, or the record of the sample,
# failing is MemoryError.
CREATE_DATA = [
    ("TimePubSubType", 1, "None"),
    ("BaseDataTypePubSubType", 1, "None"),
    ("BaseDataTypePubSubType", 2, "MemoryError"),
    ("TimePubSubType", 2, "MemoryError"),
]


@pytest.mark.parametrize("support, fail, expected", CREATE_DATA)
def test_create_data_without_a_sample(failalloc, support, fail, expected):
    result = run_python("""
        import ctypes
        import _motor_service_py as ext
        import motor_service_py as ms
        fa = ctypes.CDLL(%r)
        fa.failalloc_countdown.argtypes = [ctypes.c_long, ctypes.c_int]
        fa.failalloc_live.restype = ctypes.c_long
        for create in (getattr(ext, "%s_create_data"), lambda s: getattr(ms, "%s").create_data(s)):
            support = getattr(ext, "new_%s")()
            live = fa.failalloc_live()
            fa.failalloc_countdown(%d, 1)
            try:
                print(create(support))
            except MemoryError:
                print("MemoryError")
            assert fa.failalloc_off() == 1
            assert fa.failalloc_live() == live, fa.failalloc_live() - live
            ext.%s_delete_data(support, None)
    """ % (failalloc, support, support, support, fail, support), env={"LD_PRELOAD": failalloc})
    assert result.returncode == 0, result.stderr
    assert result.stdout.split() == [expected, expected]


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
