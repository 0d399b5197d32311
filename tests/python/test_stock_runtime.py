"""Our modules beside a Fast DDS binding on SWIG's own runtime.

The Fast DDS Python binding that users run is made by stock SWIG and shares
the process-wide runtime ("swig_runtime_data4") with our modules, but not our
binding layer. fastdds_stock_standin is the binding stand-in built without our
layer (a test-only module): its payloads, representations and handles are
SWIG's own pointer objects. Each program runs in a fresh interpreter, with the
stand-in imported before our modules (it then makes the runtime) or after
them, and with the proxy modules of both or with the extension modules only.
"""

import textwrap

import pytest

from conftest import run_python
from hostile import HELPERS, assert_survived

ORDERS = ["stock first", "ours first"]
MODES = ["proxies", "flat"]

IMPORTS = """
import importlib


# The binding's own delete_ of an object of its class kind.
def free(obj, kind):
    getattr(sys.modules["_fastdds_stock_standin"], "delete_" + kind)(obj)


assert "swig_runtime_data4" not in sys.modules
loaded = {}
for name in ORDER:
    loaded[name] = importlib.import_module(name)
    assert "swig_runtime_data4" in sys.modules
"""

# The same names in both modes: fb is the binding stand-in, our(module) the
# module whose functions or classes the program calls.
PROXIES = """
fb = loaded["fastdds_stock_standin"]
our = lambda module: loaded[module]
payload, rep, handle = fb.SerializedPayload_t, fb.DataRepresentationId_t, fb.InstanceHandle_t
data = lambda p: p.get_data()
length = lambda p: p.length
handle_value = lambda h: h.get_value()
handle_defined = lambda h: h.isDefined()
this = lambda obj: obj.this
new = lambda module, type_name, *args: getattr(our(module), type_name)(*args)
set_field = lambda module, type_name, message, field, value: getattr(message, field)(value)
op = lambda module, type_name, name: getattr(getattr(our(module), type_name), name)
equal = lambda module, type_name, a, b: a == b
"""

FLAT = """
fb = loaded["_fastdds_stock_standin"]
our = lambda module: loaded["_" + module]
payload, rep, handle = fb.new_SerializedPayload_t, fb.new_DataRepresentationId_t, fb.new_InstanceHandle_t
data = fb.SerializedPayload_t_get_data
length = fb.SerializedPayload_t_length_get
handle_value = fb.InstanceHandle_t_get_value
handle_defined = fb.InstanceHandle_t_isDefined
this = lambda obj: obj
new = lambda module, type_name, *args: getattr(our(module), "new_" + type_name)(*args)
set_field = lambda module, type_name, message, field, value: getattr(our(module), type_name + "_" + field)(message,
                                                                                                         value)
op = lambda module, type_name, name: getattr(our(module), type_name + "_" + name)
equal = lambda module, type_name, a, b: getattr(our(module), type_name + "___eq__")(a, b)
"""

NO_PROXY_LOADED = """
proxies = [name for name in sys.modules if name.endswith("_py") or name.endswith("standin")]
assert all(name.startswith("_") for name in proxies), proxies
"""

ALL_MODULES = ["motor_service_py", "matrix_base_py", "tactile_sensor_py", "get_current_action_py",
               "pellux_cmd_py", "locomotion_cmd_py", "algorithm_state_py", "algorithm_cmd_py",
               "motor_cfg_service_py", "policy_service_py", "load_map_py", "set_mode_py"]


def check(snippet, order, mode, modules, **names):
    """Runs snippet (formatted with names) in a fresh interpreter after the
    imports of the stand-in and our modules in that order and mode."""
    binding = "fastdds_stock_standin"
    if mode == "flat":
        binding, modules = "_" + binding, ["_" + m for m in modules]
    imports = [binding] + modules if order == "stock first" else modules + [binding]
    snippet = textwrap.dedent(snippet)
    code = ("ORDER = %r\n" % imports + HELPERS + IMPORTS + (FLAT if mode == "flat" else PROXIES)
            + (snippet.format(**names) if names else snippet) + (NO_PROXY_LOADED if mode == "flat" else "")
            + "\nprint('survived')\n")
    assert_survived(run_python(code))


