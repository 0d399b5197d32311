"""_motor_service_py and _motor_cfg_service_py: the MotorGroupConfig block the
two share, the MotorService and MotorCfgService families, and the enumeration
MotorMode as plain ints."""

import math

import pytest

import _motor_cfg_service_py as mc
import _motor_service_py as ms
import motor_cfg_service_py  # noqa: F401  (the proxy classes free what the flat functions make)
import motor_service_py as msp
from conftest import XCDR, XCDR2, arg_text, fds, null_text, raises_exactly, representation, round_trip

MSG = "zandrel_msgs::msg::"
SRV = "zandrel_msgs::srv::"
GAINS = ["pos_kp", "pos_ki", "pos_kd", "pd_kp", "pd_kd"]
INT32 = (-2 ** 31, 2 ** 31 - 1)


def overload(function, prototypes):
    return ("Wrong number or type of arguments for overloaded function '%s'.\n"
            "  Possible C/C++ prototypes are:\n" % function + "".join("    %s\n" % p for p in prototypes))


def vector_of(element):
    return "std::vector< %s,std::allocator< %s > >" % (element, element)


MODE_PROTOTYPES = [MSG + "MotorCfgGroupCmd::mode(%sMotorMode)" % MSG, MSG + "MotorCfgGroupCmd::mode() const"]
MODES_PROTOTYPES = [SRV + "SetMotorModeBatch_Request::modes(%s const &)" % vector_of(MSG + "MotorMode"),
                    SRV + "SetMotorModeBatch_Request::modes()"]
GROUPS = vector_of(MSG + "MotorCfgGroupCmd")
GROUP_CMD_PROTOTYPES = [MSG + "RobotMotorCfgGroupCmd::group_cmd(%s const &)" % GROUPS,
                        MSG + "RobotMotorCfgGroupCmd::group_cmd(%s &&)" % GROUPS,
                        MSG + "RobotMotorCfgGroupCmd::group_cmd()"]
PIDS = vector_of(SRV + "PIDParams")
PID_PARAMS_PROTOTYPES = [SRV + "SetPIDBatch_Request::pid_params(%s const &)" % PIDS,
                         SRV + "SetPIDBatch_Request::pid_params(%s &&)" % PIDS,
                         SRV + "SetPIDBatch_Request::pid_params()"]
MODE_VECTOR = "std::vector< enum zandrel_msgs::msg::MotorMode >"


def group(name="arm", mode=1, gain=0.5, module=ms):
    g = module.new_MotorCfgGroupCmd()
    module.MotorCfgGroupCmd_group_name(g, name)
    module.MotorCfgGroupCmd_mode(g, mode)
    for i, field in enumerate(GAINS):
        getattr(module, "MotorCfgGroupCmd_" + field)(g, [gain + i, -gain])
    return g


def robot_cmd(frame="base", names=("arm", "leg"), module=ms):
    r = module.new_RobotMotorCfgGroupCmd()
    h = module.RobotMotorCfgGroupCmd_header(r)
    module.Header_frame_id(h, frame)
    module.Time_sec(module.Header_stamp(h), 7)
    module.RobotMotorCfgGroupCmd_group_cmd(r, [group(n, i, module=module) for i, n in enumerate(names)])
    extra = module.new_BaseDataType()
    module.BaseDataType_arg_int(extra, [1, -2])
    module.BaseDataType_arg_string(extra, ["x"])
    module.RobotMotorCfgGroupCmd_ex_data(r, [extra])
    return r


def names(r, module=ms):
    return [module.MotorCfgGroupCmd_group_name(g) for g in module.RobotMotorCfgGroupCmd_group_cmd(r)]


def pid(kp, ki=0.0, kd=0.0):
    p = ms.new_PIDParams()
    ms.PIDParams_kp(p, kp)
    ms.PIDParams_ki(p, ki)
    ms.PIDParams_kd(p, kd)
    return p


def gains(request):
    return [(ms.PIDParams_kp(p), ms.PIDParams_ki(p), ms.PIDParams_kd(p))
            for p in ms.SetPIDBatch_Request_pid_params(request)]


