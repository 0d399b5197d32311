"""What every extension module holds, from a compact description of each.

A module is described by its families (structure types with their fields,
in declaration order), its enumeration constants and the type-support
libraries it links. The layout rule derives from that the method table
(names, order, calling forms), the type records, the conversions and the
libraries that test_module_tables.py checks.
"""

from dataclasses import dataclass, field


# -- vector and array classes ---------------------------------------------------
# (suffix, calling form) of the members of a vector class, in table order;
# get_buffer exists only where the element storage can be read in place.
VECTOR_MEMBERS = [
    ("iterator", "O"), ("__nonzero__", "O"), ("__bool__", "O"), ("__len__", "O"),
    ("__getslice__", "V"), ("__setslice__", "V"), ("__delslice__", "V"), ("__delitem__", "V"),
    ("__getitem__", "V"), ("__setitem__", "V"), ("pop", "O"), ("append", "V"), ("empty", "O"),
    ("size", "O"), ("swap", "V"), ("begin", "O"), ("end", "O"), ("rbegin", "O"), ("rend", "O"),
    ("clear", "O"), ("get_allocator", "O"), ("pop_back", "O"), ("erase", "V"), ("new", "V"),
    ("push_back", "V"), ("front", "O"), ("back", "O"), ("assign", "V"), ("resize", "V"),
    ("insert", "V"), ("reserve", "V"), ("capacity", "O"), ("get_buffer", "O"), ("delete", "O"),
    ("swigregister", "O"), ("swiginit", "V"),
]

# A fixed-size array cannot grow or shrink, but can be filled.
ARRAY_MEMBERS = [
    ("iterator", "O"), ("__nonzero__", "O"), ("__bool__", "O"), ("__len__", "O"),
    ("__getslice__", "V"), ("__setslice__", "V"), ("__delslice__", "V"), ("__delitem__", "V"),
    ("__getitem__", "V"), ("__setitem__", "V"), ("new", "V"), ("empty", "O"), ("size", "O"),
    ("swap", "V"), ("begin", "O"), ("end", "O"), ("rbegin", "O"), ("rend", "O"), ("front", "O"),
    ("back", "O"), ("fill", "V"), ("get_buffer", "O"), ("delete", "O"), ("swigregister", "O"),
    ("swiginit", "V"),
]

ITERATOR_MEMBERS = [
    ("delete_SwigPyIterator", "O"), ("value", "O"), ("incr", "V"), ("decr", "V"), ("distance", "V"),
    ("equal", "V"), ("copy", "O"), ("next", "O"), ("__next__", "O"), ("previous", "O"),
    ("advance", "V"), ("__eq__", "V"), ("__ne__", "V"), ("__iadd__", "V"), ("__isub__", "V"),
    ("__add__", "V"), ("__sub__", "V"), ("swigregister", "O"),
]


def mangle(cpp):
    """SWIG's binding type name part of a C++ name."""
    return cpp.replace("::", "__")


@dataclass(frozen=True)
class Container:
    """A vector class (std::vector) or, with a length, an array class (std::array)."""
    name: str
    element: str                 # the element as SWIG mangles it: int, std__string, std_msgs__msg__Header
    buffer: bool = False         # has get_buffer
    extra_records: tuple = ()    # records the class alone brings into a module
    length: int = 0              # arrays only
    element_type: str = ""       # qualified message type of a vector of messages
    display: str = ""            # display names of the class's own record, where they are fixed

    def block(self):
        members = ARRAY_MEMBERS if self.length else VECTOR_MEMBERS
        return [(_member(self.name, s), f) for s, f in members if self.buffer or s != "get_buffer"]

    def records(self):
        if self.length:
            return ["_p_std__arrayT_%s_%d_t" % (self.element, self.length)] + list(self.extra_records)
        return ["_p_std__vectorT_%s_std__allocatorT_%s_t_t" % (self.element, self.element),
                "_p_std__allocatorT_%s_t" % self.element] + list(self.extra_records)


