"""_get_current_action_py: goal identifiers with their 16-byte array class,
goal status lists and the current-action request and reply."""

import ctypes

import pytest

import _get_current_action_py as ext
import _motor_service_py as ms
import fastdds_standin as fds
import get_current_action_py as ga
from conftest import (INSTRUMENTED, XCDR, XCDR2, raises_exactly, representation, resident_growth, round_trip,
                      run_python)

ARRAY = "std::array< uint8_t,16 >"
UUID_FIELD = "unique_identifier_msgs::msg::uint8__16"
STATUS_VECTOR = "std::vector< action_msgs::msg::GoalStatus,std::allocator< action_msgs::msg::GoalStatus > >"


def overload(function, *prototypes):
    return ("Wrong number or type of arguments for overloaded function '%s'.\n"
            "  Possible C/C++ prototypes are:\n" % function + "".join("    %s\n" % p for p in prototypes))


UUID_OVERLOAD = overload("UUID_uuid", "unique_identifier_msgs::msg::UUID::uuid(%s const &)" % UUID_FIELD,
                         "unique_identifier_msgs::msg::UUID::uuid(%s &&)" % UUID_FIELD,
                         "unique_identifier_msgs::msg::UUID::uuid()")
UUID_SINGLE = "in method 'UUID_uuid', argument 2 of type '%s const &'" % UUID_FIELD


def uuid(values):
    u = ga.UUID()
    u.uuid(list(values))
    return u


def goal_info(first_byte=0, sec=0, nanosec=0):
    g = ga.GoalInfo()
    g.goal_id(uuid([first_byte] + list(range(1, 16))))
    g.stamp().sec(sec)
    g.stamp().nanosec(nanosec)
    return g


def goal_status(status, **info):
    s = ga.GoalStatus()
    s.goal_info(goal_info(**info))
    s.status(status)
    return s


def reply(success=True, name="walk", status=None, description="running"):
    r = ga.GetCurrentAction_Response()
    r.success(success)
    r.action_name(name)
    r.goal_status(status if status is not None else goal_status(2, first_byte=9, sec=4, nanosec=5))
    r.status_description(description)
    return r


# ---------------------------------------------------------------------------
# uint8_t_16_array

def test_uuid_field_is_a_16_byte_array_view():
    u = ga.UUID()
    view = ext.UUID_uuid(u)
    assert type(view) is ga.uint8_t_16_array
    assert (len(view), list(view), ext.uint8_t_16_array_empty(view)) == (16, [0] * 16, False)
    view[15] = 255
    view[-16] = 1
    assert list(u.uuid()) == [1] + [0] * 14 + [255]
    # Nested views reach the owner too.
    g = ga.GoalInfo()
    ext.UUID_uuid(ext.GoalInfo_goal_id(g))[3] = 7
    ext.UUID_uuid(ext.GoalInfo_goal_id(g)).fill(2)
    ext.GoalInfo_goal_id(g).uuid()[0] = 5
    assert list(g.goal_id().uuid()) == [5] + [2] * 15


def test_get_buffer_addresses_the_bytes_in_place():
    fresh = ga.uint8_t_16_array()
    pointer = ext.uint8_t_16_array_get_buffer(fresh)
    assert pointer is not None and "uint8_t *" in repr(pointer) and pointer.own() is False
    assert bytes((ctypes.c_uint8 * 16).from_address(int(pointer))) == bytes(16)

    u = uuid(range(16))
    pointer = ext.uint8_t_16_array_get_buffer(u.uuid())
    raw = (ctypes.c_uint8 * 16).from_address(int(pointer))
    assert bytes(raw) == bytes(range(16))
    raw[15] = 200
    assert u.uuid()[15] == 200
    assert ext.uint8_t_16_array_get_buffer(u.uuid()) == pointer

    text = "in method 'uint8_t_16_array_get_buffer', argument 1 of type '%s const *'" % ARRAY
    for other in ([0] * 16, bytes(16), u, ga.GoalStatus_vector()):
        raises_exactly(TypeError, text, ext.uint8_t_16_array_get_buffer, other)
    raises_exactly(ValueError, "invalid null reference " + text, ext.uint8_t_16_array_get_buffer, None)