def both(function):
    """Every import order, with and without the proxy modules."""
    function = pytest.mark.parametrize("mode", MODES)(function)
    return pytest.mark.parametrize("order", ORDERS)(function)


# (module, message type, fields set, exact encodings: encapsulation, then the
# body; XCDR2 with the DHEADERs of the appendable structures).
FAMILIES = {
    "tactile": ("tactile_sensor_py", "TactileSensorSurface",
                [("sensor_id", 3), ("sensor_name", "ab"), ("calibration_factor", 1.0), ("threshold_value", 0.5)],
                {0: "00010000" "03000000" "03000000" "61620000" + "00" * 36 + "0000803f" "0000003f",
                 2: "00090000" "44000000" "03000000" "03000000" "61620000" + ("0c000000" + "00" * 12) * 3
                    + "0000803f" "0000003f"}),
    "motor": ("motor_service_py", "SetMotorModeBatch_Request",
              [("motor_names", ["j1"]), ("modes", [0, 9, -1])],
              {0: "00010000" "01000000" "030000006a3100" "00" "03000000" "00000000" "09000000" "ffffffff",
               2: "00090000" "20000000" "0b000000" "01000000" "030000006a3100" "00"
                  "03000000" "00000000" "09000000" "ffffffff"}),
}


@both
@pytest.mark.parametrize("family", sorted(FAMILIES))
def test_our_support_functions_take_its_objects(family, order, mode):
    module, type_name, fields, encodings = FAMILIES[family]
    check("""
        M, T = {module!r}, {type_name!r}
        call = lambda name, *args: op(M, T + "PubSubType", name)(support, *args)
        support = new(M, T + "PubSubType")
        message = new(M, T)
        for field, value in {fields!r}:
            set_field(M, T, message, field, value)
        for value, expected in {encodings!r}.items():
            representation = rep(value)
            # The calculated size is an upper bound.
            size = len(expected) // 2
            assert size <= call("calculate_serialized_size", message, representation) <= size + 8
            assert call("serialize", message, payload(size - 1), representation) is False
            p = payload(size)
            assert call("serialize", message, p, representation) is True
            assert data(p).hex() == expected and length(p) == size
            assert call("is_plain", representation) is False
            back = new(M, T)
            assert call("deserialize", p, back) is True and equal(M, T, back, message)
            # Keys: the types have none, so the handle is left undefined.
            h = handle()
            assert [call("compute_key", p, h), call("compute_key", p, h, True), call("compute_key", message, h),
                    call("compute_key", message, h, True)] == [False] * 4
            assert handle_defined(h) is False and handle_value(h) == bytes(16)
            # A sample of create_data, and an element of a sequence that the
            # binding lengthened, as Fast DDS does when it fills one.
            sample = call("create_data")
            assert call("deserialize", p, sample) is True
            again = payload(size)
            assert call("serialize", sample, again, representation) is True and data(again) == data(p)
            call("delete_data", sample)
            seq = new(M, T + "Seq", 3)
            assert fb.loanable_collection_maximum(seq) == 3 and fb.loanable_collection_length(seq) == 0
            assert fb.loanable_collection_set_length(seq, 5) is True
            assert op(M, T + "Seq", "__len__")(seq) == 5 and fb.loanable_collection_maximum(seq) == 5
            element = op(M, T + "Seq", "__getitem__")(seq, 4)
            assert call("deserialize", p, element) is True and equal(M, T, element, message)
            assert fb.loanable_collection_set_length(seq, 4) is True
            assert raises(IndexError, op(M, T + "Seq", "__getitem__"), seq, 4) == "index out of range"
    """, order, mode, [module], module=module, type_name=type_name, fields=fields, encodings=encodings)