INT32_VECTOR = Container("int32_t_vector", "int", buffer=True, display=(
    "std::vector< int,std::allocator< int > > *|std::vector< int32_t,std::allocator< int32_t > > *"
    "|std::vector< int32_t > *|std::vector< int > *"))
DOUBLE_VECTOR = Container("double_vector", "double", buffer=True, extra_records=("_p_double",))
STRING_VECTOR = Container("string_vector", "std__string")
BOOL_VECTOR = Container("bool_vector", "bool", extra_records=("_p_const_reference",))
UINT8_VECTOR = Container("uint8_t_vector", "unsigned_char", buffer=True)
INT8_VECTOR = Container("int8_t_vector", "signed_char", buffer=True)


def vector_of(qualified, display=""):
    """The vector class of a message or enumeration type (`MotorCfgGroupCmd_vector`)."""
    return Container(qualified.split("::")[-1] + "_vector", mangle(qualified), element_type=qualified,
                     display=display)


def array_of(element_name, element, length, display=""):
    """The array class of a fixed-size array (`uint8_t_16_array`)."""
    return Container("%s_%d_array" % (element_name, length), element, buffer=True, length=length, display=display)


# -- structures, families, modules ------------------------------------------------
@dataclass(frozen=True)
class Struct:
    qualified: str               # builtin_interfaces::msg::Time
    fields: tuple                # field names, or (name, Container) for a vector or array field

    @property
    def name(self):
        return self.qualified.split("::")[-1]

    def containers(self):
        return [f[1] for f in self.fields if isinstance(f, tuple)]

    def field_names(self):
        return [f[0] if isinstance(f, tuple) else f for f in self.fields]


def struct(qualified, *fields):
    return Struct(qualified, tuple(fields))


COMMON_CONSTANTS = ["FASTCDR_VERSION_MAJOR", "FASTCDR_VERSION_MINOR", "FASTCDR_VERSION_MICRO", "FASTCDR_VERSION_STR",
                    "HAVE_CXX11", "FASTCDR_IS_BIG_ENDIAN_TARGET", "FASTCDR_HAVE_FLOAT128",
                    "FASTCDR_SIZEOF_LONG_DOUBLE", "FASTDDS_GEN_API_VER"]


@dataclass(frozen=True)
class Module:
    name: str                    # _motor_service_py
    families: tuple              # of tuples of Struct, in the module's order of blocks
    links: tuple                 # type-support libraries, in link order
    enum_constants: tuple = ()
    # Counts the description must reproduce, as the module's documentation states them.
    methods: int = 0
    types: int = 0

    def structs(self):
        return [s for f in self.families for s in f]

    def containers(self):
        seen = []
        for s in self.structs():
            for c in s.containers():
                if c not in seen:
                    seen.append(c)
        return seen

    def constants(self):
        return COMMON_CONSTANTS + list(self.enum_constants)

    def method_table(self):
        entries = [("SWIG_PyInstanceMethod_New", "O")]
        entries += [(n if n.startswith("delete") else "SwigPyIterator_" + n, f) for n, f in ITERATOR_MEMBERS]
        declared = set()
        for structs in self.families:
            for s in structs:
                for c in s.containers():
                    if c.name not in declared:
                        declared.add(c.name)
                        entries += c.block()
                entries += sequence_block(s.name)
            for s in structs:
                entries += message_block(s.name, s.field_names())
            for s in structs:
                entries += support_block(s.name)
        return entries

    def type_records(self):
        """Binding type names with their display names where the rule fixes them,
        in the stored (ascending byte) order."""
        records = dict(COMMON_RECORDS)
        elements = {c.element_type for c in self.containers() if c.element_type}
        for s in self.structs():
            seq = "eprosima::fastdds::dds::%%s< %s,std::false_type >" % s.qualified
            message = "%s *" % s.qualified
            if s.qualified in elements:
                message = "std::vector< %s >::value_type *|%s" % (s.qualified, message)
            records["_p_" + mangle(s.qualified)] = message
            records["_p_%sPubSubType" % mangle(s.qualified)] = "%sPubSubType *" % s.qualified
            for template in ("LoanableSequence", "LoanableTypedCollection"):
                records["_p_" + mangle(seq % template).replace("< ", "T_").replace(",", "_").replace(" >", "_t")] = \
                    (seq % template) + " *"
        if self.containers():
            records.update(dict.fromkeys(CONTAINER_RECORDS))
        for c in self.containers():
            records.update(dict.fromkeys(c.records()))
            if c.display:
                records[c.records()[0]] = c.display
        return sorted(records.items(), key=lambda item: item[0].encode())

    def conversions(self):
        """(from, to) of every registered conversion: per structure type, the
        support class to TopicDataType, the sequence to its typed collection and
        to LoanableCollection, the typed collection to LoanableCollection."""
        out = set()
        for s in self.structs():
            seq, typed = ["_p_eprosima__fastdds__dds__%sT_%s_std__false_type_t" % (t, mangle(s.qualified))
                          for t in ("LoanableSequence", "LoanableTypedCollection")]
            out |= {("_p_%sPubSubType" % mangle(s.qualified), "_p_eprosima__fastdds__dds__TopicDataType"),
                    (seq, typed), (seq, COLLECTION), (typed, COLLECTION)}
        return out

    def needed(self):
        return (["lib%s.so" % lib for lib in self.links]
                + ["libfastdds.so.3.1", "libstdc++.so.6", "libgcc_s.so.1", "libc.so.6"])