# -- MotorMode: module constants, the scalar field and the vector class -------------------
@pytest.mark.parametrize("module", [ms, mc])
def test_motor_mode_constants_are_plain_ints(module):
    modes = [(name, getattr(module, "MotorMode_" + name)) for name in ("DISABLE", "POSITION", "VELOCITY", "TORQUE", "PD")]
    assert [(n, type(v), v) for n, v in modes] == [(n, int, i) for i, (n, _) in enumerate(modes)]
    assert module.MotorCfgGroupCmd_mode(module.new_MotorCfgGroupCmd()) == module.MotorMode_DISABLE


@pytest.mark.parametrize("module", [ms, mc])
@pytest.mark.parametrize("value, stored", [(4, 4), (9, 9), (-1, -1), (True, 1), (INT32[0], INT32[0]),
                                           (INT32[1], INT32[1])])
def test_mode_stores_any_32_bit_value(module, value, stored):
    g = module.new_MotorCfgGroupCmd()
    assert module.MotorCfgGroupCmd_mode(g, value) is None
    got = module.MotorCfgGroupCmd_mode(g)
    assert type(got) is int and got == stored


@pytest.mark.parametrize("value", [2 ** 31, -2 ** 31 - 1, 2 ** 64, 1.0, "1", None])
def test_mode_refuses_what_is_not_a_32_bit_int(value):
    for module in (ms, mc):
        g = module.new_MotorCfgGroupCmd()
        module.MotorCfgGroupCmd_mode(g, 3)
        raises_exactly(TypeError, overload("MotorCfgGroupCmd_mode", MODE_PROTOTYPES),
                       module.MotorCfgGroupCmd_mode, g, value)
        assert module.MotorCfgGroupCmd_mode(g) == 3
    raises_exactly(TypeError, "MotorCfgGroupCmd_mode expected at most 2 arguments, got 3\nAdditional information:\n"
                   + overload("MotorCfgGroupCmd_mode", MODE_PROTOTYPES), ms.MotorCfgGroupCmd_mode, g, 1, 2)


@pytest.mark.parametrize("value, stored", [
    ([0, 4, 7, -1], [0, 4, 7, -1]), ((INT32[0], INT32[1]), list(INT32)), ([True, False], [1, 0]),
    (bytes([1, 3]), [1, 3]), (range(3), [0, 1, 2]), ([], []),
])
def test_modes_take_any_sequence_of_32_bit_ints(value, stored):
    r = ms.new_SetMotorModeBatch_Request()
    ms.SetMotorModeBatch_Request_modes(r, [2, 2, 2])
    assert ms.SetMotorModeBatch_Request_modes(r, value) is None
    view = ms.SetMotorModeBatch_Request_modes(r)
    assert list(view) == stored and all(type(v) is int for v in view)
    same = ms.new_SetMotorModeBatch_Request()
    ms.SetMotorModeBatch_Request_modes(same, stored)
    assert ms.SetMotorModeBatch_Request___eq__(r, same) is True


@pytest.mark.parametrize("value", [[1.0], ["1"], "13", [2 ** 31], [-2 ** 31 - 1], [1, None], 5,
                                   "int32_t_vector", "request"])
def test_modes_refuse_other_values(value):
    value = {"int32_t_vector": ms.new_int32_t_vector([1, 2]),
             "request": ms.new_SetMotorModeBatch_Request()}.get(value, value) if value in ("int32_t_vector",
                                                                                           "request") else value
    r = ms.new_SetMotorModeBatch_Request()
    ms.SetMotorModeBatch_Request_modes(r, [4, 9])
    raises_exactly(TypeError, overload("SetMotorModeBatch_Request_modes", MODES_PROTOTYPES),
                   ms.SetMotorModeBatch_Request_modes, r, value)
    assert list(ms.SetMotorModeBatch_Request_modes(r)) == [4, 9]