# One structure type of every module, with the name its support class gives.
SUPPORTED = [
    ("motor_service_py", "PIDParams", "zandrel_msgs::srv::PIDParams"),
    ("matrix_base_py", "DoubleMatrix", "zandrel_msgs::msg::DoubleMatrix"),
    ("tactile_sensor_py", "TactileSensorSurface", "zandrel_msgs::msg::TactileSensorSurface"),
    ("get_current_action_py", "GoalStatus", "action_msgs::msg::GoalStatus"),
    ("pellux_cmd_py", "VelocityCmd", "zandrel_msgs::msg::VelocityCmd"),
    ("locomotion_cmd_py", "LocomotionCmd", "zandrel_msgs::msg::LocomotionCmd"),
    ("algorithm_state_py", "NavigationOdometry", "zandrel_msgs::msg::NavigationOdometry"),
    ("algorithm_cmd_py", "AlgorithmCmd", "zandrel_msgs::msg::AlgorithmCmd"),
    ("motor_cfg_service_py", "MotorCfgGroupRequest", "zandrel_msgs::srv::MotorCfgGroupRequest"),
    ("policy_service_py", "PolicyChange_Request", "zandrel_msgs::srv::PolicyChange_Request"),
    ("load_map_py", "LoadMap_Request", "zandrel_msgs::srv::LoadMap_Request"),
    ("set_mode_py", "SetMode_Request", "zandrel_msgs::srv::SetMode_Request"),
    ("motor_service_py", "Time", "builtin_interfaces::msg::Time"),
    ("algorithm_state_py", "Header", "std_msgs::msg::Header"),
]


@both
def test_it_takes_our_support_classes_and_sequences(order, mode):
    check("""
        for M, T, name in {supported!r}:
            support = new(M, T + "PubSubType")
            assert fb.topic_data_type_get_name(support) == name
            size = op(M, T + "PubSubType", "calculate_serialized_size")(support, new(M, T), rep(2))
            assert fb.topic_data_type_max_serialized_type_size(support) >= size > 0
            seq = new(M, T + "Seq", 2)
            assert [fb.loanable_collection_length(seq), fb.loanable_collection_maximum(seq)] == [0, 2]
            # Deleted by our delete_, neither is read by the binding again.
            getattr(sys.modules["_" + M], "delete_" + T + "PubSubType")(support)
            getattr(sys.modules["_" + M], "delete_" + T + "Seq")(seq)
            raises(ValueError, fb.topic_data_type_get_name, support)
            raises(ValueError, fb.loanable_collection_length, seq)
            # Other objects of ours are not taken for either.
            raises(TypeError, fb.topic_data_type_get_name, new(M, T))
            raises(TypeError, fb.loanable_collection_length, new(M, T))
    """, order, mode, ALL_MODULES, supported=SUPPORTED)


# How the objects that our functions must refuse are made: bad[role] is given
# where a payload, a representation, a handle or a sample is expected.
REFUSED = {
    "None": """
        bad = {"payload": None, "representation": None, "handle": None}
    """,
    "freed by its delete_": """
        bad = {"payload": payload(64), "representation": rep(0), "handle": handle()}
        for role, kind in [("payload", "SerializedPayload_t"), ("representation", "DataRepresentationId_t"),
                           ("handle", "InstanceHandle_t")]:
            free(bad[role], kind)
            free(bad[role], kind)
        raises(ValueError, data, bad["payload"])
        raises(ValueError, handle_value, bad["handle"])
    """,
    # Chains made circular by its append, which SWIG does not check, none of
    # them holding the type looked for: a handle linked to itself, a payload
    # and a handle linked to each other, and a chain through one of our own
    # pointer objects.
    "circular chain": """
        h1, p2, h2, r3 = handle(), payload(64), handle(), rep(2)
        this(h1).append(this(h1))
        this(p2).append(this(h2))
        this(h2).append(this(p2))
        this(support).append(this(r3))
        this(r3).append(this(support))
        bad = {"payload": h1, "representation": p2, "handle": r3, "sample": r3}
        assert data(p2) == b""
        assert "circular" in raises(ValueError, this(support).append, this(r3))
        # The head of a circular chain is what it is: the binding and our
        # functions take it as such.
        assert op(M, T + "PubSubType", "is_plain")(support, r3) is False
    """,
}


# Every call of the support block that takes a payload, a representation, a
# handle or a sample, with the roles of its arguments.
REFUSING_CALLS = [
    ("serialize", ["sample", "payload", "representation"]),
    ("deserialize", ["payload", "sample"]),
    ("calculate_serialized_size", ["sample", "representation"]),
    ("is_plain", ["representation"]),
    ("compute_key", ["payload", "handle"]),
    ("compute_key", ["payload", "handle", True]),
    ("compute_key", ["sample", "handle"]),
    ("compute_key", ["sample", "handle", False]),
]


