"""_pellux_cmd_py and _locomotion_cmd_py: the PelluxCmd commands, the combined
LocomotionCmd over them, and the objects the two modules share."""

import math

import pytest

import _locomotion_cmd_py as lx
import _pellux_cmd_py as px
import locomotion_cmd_py  # noqa: F401  (the proxy classes free what the flat functions make)
import pellux_cmd_py  # noqa: F401
from conftest import XCDR, XCDR2, arg_text, fds, raises_exactly, representation, round_trip, run_python

NS = "zandrel_msgs::msg::"
PELLUX = ["VelocitySourceCmd", "VelocityCmd", "RobotStandPoseCmd", "WholeBodyFsmStateChangeCmd",
          "UpperBodyFsmStateChangeCmd"]
DOUBLES = {"VelocityCmd": ["vx", "vy", "yaw", "duration"], "RobotStandPoseCmd": ["delta_z", "delta_pitch", "delta_yaw"]}
CODES = {"VelocitySourceCmd": "desired_source", "WholeBodyFsmStateChangeCmd": "desired_state",
         "UpperBodyFsmStateChangeCmd": "desired_state"}


def overload(function, prototypes):
    return ("Wrong number or type of arguments for overloaded function '%s'.\n"
            "  Possible C/C++ prototypes are:\n" % function + "".join("    %s\n" % p for p in prototypes))


def accessor_overload(type_name, field, value_type):
    return overload("%s_%s" % (type_name, field), ["%s%s::%s(%s)" % (NS, type_name, field, value_type),
                                                   "%s%s::%s() const" % (NS, type_name, field)])


def header(frame_id="", sec=0, nanosec=0, module=px):
    h = module.new_Header()
    module.Header_frame_id(h, frame_id)
    module.Time_sec(module.Header_stamp(h), sec)
    module.Time_nanosec(module.Header_stamp(h), nanosec)
    return h


def frame_id(message_header):
    return px.Header_frame_id(message_header)


def stamp(message_header):
    return px.Time_sec(px.Header_stamp(message_header)), px.Time_nanosec(px.Header_stamp(message_header))


def velocity(vx=0.3, frame="vel", module=px):
    v = module.new_VelocityCmd()
    module.VelocityCmd_header(v, header(frame, 4, 5, module))
    for field, value in zip(DOUBLES["VelocityCmd"], (vx, -1.5, 2.25, 0.0)):
        getattr(module, "VelocityCmd_" + field)(v, value)
    return v


def pose(frame="pose", module=px):
    p = module.new_RobotStandPoseCmd()
    module.RobotStandPoseCmd_header(p, header(frame, 6, 7, module))
    for field, value in zip(DOUBLES["RobotStandPoseCmd"], (0.125, -0.5, 3.0)):
        getattr(module, "RobotStandPoseCmd_" + field)(p, value)
    return p


def numbers(type_name, message, module=px):
    return [getattr(module, "%s_%s" % (type_name, f))(message) for f in DOUBLES[type_name]]


# -- defaults and copies ------------------------------------------------------------
def test_defaults():
    for type_name in PELLUX:
        m = getattr(px, "new_" + type_name)()
        h = getattr(px, type_name + "_header")(m)
        assert stamp(h) == (0, 0) and frame_id(h) == ""
        assert getattr(px, type_name + "___eq__")(m, getattr(px, "new_" + type_name)()) is True
    assert numbers("VelocityCmd", px.new_VelocityCmd()) == [0.0, 0.0, 0.0, 1.0]
    assert numbers("RobotStandPoseCmd", px.new_RobotStandPoseCmd()) == [0.0, 0.0, 0.0]
    for type_name, field in CODES.items():
        assert getattr(px, "%s_%s" % (type_name, field))(getattr(px, "new_" + type_name)()) == 0
    # The vel of a new LocomotionCmd is a default VelocityCmd too.
    command = lx.new_LocomotionCmd()
    assert numbers("VelocityCmd", lx.LocomotionCmd_vel(command)) == [0.0, 0.0, 0.0, 1.0]
    assert numbers("RobotStandPoseCmd", lx.LocomotionCmd_pose(command)) == [0.0, 0.0, 0.0]