def test_modes_none_and_copies():
    r = ms.new_SetMotorModeBatch_Request()
    ms.SetMotorModeBatch_Request_modes(r, [1])
    raises_exactly(ValueError, null_text("SetMotorModeBatch_Request_modes", 2, vector_of(MSG + "MotorMode") + " const &"),
                   ms.SetMotorModeBatch_Request_modes, r, None)
    assert list(ms.SetMotorModeBatch_Request_modes(r)) == [1]
    # A vector is copied in: no setter of modes moves.
    v = msp.MotorMode_vector([1, 2])
    ms.SetMotorModeBatch_Request_modes(r, v)
    ms.MotorMode_vector_append(v, 3)
    assert list(ms.SetMotorModeBatch_Request_modes(r)) == [1, 2] and list(v) == [1, 2, 3]
    # The view of another message is copied; its owner keeps its values.
    other = ms.new_SetMotorModeBatch_Request()
    ms.SetMotorModeBatch_Request_modes(other, ms.SetMotorModeBatch_Request_modes(r))
    assert list(ms.SetMotorModeBatch_Request_modes(other)) == [1, 2] == list(ms.SetMotorModeBatch_Request_modes(r))
    # Changing the view changes the message.
    ms.MotorMode_vector_append(ms.SetMotorModeBatch_Request_modes(r), 2)
    assert list(ms.SetMotorModeBatch_Request_modes(r)) == [1, 2, 2]
    # The lengths of names and modes are free.
    ms.SetMotorModeBatch_Request_motor_names(r, ["a", "b", "c", "d"])
    assert ms.SetMotorModeBatch_Request___eq__(r, ms.new_SetMotorModeBatch_Request(r)) is True


def test_motor_mode_vector_elements():
    v = msp.MotorMode_vector()
    for value in (0, 4, 7, -1, INT32[0], INT32[1], True):
        ms.MotorMode_vector_append(v, value)
    assert list(v) == [0, 4, 7, -1, INT32[0], INT32[1], 1]
    assert ms.MotorMode_vector_pop(v) == 1 and ms.MotorMode_vector___getitem__(v, -1) == INT32[1]
    element = MODE_VECTOR + "::value_type const &"
    for function in ("MotorMode_vector_append", "MotorMode_vector_push_back"):
        raises_exactly(OverflowError, arg_text(function, 2, element), getattr(ms, function), v, 2 ** 31)
        raises_exactly(OverflowError, arg_text(function, 2, element), getattr(ms, function), v, -2 ** 31 - 1)
        raises_exactly(TypeError, arg_text(function, 2, element), getattr(ms, function), v, 1.5)
    with pytest.raises(TypeError, match="overloaded function 'MotorMode_vector___setitem__'"):
        ms.MotorMode_vector___setitem__(v, 0, 2 ** 31)
    assert list(v) == [0, 4, 7, -1, INT32[0], INT32[1]]
    assert list(msp.MotorMode_vector(2, 9)) == [9, 9] and list(msp.MotorMode_vector(v)) == list(v)
    assert list(ms.MotorMode_vector___getitem__(v, slice(1, 3))) == [4, 7]
    raises_exactly(IndexError, "index out of range", ms.MotorMode_vector___getitem__, v, 6)


# -- the rvalue setters: group_cmd and pid_params ------------------------------------------
def test_group_cmd_moves_a_wrapped_vector_and_copies_a_list():
    r = ms.new_RobotMotorCfgGroupCmd()
    owned = msp.MotorCfgGroupCmd_vector([group("a"), group("b")])
    ms.RobotMotorCfgGroupCmd_group_cmd(r, owned)
    assert names(r) == ["a", "b"]
    # The vector is emptied, still owned by its proxy and usable.
    assert len(owned) == 0 and owned.thisown
    ms.MotorCfgGroupCmd_vector_append(owned, group("c"))
    assert names(r) == ["a", "b"] and len(owned) == 1

    a, b = group("a", 2), group("b", 3)
    ms.RobotMotorCfgGroupCmd_group_cmd(r, (a, b))
    ms.MotorCfgGroupCmd_mode(a, 4)
    assert [ms.MotorCfgGroupCmd_mode(g) for g in ms.RobotMotorCfgGroupCmd_group_cmd(r)] == [2, 3]
    assert ms.MotorCfgGroupCmd_group_name(a) == "a" and len(ms.MotorCfgGroupCmd_pos_kp(a)) == 2


