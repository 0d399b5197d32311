"""_algorithm_state_py and _algorithm_cmd_py: their messages, vector classes
and support classes, and what they share with the other modules."""

import ctypes
import math

import pytest

import _algorithm_cmd_py as cx
import _algorithm_state_py as sx
import algorithm_cmd_py  # noqa: F401  (proxy classes: owned objects are freed when collected)
import algorithm_state_py  # noqa: F401
import module_layouts
from conftest import XCDR, XCDR2, arg_text, fds, null_text, raises_exactly, representation, round_trip, run_python

NAN = float("nan")


def overload_text(function, prototypes):
    return ("Wrong number or type of arguments for overloaded function '%s'.\n"
            "  Possible C/C++ prototypes are:\n" % function + "".join("    %s\n" % p for p in prototypes))


def items(module, vector_class, vector):
    """The elements of a wrapped vector, read through the flat functions."""
    size = getattr(module, vector_class + "_size")(vector)
    return [getattr(module, vector_class + "___getitem__")(vector, i) for i in range(size)]


def new(module, type_name, **fields):
    """A new message whose fields are set through the flat accessors."""
    message = getattr(module, "new_" + type_name)()
    for field, value in fields.items():
        getattr(module, "%s_%s" % (type_name, field))(message, value)
    return message


def header(module, sec, frame):
    h = module.new_Header()
    module.Time_sec(module.Header_stamp(h), sec)
    module.Header_frame_id(h, frame)
    return h


def base_data(module, ints=(), doubles=(), strings=()):
    return new(module, "BaseDataType", arg_int=list(ints), arg_double=list(doubles), arg_string=list(strings))


def pose3d(position, orientation=()):
    return new(sx, "NavigationPose3DState", position=list(position), orientation=list(orientation))


def position(pose):
    return items(sx, "double_vector", sx.NavigationPose3DState_position(pose))


def pose2d(x, y=0.0, yaw=0.0):
    return new(sx, "NavigationPose2DState", header=header(sx, 4, "odom"), x=x, y=y, theta_yaw=yaw,
               ex_data=[base_data(sx, [1], [0.5], ["a"])])


def samples():
    """A well-filled message of every type of the two families."""
    return {
        (sx, "NavigationPose3DState"): pose3d([1.0, 2.0, 3.0], [0.0, 0.0, 0.0, 1.0]),
        (sx, "NavigationTwist3DState"): new(sx, "NavigationTwist3DState", linear=[0.5], angular=[-0.25, 1e300]),
        (sx, "NavigationPose2DState"): pose2d(1.5, -2.0, math.pi),
        (sx, "Navigation2DPath"): new(sx, "Navigation2DPath", header=header(sx, -1, "map"),
                                      poses=[pose2d(1.0), pose2d(-1.0, 2.0)], ex_data=[base_data(sx)]),
        (sx, "NavigationOdometry"): new(sx, "NavigationOdometry", header=header(sx, 3, "base"),
                                        pose=pose3d([1.0], [2.0]),
                                        twist=new(sx, "NavigationTwist3DState", linear=[3.0]),
                                        covariance=[0.01] * 36, ex_data=[base_data(sx, [7], [], ["x", ""])]),
        (sx, "NavigationMapData"): new(sx, "NavigationMapData", header=header(sx, 9, "grid"), resolution=0.05,
                                       width=2, height=2, pose=pose3d([-1.0]), map_data=[-128, 0, 127],
                                       ex_data=[base_data(sx, doubles=[-0.0])]),
        (cx, "AlgorithmState"): new(cx, "AlgorithmState", header=header(cx, 7, "base_link"), name="planner",
                                    group_mask=255, stable_level=1, running_state=2,
                                    ex_data=[base_data(cx, [1, 2], [0.5])]),
        (cx, "AlgorithmCmd"): new(cx, "AlgorithmCmd", header=header(cx, 7, "base_link"), name="\u00fcber",
                                  cmd_state=3, group_mask=0xaa, input_args=[base_data(cx, strings=["go"])]),
        (cx, "NavigationPose3DCmd"): new(cx, "NavigationPose3DCmd", position=[1.0, 2.0, 3.0], orientation=[1.0]),
        (cx, "NavigationTwist3DCmd"): new(cx, "NavigationTwist3DCmd", linear=[], angular=[-1.0]),
        (cx, "NavigationPose2DCmd"): new(cx, "NavigationPose2DCmd", header=header(cx, 1, "odom"), x=1.0,
                                         y=float("inf"), theta_yaw=-0.5, ex_data=[base_data(cx, [3])]),
    }