def test_copy_keeps_a_zero_duration():
    v = velocity()
    assert px.VelocityCmd_duration(v) == 0.0
    copy = px.new_VelocityCmd(v)
    assert px.VelocityCmd_duration(copy) == 0.0 and px.VelocityCmd___eq__(copy, v) is True
    # Copies are independent of their source.
    px.VelocityCmd_vx(copy, 9.0)
    assert px.VelocityCmd_vx(v) == 0.3 and px.VelocityCmd___ne__(copy, v) is True

    command = lx.new_LocomotionCmd()
    lx.LocomotionCmd_vel(command, velocity())
    command_copy = lx.new_LocomotionCmd(command)
    assert px.VelocityCmd_duration(lx.LocomotionCmd_vel(command_copy)) == 0.0
    assert lx.LocomotionCmd___eq__(command_copy, command) is True
    # A copy moves nothing out of its source.
    assert frame_id(px.VelocityCmd_header(lx.LocomotionCmd_vel(command))) == "vel"


# -- number fields ------------------------------------------------------------------
@pytest.mark.parametrize("value, stored", [
    (2, 2.0), (True, 1.0), (-0.0, -0.0), (math.inf, math.inf), (2 ** 53 + 1, 9007199254740992.0),
    (1e300, 1e300), (float.fromhex("0x1.0000000000001p0"), float.fromhex("0x1.0000000000001p0")),
])
def test_double_fields_keep_binary64(value, stored):
    for type_name, fields in DOUBLES.items():
        m = getattr(px, "new_" + type_name)()
        for field in fields:
            accessor = getattr(px, "%s_%s" % (type_name, field))
            assert accessor(m, value) is None
            got = accessor(m)
            assert type(got) is float and got == stored and math.copysign(1, got) == math.copysign(1, stored)


@pytest.mark.parametrize("value", [10 ** 400, "1.0", None, b"1", 1j])
def test_double_fields_refuse(value):
    for type_name, fields in DOUBLES.items():
        m = getattr(px, "new_" + type_name)()
        for field in fields:
            accessor = getattr(px, "%s_%s" % (type_name, field))
            accessor(m, 0.75)
            raises_exactly(TypeError, accessor_overload(type_name, field, "double"), accessor, m, value)
            assert accessor(m) == 0.75


def test_nan_and_signed_zero_compare_like_ieee():
    v = px.new_VelocityCmd()
    px.VelocityCmd_yaw(v, math.nan)
    assert math.isnan(px.VelocityCmd_yaw(v))
    assert px.VelocityCmd___eq__(v, v) is False and px.VelocityCmd___ne__(v, v) is True
    a, b = px.new_VelocityCmd(), px.new_VelocityCmd()
    px.VelocityCmd_vx(a, -0.0)
    assert px.VelocityCmd___eq__(a, b) is True
    command = lx.new_LocomotionCmd()
    px.RobotStandPoseCmd_delta_yaw(lx.LocomotionCmd_pose(command), math.nan)
    assert lx.LocomotionCmd___eq__(command, command) is False


@pytest.mark.parametrize("value, stored", [(255, 255), (0, 0), (True, 1), (False, 0)])
def test_codes_accept_bytes(value, stored):
    for type_name, field in CODES.items():
        m = getattr(px, "new_" + type_name)()
        accessor = getattr(px, "%s_%s" % (type_name, field))
        accessor(m, value)
        assert type(accessor(m)) is int and accessor(m) == stored


@pytest.mark.parametrize("value", [256, -1, 1.0, "3", None, 2 ** 64])
def test_codes_refuse(value):
    for type_name, field in CODES.items():
        m = getattr(px, "new_" + type_name)()
        accessor = getattr(px, "%s_%s" % (type_name, field))
        accessor(m, 255)
        raises_exactly(TypeError, accessor_overload(type_name, field, "uint8_t"), accessor, m, value)
        assert accessor(m) == 255


