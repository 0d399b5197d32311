"""_policy_service_py, _load_map_py and _set_mode_py: request/response pairs
of plain values; the last two bind no common type and no vector class."""

import math

import pytest

import _load_map_py as lm
import _motor_service_py as ms
import _policy_service_py as ps
import _set_mode_py as sm
import load_map_py  # noqa: F401  (the proxy classes free what the flat functions make)
import policy_service_py  # noqa: F401
import set_mode_py  # noqa: F401
from conftest import XCDR, XCDR2, arg_text, fds, null_text, raises_exactly, representation, round_trip

SRV = "zandrel_msgs::srv::"


def overload(function, prototypes):
    return ("Wrong number or type of arguments for overloaded function '%s'.\n"
            "  Possible C/C++ prototypes are:\n" % function + "".join("    %s\n" % p for p in prototypes))


def accessor_overload(type_name, field, value_type):
    return overload("%s_%s" % (type_name, field), ["%s%s::%s(%s)" % (SRV, type_name, field, value_type),
                                                   "%s%s::%s() const" % (SRV, type_name, field)])


# (module, type, field, declared value type) of every scalar or text field.
UINT8 = [(ps, "PolicyChange_Request", "whole_body_policy"), (ps, "PolicyChange_Request", "upper_body_policy"),
         (ps, "PolicyChange_Response", "result")]
UINT32 = [(lm, "LoadMap_Response", "result"), (sm, "SetMode_Response", "result")]
DOUBLES = [(lm, "LoadMap_Request", f) for f in ("x", "y", "z", "yaw")]
TEXTS = [(ps, "PolicyChange_Response", "err_msg"), (lm, "LoadMap_Request", "map_path"),
         (lm, "LoadMap_Response", "message"), (sm, "SetMode_Request", "mode"), (sm, "SetMode_Response", "message")]
TYPES = [(ps, "PolicyChange_Request"), (ps, "PolicyChange_Response"), (lm, "LoadMap_Request"),
         (lm, "LoadMap_Response"), (sm, "SetMode_Request"), (sm, "SetMode_Response")]


def accessor(module, type_name, field):
    return getattr(module, "%s_%s" % (type_name, field))


def new(module, type_name, *args):
    return getattr(module, "new_" + type_name)(*args)


def test_defaults():
    for module, type_name, field in UINT8 + UINT32:
        assert accessor(module, type_name, field)(new(module, type_name)) == 0
    for module, type_name, field in DOUBLES:
        got = accessor(module, type_name, field)(new(module, type_name))
        assert type(got) is float and got == 0.0
    for module, type_name, field in TEXTS:
        assert accessor(module, type_name, field)(new(module, type_name)) == ""
    assert sm.SetMode_Response_success(sm.new_SetMode_Response()) is False
    h = ps.PolicyChange_Request_header(ps.new_PolicyChange_Request())
    assert ps.Header_frame_id(h) == "" and ps.Time_sec(ps.Header_stamp(h)) == 0 == ps.Time_nanosec(ps.Header_stamp(h))
    for module, type_name in TYPES:
        assert getattr(module, type_name + "___eq__")(new(module, type_name), new(module, type_name)) is True


@pytest.mark.parametrize("kind, value, stored", [
    ("uint8", 255, 255), ("uint8", True, 1), ("uint8", 0, 0),
    ("uint32", 4294967295, 4294967295), ("uint32", True, 1),
    ("double", 3, 3.0), ("double", math.inf, math.inf), ("double", 2 ** 53 + 1, 9007199254740992.0),
])
def test_numbers_are_stored(kind, value, stored):
    fields = {"uint8": UINT8, "uint32": UINT32, "double": DOUBLES}[kind]
    for module, type_name, field in fields:
        m = new(module, type_name)
        assert accessor(module, type_name, field)(m, value) is None
        got = accessor(module, type_name, field)(m)
        assert type(got) is (float if kind == "double" else int) and got == stored