SAMPLE_KEYS = list(samples())


def _id(key):
    return "%s.%s" % (key[0].__name__, key[1])


# -- tables ------------------------------------------------------------------------
@pytest.mark.parametrize("name, tuples, objects, none", [
    ("_algorithm_state_py", 273, 233, 9),
    ("_algorithm_cmd_py", 222, 182, 8),
])
def test_calling_form_counts(name, tuples, objects, none):
    # The whole table is checked entry by entry in test_module_tables.py.
    layout = next(m for m in module_layouts.MODULES if m.name == name)
    forms = [form for _, form in layout.method_table()]
    assert (forms.count("V"), forms.count("O"), forms.count("N")) == (tuples, objects, none)
    assert len(layout.conversions()) == {"_algorithm_state_py": 36, "_algorithm_cmd_py": 32}[name]


# -- int8_t_vector ----------------------------------------------------------------
def test_int8_vector_buffer_holds_signed_bytes():
    vector = sx.new_int8_t_vector()
    assert sx.int8_t_vector_get_buffer(vector) is None  # no storage yet
    sx.int8_t_vector_append(vector, -128)
    sx.int8_t_vector_push_back(vector, 127)
    pointer = sx.int8_t_vector_get_buffer(vector)
    assert "'int8_t *'" in repr(pointer) and not pointer.own()
    cells = (ctypes.c_int8 * 2).from_address(int(pointer))
    assert list(cells) == [-128, 127]
    cells[0] = -1
    assert items(sx, "int8_t_vector", vector) == [-1, 127]
    sx.int8_t_vector_clear(vector)
    assert sx.int8_t_vector_get_buffer(vector) == pointer  # emptied, the storage stays


def test_int8_vector_refuses_values_outside_its_range():
    vector = sx.new_int8_t_vector([1])
    raises_exactly(OverflowError, arg_text("int8_t_vector_append", 2, "std::vector< signed char >::value_type"),
                   sx.int8_t_vector_append, vector, 128)
    with pytest.raises(OverflowError):
        sx.int8_t_vector_push_back(vector, -129)
    with pytest.raises(TypeError):
        sx.int8_t_vector_append(vector, "x")
    with pytest.raises(TypeError):
        sx.new_int8_t_vector([0, 200])
    assert items(sx, "int8_t_vector", vector) == [1]


def test_int8_vector_buffer_errors():
    declared = "std::vector< int8_t > const *"
    raises_exactly(TypeError, arg_text("int8_t_vector_get_buffer", 1, declared),
                   sx.int8_t_vector_get_buffer, sx.new_double_vector())
    raises_exactly(ValueError, null_text("int8_t_vector_get_buffer", 1, declared), sx.int8_t_vector_get_buffer, None)


def test_map_data_of_a_default_map():
    cells = sx.NavigationMapData_map_data(sx.new_NavigationMapData())
    assert "'std::vector< int8_t > *'" in repr(cells) and sx.int8_t_vector_size(cells) == 0
    assert sx.int8_t_vector_get_buffer(cells) is None


@pytest.mark.parametrize("value, stored", [
    ([127, -128], [127, -128]),
    ((True, False), [1, 0]),
    (b"\x00\x7f", [0, 127]),
    (bytearray(b"\x05"), [5]),
    (sx.new_int8_t_vector([3, -3]), [3, -3]),
])
def test_map_data_takes_signed_bytes(value, stored):
    m = sx.new_NavigationMapData()
    sx.NavigationMapData_map_data(m, value)
    assert items(sx, "int8_t_vector", sx.NavigationMapData_map_data(m)) == stored


@pytest.mark.parametrize("value", [[128], [-129], b"\x80", "ab", [1.0], sx.new_int32_t_vector()])
def test_map_data_refuses_other_values(value):
    m = new(sx, "NavigationMapData", map_data=[9])
    raises_exactly(TypeError, overload_text("NavigationMapData_map_data", [
        "zandrel_msgs::msg::NavigationMapData::map_data(std::vector< int8_t,std::allocator< int8_t > > const &)",
        "zandrel_msgs::msg::NavigationMapData::map_data()"]), sx.NavigationMapData_map_data, m, value)
    assert items(sx, "int8_t_vector", sx.NavigationMapData_map_data(m)) == [9]