ACCEPTED = [list(range(16)), tuple(range(16)), bytes(range(16)), bytearray(range(16)), [True] + list(range(1, 16))]


@pytest.mark.parametrize("value", ACCEPTED, ids=["list", "tuple", "bytes", "bytearray", "bool"])
def test_uuid_setter_takes_any_sequence_of_16_bytes(value):
    u = uuid([9] * 16)
    assert ext.UUID_uuid(u, value) is None
    assert list(u.uuid()) == [int(b) for b in value]
    assert list(ga.uint8_t_16_array(value)) == [int(b) for b in value]


REFUSED = [
    ([0] * 15, TypeError, UUID_SINGLE), ([], TypeError, UUID_SINGLE), ([0] * 17, TypeError, UUID_SINGLE),
    (bytes(15), TypeError, UUID_SINGLE), (None, ValueError, "invalid null reference " + UUID_SINGLE),
    ([256] * 16, TypeError, UUID_OVERLOAD), ([-1] * 16, TypeError, UUID_OVERLOAD),
    ("a" * 16, TypeError, UUID_OVERLOAD), ([1.0] * 16, TypeError, UUID_OVERLOAD), (7, TypeError, UUID_OVERLOAD),
    (ga.GoalStatus_vector(), TypeError, UUID_OVERLOAD),
]


@pytest.mark.parametrize("value, error, text", REFUSED, ids=[repr(v)[:12] for v, _, _ in REFUSED])
def test_uuid_setter_refusals_leave_the_field_unchanged(value, error, text):
    u = uuid(range(16))
    raises_exactly(error, text, ext.UUID_uuid, u, value)
    assert list(u.uuid()) == list(range(16))


def test_uuid_setter_copies_a_wrapped_array():
    u, v = uuid([1] * 16), uuid(range(16))
    ext.UUID_uuid(u, ext.UUID_uuid(v))
    assert list(u.uuid()) == list(v.uuid()) == list(range(16))
    ext.UUID_uuid(u, ext.UUID_uuid(u))
    assert list(u.uuid()) == list(range(16))
    a = ga.uint8_t_16_array([4] * 16)
    u.uuid(a)
    a[0] = 0
    assert list(a) == [0] + [4] * 15 and list(u.uuid()) == [4] * 16


def test_array_class_constructor_texts():
    single = "in method 'new_uint8_t_16_array', argument 1 of type '%s const &'" % ARRAY
    raises_exactly(TypeError, single, ext.new_uint8_t_16_array, [0] * 15)
    raises_exactly(ValueError, "invalid null reference " + single, ext.new_uint8_t_16_array, None)
    text = overload("new_uint8_t_16_array", "%s::array()" % ARRAY, "%s::array(%s const &)" % (ARRAY, ARRAY))
    for value in ([256] * 16, ["a"] * 16, 3.0):
        raises_exactly(TypeError, text, ext.new_uint8_t_16_array, value)
    copy = ga.uint8_t_16_array(uuid(range(16)).uuid())
    assert list(copy) == list(range(16))