COLLECTION = "_p_eprosima__fastdds__dds__LoanableCollection"

COMMON_RECORDS = [
    ("_p_char", "char *"),
    ("_p_element_type", "element_type *"),
    ("_p_eprosima__fastdds__dds__DataRepresentationId_t", "eprosima::fastdds::dds::DataRepresentationId_t *"),
    (COLLECTION, "eprosima::fastdds::dds::LoanableCollection *"),
    ("_p_eprosima__fastdds__dds__TopicDataType", "eprosima::fastdds::dds::TopicDataType *"),
    ("_p_eprosima__fastdds__rtps__InstanceHandle_t", "eprosima::fastdds::rtps::InstanceHandle_t *"),
    ("_p_eprosima__fastdds__rtps__SerializedPayload_t", "eprosima::fastdds::rtps::SerializedPayload_t *"),
    ("_p_int", "int *|int_least32_t *|int32_t *"),
    ("_p_long", "intptr_t *|int_least64_t *|int_fast32_t *|int_fast64_t *|int64_t *|long *|int_fast16_t *|intmax_t *"),
    ("_p_short", "short *|int_least16_t *|int16_t *"),
    ("_p_signed_char", "signed char *|int_least8_t *|int_fast8_t *|int8_t *"),
    ("_p_size_type", "size_type *"),
    ("_p_std__invalid_argument", "std::invalid_argument *"),
    ("_p_swig__SwigPyIterator", "swig::SwigPyIterator *"),
    ("_p_type", "type *"),
    ("_p_unsigned_char", "unsigned char *|uint_least8_t *|uint_fast8_t *|uint8_t *"),
    ("_p_unsigned_int", "uint_least32_t *|uint32_t *|unsigned int *"),
    ("_p_unsigned_long", "uintptr_t *|uint_least64_t *|uint_fast32_t *|uint_fast64_t *|uint64_t *|unsigned long *"
                         "|uint_fast16_t *|uintmax_t *"),
    ("_p_unsigned_short", "unsigned short *|uint_least16_t *|uint16_t *"),
    ("_p_void", "void *"),
]

CONTAINER_RECORDS = ["_p_allocator_type", "_p_difference_type", "_p_p_PyObject", "_p_value_type"]



def _member(cls, suffix):
    if suffix in ("new", "delete"):
        return "%s_%s" % (suffix, cls)
    return "%s_%s" % (cls, suffix)


def sequence_block(t):
    return [("delete__%sSeq" % t, "O"), ("_%sSeq_swigregister" % t, "O"), ("delete_%sSeq" % t, "O"),
            ("new_%sSeq" % t, "V"), ("%sSeq___len__" % t, "O"), ("%sSeq___getitem__" % t, "V"),
            ("%sSeq_swigregister" % t, "O"), ("%sSeq_swiginit" % t, "V")]