# -- accessors ---------------------------------------------------------------------
@pytest.mark.parametrize("module, accessor, good, bad, prototypes", [
    (sx, "NavigationMapData_width", [(4294967295, 4294967295), (True, 1)], [4294967296, -1, 1.0, None],
     ["zandrel_msgs::msg::NavigationMapData::width(uint32_t)",
      "zandrel_msgs::msg::NavigationMapData::width() const"]),
    (sx, "NavigationPose2DState_x", [(1, 1.0), (-0.0, -0.0), (float("inf"), float("inf"))], [10 ** 400, "1", None],
     ["zandrel_msgs::msg::NavigationPose2DState::x(double)",
      "zandrel_msgs::msg::NavigationPose2DState::x() const"]),
    (cx, "AlgorithmState_group_mask", [(255, 255), (True, 1)], [256, -1, 1.0, None],
     ["zandrel_msgs::msg::AlgorithmState::group_mask(uint8_t)",
      "zandrel_msgs::msg::AlgorithmState::group_mask() const"]),
    (cx, "AlgorithmCmd_cmd_state", [(0, 0), (200, 200)], [256, "3"],
     ["zandrel_msgs::msg::AlgorithmCmd::cmd_state(uint8_t)",
      "zandrel_msgs::msg::AlgorithmCmd::cmd_state() const"]),
    (cx, "AlgorithmCmd_name", [("a\0b", "a\0b"), ("\u00fc", "\u00fc")], [b"ab", "\udcff", 5],
     ["zandrel_msgs::msg::AlgorithmCmd::name(std::string const &)",
      "zandrel_msgs::msg::AlgorithmCmd::name() const"]),
])
def test_accessor_values(module, accessor, good, bad, prototypes):
    type_name = accessor.split("_", 1)[0]
    message = getattr(module, "new_" + type_name)()
    function = getattr(module, accessor)
    for value, stored in good:
        assert function(message, value) is None
        got = function(message)
        assert got == stored and type(got) is type(stored)
        if isinstance(stored, float):
            assert math.copysign(1.0, got) == math.copysign(1.0, stored)
    for value in bad:
        raises_exactly(TypeError, overload_text(accessor, prototypes), function, message, value)
        assert function(message) == stored


@pytest.mark.parametrize("module, accessor, declared", [
    (sx, "NavigationOdometry_covariance", "std::vector< double,std::allocator< double > > const &"),
    (sx, "Navigation2DPath_poses", "std::vector< zandrel_msgs::msg::NavigationPose2DState,"
                                   "std::allocator< zandrel_msgs::msg::NavigationPose2DState > > const &"),
    (sx, "NavigationMapData_ex_data", "std::vector< std_msgs::msg::BaseDataType,"
                                      "std::allocator< std_msgs::msg::BaseDataType > > const &"),
    (cx, "AlgorithmCmd_input_args", "std::vector< std_msgs::msg::BaseDataType,"
                                    "std::allocator< std_msgs::msg::BaseDataType > > const &"),
    (cx, "AlgorithmState_name", "std::string const &"),
])
def test_none_and_none_elements_change_nothing(module, accessor, declared):
    message = samples()[(module, accessor.split("_", 1)[0])]
    function = getattr(module, accessor)
    before = getattr(module, "new_" + accessor.split("_", 1)[0])(message)
    raises_exactly(ValueError, null_text(accessor, 2, declared), function, message, None)
    if "vector< std" in declared or "vector< zandrel" in declared:
        element = module.BaseDataType_vector___getitem__(function(message), 0) if "Base" in declared else \
            sx.NavigationPose2DState_vector___getitem__(function(message), 0)
        raises_exactly(TypeError, arg_text(accessor, 2, declared), function, message, [element, None])
    assert getattr(module, accessor.split("_", 1)[0] + "___eq__")(message, before) is True