def test_group_cmd_moves_out_of_a_view():
    r1, r2 = robot_cmd(names=("x", "y")), ms.new_RobotMotorCfgGroupCmd()
    ms.RobotMotorCfgGroupCmd_group_cmd(r2, ms.RobotMotorCfgGroupCmd_group_cmd(r1))
    assert names(r2) == ["x", "y"] and names(r1) == []
    # r1 keeps everything else; a list given its own view keeps it.
    assert ms.Header_frame_id(ms.RobotMotorCfgGroupCmd_header(r1)) == "base"
    ms.RobotMotorCfgGroupCmd_group_cmd(r2, ms.RobotMotorCfgGroupCmd_group_cmd(r2))
    assert names(r2) == ["x", "y"]


def test_the_copy_setters_never_empty_their_argument():
    r1, r2 = robot_cmd(), ms.new_RobotMotorCfgGroupCmd()
    ms.RobotMotorCfgGroupCmd_ex_data(r2, ms.RobotMotorCfgGroupCmd_ex_data(r1))
    ms.RobotMotorCfgGroupCmd_header(r2, ms.RobotMotorCfgGroupCmd_header(r1))
    assert len(ms.RobotMotorCfgGroupCmd_ex_data(r1)) == 1 == len(ms.RobotMotorCfgGroupCmd_ex_data(r2))
    assert ms.Header_frame_id(ms.RobotMotorCfgGroupCmd_header(r1)) == "base"
    assert ms.Header_frame_id(ms.RobotMotorCfgGroupCmd_header(r2)) == "base"
    g = group("g")
    ms.MotorCfgGroupCmd_pd_kd(g, ms.MotorCfgGroupCmd_pos_kp(group("h", gain=2.0)))
    assert list(ms.MotorCfgGroupCmd_pd_kd(g)) == [2.0, -2.0]
    ms.MotorCfgGroupCmd_pos_kp(g, [1, 2.5])
    assert list(ms.MotorCfgGroupCmd_pos_kp(g)) == [1.0, 2.5]


@pytest.mark.parametrize("value", [None, [None]])
def test_group_cmd_refuses_none(value):
    r = robot_cmd()
    declared = GROUPS + " const &"
    if value is None:
        raises_exactly(ValueError, null_text("RobotMotorCfgGroupCmd_group_cmd", 2, declared),
                       ms.RobotMotorCfgGroupCmd_group_cmd, r, value)
    else:
        raises_exactly(TypeError, arg_text("RobotMotorCfgGroupCmd_group_cmd", 2, declared),
                       ms.RobotMotorCfgGroupCmd_group_cmd, r, [group("z"), None])
    assert names(r) == ["arm", "leg"]


@pytest.mark.parametrize("value", ["seq", "robot", 3, [1.0]])
def test_group_cmd_refuses_other_types(value):
    value = {"seq": ms.new_MotorCfgGroupCmdSeq(), "robot": [ms.new_RobotMotorCfgGroupCmd()]}.get(value, value) \
        if isinstance(value, str) else value
    r = robot_cmd()
    raises_exactly(TypeError, overload("RobotMotorCfgGroupCmd_group_cmd", GROUP_CMD_PROTOTYPES),
                   ms.RobotMotorCfgGroupCmd_group_cmd, r, value)
    assert names(r) == ["arm", "leg"]