@pytest.mark.parametrize("kind, value", [
    ("uint8", 256), ("uint8", -1), ("uint8", 2.0), ("uint8", "3"), ("uint8", None),
    ("uint32", 2 ** 32), ("uint32", -1), ("uint32", 1.0), ("uint32", None),
    ("double", 10 ** 400), ("double", "1.0"), ("double", None),
])
def test_numbers_refuse_values_out_of_range(kind, value):
    fields, declared, kept = {"uint8": (UINT8, "uint8_t", 7), "uint32": (UINT32, "uint32_t", 7),
                              "double": (DOUBLES, "double", 0.5)}[kind]
    for module, type_name, field in fields:
        m = new(module, type_name)
        accessor(module, type_name, field)(m, kept)
        raises_exactly(TypeError, accessor_overload(type_name, field, declared),
                       accessor(module, type_name, field), m, value)
        assert accessor(module, type_name, field)(m) == kept


def test_success_takes_only_a_bool():
    r = sm.new_SetMode_Response()
    sm.SetMode_Response_success(r, True)
    assert sm.SetMode_Response_success(r) is True
    for value in (1, 0, 1.0, None):
        raises_exactly(TypeError, accessor_overload("SetMode_Response", "success", "bool"),
                       sm.SetMode_Response_success, r, value)
    assert sm.SetMode_Response_success(r) is True


@pytest.mark.parametrize("module, type_name, field", TEXTS)
def test_texts(module, type_name, field):
    m = new(module, type_name)
    get_set = accessor(module, type_name, field)
    for text in ("a\0b", "é", "/maps/none/there.yaml", ""):
        get_set(m, text)
        assert get_set(m) == text
    get_set(m, "kept")
    raises_exactly(ValueError, null_text("%s_%s" % (type_name, field), 2, "std::string const &"), get_set, m, None)
    for bad in (b"x", 1, "\udcff"):
        raises_exactly(TypeError, accessor_overload(type_name, field, "std::string const &"), get_set, m, bad)
    assert get_set(m) == "kept"


def test_text_bytes_that_are_no_utf8_read_back_escaped():
    support = lm.new_LoadMap_ResponsePubSubType()
    m = lm.new_LoadMap_Response()
    lm.LoadMap_Response_message(m, "A")
    payload = fds.SerializedPayload_t(64)
    assert lm.LoadMap_ResponsePubSubType_serialize(support, m, payload, representation(XCDR)) is True
    data = bytearray(payload.get_data())
    data[data.index(b"A\0")] = 0xFF
    bad = fds.SerializedPayload_t(64)
    bad.set_data(bytes(data))
    back = lm.new_LoadMap_Response()
    assert lm.LoadMap_ResponsePubSubType_deserialize(support, bad, back) is True
    assert lm.LoadMap_Response_message(back) == "\udcff"
    raises_exactly(TypeError, accessor_overload("LoadMap_Response", "message", "std::string const &"),
                   lm.LoadMap_Response_message, back, "\udcff")


def test_load_map_request_compares_like_ieee():
    a, b = lm.new_LoadMap_Request(), lm.new_LoadMap_Request()
    lm.LoadMap_Request_x(a, -0.0)
    assert lm.LoadMap_Request___eq__(a, b) is True and math.copysign(1, lm.LoadMap_Request_x(a)) == -1
    lm.LoadMap_Request_yaw(a, math.nan)
    assert lm.LoadMap_Request___eq__(a, a) is False and lm.LoadMap_Request___ne__(a, a) is True
    assert lm.LoadMap_Request___eq__(a, lm.new_LoadMap_Response()) is NotImplemented
    assert lm.LoadMap_Request___eq__(a, None) is NotImplemented


def test_copies_are_independent():
    for module, type_name, field in TEXTS:
        m = new(module, type_name)
        accessor(module, type_name, field)(m, "one")
        copy = new(module, type_name, m)
        assert getattr(module, type_name + "___eq__")(copy, m) is True
        accessor(module, type_name, field)(copy, "two")
        assert accessor(module, type_name, field)(m) == "one"
        assert getattr(module, type_name + "___ne__")(copy, m) is True