def test_array_indexes_slices_and_deletion():
    a = ga.uint8_t_16_array(list(range(16)))
    assert (a[0], a[-1], a[-16]) == (0, 15, 0)
    for index in (16, -17, 2**40):
        with pytest.raises(IndexError, match="^index out of range$"):
            a[index]
        with pytest.raises(IndexError, match="^index out of range$"):
            a[index] = 1
    assert list(a[:]) == list(range(16)) and list(a[::-1]) == list(range(15, -1, -1))
    get_text = "std::array object only supports getting a slice that is the size of the array"
    set_text = "std::array object only supports setting a slice that is the size of the array"
    for piece in (slice(1, 3), slice(0, 15), slice(None, None, 2), slice(1, None)):
        raises_exactly(ValueError, get_text, a.__getitem__, piece)
        raises_exactly(ValueError, set_text, a.__setitem__, piece, [7] * 16)
    a[::-1] = list(range(16))
    assert list(a) == list(range(15, -1, -1))
    a[:] = bytes(16)
    assert list(a) == [0] * 16
    with pytest.raises(TypeError):
        a[:] = [1] * 15
    for delete in (lambda: a.__delitem__(0), lambda: a.__delitem__(slice(0, 16)),
                   lambda: ext.uint8_t_16_array___delslice__(a, 0, 1)):
        raises_exactly(ValueError, "std::array object does not support item deletion", delete)
    assert list(a) == [0] * 16 and len(a) == 16
    b = ga.uint8_t_16_array([3] * 16)
    a.swap(b)
    assert (list(a), list(b)) == ([3] * 16, [0] * 16)
    assert (a.front(), a.back(), a.size()) == (3, 3, 16)
    with pytest.raises(TypeError, match="^Wrong number or type of arguments for overloaded function "
                                        "'uint8_t_16_array___setitem__'"):
        a[0] = 256
    assert a[0] == 3


# ---------------------------------------------------------------------------
# The other fields

def test_status_is_int8_and_flags_are_bool_only():
    s = ga.GoalStatus()
    for value, stored in [(127, 127), (-128, -128), (True, 1), (-1, -1)]:
        s.status(value)
        assert s.status() == stored
    text = overload("GoalStatus_status", "action_msgs::msg::GoalStatus::status(int8_t)",
                    "action_msgs::msg::GoalStatus::status() const")
    for value in (128, -129, 1.0, "1", None):
        raises_exactly(TypeError, text, ext.GoalStatus_status, s, value)
    assert s.status() == -1

    q, r = ga.GetCurrentAction_Request(), ga.GetCurrentAction_Response()
    assert (q.dummy(), r.success()) == (False, False)
    for message, kind, field in [(q, "GetCurrentAction_Request", "dummy"),
                                 (r, "GetCurrentAction_Response", "success")]:
        accessor = getattr(ext, "%s_%s" % (kind, field))
        accessor(message, True)
        assert accessor(message) is True
        prototype = "zandrel_msgs::srv::%s::%s" % (kind, field)
        for value in (1, 0, None, 1.0):
            raises_exactly(TypeError, overload("%s_%s" % (kind, field), prototype + "(bool)", prototype + "() const"),
                           accessor, message, value)
        assert accessor(message) is True


def test_reply_strings():
    r = ga.GetCurrentAction_Response()
    for field in ("action_name", "status_description"):
        accessor = getattr(ext, "GetCurrentAction_Response_" + field)
        accessor(r, "n\u00e4me \u2603")
        assert accessor(r) == "n\u00e4me \u2603"
        raises_exactly(ValueError, "invalid null reference in method 'GetCurrentAction_Response_%s', argument 2 of "
                       "type 'std::string const &'" % field, accessor, r, None)
        with pytest.raises(TypeError, match="^Wrong number or type"):
            accessor(r, b"bytes")
        assert accessor(r) == "n\u00e4me \u2603"