def test_pid_params_moves_a_wrapped_vector_and_copies_a_list():
    r = ms.new_SetPIDBatch_Request()
    items = [pid(1.0, 2.0, 3.0), pid(4.0)]
    ms.SetPIDBatch_Request_pid_params(r, items)
    ms.PIDParams_kp(items[0], 9.0)
    assert gains(r) == [(1.0, 2.0, 3.0), (4.0, 0.0, 0.0)] and len(items) == 2

    owned = msp.PIDParams_vector([pid(5.0), pid(6.0), pid(7.0)])
    ms.SetPIDBatch_Request_pid_params(r, owned)
    assert [g[0] for g in gains(r)] == [5.0, 6.0, 7.0] and len(owned) == 0 and owned.thisown
    ms.PIDParams_vector_append(owned, pid(8.0))
    assert len(owned) == 1

    other = ms.new_SetPIDBatch_Request()
    ms.SetPIDBatch_Request_pid_params(other, ms.SetPIDBatch_Request_pid_params(r))
    assert [g[0] for g in gains(other)] == [5.0, 6.0, 7.0] and gains(r) == []
    ms.SetPIDBatch_Request_pid_params(other, ms.SetPIDBatch_Request_pid_params(other))
    assert [g[0] for g in gains(other)] == [5.0, 6.0, 7.0]

    raises_exactly(ValueError, null_text("SetPIDBatch_Request_pid_params", 2, PIDS + " const &"),
                   ms.SetPIDBatch_Request_pid_params, r, None)
    raises_exactly(TypeError, arg_text("SetPIDBatch_Request_pid_params", 2, PIDS + " const &"),
                   ms.SetPIDBatch_Request_pid_params, r, [pid(1.0), None])
    for bad in (pid(1.0), ms.new_PIDParamsSeq(), [ms.new_MotorService_Response()], [1.0], 3):
        raises_exactly(TypeError, overload("SetPIDBatch_Request_pid_params", PID_PARAMS_PROTOTYPES),
                       ms.SetPIDBatch_Request_pid_params, r, bad)
    assert gains(r) == []


def test_pid_params_elements_are_views_and_iteration_copies():
    r = ms.new_SetPIDBatch_Request()
    ms.SetPIDBatch_Request_pid_params(r, [pid(1.0), pid(2.0)])
    view = ms.SetPIDBatch_Request_pid_params(r)
    ms.PIDParams_kd(ms.PIDParams_vector___getitem__(view, 1), 0.25)
    assert gains(r)[1] == (2.0, 0.0, 0.25)
    for copy in view:
        ms.PIDParams_kp(copy, -1.0)
    assert [g[0] for g in gains(r)] == [1.0, 2.0]
    # NaN gains make requests unequal, also to themselves; 0.0 equals -0.0.
    ms.PIDParams_ki(ms.PIDParams_vector_front(view), math.nan)
    assert ms.SetPIDBatch_Request___eq__(r, r) is False
    assert ms.PIDParams___eq__(pid(0.0), pid(-0.0)) is True
    raises_exactly(IndexError, "index out of range", ms.PIDParams_vector_front, msp.PIDParams_vector())


# -- scalar fields of the service messages ------------------------------------------------
BYTE_FIELDS = [(ms, "MotorService_Response", "success"), (mc, "MotorCfgGroupReply", "result")]
TEXT_FIELDS = [(ms, "MotorService_Response", "message"), (mc, "MotorCfgGroupReply", "err_msg")]


@pytest.mark.parametrize("module, type_name, field", BYTE_FIELDS)
def test_byte_fields(module, type_name, field):
    m = getattr(module, "new_" + type_name)()
    accessor = getattr(module, "%s_%s" % (type_name, field))
    assert accessor(m) == 0
    for value, stored in ((255, 255), (200, 200), (True, 1)):
        accessor(m, value)
        assert type(accessor(m)) is int and accessor(m) == stored
    prototypes = [SRV + "%s::%s(uint8_t)" % (type_name, field), SRV + "%s::%s() const" % (type_name, field)]
    for bad in (256, -1, 2 ** 64, 1.0, "1", None):
        raises_exactly(TypeError, overload("%s_%s" % (type_name, field), prototypes), accessor, m, bad)
    assert accessor(m) == 1


@pytest.mark.parametrize("module, type_name, field", TEXT_FIELDS)
def test_text_fields(module, type_name, field):
    m = getattr(module, "new_" + type_name)()
    accessor = getattr(module, "%s_%s" % (type_name, field))
    assert accessor(m) == ""
    for text in ("a\0b", "é→", ""):
        accessor(m, text)
        assert accessor(m) == text
    accessor(m, "kept")
    raises_exactly(ValueError, null_text("%s_%s" % (type_name, field), 2, "std::string const &"), accessor, m, None)
    prototypes = [SRV + "%s::%s(std::string const &)" % (type_name, field), SRV + "%s::%s() const" % (type_name, field)]
    for bad in (b"x", 1, "\udcff"):
        raises_exactly(TypeError, overload("%s_%s" % (type_name, field), prototypes), accessor, m, bad)
    assert accessor(m) == "kept"