@both
@pytest.mark.parametrize("case", sorted(REFUSED))
def test_what_our_layer_refuses_stays_refused_with_its_objects(case, order, mode):
    module, type_name = FAMILIES["tactile"][:2]
    setup = """
        M, T = %r, %r
        call = lambda name, *args: op(M, T + "PubSubType", name)(support, *args)
        support = new(M, T + "PubSubType")
        message = new(M, T)
        good = {"payload": payload(256), "representation": rep(2), "handle": handle(), "sample": message}
    """ % (module, type_name)
    calls = """
        for name, roles in %r:
            for role in bad:
                if role in roles:
                    raises((ValueError, TypeError), call, name, *[bad[r] if r == role else good.get(r, r) for r in roles])
        # The good objects still serve.
        assert call("serialize", message, good["payload"], good["representation"]) is True
        assert call("deserialize", good["payload"], new(M, T)) is True
        assert call("compute_key", good["payload"], good["handle"]) is False
    """ % (REFUSING_CALLS,)
    check("".join(textwrap.dedent(part) for part in (setup, REFUSED[case], calls)), order, mode, [module])


# PIDParams (kp, ki, kd) in XCDR2: encapsulation, DHEADER, three doubles.
PID = """
import struct
M = "motor_service_py"
support = new(M, "PIDParamsPubSubType")
getitem = lambda kind, container, i: op(M, kind, "__getitem__")(container, i)
expected = lambda kp: "0009000018000000" + struct.pack("<d", kp).hex() + "00" * 16


def pid(kp):
    message = new(M, "PIDParams")
    set_field(M, "PIDParams", message, "kp", kp)
    return message


def written(sample):
    # What DataWriter::write puts on the wire for the sample.
    p = payload(64)
    assert fb.topic_data_type_serialize(support, sample, p, 2) is True
    return data(p).hex()
"""


@both
def test_it_writes_our_messages_and_lends_samples_to_our_sequences(order, mode):
    check(PID + textwrap.dedent("""
        assert written(pid(1.5)) == expected(1.5)
        # A reader's take with loans, as into a sequence of maximum 0.
        seq = new(M, "PIDParamsSeq")
        assert fb.loanable_collection_loan_samples(seq, support, 2) is True
        assert op(M, "PIDParamsSeq", "__len__")(seq) == 2 == fb.loanable_collection_maximum(seq)
        set_field(M, "PIDParams", getitem("PIDParamsSeq", seq, 1), "kp", 2.5)
        p = payload(64)
        assert op(M, "PIDParamsPubSubType", "serialize")(support, getitem("PIDParamsSeq", seq, 1), p, rep(2))
        assert data(p).hex() == expected(2.5)
        assert op(M, "PIDParamsPubSubType", "deserialize")(support, p, getitem("PIDParamsSeq", seq, 0)) is True
        assert equal(M, "PIDParams", getitem("PIDParamsSeq", seq, 0), pid(2.5))
        assert fb.loanable_collection_loan_samples(seq, support, 1) is False
        assert fb.loanable_collection_return_loan(seq, support) is True
        assert op(M, "PIDParamsSeq", "__len__")(seq) == 0 == fb.loanable_collection_maximum(seq)
        assert raises(IndexError, getitem, "PIDParamsSeq", seq, 0) == "index out of range"
        assert fb.loanable_collection_return_loan(seq, support) is False
        # The sequence owns what it allocates after the loan.
        assert fb.loanable_collection_set_length(seq, 1) is True
        set_field(M, "PIDParams", getitem("PIDParamsSeq", seq, 0), "kp", 3.0)
        assert equal(M, "PIDParams", getitem("PIDParamsSeq", seq, 0), pid(3.0))
    """), order, mode, ["motor_service_py"])