def test_responses_compare_every_field_in_order():
    a, b = sm.new_SetMode_Response(), sm.new_SetMode_Response()
    for setter, value in ((sm.SetMode_Response_message, "x"), (sm.SetMode_Response_result, 2),
                          (sm.SetMode_Response_success, True)):
        setter(a, value)
        assert sm.SetMode_Response___eq__(a, b) is False
        setter(b, value)
        assert sm.SetMode_Response___eq__(a, b) is True
    r, q = ps.new_PolicyChange_Request(), ps.new_PolicyChange_Request()
    ps.PolicyChange_Request_upper_body_policy(r, 1)
    assert ps.PolicyChange_Request___ne__(r, q) is True


def test_policy_header_is_copied_in_and_viewed_out():
    r1, r2 = ps.new_PolicyChange_Request(), ps.new_PolicyChange_Request()
    before = ps.new_PolicyChange_Request(r1)
    ps.Header_frame_id(ps.PolicyChange_Request_header(r1), "odom")
    assert ps.PolicyChange_Request___eq__(before, r1) is False
    ps.PolicyChange_Request_header(r2, ps.PolicyChange_Request_header(r1))
    assert ps.Header_frame_id(ps.PolicyChange_Request_header(r1)) == "odom"
    assert ps.Header___eq__(ps.PolicyChange_Request_header(r1), ps.PolicyChange_Request_header(r2)) is True
    # A Header made by another module is the same type.
    h = ms.new_Header()
    ms.Header_frame_id(h, "from motor")
    ps.PolicyChange_Request_header(r2, h)
    assert ms.Header_frame_id(ps.PolicyChange_Request_header(r2)) == "from motor"
    prototypes = [SRV + "PolicyChange_Request::header(std_msgs::msg::Header const &)",
                  SRV + "PolicyChange_Request::header() const"]
    for bad in (None, ps.new_Time(), ps.new_PolicyChange_Response()):
        raises_exactly(TypeError, overload("PolicyChange_Request_header", prototypes),
                       ps.PolicyChange_Request_header, r2, bad)
    raises_exactly(TypeError, overload("PolicyChange_Request_header", prototypes), ps.PolicyChange_Request_header)
    raises_exactly(TypeError, "PolicyChange_Request_header expected at most 2 arguments, got 3\n"
                   "Additional information:\n" + overload("PolicyChange_Request_header", prototypes),
                   ps.PolicyChange_Request_header, r2, h, h)


def test_modules_without_common_types():
    for module in (lm, sm):
        assert not [name for name in vars(module) if "Header" in name or "Time" in name or "_vector" in name]
    # Another module's message is no type of these modules.
    h = ms.new_Header()
    with pytest.raises(TypeError, match="overloaded function 'new_SetMode_Request'"):
        sm.new_SetMode_Request(h)
    raises_exactly(TypeError, arg_text("delete_SetMode_Request", 1, SRV + "SetMode_Request *"),
                   sm.delete_SetMode_Request, h)
    assert sm.SetMode_Request___eq__(sm.new_SetMode_Request(), h) is NotImplemented
    assert sm.SetMode_Request___eq__(sm.new_SetMode_Request(), sm.new_SetMode_Response()) is NotImplemented


@pytest.mark.parametrize("module, type_name", TYPES)
def test_sequences_and_foreign_samples(module, type_name):
    seq = getattr(module, "new_%sSeq" % type_name)(4)
    assert getattr(module, "%sSeq___len__" % type_name)(seq) == 0
    raises_exactly(IndexError, "index out of range", getattr(module, "%sSeq___getitem__" % type_name), seq, 0)
    foreign = [t for m, t in TYPES if m is module and t != type_name][0]
    support = getattr(module, "new_%sPubSubType" % type_name)()
    raises_exactly(TypeError, arg_text("%sPubSubType_serialize" % type_name, 2, "void const *const"),
                   getattr(module, "%sPubSubType_serialize" % type_name), support, new(module, foreign),
                   fds.SerializedPayload_t(64), representation(XCDR))