def test_pid_params_gains():
    p = ms.new_PIDParams()
    assert [ms.PIDParams_kp(p), ms.PIDParams_ki(p), ms.PIDParams_kd(p)] == [0.0, 0.0, 0.0]
    for value, stored in ((1, 1.0), (True, 1.0), (2 ** 53 + 1, 9007199254740992.0), (-math.inf, -math.inf)):
        ms.PIDParams_kp(p, value)
        assert type(ms.PIDParams_kp(p)) is float and ms.PIDParams_kp(p) == stored
    for bad in (10 ** 400, "1", None):
        raises_exactly(TypeError, overload("PIDParams_kp", [SRV + "PIDParams::kp(double)", SRV + "PIDParams::kp() const"]),
                       ms.PIDParams_kp, p, bad)
    assert ms.PIDParams___eq__(p, ms.new_MotorService_Response()) is NotImplemented
    assert ms.PIDParams___eq__(p, None) is NotImplemented


def test_motor_names_of_the_three_requests():
    for type_name in ("SetPIDBatch_Request", "SetMotorModeBatch_Request", "MotorDebugBatch_Request"):
        accessor = getattr(ms, type_name + "_motor_names")
        a, b = getattr(ms, "new_" + type_name)(), getattr(ms, "new_" + type_name)()
        assert len(accessor(a)) == 0
        accessor(a, "ab")
        assert list(accessor(a)) == ["a", "b"]
        accessor(b, accessor(a))
        assert list(accessor(a)) == ["a", "b"] == list(accessor(b))
        accessor(b, ["b", "a"])
        assert getattr(ms, type_name + "___eq__")(a, b) is False
        declared = "std::vector< std::string,std::allocator< std::string > > const &"
        raises_exactly(ValueError, null_text(type_name + "_motor_names", 2, declared), accessor, a, None)
        with pytest.raises(TypeError, match="overloaded function '%s_motor_names'" % type_name):
            accessor(a, ["a", b"b"])
        assert list(accessor(a)) == ["a", "b"]


# -- MotorCfgService ------------------------------------------------------------------------
def test_motor_cfgs_is_copied_in_and_viewed_out():
    q = mc.new_MotorCfgGroupRequest()
    cfg = mc.MotorCfgGroupRequest_motor_cfgs(q)
    assert mc.Header_frame_id(mc.RobotMotorCfgGroupCmd_header(cfg)) == ""
    assert mc.MotorCfgGroupRequest___eq__(q, mc.new_MotorCfgGroupRequest()) is True

    command = robot_cmd(module=mc)
    mc.MotorCfgGroupRequest_motor_cfgs(q, command)
    mc.RobotMotorCfgGroupCmd_group_cmd(command, [])
    assert names(mc.MotorCfgGroupRequest_motor_cfgs(q), mc) == ["arm", "leg"]

    # From another request's view: a copy; the other keeps its contents.
    other = mc.new_MotorCfgGroupRequest()
    mc.MotorCfgGroupRequest_motor_cfgs(other, mc.MotorCfgGroupRequest_motor_cfgs(q))
    assert names(mc.MotorCfgGroupRequest_motor_cfgs(q), mc) == ["arm", "leg"]
    mc.MotorCfgGroupRequest_motor_cfgs(q, mc.MotorCfgGroupRequest_motor_cfgs(q))
    assert mc.MotorCfgGroupRequest___eq__(q, other) is True

    # Changing the groups through the view changes the request.
    mc.RobotMotorCfgGroupCmd_group_cmd(mc.MotorCfgGroupRequest_motor_cfgs(q), [group("z", module=mc)])
    assert mc.MotorCfgGroupRequest___ne__(q, other) is True
    copy = mc.new_MotorCfgGroupRequest(q)
    assert mc.MotorCfgGroupRequest___eq__(copy, q) is True and names(mc.MotorCfgGroupRequest_motor_cfgs(q), mc) == ["z"]

    prototypes = [SRV + "MotorCfgGroupRequest::motor_cfgs(%sRobotMotorCfgGroupCmd const &)" % MSG,
                  SRV + "MotorCfgGroupRequest::motor_cfgs() const"]
    for bad in (None, mc.new_MotorCfgGroupCmd(), [command]):
        raises_exactly(TypeError, overload("MotorCfgGroupRequest_motor_cfgs", prototypes),
                       mc.MotorCfgGroupRequest_motor_cfgs, q, bad)