@both
def test_an_element_of_a_returned_loan_is_refused(order, mode):
    check(PID + textwrap.dedent("""
        binding_serialize = lambda sample, p: fb.topic_data_type_serialize(support, sample, p, 2)
        seq = new(M, "PIDParamsSeq")
        assert fb.loanable_collection_loan_samples(seq, support, 2) is True
        element = getitem("PIDParamsSeq", seq, 1)
        set_field(M, "PIDParams", element, "kp", 2.5)
        # A vector inside a lent sample, and its element.
        requests = new(M, "SetPIDBatch_RequestSeq")
        request_support = new(M, "SetPIDBatch_RequestPubSubType")
        assert fb.loanable_collection_loan_samples(requests, request_support, 1) is True
        request = getitem("SetPIDBatch_RequestSeq", requests, 0)
        set_field(M, "SetPIDBatch_Request", request, "pid_params", [pid(4.0)])
        inner = getitem("PIDParams_vector", op(M, "SetPIDBatch_Request", "pid_params")(request), 0)
        # While lent, our functions reach the samples; the binding is given
        # no address of them (the sequence may free them): a null sample,
        # which the type refuses.
        p = payload(64)
        assert op(M, "PIDParamsPubSubType", "serialize")(support, element, p, rep(2)) is True
        assert data(p).hex() == expected(2.5)
        assert op(M, "PIDParams", "kp")(inner) == 4.0
        for sample in (element, request, inner):
            assert binding_serialize(sample, payload(64)) is False
        assert fb.loanable_collection_return_loan(seq, support) is True
        assert fb.loanable_collection_return_loan(requests, request_support) is True
        gc.collect()
        churn = [pid(9.0) for _ in range(64)]
        for sample in (element, inner):
            raises((ValueError, TypeError), op(M, "PIDParams", "kp"), sample)
            assert binding_serialize(sample, payload(64)) is False
            raises((ValueError, TypeError), op(M, "PIDParamsPubSubType", "deserialize"), support, p, sample)
    """), order, mode, ["motor_service_py"])


@both
def test_the_binding_never_reads_a_moved_element(order, mode):
    check(PID + textwrap.dedent("""
        vec = new(M, "PIDParams_vector", [pid(1.0), pid(2.0)])
        element = getitem("PIDParams_vector", vec, 1)
        op(M, "PIDParams_vector", "reserve")(vec, op(M, "PIDParams_vector", "capacity")(vec) + 16)
        set_field(M, "PIDParams", getitem("PIDParams_vector", vec, 1), "kp", 7.5)
        # The binding reads a pointer object's address field directly, where
        # an element of a vector (which may move it) keeps none: a null
        # sample, which the type refuses, never the freed old element.
        p = payload(64)
        assert fb.topic_data_type_serialize(support, element, p, 2) is False and length(p) == 0
        assert fb.topic_data_type_deserialize(support, payload(64), element) is False
        # Our functions find the element where it is now.
        assert op(M, "PIDParams", "kp")(element) == 7.5
        assert op(M, "PIDParamsPubSubType", "serialize")(support, element, p, rep(2)) is True
        assert data(p).hex() == expected(7.5)
        # A message, and a view at a fixed place in one, are given as they are.
        assert written(pid(3.0)) == expected(3.0)
        header = new(M, "Header")
        stamp = op(M, "Header", "stamp")(header)
        set_field(M, "Time", stamp, "sec", 5)
        time_support = new(M, "TimePubSubType")
        ours, its = payload(64), payload(64)
        assert op(M, "TimePubSubType", "serialize")(time_support, stamp, ours, rep(2)) is True
        assert fb.topic_data_type_serialize(time_support, stamp, its, 2) is True and data(its) == data(ours)
    """), order, mode, ["motor_service_py"])


@both
def test_our_support_classes_refuse_a_null_sample_from_it(order, mode):
    check("""
        # Every operation of the type that takes a sample, as the binding
        # calls it, and what it gives for a null sample (None).
        calls = [
            (fb.topic_data_type_serialize, lambda s: (s, None, payload(64), 2), False),
            (fb.topic_data_type_deserialize, lambda s: (s, payload(64), None), False),
            (fb.topic_data_type_calculate_serialized_size, lambda s: (s, None, 0), 0),
            (fb.topic_data_type_calculate_serialized_size, lambda s: (s, None, 2), 0),
            (fb.topic_data_type_compute_key, lambda s: (s, None, handle(), False), False),
            (fb.topic_data_type_compute_key, lambda s: (s, None, handle(), True), False),
        ]
        for M, T, name in {supported!r}:
            support = new(M, T + "PubSubType")
            for function, arguments, refused in calls:
                result = function(*arguments(support))
                assert result == refused and type(result) is type(refused), (T, function, result)
    """, order, mode, ALL_MODULES, supported=SUPPORTED)