def test_call_errors():
    raises_exactly(TypeError, accessor_overload("VelocityCmd", "duration", "double"), px.VelocityCmd_duration)
    raises_exactly(TypeError, "VelocityCmd_duration expected at most 2 arguments, got 3\nAdditional information:\n"
                   + accessor_overload("VelocityCmd", "duration", "double"),
                   px.VelocityCmd_duration, px.new_VelocityCmd(), 1.0, 2.0)
    # Two classes with the same fields are still distinct types.
    whole, upper = px.new_WholeBodyFsmStateChangeCmd(), px.new_UpperBodyFsmStateChangeCmd()
    assert px.WholeBodyFsmStateChangeCmd___eq__(whole, upper) is NotImplemented
    raises_exactly(TypeError, accessor_overload("UpperBodyFsmStateChangeCmd", "desired_state", "uint8_t"),
                   px.UpperBodyFsmStateChangeCmd_desired_state, whole)
    raises_exactly(TypeError, overload("new_UpperBodyFsmStateChangeCmd", [
        NS + "UpperBodyFsmStateChangeCmd::UpperBodyFsmStateChangeCmd()",
        NS + "UpperBodyFsmStateChangeCmd::UpperBodyFsmStateChangeCmd(%sUpperBodyFsmStateChangeCmd const &)" % NS,
        NS + "UpperBodyFsmStateChangeCmd::UpperBodyFsmStateChangeCmd(%sUpperBodyFsmStateChangeCmd &&)" % NS]),
        px.new_UpperBodyFsmStateChangeCmd, whole)
    raises_exactly(TypeError, arg_text("UpperBodyFsmStateChangeCmdPubSubType_serialize", 2, "void const *const"),
                   px.UpperBodyFsmStateChangeCmdPubSubType_serialize, px.new_UpperBodyFsmStateChangeCmdPubSubType(),
                   whole, fds.SerializedPayload_t(64), representation(XCDR))
    assert lx.LocomotionCmd___eq__(lx.new_LocomotionCmd(), px.new_VelocityCmd()) is NotImplemented


def test_header_is_copied_in_and_viewed_out():
    v, w = px.new_VelocityCmd(), px.new_VelocityCmd()
    h = header("odom", 1, 2)
    px.VelocityCmd_header(v, h)
    px.Header_frame_id(h, "changed")
    view = px.VelocityCmd_header(v)
    assert frame_id(view) == "odom" and stamp(view) == (1, 2)
    px.Header_frame_id(view, "through the view")
    assert frame_id(px.VelocityCmd_header(v)) == "through the view"
    # A view given to another message's setter is copied; its owner keeps it.
    px.VelocityCmd_header(w, view)
    assert frame_id(px.VelocityCmd_header(w)) == "through the view" == frame_id(view)
    # The LocomotionCmd header setter touches neither vel's nor pose's header.
    command = lx.new_LocomotionCmd()
    lx.LocomotionCmd_vel(command, velocity())
    lx.LocomotionCmd_header(command, h)
    assert frame_id(h) == "changed" and frame_id(lx.LocomotionCmd_header(command)) == "changed"
    assert frame_id(px.VelocityCmd_header(lx.LocomotionCmd_vel(command))) == "vel"
    assert frame_id(px.RobotStandPoseCmd_header(lx.LocomotionCmd_pose(command))) == ""


# -- LocomotionCmd: vel and pose are moved in ---------------------------------------------
VEL_PROTOTYPES = [NS + "LocomotionCmd::vel(%sVelocityCmd const &)" % NS, NS + "LocomotionCmd::vel(%sVelocityCmd &&)" % NS,
                  NS + "LocomotionCmd::vel() const"]


def test_setting_vel_and_pose_moves_the_argument():
    command = lx.new_LocomotionCmd()
    v, p = velocity(), pose()
    lx.LocomotionCmd_vel(command, v)
    lx.LocomotionCmd_pose(command, p)
    vel, pos = lx.LocomotionCmd_vel(command), lx.LocomotionCmd_pose(command)
    assert numbers("VelocityCmd", vel) == [0.3, -1.5, 2.25, 0.0] and frame_id(px.VelocityCmd_header(vel)) == "vel"
    assert numbers("RobotStandPoseCmd", pos) == [0.125, -0.5, 3.0]
    assert frame_id(px.RobotStandPoseCmd_header(pos)) == "pose"
    # The arguments keep their numbers and stamps, lose their frame_id and stay owned.
    assert numbers("VelocityCmd", v) == [0.3, -1.5, 2.25, 0.0] and v.own()
    assert stamp(px.VelocityCmd_header(v)) == (4, 5) and frame_id(px.VelocityCmd_header(v)) == ""
    assert stamp(px.RobotStandPoseCmd_header(p)) == (6, 7) and frame_id(px.RobotStandPoseCmd_header(p)) == ""

    # A view of another message's vel is moved from inside its owner.
    other = lx.new_LocomotionCmd()
    lx.LocomotionCmd_vel(other, lx.LocomotionCmd_vel(command))
    assert frame_id(px.VelocityCmd_header(lx.LocomotionCmd_vel(other))) == "vel"
    assert frame_id(px.VelocityCmd_header(lx.LocomotionCmd_vel(command))) == ""
    assert numbers("VelocityCmd", lx.LocomotionCmd_vel(command)) == [0.3, -1.5, 2.25, 0.0]
    # Its own pose given to itself: nothing lost.
    lx.LocomotionCmd_pose(command, lx.LocomotionCmd_pose(command))
    assert numbers("RobotStandPoseCmd", lx.LocomotionCmd_pose(command)) == [0.125, -0.5, 3.0]
    assert frame_id(px.RobotStandPoseCmd_header(lx.LocomotionCmd_pose(command))) == "pose"