def message_block(t, fields):
    return ([("delete_%s" % t, "O"), ("new_%s" % t, "V"), ("%s___eq__" % t, "V"), ("%s___ne__" % t, "V")]
            + [("%s_%s" % (t, f), "V") for f in fields]
            + [("%s_swigregister" % t, "O"), ("%s_swiginit" % t, "V")])


def support_block(t):
    s = t + "PubSubType"
    return [("new_" + s, "N"), ("delete_" + s, "O")] + [(s + "_" + m, f) for m, f in [
        ("serialize", "V"), ("deserialize", "V"), ("calculate_serialized_size", "V"), ("compute_key", "V"),
        ("create_data", "O"), ("delete_data", "V"), ("register_type_object_representation", "O"),
        ("is_bounded", "O"), ("is_plain", "V"), ("construct_sample", "V"), ("swigregister", "O"),
        ("swiginit", "V")]]


# -- the families -----------------------------------------------------------------
TIME = (struct("builtin_interfaces::msg::Time", "sec", "nanosec"),)
HEADER = (struct("std_msgs::msg::Header", "stamp", "frame_id"),)
BASE_DATA_TYPE = (struct("std_msgs::msg::BaseDataType", ("arg_int", INT32_VECTOR), ("arg_double", DOUBLE_VECTOR),
                         ("arg_string", STRING_VECTOR)),)
MATRIX_BASE = (
    struct("zandrel_msgs::msg::DoubleMatrix", "rows", "cols", ("data", DOUBLE_VECTOR)),
    struct("zandrel_msgs::msg::BoolMatrix", "rows", "cols", ("data", BOOL_VECTOR)),
    struct("zandrel_msgs::msg::Uint8Matrix", "rows", "cols", ("data", UINT8_VECTOR)),
)
TACTILE_SENSOR = (
    struct("zandrel_msgs::msg::TactileSensorSurface", "sensor_id", "sensor_name", "uint8_data", "double_data",
           "boolean_data", "calibration_factor", "threshold_value"),
    struct("zandrel_msgs::msg::GripperSensorData", "header",
           ("tactile_sensors", vector_of("zandrel_msgs::msg::TactileSensorSurface")), "sensor_count"),
    struct("zandrel_msgs::msg::BodySensorData", "header",
           ("tactile_sensors", vector_of("zandrel_msgs::msg::TactileSensorSurface")), "sensor_count"),
)
UUID = (struct("unique_identifier_msgs::msg::UUID", ("uuid", array_of(
    "uint8_t", "unsigned_char", 16,
    "std::array< unsigned char,16 > *|std::array< uint8_t,16 > *|unique_identifier_msgs::msg::uint8__16 *"))),)