def test_three_form_accessors_move_from_wrapped_objects():
    odom = sx.new_NavigationOdometry()
    p = pose3d([1.0, 2.0, 3.0], [1.0])
    sx.NavigationOdometry_pose(odom, p)
    assert position(sx.NavigationOdometry_pose(odom)) == [1.0, 2.0, 3.0]
    assert position(p) == [] and items(sx, "double_vector", sx.NavigationPose3DState_orientation(p)) == []
    sx.NavigationPose3DState_position(p, [4.0])  # still usable
    assert position(p) == [4.0]

    # A view of another message's field is taken out of that message.
    m = sx.new_NavigationMapData()
    sx.NavigationMapData_pose(m, sx.NavigationOdometry_pose(odom))
    assert position(sx.NavigationOdometry_pose(odom)) == []
    assert position(sx.NavigationMapData_pose(m)) == [1.0, 2.0, 3.0]

    path = sx.new_Navigation2DPath()
    a, b = pose2d(1.0), pose2d(2.0)
    sx.Navigation2DPath_poses(path, [a, b])  # a list is copied
    assert sx.NavigationPose2DState_x(a) == 1.0 and sx.BaseDataType_vector_size(sx.NavigationPose2DState_ex_data(a)) == 1
    vector = sx.new_NavigationPose2DState_vector([a])
    sx.Navigation2DPath_poses(path, vector)  # a vector is moved from
    assert sx.NavigationPose2DState_vector_size(vector) == 0
    assert sx.NavigationPose2DState_vector_size(sx.Navigation2DPath_poses(path)) == 1


@pytest.mark.parametrize("value", [None, sx.new_NavigationTwist3DState(), [1.0], sx.new_double_vector()])
def test_three_form_accessor_refuses_other_values(value):
    odom = samples()[(sx, "NavigationOdometry")]
    raises_exactly(TypeError, overload_text("NavigationOdometry_pose", [
        "zandrel_msgs::msg::NavigationOdometry::pose(zandrel_msgs::msg::NavigationPose3DState const &)",
        "zandrel_msgs::msg::NavigationOdometry::pose(zandrel_msgs::msg::NavigationPose3DState &&)",
        "zandrel_msgs::msg::NavigationOdometry::pose() const"]), sx.NavigationOdometry_pose, odom, value)
    assert position(sx.NavigationOdometry_pose(odom)) == [1.0]


def test_field_set_from_itself_keeps_its_contents():
    odom = samples()[(sx, "NavigationOdometry")]
    before = sx.new_NavigationOdometry(odom)
    sx.NavigationOdometry_pose(odom, sx.NavigationOdometry_pose(odom))
    sx.NavigationOdometry_twist(odom, sx.NavigationOdometry_twist(odom))
    assert sx.NavigationOdometry___eq__(odom, before) is True

    path = samples()[(sx, "Navigation2DPath")]
    before = sx.new_Navigation2DPath(path)
    sx.Navigation2DPath_poses(path, sx.Navigation2DPath_poses(path))
    assert sx.NavigationPose2DState_vector_size(sx.Navigation2DPath_poses(path)) == 2
    assert sx.Navigation2DPath___eq__(path, before) is True


def test_command_family_copies_every_value():
    state = samples()[(cx, "AlgorithmState")]
    command = cx.new_AlgorithmCmd()
    cx.AlgorithmCmd_input_args(command, cx.AlgorithmState_ex_data(state))
    cx.AlgorithmCmd_header(command, cx.AlgorithmState_header(state))
    assert cx.BaseDataType_vector_size(cx.AlgorithmState_ex_data(state)) == 1
    assert cx.Header_frame_id(cx.AlgorithmState_header(state)) == "base_link"
    cx.Header_frame_id(cx.AlgorithmCmd_header(command), "changed")
    assert cx.Header_frame_id(cx.AlgorithmState_header(state)) == "base_link"
    assert cx.BaseDataType___eq__(cx.BaseDataType_vector_front(cx.AlgorithmCmd_input_args(command)),
                                  cx.BaseDataType_vector_front(cx.AlgorithmState_ex_data(state))) is True

    raises_exactly(TypeError, overload_text("new_AlgorithmCmd", [
        "zandrel_msgs::msg::AlgorithmCmd::AlgorithmCmd()",
        "zandrel_msgs::msg::AlgorithmCmd::AlgorithmCmd(zandrel_msgs::msg::AlgorithmCmd const &)",
        "zandrel_msgs::msg::AlgorithmCmd::AlgorithmCmd(zandrel_msgs::msg::AlgorithmCmd &&)"]),
        cx.new_AlgorithmCmd, state)
    assert cx.AlgorithmState___eq__(state, command) is NotImplemented