def test_nested_messages_are_copied_in_and_viewed_out():
    s = ga.GoalStatus()
    gi = goal_info(first_byte=8, sec=3, nanosec=4)
    ext.GoalStatus_goal_info(s, gi)
    assert s.goal_info() == gi == goal_info(first_byte=8, sec=3, nanosec=4)
    ext.GoalStatus_goal_info(s, ext.GoalStatus_goal_info(s))
    assert s.goal_info() == gi

    r, q = reply(), reply()
    ext.GetCurrentAction_Response_goal_status(r, ext.GetCurrentAction_Response_goal_status(q))
    ext.GoalStatus_status(ext.GetCurrentAction_Response_goal_status(r), 6)
    assert (r.goal_status().status(), q.goal_status().status()) == (6, 2)
    raises_exactly(TypeError, overload(
        "GetCurrentAction_Response_goal_status",
        "zandrel_msgs::srv::GetCurrentAction_Response::goal_status(action_msgs::msg::GoalStatus const &)",
        "zandrel_msgs::srv::GetCurrentAction_Response::goal_status() const"),
        ext.GetCurrentAction_Response_goal_status, r, None)
    raises_exactly(TypeError, overload(
        "GoalStatus_goal_info", "action_msgs::msg::GoalStatus::goal_info(action_msgs::msg::GoalInfo const &)",
        "action_msgs::msg::GoalStatus::goal_info(action_msgs::msg::GoalInfo &&)",
        "action_msgs::msg::GoalStatus::goal_info() const"),
        ext.GoalStatus_goal_info, s, ga.UUID())

    # A Time of another module is the one Time of the process.
    stamp = ms.new_Time()
    ms.Time_sec(stamp, 42)
    ext.GoalInfo_stamp(gi, stamp)
    ms.Time_sec(stamp, 0)
    assert gi.stamp().sec() == 42


def test_status_list_copies_a_list_and_moves_a_vector():
    a = ga.GoalStatusArray()
    s1, s2 = goal_status(1), goal_status(2)
    ext.GoalStatusArray_status_list(a, [s1, s2])
    s1.status(9)
    assert [s.status() for s in a.status_list()] == [1, 2]

    single = "in method 'GoalStatusArray_status_list', argument 2 of type '%s const &'" % STATUS_VECTOR
    raises_exactly(TypeError, single, ext.GoalStatusArray_status_list, a, [s1, None])
    raises_exactly(ValueError, "invalid null reference " + single, ext.GoalStatusArray_status_list, a, None)
    raises_exactly(TypeError, overload("GoalStatusArray_status_list",
                                       "action_msgs::msg::GoalStatusArray::status_list(%s const &)" % STATUS_VECTOR,
                                       "action_msgs::msg::GoalStatusArray::status_list(%s &&)" % STATUS_VECTOR,
                                       "action_msgs::msg::GoalStatusArray::status_list()"),
                   ext.GoalStatusArray_status_list, a, [s1, 5])
    assert len(a.status_list()) == 2

    v = ga.GoalStatus_vector([s1, s2, s1])
    ext.GoalStatusArray_status_list(a, v)
    assert (len(v), len(a.status_list())) == (0, 3)
    b = ga.GoalStatusArray()
    ext.GoalStatusArray_status_list(b, ext.GoalStatusArray_status_list(a))
    assert (len(a.status_list()), len(b.status_list())) == (0, 3)
    ext.GoalStatusArray_status_list(b, ext.GoalStatusArray_status_list(b))
    assert len(b.status_list()) == 3


def test_status_vector_elements_keep_the_vector_alive():
    result = run_python("""
        import gc
        import get_current_action_py as ga
        s = ga.GoalStatus()
        s.status(5)
        a = ga.GoalStatusArray()
        a.status_list([s, s])
        v = ga.GoalStatus_vector(a.status_list())
        elements = [v[0], v.front(), v.back()]
        del v
        gc.collect()
        print([e.status() for e in elements])
    """)
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == "[5, 5, 5]"


# ---------------------------------------------------------------------------
# Equality