GOAL_STATUS = (
    struct("action_msgs::msg::GoalInfo", "goal_id", "stamp"),
    struct("action_msgs::msg::GoalStatus", "goal_info", "status"),
    struct("action_msgs::msg::GoalStatusArray", ("status_list", vector_of("action_msgs::msg::GoalStatus"))),
)
GET_CURRENT_ACTION = (
    struct("zandrel_msgs::srv::GetCurrentAction_Request", "dummy"),
    struct("zandrel_msgs::srv::GetCurrentAction_Response", "success", "action_name", "goal_status",
           "status_description"),
)
PELLUX_CMD = (
    struct("zandrel_msgs::msg::VelocitySourceCmd", "header", "desired_source"),
    struct("zandrel_msgs::msg::VelocityCmd", "header", "vx", "vy", "yaw", "duration"),
    struct("zandrel_msgs::msg::RobotStandPoseCmd", "header", "delta_z", "delta_pitch", "delta_yaw"),
    struct("zandrel_msgs::msg::WholeBodyFsmStateChangeCmd", "header", "desired_state"),
    struct("zandrel_msgs::msg::UpperBodyFsmStateChangeCmd", "header", "desired_state"),
)
LOCOMOTION_CMD = (struct("zandrel_msgs::msg::LocomotionCmd", "header", "vel", "pose"),)
BASE_DATA_TYPE_VECTOR = vector_of("std_msgs::msg::BaseDataType")
ALGORITHM_STATE = (
    struct("zandrel_msgs::msg::NavigationPose3DState", ("position", DOUBLE_VECTOR), ("orientation", DOUBLE_VECTOR)),
    struct("zandrel_msgs::msg::NavigationTwist3DState", ("linear", DOUBLE_VECTOR), ("angular", DOUBLE_VECTOR)),
    struct("zandrel_msgs::msg::NavigationPose2DState", "header", "x", "y", "theta_yaw",
           ("ex_data", BASE_DATA_TYPE_VECTOR)),
    struct("zandrel_msgs::msg::Navigation2DPath", "header",
           ("poses", vector_of("zandrel_msgs::msg::NavigationPose2DState")), ("ex_data", BASE_DATA_TYPE_VECTOR)),
    struct("zandrel_msgs::msg::NavigationOdometry", "header", "pose", "twist", ("covariance", DOUBLE_VECTOR),
           ("ex_data", BASE_DATA_TYPE_VECTOR)),
    struct("zandrel_msgs::msg::NavigationMapData", "header", "resolution", "width", "height", "pose",
           ("map_data", INT8_VECTOR), ("ex_data", BASE_DATA_TYPE_VECTOR)),
)
ALGORITHM_CMD = (
    struct("zandrel_msgs::msg::AlgorithmState", "header", "name", "group_mask", "stable_level", "running_state",
           ("ex_data", BASE_DATA_TYPE_VECTOR)),
    struct("zandrel_msgs::msg::AlgorithmCmd", "header", "name", "cmd_state", "group_mask",
           ("input_args", BASE_DATA_TYPE_VECTOR)),
    struct("zandrel_msgs::msg::NavigationPose3DCmd", ("position", DOUBLE_VECTOR), ("orientation", DOUBLE_VECTOR)),
    struct("zandrel_msgs::msg::NavigationTwist3DCmd", ("linear", DOUBLE_VECTOR), ("angular", DOUBLE_VECTOR)),
    struct("zandrel_msgs::msg::NavigationPose2DCmd", "header", "x", "y", "theta_yaw",
           ("ex_data", BASE_DATA_TYPE_VECTOR)),
)
MOTOR_GROUP_CONFIG = (
    struct("zandrel_msgs::msg::MotorCfgGroupCmd", "group_name", "mode", ("pos_kp", DOUBLE_VECTOR),
           ("pos_ki", DOUBLE_VECTOR), ("pos_kd", DOUBLE_VECTOR), ("pd_kp", DOUBLE_VECTOR), ("pd_kd", DOUBLE_VECTOR)),
    struct("zandrel_msgs::msg::RobotMotorCfgGroupCmd", "header",
           ("group_cmd", vector_of("zandrel_msgs::msg::MotorCfgGroupCmd")),
           ("ex_data", BASE_DATA_TYPE_VECTOR)),
)
MOTOR_MODE_CONSTANTS = tuple("MotorMode_" + m for m in ("DISABLE", "POSITION", "VELOCITY", "TORQUE", "PD"))
# SWIG names the element of a vector of an enumeration "enum <Type>"; the
# field's declared type adds the spelling without.
MOTOR_MODE_VECTOR = vector_of("zandrel_msgs::msg::MotorMode", display=(
    "std::vector< enum zandrel_msgs::msg::MotorMode > *"
    "|std::vector< enum zandrel_msgs::msg::MotorMode,std::allocator< enum zandrel_msgs::msg::MotorMode > > *"
    "|std::vector< zandrel_msgs::msg::MotorMode,std::allocator< zandrel_msgs::msg::MotorMode > > *"))