# -- comparison --------------------------------------------------------------------
# (type, a setter that puts a NaN into one double of a filled message)
NAN_PLACES = [
    ((sx, "NavigationPose3DState"), lambda m: sx.NavigationPose3DState_orientation(m).append(NAN)),
    ((sx, "NavigationTwist3DState"), lambda m: sx.NavigationTwist3DState_linear(m, [NAN])),
    ((sx, "NavigationPose2DState"), lambda m: sx.NavigationPose2DState_theta_yaw(m, NAN)),
    ((sx, "Navigation2DPath"), lambda m: sx.NavigationPose2DState_y(sx.NavigationPose2DState_vector_back(sx.Navigation2DPath_poses(m)), NAN)),
    ((sx, "NavigationOdometry"), lambda m: sx.double_vector___setitem__(sx.NavigationOdometry_covariance(m), 35, NAN)),
    ((sx, "NavigationMapData"), lambda m: sx.NavigationMapData_resolution(m, NAN)),
    ((cx, "AlgorithmState"), lambda m: sx.BaseDataType_arg_double(cx.BaseDataType_vector_front(cx.AlgorithmState_ex_data(m)), [NAN])),
    ((cx, "AlgorithmCmd"), lambda m: cx.BaseDataType_arg_double(cx.BaseDataType_vector_front(cx.AlgorithmCmd_input_args(m)), [NAN])),
    ((cx, "NavigationPose3DCmd"), lambda m: cx.NavigationPose3DCmd_position(m, [NAN])),
    ((cx, "NavigationTwist3DCmd"), lambda m: cx.NavigationTwist3DCmd_angular(m).push_back(NAN)),
    ((cx, "NavigationPose2DCmd"), lambda m: cx.NavigationPose2DCmd_x(m, NAN)),
]


@pytest.mark.parametrize("key, put_nan", NAN_PLACES, ids=[_id(k) for k, _ in NAN_PLACES])
def test_nan_makes_a_message_unequal_even_to_itself(key, put_nan):
    module, type_name = key
    eq, ne = getattr(module, type_name + "___eq__"), getattr(module, type_name + "___ne__")
    message = samples()[key]
    copy = getattr(module, "new_" + type_name)(message)
    assert eq(message, message) is True and eq(message, copy) is True
    put_nan(message)
    assert eq(message, message) is False and ne(message, message) is True
    assert eq(message, getattr(module, "new_" + type_name)(message)) is False


@pytest.mark.parametrize("module, type_name, accessor", [
    (sx, "NavigationPose2DState", "x"), (sx, "NavigationMapData", "resolution"),
    (cx, "NavigationPose2DCmd", "theta_yaw"), (sx, "NavigationOdometry", "covariance"),
    (cx, "NavigationPose3DCmd", "orientation"),
])
def test_zero_equals_negative_zero(module, type_name, accessor):
    a, b = (samples()[(module, type_name)] for _ in range(2))
    set_value = getattr(module, "%s_%s" % (type_name, accessor))
    if accessor in ("covariance", "orientation"):
        set_value(a, [0.0, 1.0])
        set_value(b, [-0.0, 1.0])
    else:
        set_value(a, 0.0)
        set_value(b, -0.0)
    assert getattr(module, type_name + "___eq__")(a, b) is True
    assert getattr(module, type_name + "___ne__")(a, b) is False