EQUALITY = [
    ("UUID", lambda: uuid([0] * 16), lambda: ga.UUID(), True),
    ("UUID", lambda: uuid([0] * 15 + [1]), lambda: ga.UUID(), False),
    ("GoalInfo", lambda: goal_info(1, 5, 6), lambda: goal_info(2, 5, 6), False),
    ("GoalInfo", lambda: goal_info(1, 5, 6), lambda: goal_info(1, 5, 7), False),
    ("GoalInfo", lambda: goal_info(1, 5, 6), lambda: goal_info(1, 5, 6), True),
    ("GoalStatus", lambda: goal_status(-128), lambda: goal_status(-128), True),
    ("GoalStatus", lambda: goal_status(127), lambda: goal_status(-1), False),
    ("GoalStatusArray", lambda: ga.GoalStatusArray(), lambda: _array(ga.GoalStatus()), False),
    ("GoalStatusArray", lambda: _array(goal_status(1), goal_status(2)), lambda: _array(goal_status(2), goal_status(1)),
     False),
    ("GoalStatusArray", lambda: _array(goal_status(1), goal_status(2)), lambda: _array(goal_status(1), goal_status(2)),
     True),
    ("GetCurrentAction_Request", lambda: ga.GetCurrentAction_Request(), lambda: ga.GetCurrentAction_Request(), True),
    ("GetCurrentAction_Response", lambda: reply(), lambda: reply(description="done"), False),
    ("GetCurrentAction_Response", lambda: reply(), lambda: reply(success=False), False),
    ("GetCurrentAction_Response", lambda: reply(), lambda: reply(), True),
]


def _array(*statuses):
    a = ga.GoalStatusArray()
    a.status_list(list(statuses))
    return a


@pytest.mark.parametrize("kind, left, right, equal", EQUALITY, ids=[e[0] for e in EQUALITY])
def test_equality(kind, left, right, equal):
    a, b = left(), right()
    assert getattr(ext, kind + "___eq__")(a, b) is equal
    assert getattr(ext, kind + "___ne__")(a, b) is (not equal)
    assert getattr(ext, kind + "___eq__")(a, getattr(ext, "new_" + kind)(a)) is True
    assert getattr(ext, kind + "___eq__")(a, None) is NotImplemented
    assert getattr(ext, kind + "___eq__")(a, 5) is NotImplemented


def test_defaults():
    assert list(ga.UUID().uuid()) == [0] * 16
    s = ga.GoalStatus()
    assert (s.goal_info().stamp().sec(), s.goal_info().stamp().nanosec(), s.status()) == (0, 0, 0)
    assert s.goal_info().goal_id() == ga.UUID()
    r = ga.GetCurrentAction_Response()
    assert (r.success(), r.action_name(), r.status_description()) == (False, "", "")
    assert r.goal_status() == ga.GoalStatus()
    raises_exactly(TypeError, overload(
        "new_GetCurrentAction_Response", "zandrel_msgs::srv::GetCurrentAction_Response::GetCurrentAction_Response()",
        "zandrel_msgs::srv::GetCurrentAction_Response::GetCurrentAction_Response("
        "zandrel_msgs::srv::GetCurrentAction_Response const &)",
        "zandrel_msgs::srv::GetCurrentAction_Response::GetCurrentAction_Response("
        "zandrel_msgs::srv::GetCurrentAction_Response &&)"),
        ext.new_GetCurrentAction_Response, ga.GetCurrentAction_Request())
    raises_exactly(TypeError, overload("new_UUID", "unique_identifier_msgs::msg::UUID::UUID()",
                                       "unique_identifier_msgs::msg::UUID::UUID(unique_identifier_msgs::msg::UUID "
                                       "const &)",
                                       "unique_identifier_msgs::msg::UUID::UUID(unique_identifier_msgs::msg::UUID &&)"),
                   ext.new_UUID, None)


# ---------------------------------------------------------------------------
# Support classes

SAMPLES = [
    ("UUID", lambda: uuid(range(200, 216))),
    ("GoalInfo", lambda: goal_info(255, -1, 999999999)),
    ("GoalStatus", lambda: goal_status(-128, first_byte=17, sec=2**31 - 1)),
    ("GoalStatusArray", lambda: _array(goal_status(1), goal_status(-2, sec=-5), goal_status(127, first_byte=3))),
    ("GoalStatusArray", ga.GoalStatusArray),
    ("GetCurrentAction_Request", lambda: _request(True)),
    ("GetCurrentAction_Response", lambda: reply(name="p\u00e4ck", description="")),
    ("GetCurrentAction_Response", ga.GetCurrentAction_Response),
]