def test_reply_compares_result_then_text():
    a, b = mc.new_MotorCfgGroupReply(), mc.new_MotorCfgGroupReply()
    mc.MotorCfgGroupReply_err_msg(a, "x")
    assert mc.MotorCfgGroupReply___eq__(a, b) is False
    mc.MotorCfgGroupReply_err_msg(b, "x")
    mc.MotorCfgGroupReply_result(b, 3)
    assert mc.MotorCfgGroupReply___ne__(a, b) is True
    mc.MotorCfgGroupReply_result(a, 3)
    assert mc.MotorCfgGroupReply___eq__(a, b) is True


# -- the shared block crosses between the modules ------------------------------------------
@pytest.mark.parametrize("maker, taker", [(ms, mc), (mc, ms)])
def test_shared_types_cross_modules(maker, taker):
    made = robot_cmd(names=("m",), module=maker)
    r = taker.new_RobotMotorCfgGroupCmd(made)
    assert taker.RobotMotorCfgGroupCmd___eq__(r, made) is True
    taker.RobotMotorCfgGroupCmd_group_cmd(r, [group("g1", module=maker), group("g2", module=taker)])
    assert names(r, maker) == ["g1", "g2"]
    # A vector of one module moves into a message of the other.
    taker.RobotMotorCfgGroupCmd_group_cmd(r, maker.new_MotorCfgGroupCmd_vector([group("v", module=maker)]))
    assert names(r, taker) == ["v"]
    taker.RobotMotorCfgGroupCmd_ex_data(r, maker.RobotMotorCfgGroupCmd_ex_data(made))
    assert list(taker.BaseDataType_arg_int(taker.RobotMotorCfgGroupCmd_ex_data(r)[0])) == [1, -2]
    # Sequences, support objects and samples too.
    seq = maker.new_RobotMotorCfgGroupCmdSeq()
    assert taker.RobotMotorCfgGroupCmdSeq___len__(seq) == 0
    support = maker.new_RobotMotorCfgGroupCmdPubSubType()
    payload = fds.SerializedPayload_t(1024)
    assert taker.RobotMotorCfgGroupCmdPubSubType_serialize(support, r, payload, representation(XCDR2)) is True
    sample = taker.RobotMotorCfgGroupCmdPubSubType_create_data(support)
    assert maker.RobotMotorCfgGroupCmdPubSubType_deserialize(support, payload, sample) is True
    maker.RobotMotorCfgGroupCmdPubSubType_delete_data(support, sample)
    if taker is mc:
        q = mc.new_MotorCfgGroupRequest()
        mc.MotorCfgGroupRequest_motor_cfgs(q, made)
        assert names(mc.MotorCfgGroupRequest_motor_cfgs(q), ms) == ["m"]


def test_messages_of_the_other_type_are_refused():
    g, r = group(), robot_cmd()
    assert ms.MotorCfgGroupCmd___eq__(g, r) is NotImplemented
    assert ms.MotorCfgGroupCmd___eq__(g, ms.new_MotorCfgGroupCmd(g)) is True
    for constructor, wrong in ((ms.new_MotorCfgGroupCmd, None), (ms.new_MotorCfgGroupCmd, r),
                               (ms.new_RobotMotorCfgGroupCmd, g)):
        with pytest.raises(TypeError, match="overloaded function '%s'" % constructor.__name__):
            constructor(wrong)
    header_prototypes = [MSG + "RobotMotorCfgGroupCmd::header(std_msgs::msg::Header const &)",
                         MSG + "RobotMotorCfgGroupCmd::header() const"]
    for wrong in (None, r):
        raises_exactly(TypeError, overload("RobotMotorCfgGroupCmd_header", header_prototypes),
                       ms.RobotMotorCfgGroupCmd_header, r, wrong)
    assert ms.Header_frame_id(ms.RobotMotorCfgGroupCmd_header(r)) == "base"