@pytest.mark.parametrize("value", [[0.3], None, "pose", "header"])
def test_vel_refuses_other_values(value):
    command = lx.new_LocomotionCmd()
    value = {"pose": pose(), "header": header("x")}.get(value, value) if isinstance(value, str) else value
    raises_exactly(TypeError, overload("LocomotionCmd_vel", VEL_PROTOTYPES), lx.LocomotionCmd_vel, command, value)
    raises_exactly(TypeError, overload("LocomotionCmd_vel", VEL_PROTOTYPES), lx.LocomotionCmd_vel, value)


def test_locomotion_equality_reads_every_header():
    a, b = lx.new_LocomotionCmd(), lx.new_LocomotionCmd()
    px.Header_frame_id(px.RobotStandPoseCmd_header(lx.LocomotionCmd_pose(a)), "p")
    assert lx.LocomotionCmd___eq__(a, b) is False
    px.Header_frame_id(px.RobotStandPoseCmd_header(lx.LocomotionCmd_pose(b)), "p")
    assert lx.LocomotionCmd___eq__(a, b) is True
    px.Header_frame_id(lx.LocomotionCmd_header(b), "h")
    assert lx.LocomotionCmd___ne__(a, b) is True


# -- the two modules share the PelluxCmd types --------------------------------------
def test_pellux_objects_cross_modules():
    # From _pellux_cmd_py into _locomotion_cmd_py, and back.
    command = lx.new_LocomotionCmd()
    lx.LocomotionCmd_vel(command, velocity(0.7, "from pellux", px))
    vel = lx.LocomotionCmd_vel(command)
    assert px.VelocityCmd_vx(vel) == 0.7 and lx.VelocityCmd_vx(vel) == 0.7
    made_by_locomotion = velocity(0.9, "from locomotion", lx)
    px.VelocityCmd_vy(made_by_locomotion, 8.0)
    assert px.VelocityCmd___eq__(px.new_VelocityCmd(made_by_locomotion), made_by_locomotion) is True
    lx.LocomotionCmd_pose(command, pose("p", px))

    for ser, de, make in ((px, lx, px), (lx, px, lx)):
        support, other_support = ser.new_VelocityCmdPubSubType(), de.new_VelocityCmdPubSubType()
        payload = fds.SerializedPayload_t(128)
        # A support object of one module drives the other's functions; a view is a sample.
        assert de.VelocityCmdPubSubType_serialize(support, vel, payload, representation(XCDR2)) is True
        back = make.new_VelocityCmd()
        assert ser.VelocityCmdPubSubType_deserialize(other_support, payload, back) is True
        assert de.VelocityCmd___eq__(back, vel) is True
        sample = ser.VelocityCmdPubSubType_create_data(support)
        assert de.VelocityCmdPubSubType_deserialize(support, payload, sample) is True
        assert de.VelocityCmdPubSubType_delete_data(other_support, sample) is None
        sequence = make.new_VelocityCmdSeq(2)
        assert de.VelocityCmdSeq___len__(sequence) == 0
        assert fds.topic_data_type_get_name(support) == NS + "VelocityCmd"


def test_proxy_classes_cross_modules():
    # Which proxy class wraps a returned object depends on import order: run alone.
    result = run_python("""
        import locomotion_cmd_py as lp
        import pellux_cmd_py as pp
        v = pp.VelocityCmd()
        v.vx(0.5)
        c = lp.LocomotionCmd()
        c.vel(v)
        assert type(c.vel()) is pp.VelocityCmd and c.vel().vx() == 0.5
        assert lp.LocomotionCmd(c) == c
        s = lp.VelocityCmdSeq(3)
        assert len(s) == 0
        registered = lambda m: [k for k, v in vars(m).items() if isinstance(v, type) and hasattr(v, "thisown")]
        print(len(registered(pp)), len(registered(lp)))
    """)
    assert result.returncode == 0, result.stderr
    assert result.stdout.split() == ["29", "33"]