MOTOR_SERVICE = (
    struct("zandrel_msgs::srv::PIDParams", "kp", "ki", "kd"),
    struct("zandrel_msgs::srv::MotorService_Response", "success", "message"),
    struct("zandrel_msgs::srv::SetPIDBatch_Request", ("motor_names", STRING_VECTOR),
           ("pid_params", vector_of("zandrel_msgs::srv::PIDParams"))),
    struct("zandrel_msgs::srv::SetMotorModeBatch_Request", ("motor_names", STRING_VECTOR),
           ("modes", MOTOR_MODE_VECTOR)),
    struct("zandrel_msgs::srv::MotorDebugBatch_Request", ("motor_names", STRING_VECTOR)),
)
MOTOR_CFG_SERVICE = (
    struct("zandrel_msgs::srv::MotorCfgGroupRequest", "motor_cfgs"),
    struct("zandrel_msgs::srv::MotorCfgGroupReply", "result", "err_msg"),
)
POLICY_SERVICE = (
    struct("zandrel_msgs::srv::PolicyChange_Request", "header", "whole_body_policy", "upper_body_policy"),
    struct("zandrel_msgs::srv::PolicyChange_Response", "result", "err_msg"),
)
LOAD_MAP = (
    struct("zandrel_msgs::srv::LoadMap_Request", "map_path", "x", "y", "z", "yaw"),
    struct("zandrel_msgs::srv::LoadMap_Response", "result", "message"),
)
SET_MODE = (
    struct("zandrel_msgs::srv::SetMode_Request", "mode"),
    struct("zandrel_msgs::srv::SetMode_Response", "success", "result", "message"),
)

# -- the modules --------------------------------------------------------------------
MODULES = [
    Module("_motor_service_py", (TIME, HEADER, BASE_DATA_TYPE, MOTOR_GROUP_CONFIG, MOTOR_SERVICE),
           ("motor_service_types", "motor_cfg_cmd_types", "base_struct_types", "msg_header_types", "msg_time_types"),
           enum_constants=MOTOR_MODE_CONSTANTS, methods=573, types=79),
    Module("_motor_cfg_service_py", (TIME, HEADER, BASE_DATA_TYPE, MOTOR_GROUP_CONFIG, MOTOR_CFG_SERVICE),
           ("motor_cfg_service_types", "motor_cfg_cmd_types", "base_struct_types", "msg_header_types",
            "msg_time_types"),
           enum_constants=MOTOR_MODE_CONSTANTS, methods=412, types=63),
    Module("_policy_service_py", (TIME, HEADER, POLICY_SERVICE),
           ("policy_service_types", "msg_header_types", "msg_time_types"), methods=140, types=36),
    Module("_load_map_py", (LOAD_MAP,), ("load_map_types",), methods=82, types=28),
    Module("_set_mode_py", (SET_MODE,), ("set_mode_types",), methods=79, types=28),
    Module("_matrix_base_py", (MATRIX_BASE,), ("matrix_base_types",), methods=219, types=44),
    Module("_tactile_sensor_py", (TIME, HEADER, MATRIX_BASE, TACTILE_SENSOR),
           ("tactile_sensor_types", "msg_header_types", "msg_time_types", "matrix_base_types"),
           methods=411, types=66),
    Module("_get_current_action_py", (TIME, UUID, GOAL_STATUS, GET_CURRENT_ACTION),
           ("get_current_action_types", "action_msgs_types", "msg_uuid_types", "msg_time_types"),
           methods=288, types=55),
    Module("_pellux_cmd_py", (TIME, HEADER, PELLUX_CMD), ("pellux_cmd_types", "msg_header_types", "msg_time_types"),
           methods=234, types=48),
    Module("_locomotion_cmd_py", (TIME, HEADER, PELLUX_CMD, LOCOMOTION_CMD),
           ("locomotion_cmd_types", "pellux_cmd_types", "msg_header_types", "msg_time_types"),
           methods=265, types=52),
    Module("_algorithm_state_py", (TIME, HEADER, BASE_DATA_TYPE, ALGORITHM_STATE),
           ("algorithm_state_types", "base_struct_types", "msg_header_types", "msg_time_types"),
           methods=515, types=73),
    Module("_algorithm_cmd_py", (TIME, HEADER, BASE_DATA_TYPE, ALGORITHM_CMD),
           ("algorithm_cmd_types", "base_struct_types", "msg_header_types", "msg_time_types"),
           methods=412, types=65),
]