def _request(dummy):
    q = ga.GetCurrentAction_Request()
    q.dummy(dummy)
    return q


@pytest.mark.parametrize("rep", [XCDR, XCDR2], ids=["XCDR1", "XCDR2"])
@pytest.mark.parametrize("kind, build", SAMPLES, ids=[k for k, _ in SAMPLES])
def test_round_trip_through_the_stand_in_support_classes(kind, build, rep):
    r = round_trip(ga, kind, build(), rep, capacity=512)
    support, payload = r.support, r.payload
    assert payload.get_data()[:2] == (b"\x00\x01" if rep == XCDR else b"\x00\x09")
    assert payload.length <= r.size
    # A sample from create_data serves every operation and is freed once.
    sample = support.create_data()
    assert support.deserialize(payload, sample) is True
    again = fds.SerializedPayload_t(512)
    assert support.serialize(sample, again, representation(rep)) is True
    assert again.get_data() == payload.get_data()
    assert type(support.compute_key(sample, fds.InstanceHandle_t())) is bool
    assert support.delete_data(sample) is None
    with pytest.raises(TypeError):
        support.delete_data(sample)


def test_support_argument_texts():
    goal_status_support = ext.new_GoalStatusPubSubType()
    payload = fds.SerializedPayload_t(64)
    raises_exactly(TypeError, "in method 'GoalStatusPubSubType_serialize', argument 2 of type 'void const *const'",
                   ext.GoalStatusPubSubType_serialize, goal_status_support, ga.GoalInfo(), payload, representation(0))
    assert ext.GoalInfoPubSubType_serialize(ext.new_GoalInfoPubSubType(), ga.GoalInfo(), payload,
                                            representation(0)) is True
    uuid_support = ext.new_UUIDPubSubType()
    raises_exactly(TypeError, "in method 'UUIDPubSubType_serialize', argument 4 of type "
                   "'eprosima::fastdds::dds::DataRepresentationId_t'",
                   ext.UUIDPubSubType_serialize, uuid_support, ga.UUID(), payload, 0)
    raises_exactly(TypeError, "in method 'UUIDPubSubType_serialize', argument 1 of type "
                   "'unique_identifier_msgs::msg::UUIDPubSubType *'",
                   ext.UUIDPubSubType_serialize, goal_status_support, ga.UUID(), payload, representation(0))
    raises_exactly(TypeError, "in method 'GetCurrentAction_ResponsePubSubType_is_plain', argument 1 of type "
                   "'zandrel_msgs::srv::GetCurrentAction_ResponsePubSubType const *'",
                   ext.GetCurrentAction_ResponsePubSubType_is_plain, uuid_support, representation(0))
    handle = fds.InstanceHandle_t()
    raises_exactly(TypeError, overload(
        "UUIDPubSubType_compute_key",
        *["unique_identifier_msgs::msg::UUIDPubSubType::compute_key(%s)" % args for args in (
            "eprosima::fastdds::rtps::SerializedPayload_t &,eprosima::fastdds::rtps::InstanceHandle_t &,bool",
            "eprosima::fastdds::rtps::SerializedPayload_t &,eprosima::fastdds::rtps::InstanceHandle_t &",
            "void const *const,eprosima::fastdds::rtps::InstanceHandle_t &,bool",
            "void const *const,eprosima::fastdds::rtps::InstanceHandle_t &")]),
        ext.UUIDPubSubType_compute_key, uuid_support, payload, handle, 1)
    raises_exactly(IndexError, "index out of range", ext.GoalStatusSeq___getitem__, ext.new_GoalStatusSeq(), 0)


@pytest.mark.skipif(INSTRUMENTED, reason="a sanitizer's allocator keeps freed memory")
def test_a_refused_sequence_leaves_no_array_behind():
    # 400000 lost arrays would be more than 12 MB.
    assert resident_growth("""
        import get_current_action_py as ga
        u = ga.UUID()
        short = [0] * 15
    """, "u.uuid(short)", 400000) < 4 * 1024