# -- sequence classes ------------------------------------------------------------
@pytest.mark.parametrize("key", SAMPLE_KEYS, ids=[_id(k) for k in SAMPLE_KEYS])
def test_sequence_classes(key):
    module, type_name = key
    seq_function = lambda suffix: getattr(module, "%sSeq_%s" % (type_name, suffix))  # noqa: E731
    seq = getattr(module, "new_%sSeq" % type_name)(4)
    assert seq_function("__len__")(seq) == 0
    assert fds.loanable_collection_maximum(seq) == 4 and fds.loanable_collection_length(seq) == 0
    raises_exactly(IndexError, "index out of range", seq_function("__getitem__"), seq, 0)
    raises_exactly(OverflowError, arg_text("%sSeq___getitem__" % type_name, 2, "size_t"),
                   seq_function("__getitem__"), seq, -1)

    # A copy holds copies of the elements.
    ctypes.c_int32.from_address(int(seq) + 12).value = 2  # the length, as Fast DDS sets it
    first = seq_function("__getitem__")(seq, 0)
    assert getattr(module, type_name + "___eq__")(first, getattr(module, "new_" + type_name)()) is True
    copy = getattr(module, "new_%sSeq" % type_name)(seq)
    assert seq_function("__len__")(copy) == 2
    assert int(seq_function("__getitem__")(copy, 1).this) != int(seq_function("__getitem__")(seq, 1).this)

    other = sx.new_NavigationMapDataSeq() if type_name != "NavigationMapData" else cx.new_AlgorithmCmdSeq()
    with pytest.raises(TypeError) as info:
        getattr(module, "new_%sSeq" % type_name)(other)
    assert str(info.value).startswith("Wrong number or type of arguments for overloaded function 'new_%sSeq'."
                                      % type_name)


# -- support classes -------------------------------------------------------------
@pytest.mark.parametrize("key", SAMPLE_KEYS, ids=[_id(k) for k in SAMPLE_KEYS])
@pytest.mark.parametrize("rep", [XCDR, XCDR2])
def test_every_type_round_trips(key, rep):
    module, type_name = key
    r = round_trip(module, type_name, samples()[key], rep, capacity=4096)
    assert r.payload.get_data()[:2] == (b"\x00\x01" if rep == XCDR else b"\x00\x09")
    # In XCDR1 the size counts the alignment of empty double sequences, which
    # the encoder does not write.
    assert r.payload.length <= r.size

    sample = r.call("create_data")
    assert r.call("deserialize", r.payload, sample) is True
    again = fds.SerializedPayload_t(4096)
    assert r.call("serialize", sample, again, representation(rep)) is True
    assert again.get_data() == r.payload.get_data()
    assert r.call("delete_data", sample) is None


def test_support_classes_take_only_their_own_type():
    text = arg_text("NavigationTwist3DCmdPubSubType_serialize", 2, "void const *const")
    raises_exactly(TypeError, text, cx.NavigationTwist3DCmdPubSubType_serialize, cx.new_NavigationTwist3DCmdPubSubType(),
                   cx.new_NavigationPose3DCmd(), fds.SerializedPayload_t(64), representation(XCDR))
    # A navigation state is not a navigation command, though the fields match.
    text = arg_text("NavigationPose2DCmdPubSubType_serialize", 2, "void const *const")
    raises_exactly(TypeError, text, cx.NavigationPose2DCmdPubSubType_serialize, cx.new_NavigationPose2DCmdPubSubType(),
                   sx.new_NavigationPose2DState(), fds.SerializedPayload_t(64), representation(XCDR))
    raises_exactly(TypeError, arg_text("NavigationPose2DCmdPubSubType_serialize", 4,
                                       "eprosima::fastdds::dds::DataRepresentationId_t"),
                   cx.NavigationPose2DCmdPubSubType_serialize, cx.new_NavigationPose2DCmdPubSubType(),
                   cx.new_NavigationPose2DCmd(), fds.SerializedPayload_t(64), 0)


def test_state_and_command_of_an_algorithm_differ_on_the_wire():
    # The same codes, in each type's own order: group_mask comes third in the
    # state and fourth in the command.
    state = new(cx, "AlgorithmState", name="n", group_mask=0xaa, stable_level=1, running_state=2)
    command = new(cx, "AlgorithmCmd", name="n", cmd_state=3, group_mask=0xaa)
    payloads = []
    for type_name, message in (("AlgorithmState", state), ("AlgorithmCmd", command)):
        payload = fds.SerializedPayload_t(64)
        support = getattr(cx, "new_%sPubSubType" % type_name)()
        assert getattr(cx, type_name + "PubSubType_serialize")(support, message, payload, representation(XCDR))
        payloads.append(payload.get_data().hex())
    header_and_name = "00010000" "0000000000000000" "0100000000000000" "020000006e00"
    assert payloads == [header_and_name + "aa0102000000" "00000000", header_and_name + "03aa" "00000000"]