def filled(module, type_name):
    m = new(module, type_name)
    values = {"PolicyChange_Request": [("whole_body_policy", 255), ("upper_body_policy", 3)],
              "PolicyChange_Response": [("result", 200), ("err_msg", "failed: é")],
              "LoadMap_Request": [("map_path", "/maps/floor 2.pgm"), ("x", 1.5), ("y", -2.0), ("z", 1e-300),
                                  ("yaw", -0.0)],
              "LoadMap_Response": [("result", 4294967295), ("message", "loaded")],
              "SetMode_Request": [("mode", "walk")],
              "SetMode_Response": [("success", True), ("result", 7), ("message", "ok")]}[type_name]
    for field, value in values:
        accessor(module, type_name, field)(m, value)
    if type_name == "PolicyChange_Request":
        h = ps.PolicyChange_Request_header(m)
        ps.Header_frame_id(h, "base")
        ps.Time_nanosec(ps.Header_stamp(h), 999)
    return m


@pytest.mark.parametrize("rep", [XCDR, XCDR2])
@pytest.mark.parametrize("module, type_name", TYPES)
def test_round_trip(module, type_name, rep):
    r = round_trip(module, type_name, filled(module, type_name), rep, cut=True)
    assert r.length == r.size
    # XCDR1 data that ends where a last one-byte member begins is whole: an
    # older version of the type, whose missing member takes its default.
    older = rep == XCDR and type_name == "PolicyChange_Request"
    assert r.cut_deserialized is older


# Encapsulation, DHEADER (XCDR2), success, padding, result, then the text.
SET_MODE_RESPONSE_BYTES = {
    XCDR: "00010000" "01000000" "07000000" "030000006f6b00",
    XCDR2: "00090000" "0f000000" "01000000" "07000000" "030000006f6b00",
}


@pytest.mark.parametrize("rep", [XCDR, XCDR2])
def test_set_mode_response_bytes(rep):
    support = sm.new_SetMode_ResponsePubSubType()
    payload = fds.SerializedPayload_t(64)
    assert sm.SetMode_ResponsePubSubType_serialize(support, filled(sm, "SetMode_Response"), payload,
                                                   representation(rep)) is True
    assert payload.get_data().hex() == SET_MODE_RESPONSE_BYTES[rep]


ALL_TYPES = TYPES + [(ms, "zandrel_msgs::msg::" + t) for t in ("MotorCfgGroupCmd", "RobotMotorCfgGroupCmd")] + [
    (ms, SRV + t) for t in ("PIDParams", "MotorService_Response", "SetPIDBatch_Request", "SetMotorModeBatch_Request",
                            "MotorDebugBatch_Request")]


@pytest.mark.parametrize("module, qualified", [(m, t if "::" in t else SRV + t) for m, t in ALL_TYPES])
def test_sequence_and_compute_key_prototypes(module, qualified):
    name = qualified.split("::")[-1]
    seq = "eprosima::fastdds::dds::LoanableSequence< %s,std::false_type >" % qualified
    raises_exactly(TypeError, overload("new_%sSeq" % name, [
        seq + "::LoanableSequence()", seq + "::LoanableSequence(%s::size_type)" % seq,
        seq + "::LoanableSequence(%s const &)" % seq]), getattr(module, "new_%sSeq" % name), "4")
    key = qualified + "PubSubType::compute_key("
    payload, handle = "eprosima::fastdds::rtps::SerializedPayload_t &", "eprosima::fastdds::rtps::InstanceHandle_t &"
    support = getattr(module, "new_%sPubSubType" % name)()
    raises_exactly(TypeError, overload("%sPubSubType_compute_key" % name, [
        key + payload + "," + handle + ",bool)", key + payload + "," + handle + ")",
        key + "void const *const," + handle + ",bool)", key + "void const *const," + handle + ")"]),
        getattr(module, "%sPubSubType_compute_key" % name), support, None, None)