def test_cfg_module_has_no_motor_service_functions():
    assert not [name for name in vars(mc) if "MotorMode_vector" in name or "PIDParams" in name]
    assert mc.MotorMode_PD == ms.MotorMode_PD == 4


# -- round trips through the stand-in support classes ---------------------------------------
def filled(module, type_name):
    m = getattr(module, "new_" + type_name)()
    if type_name == "MotorCfgGroupCmd":
        return group("grp", mode=-7, module=module)
    if type_name == "RobotMotorCfgGroupCmd":
        return robot_cmd(module=module)
    if type_name == "PIDParams":
        return pid(1.5, -2.0, 1e-300)
    if type_name == "MotorService_Response":
        ms.MotorService_Response_success(m, 200)
        ms.MotorService_Response_message(m, "done é")
    elif type_name == "SetPIDBatch_Request":
        ms.SetPIDBatch_Request_motor_names(m, ["j1", "j2", "j3"])
        ms.SetPIDBatch_Request_pid_params(m, [pid(1.0, 2.0, 3.0), pid(-0.0)])
    elif type_name == "SetMotorModeBatch_Request":
        ms.SetMotorModeBatch_Request_motor_names(m, ["j1"])
        ms.SetMotorModeBatch_Request_modes(m, [0, 4, 9, -1, INT32[0]])
    elif type_name == "MotorDebugBatch_Request":
        ms.MotorDebugBatch_Request_motor_names(m, ["a", "", "bc"])
    elif type_name == "MotorCfgGroupRequest":
        mc.MotorCfgGroupRequest_motor_cfgs(m, robot_cmd(module=mc))
    elif type_name == "MotorCfgGroupReply":
        mc.MotorCfgGroupReply_result(m, 255)
        mc.MotorCfgGroupReply_err_msg(m, "no such group")
    return m


ROUND_TRIP = ([(ms, t) for t in ("MotorCfgGroupCmd", "RobotMotorCfgGroupCmd", "PIDParams", "MotorService_Response",
                                 "SetPIDBatch_Request", "SetMotorModeBatch_Request", "MotorDebugBatch_Request")]
              + [(mc, t) for t in ("MotorCfgGroupCmd", "RobotMotorCfgGroupCmd", "MotorCfgGroupRequest",
                                   "MotorCfgGroupReply")])


@pytest.mark.parametrize("rep", [XCDR, XCDR2])
@pytest.mark.parametrize("module, type_name", ROUND_TRIP)
def test_round_trip(module, type_name, rep):
    r = round_trip(module, type_name, filled(module, type_name), rep, cut=True)
    # The calculated size is Fast CDR's: an empty sequence of doubles counts
    # its alignment in XCDR1.
    assert r.length <= r.size
    assert r.cut_deserialized is False


# Encapsulation, DHEADER (XCDR2), the two names, then the count and the int32
# values of modes, 9 and -1 among them: a mode is carried as its 32-bit value.
MODES_BYTES = {
    XCDR: "00010000" "01000000" "030000006a3100" "00" "03000000" "00000000" "09000000" "ffffffff",
    XCDR2: "00090000" "20000000" "0b000000" "01000000" "030000006a3100" "00"
           "03000000" "00000000" "09000000" "ffffffff",
}


@pytest.mark.parametrize("rep", [XCDR, XCDR2])
def test_mode_values_on_the_wire(rep):
    m = ms.new_SetMotorModeBatch_Request()
    ms.SetMotorModeBatch_Request_motor_names(m, ["j1"])
    ms.SetMotorModeBatch_Request_modes(m, [0, 9, -1])
    support = ms.new_SetMotorModeBatch_RequestPubSubType()
    payload = fds.SerializedPayload_t(128)
    assert ms.SetMotorModeBatch_RequestPubSubType_serialize(support, m, payload, representation(rep)) is True
    assert payload.get_data().hex() == MODES_BYTES[rep]