# -- sharing with the other modules -------------------------------------------------
def test_types_shared_between_modules():
    result = run_python("""
        import _algorithm_cmd_py as cx, _algorithm_state_py as sx, _motor_service_py as mx
        import motor_service_py, algorithm_state_py, algorithm_cmd_py

        # A Header of any module is taken by the others, and theirs by it.
        h = mx.new_Header()
        mx.Header_frame_id(h, "motor")
        for module, type_name in ((sx, "NavigationPose2DState"), (cx, "AlgorithmState"), (cx, "NavigationPose2DCmd")):
            m = getattr(module, "new_" + type_name)()
            getattr(module, type_name + "_header")(m, h)
            assert mx.Header_frame_id(getattr(module, type_name + "_header")(m)) == "motor"
            assert mx.Header___eq__(getattr(module, type_name + "_header")(m), h) is True

        # A BaseDataType_vector made by one module is taken by the other, also
        # as a view of a message field, and keeps its elements.
        d = mx.new_BaseDataType()
        mx.BaseDataType_arg_string(d, ["shared"])
        from_state = sx.new_BaseDataType_vector()
        sx.BaseDataType_vector_append(from_state, d)
        command = cx.new_AlgorithmCmd()
        cx.AlgorithmCmd_input_args(command, from_state)
        path = sx.new_Navigation2DPath()
        sx.Navigation2DPath_ex_data(path, cx.AlgorithmCmd_input_args(command))
        assert list(cx.BaseDataType_arg_string(sx.Navigation2DPath_ex_data(path)[0])) == ["shared"]
        assert cx.BaseDataType_vector_size(sx.Navigation2DPath_ex_data(path)) == 1
        assert type(cx.AlgorithmCmd_input_args(command)) is algorithm_cmd_py.BaseDataType_vector
        assert type(sx.Navigation2DPath_ex_data(path)[0]) is algorithm_cmd_py.BaseDataType

        # The motor modules bind the same vector class: their ex_data and ours
        # take each other's vectors.
        import _motor_cfg_service_py as mcx
        state = cx.new_AlgorithmState()
        map_data = sx.new_NavigationMapData()
        for motor in (mx, mcx):
            robot = motor.new_RobotMotorCfgGroupCmd()
            motor.RobotMotorCfgGroupCmd_ex_data(robot, cx.AlgorithmCmd_input_args(command))
            assert motor.BaseDataType_vector_size(motor.RobotMotorCfgGroupCmd_ex_data(robot)) == 1
            cx.AlgorithmState_ex_data(state, motor.new_BaseDataType_vector([d, d]))
            assert sx.BaseDataType_vector_size(cx.AlgorithmState_ex_data(state)) == 2
            sx.NavigationMapData_ex_data(map_data, motor.RobotMotorCfgGroupCmd_ex_data(robot))
            assert cx.BaseDataType_vector_size(sx.NavigationMapData_ex_data(map_data)) == 1

        # An element keeps its vector alive.
        element = cx.BaseDataType_vector___getitem__(from_state, 0)
        del from_state
        assert list(mx.BaseDataType_arg_string(element)) == ["shared"]

        # The proxy classes compare through the messages' own equality.
        p = algorithm_state_py.NavigationPose2DState()
        p.theta_yaw(float("nan"))
        assert not (p == p) and p != p
        q = algorithm_cmd_py.NavigationPose2DCmd()
        q.x(-0.0)
        assert q == algorithm_cmd_py.NavigationPose2DCmd()
        print("ok")
    """)
    assert result.returncode == 0 and result.stdout.strip() == "ok", result.stderr


def test_elements_of_message_vectors_before_any_proxy_class():
    # Without a registered proxy class an element is a bare pointer object,
    # which cannot hold its vector; reading it must still work.
    result = run_python("""
        import _algorithm_state_py as sx
        pose = sx.new_NavigationPose2DState()
        vector = sx.new_NavigationPose2DState_vector([pose])
        for element in (sx.NavigationPose2DState_vector___getitem__(vector, 0),
                        sx.NavigationPose2DState_vector_front(vector), sx.NavigationPose2DState_vector_back(vector)):
            assert type(element).__name__ == "SwigPyObject"
            assert sx.NavigationPose2DState_x(element) == 0.0
        sx.delete_NavigationPose2DState_vector(vector)
        sx.delete_NavigationPose2DState(pose)
        print("ok")
    """)
    assert result.returncode == 0 and result.stdout.strip() == "ok", result.stdout + result.stderr