# -- sequences ------------------------------------------------------------------------
def test_sequences():
    for module, type_name in [(px, t) for t in PELLUX] + [(lx, "LocomotionCmd")]:
        seq = getattr(module, "new_%sSeq" % type_name)(4)
        assert getattr(module, "%sSeq___len__" % type_name)(seq) == 0
        raises_exactly(IndexError, "index out of range", getattr(module, "%sSeq___getitem__" % type_name), seq, 0)
        raises_exactly(OverflowError, arg_text("%sSeq___getitem__" % type_name, 2, "size_t"),
                       getattr(module, "%sSeq___getitem__" % type_name), seq, -1)
    seq_type = "eprosima::fastdds::dds::LoanableSequence< %sRobotStandPoseCmd,std::false_type >" % NS
    raises_exactly(TypeError, overload("new_RobotStandPoseCmdSeq", [
        seq_type + "::LoanableSequence()", seq_type + "::LoanableSequence(%s::size_type)" % seq_type,
        seq_type + "::LoanableSequence(%s const &)" % seq_type]), px.new_RobotStandPoseCmdSeq, px.new_VelocityCmdSeq())


# -- support classes: exact bytes and round trips in both representations ------------------
def filled(type_name, module=px):
    if type_name == "VelocityCmd":
        v = module.new_VelocityCmd()
        module.VelocityCmd_header(v, header("ab", 1, 2, module))
        for field, value in zip(DOUBLES["VelocityCmd"], (0.5, -1.0, 0.0)):
            getattr(module, "VelocityCmd_" + field)(v, value)
        return v
    if type_name == "RobotStandPoseCmd":
        return pose()
    if type_name == "LocomotionCmd":
        command = lx.new_LocomotionCmd()
        lx.LocomotionCmd_header(command, header("\u00fc", -3, 9))
        lx.LocomotionCmd_vel(command, velocity())
        lx.LocomotionCmd_pose(command, pose())
        return command
    m = getattr(module, "new_" + type_name)()
    getattr(module, type_name + "_header")(m, header("code", 8, 9))
    getattr(module, "%s_%s" % (type_name, CODES[type_name]))(m, 200)
    return m


# Encapsulation, then the header (stamp 1 s 2 ns, frame_id "ab"), padding to
# the doubles' alignment (8 in XCDR1, 4 in XCDR2), vx 0.5, vy -1.0, yaw 0.0
# and duration at its default 1.0; XCDR2 adds the DHEADERs of the appendable
# structures.
VELOCITY_BYTES = {
    XCDR: "00010000" "01000000" "02000000" "03000000616200" "00"
          "000000000000e03f" "000000000000f0bf" "0000000000000000" "000000000000f03f",
    XCDR2: "00090000" "38000000" "13000000" "08000000" "01000000" "02000000" "03000000616200" "00"
           "000000000000e03f" "000000000000f0bf" "0000000000000000" "000000000000f03f",
}


@pytest.mark.parametrize("rep", [XCDR, XCDR2])
def test_velocity_bytes(rep):
    support = px.new_VelocityCmdPubSubType()
    payload = fds.SerializedPayload_t(128)
    assert px.VelocityCmdPubSubType_serialize(support, filled("VelocityCmd"), payload, representation(rep)) is True
    assert payload.get_data().hex() == VELOCITY_BYTES[rep]


@pytest.mark.parametrize("rep", [XCDR, XCDR2])
@pytest.mark.parametrize("module, type_name", [(px, t) for t in PELLUX] + [(lx, t) for t in PELLUX + ["LocomotionCmd"]])
def test_round_trip(module, type_name, rep):
    message = filled(type_name)
    back = getattr(module, "new_" + type_name)()
    assert getattr(module, type_name + "___eq__")(back, message) is False
    # One byte short of the size fails cleanly, in either direction; only XCDR1
    # data that ends where a last one-byte member begins is whole: an older
    # version of the type, whose missing member takes its default.
    r = round_trip(module, type_name, message, rep, into=back, cut=True)
    assert r.length == r.size
    older = rep == XCDR and type_name in ("VelocitySourceCmd", "WholeBodyFsmStateChangeCmd", "UpperBodyFsmStateChangeCmd")
    assert r.cut_deserialized is older
    assert fds.topic_data_type_get_name(r.support) == NS + type_name
    assert r.call("register_type_object_representation") is None
