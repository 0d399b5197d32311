"""_tactile_sensor_py: the TactileSensor family over the delivered
libtactile_sensor_types, beside the matrix, Time and Header bindings."""

import math

import pytest

import _matrix_base_py as mx
import _motor_service_py as ms
import _tactile_sensor_py as ext
import fastdds_standin as fds
import matrix_base_py  # noqa: F401  (registers the matrix proxy classes)
import motor_service_py  # noqa: F401
import tactile_sensor_py as tp
from conftest import (INSTRUMENTED, XCDR, XCDR2, raises_exactly, representation, resident_growth, round_trip,
                      run_python)

Q = "zandrel_msgs::msg::"
SURFACE_VECTOR = "std::vector< %sTactileSensorSurface,std::allocator< %sTactileSensorSurface > >" % (Q, Q)
SENSOR_DATA = ("GripperSensorData", "BodySensorData")


def overload(function, *prototypes):
    return ("Wrong number or type of arguments for overloaded function '%s'.\n"
            "  Possible C/C++ prototypes are:\n" % function + "".join("    %s\n" % p for p in prototypes))


def matrix(kind, rows, cols, data):
    m = getattr(tp, kind)()
    m.rows(rows)
    m.cols(cols)
    m.data(data)
    return m


def surface_example():
    """sensor_id 3, "ab", uint8 {1, 2, [1, 2]}, double {1, 1, [1.5]}, bool {0, 0, [true]}, 1.0, 0.5"""
    s = tp.TactileSensorSurface()
    s.sensor_id(3)
    s.sensor_name("ab")
    s.uint8_data(matrix("Uint8Matrix", 1, 2, [1, 2]))
    s.double_data(matrix("DoubleMatrix", 1, 1, [1.5]))
    s.boolean_data(matrix("BoolMatrix", 0, 0, [True]))
    s.calibration_factor(1.0)
    s.threshold_value(0.5)
    return s


def surface_other():
    s = tp.TactileSensorSurface()
    s.sensor_id(0xfffffffe)
    s.sensor_name("palm/l\u00e9ft")
    s.uint8_data(matrix("Uint8Matrix", 2, 3, [0, 255, 7, 8, 9]))
    s.double_data(matrix("DoubleMatrix", 3, 1, [-0.25, 1e300, 3.0]))
    s.boolean_data(matrix("BoolMatrix", 1, 3, [False, True, True]))
    s.calibration_factor(-2.5)
    s.threshold_value(1e-3)
    return s


def sensor_data(kind, sec, nanosec, frame, surfaces, count):
    g = getattr(tp, kind)()
    g.header().stamp().sec(sec)
    g.header().stamp().nanosec(nanosec)
    g.header().frame_id(frame)
    g.tactile_sensors(surfaces)
    g.sensor_count(count)
    return g


def serialize(kind, message, rep, size=1024):
    support = getattr(tp, kind + "PubSubType")()
    payload = fds.SerializedPayload_t(size)
    ok = support.serialize(message, payload, representation(rep))
    return ok, payload


# ---------------------------------------------------------------------------
# Encoding through the delivered library

# The worked examples of the delivered library, byte for byte (encapsulation,
# then the body; XCDR2 with the DHEADERs of the appendable structures and the
# EMHEADER-free nested matrices).
_DEFAULT_SURFACE_V1 = "00000000" "01000000" "00000000" + "00" * 44
_DEFAULT_SURFACE_V2 = ("00000000" "01000000" "00000000" + ("0c000000" + "00" * 12) * 3 + "00" * 8)
WORKED_EXAMPLES = [
    ("TactileSensorSurface", surface_example, XCDR,
     "00010000 03000000 03000000 61620000 01000000 02000000 02000000 01020000 01000000 01000000 01000000"
     " 000000000000f83f 00000000 00000000 01000000 01000000 0000803f 0000003f"),
    ("TactileSensorSurface", surface_example, XCDR2,
     "00090000 54000000 03000000 03000000 61620000 0e000000 01000000 02000000 02000000 01020000 14000000"
     "01000000 01000000 01000000 000000000000f83f 0d000000 00000000 00000000 01000000 01000000"
     "0000803f 0000003f"),
    ("GripperSensorData", lambda: sensor_data("GripperSensorData", 1, 2, "f", [tp.TactileSensorSurface()], 1),
     XCDR, "00010000 01000000 02000000 02000000 66000000 01000000" + _DEFAULT_SURFACE_V1 + "01000000"),
    ("GripperSensorData", lambda: sensor_data("GripperSensorData", 1, 2, "f", [tp.TactileSensorSurface()], 1),
     XCDR2, "00090000 6c000000 12000000 08000000 01000000 02000000 02000000 66000000 4c000000 01000000 44000000"
     + _DEFAULT_SURFACE_V2 + "01000000"),
]


@pytest.mark.parametrize("kind, build, rep, expected", WORKED_EXAMPLES,
                         ids=["%s-XCDR%d" % (k, 1 if r == XCDR else 2) for k, _, r, _ in WORKED_EXAMPLES])
def test_python_messages_encode_to_the_worked_examples(kind, build, rep, expected):
    message = build()
    ok, payload = serialize(kind, message, rep)
    assert ok is True
    assert payload.get_data().hex() == expected.replace(" ", "")
    decoded = getattr(tp, kind)()
    assert getattr(tp, kind + "PubSubType")().deserialize(payload, decoded) is True
    assert decoded == message


RICH = [
    ("TactileSensorSurface", surface_other),
    ("TactileSensorSurface", tp.TactileSensorSurface),
    ("GripperSensorData", lambda: sensor_data("GripperSensorData", -7, 999999999, "gripper_frame",
                                              [surface_example(), surface_other()], 5)),
    ("BodySensorData", lambda: sensor_data("BodySensorData", 2**31 - 1, 0, "", [surface_other()] * 3, 0)),
    ("BodySensorData", tp.BodySensorData),
]


@pytest.mark.parametrize("rep", [XCDR, XCDR2], ids=["XCDR1", "XCDR2"])
@pytest.mark.parametrize("kind, build", RICH, ids=[k for k, _ in RICH])
def test_round_trip_through_the_delivered_support_classes(kind, build, rep):
    message = build()
    r = round_trip(tp, kind, message, rep, capacity=1024)
    support, payload = r.support, r.payload
    assert payload.get_data()[:2] == (b"\x00\x01" if rep == XCDR else b"\x00\x09")
    # Fast CDR's XCDR1 size calculation may pad past the last member.
    assert payload.length <= r.size <= payload.length + 8
    # A payload one byte short is refused, not overrun.
    assert serialize(kind, message, rep, size=payload.length - 1)[0] is False
    # Four bytes short: in XCDR2 the DHEADER says more than is there; XCDR1
    # data that ends where the last member (a 4-byte number) begins is an
    # older version of the type, and that member takes its default.
    truncated = fds.SerializedPayload_t(payload.length)
    truncated.set_data(payload.get_data()[:-4])
    older = getattr(tp, kind)()
    if rep == XCDR2:
        assert support.deserialize(truncated, older) is False
    else:
        assert support.deserialize(truncated, older) is True
        expected = getattr(tp, kind)(message)
        getattr(expected, "threshold_value" if kind == "TactileSensorSurface" else "sensor_count")(0)
        assert older == expected


def test_name_bytes_that_are_not_utf8_come_back_escaped():
    s = tp.TactileSensorSurface()
    s.sensor_name("xy")
    ok, payload = serialize("TactileSensorSurface", s, XCDR)
    raw = bytearray(payload.get_data())
    at = raw.index(b"xy")
    raw[at:at + 2] = b"\xff\xc3"
    payload.set_data(bytes(raw))
    assert tp.TactileSensorSurfacePubSubType().deserialize(payload, s) is True
    assert s.sensor_name() == "\udcff\udcc3"
    s.sensor_name("K\u00e4se \u2603")
    assert s.sensor_name() == "K\u00e4se \u2603"


@pytest.mark.parametrize("kind", ["TactileSensorSurface", "GripperSensorData", "BodySensorData"])
def test_support_objects_of_the_delivered_library(kind):
    support = getattr(ext, "new_%sPubSubType" % kind)()
    assert fds.topic_data_type_get_name(support) == Q + kind
    assert getattr(ext, kind + "PubSubType_is_bounded")(support) is False
    assert [getattr(ext, kind + "PubSubType_is_plain")(support, representation(r)) for r in (0, 1, 2, 7)] \
        == [False] * 4
    message = getattr(tp, kind)()
    assert getattr(ext, kind + "PubSubType_construct_sample")(support, message) is False
    handle = fds.InstanceHandle_t()
    payload = serialize(kind, message, XCDR2)[1]
    compute_key = getattr(ext, kind + "PubSubType_compute_key")
    assert [compute_key(support, payload, handle), compute_key(support, message, handle, True)] == [False, False]
    assert handle.isDefined() is False and handle.get_value() == bytes(16)
    raises_exactly(TypeError, overload(
        kind + "PubSubType_compute_key",
        *["%s%sPubSubType::compute_key(%s)" % (Q, kind, args) for args in (
            "eprosima::fastdds::rtps::SerializedPayload_t &,eprosima::fastdds::rtps::InstanceHandle_t &,bool",
            "eprosima::fastdds::rtps::SerializedPayload_t &,eprosima::fastdds::rtps::InstanceHandle_t &",
            "void const *const,eprosima::fastdds::rtps::InstanceHandle_t &,bool",
            "void const *const,eprosima::fastdds::rtps::InstanceHandle_t &")]),
        compute_key, support, message, handle, 1)
    assert getattr(ext, "delete_%sPubSubType" % kind)(support) is None


def test_samples_belong_to_their_own_support_class():
    surfaces = ext.new_TactileSensorSurfacePubSubType()
    grippers = ext.new_GripperSensorDataPubSubType()
    payload = fds.SerializedPayload_t(256)
    sample = ext.GripperSensorDataPubSubType_create_data(grippers)
    text = "in method 'TactileSensorSurfacePubSubType_serialize', argument 2 of type 'void const *const'"
    for foreign in (tp.GripperSensorData(), sample, tp.BodySensorData(), tp.Uint8Matrix()):
        raises_exactly(TypeError, text, ext.TactileSensorSurfacePubSubType_serialize, surfaces, foreign, payload,
                       representation(0))
    raises_exactly(TypeError, "in method 'TactileSensorSurfacePubSubType_serialize', argument 4 of type "
                   "'eprosima::fastdds::dds::DataRepresentationId_t'",
                   ext.TactileSensorSurfacePubSubType_serialize, surfaces, tp.TactileSensorSurface(), payload, 0)
    assert ext.GripperSensorDataPubSubType_serialize(grippers, sample, payload, representation(0)) is True
    message = tp.TactileSensorSurface()
    raises_exactly(TypeError, "in method 'TactileSensorSurfacePubSubType_delete_data', argument 2 of type 'void *'",
                   ext.TactileSensorSurfacePubSubType_delete_data, surfaces, message)
    assert message.sensor_id() == 0 and message.thisown
    assert ext.GripperSensorDataPubSubType_delete_data(grippers, sample) is None


# ---------------------------------------------------------------------------
# Fields

FLOAT_VALUES = [
    (0.1, 0.10000000149011612), (-2.5, -2.5), (5, 5.0), (True, 1.0), (3.4028234663852886e38, 3.4028234663852886e38),
    (1e-46, 0.0), (float("inf"), float("inf")), (float("-inf"), float("-inf")),
]
FLOAT_REFUSED = [1e39, -1e39, 3.4028235677973366e38, 2**1024, "0.5", None, 1j]


@pytest.mark.parametrize("field", ["calibration_factor", "threshold_value"])
def test_float_fields_hold_binary32(field):
    accessor = getattr(ext, "TactileSensorSurface_" + field)
    s = tp.TactileSensorSurface()
    for value, stored in FLOAT_VALUES:
        assert accessor(s, value) is None
        assert accessor(s) == stored and type(accessor(s)) is float
    accessor(s, 0.25)
    text = overload("TactileSensorSurface_" + field, "%sTactileSensorSurface::%s(float)" % (Q, field),
                    "%sTactileSensorSurface::%s() const" % (Q, field))
    for value in FLOAT_REFUSED:
        raises_exactly(TypeError, text, accessor, s, value)
        assert accessor(s) == 0.25
    # NaN is stored; a message holding it equals nothing, its own copy included.
    accessor(s, float("nan"))
    assert math.isnan(accessor(s))
    assert ext.TactileSensorSurface___eq__(s, ext.new_TactileSensorSurface(s)) is False
    accessor(s, -0.0)
    assert math.copysign(1.0, accessor(s)) == -1.0
    other = tp.TactileSensorSurface()
    getattr(other, field)(0.0)
    assert s == other


def test_sensor_id_and_count_take_uint32():
    s = tp.TactileSensorSurface()
    s.sensor_id(4294967295)
    text = overload("TactileSensorSurface_sensor_id", Q + "TactileSensorSurface::sensor_id(uint32_t)",
                    Q + "TactileSensorSurface::sensor_id() const")
    for value in (2**32, -1, 1.0, "3"):
        raises_exactly(TypeError, text, ext.TactileSensorSurface_sensor_id, s, value)
    assert s.sensor_id() == 4294967295
    raises_exactly(TypeError, text, ext.TactileSensorSurface_sensor_id, None)
    for kind in SENSOR_DATA:
        g = getattr(tp, kind)()
        assert g.sensor_count() == 0 and len(g.tactile_sensors()) == 0
        g.sensor_count(5)
        assert len(g.tactile_sensors()) == 0


def test_sensor_name_texts():
    s = tp.TactileSensorSurface()
    s.sensor_name("kept")
    raises_exactly(ValueError, "invalid null reference in method 'TactileSensorSurface_sensor_name', argument 2 of "
                   "type 'std::string const &'", ext.TactileSensorSurface_sensor_name, s, None)
    raises_exactly(TypeError, overload("TactileSensorSurface_sensor_name",
                                       Q + "TactileSensorSurface::sensor_name(std::string const &)",
                                       Q + "TactileSensorSurface::sensor_name() const"),
                   ext.TactileSensorSurface_sensor_name, s, b"bytes")
    assert s.sensor_name() == "kept"


MATRIX_FIELDS = [("uint8_data", "Uint8Matrix", [1, 2, 3, 4, 5, 6]), ("double_data", "DoubleMatrix", [0.5, -1.0]),
                 ("boolean_data", "BoolMatrix", [True, False, True])]


@pytest.mark.parametrize("field, kind, data", MATRIX_FIELDS, ids=[f for f, _, _ in MATRIX_FIELDS])
def test_matrix_fields_move_a_wrapped_matrix_in(field, kind, data):
    accessor = getattr(ext, "TactileSensorSurface_" + field)
    s = tp.TactileSensorSurface()
    m = matrix(kind, 2, 3, data)
    assert accessor(s, m) is None
    assert (accessor(s).rows(), accessor(s).cols(), list(accessor(s).data())) == (2, 3, data)
    assert (m.rows(), m.cols(), list(m.data())) == (2, 3, [])
    # A matrix of the matrix module is the same type; a field of another
    # surface is moved out of that surface.
    from_matrix_module = getattr(mx, "new_" + kind)()
    getattr(mx, kind + "_rows")(from_matrix_module, 9)
    getattr(mx, kind + "_data")(from_matrix_module, data[:1])
    other = tp.TactileSensorSurface()
    accessor(other, from_matrix_module)
    assert (accessor(other).rows(), list(accessor(other).data())) == (9, data[:1])
    accessor(s, accessor(other))
    assert (accessor(s).rows(), list(accessor(s).data()), accessor(other).rows(), list(accessor(other).data())) \
        == (9, data[:1], 9, [])
    # Writing through the view reaches the owner.
    accessor(s).cols(11)
    assert accessor(s).cols() == 11
    raises_exactly(TypeError, overload("TactileSensorSurface_" + field,
                                       "%sTactileSensorSurface::%s(%s%s const &)" % (Q, field, Q, kind),
                                       "%sTactileSensorSurface::%s(%s%s &&)" % (Q, field, Q, kind),
                                       "%sTactileSensorSurface::%s() const" % (Q, field)),
                   accessor, s, None)


@pytest.mark.parametrize("kind", SENSOR_DATA)
def test_header_is_copied_in_and_viewed_out(kind):
    g = getattr(tp, kind)()
    h = ms.new_Header()
    ms.Header_frame_id(h, "base")
    getattr(ext, kind + "_header")(g, h)
    ms.Header_frame_id(h, "changed")
    assert g.header().frame_id() == "base"
    getattr(ext, kind + "_header")(g).frame_id("through the view")
    assert g.header().frame_id() == "through the view"
    raises_exactly(TypeError, overload(kind + "_header", "%s%s::header(std_msgs::msg::Header const &)" % (Q, kind),
                                       "%s%s::header() const" % (Q, kind)),
                   getattr(ext, kind + "_header"), g, None)


@pytest.mark.parametrize("kind", SENSOR_DATA)
def test_tactile_sensors_copy_a_list_and_move_a_vector(kind):
    accessor = getattr(ext, kind + "_tactile_sensors")
    g = getattr(tp, kind)()
    a, b = surface_example(), surface_other()
    accessor(g, [a, b])
    a.sensor_id(99)
    assert [s.sensor_id() for s in accessor(g)] == [3, 0xfffffffe]
    assert accessor(g)[1] == surface_other()

    single = "in method '%s_tactile_sensors', argument 2 of type '%s const &'" % (kind, SURFACE_VECTOR)
    raises_exactly(TypeError, single, accessor, g, [a, None])
    raises_exactly(ValueError, "invalid null reference " + single, accessor, g, None)
    raises_exactly(TypeError, overload(kind + "_tactile_sensors",
                                       "%s%s::tactile_sensors(%s const &)" % (Q, kind, SURFACE_VECTOR),
                                       "%s%s::tactile_sensors(%s &&)" % (Q, kind, SURFACE_VECTOR),
                                       "%s%s::tactile_sensors()" % (Q, kind)),
                   accessor, g, [a, 5])
    assert len(accessor(g)) == 2

    v = tp.TactileSensorSurface_vector([a, a, a])
    accessor(g, v)
    assert (len(v), len(accessor(g))) == (0, 3)
    other = getattr(tp, kind)()
    accessor(other, accessor(g))
    assert (len(accessor(g)), len(accessor(other))) == (0, 3)
    accessor(other, accessor(other))
    assert len(accessor(other)) == 3


def test_gripper_and_body_data_are_distinct_types():
    g, b = tp.GripperSensorData(), tp.BodySensorData()
    assert ext.GripperSensorData___eq__(g, b) is NotImplemented
    assert ext.BodySensorData___eq__(b, g) is NotImplemented
    assert ext.TactileSensorSurface___eq__(tp.TactileSensorSurface(), None) is NotImplemented
    assert ext.TactileSensorSurface___ne__(None, tp.TactileSensorSurface()) is NotImplemented
    raises_exactly(TypeError, overload(
        "new_GripperSensorDataSeq",
        *["eprosima::fastdds::dds::LoanableSequence< %sGripperSensorData,std::false_type >::LoanableSequence(%s)"
          % (Q, a) for a in ("", "eprosima::fastdds::dds::LoanableSequence< %sGripperSensorData,std::false_type >"
                                 "::size_type" % Q,
                             "eprosima::fastdds::dds::LoanableSequence< %sGripperSensorData,std::false_type > const &"
                             % Q)]),
        ext.new_GripperSensorDataSeq, ext.new_BodySensorDataSeq())


def test_copies_are_independent_also_of_views():
    g = sensor_data("GripperSensorData", 1, 2, "f", [surface_example()], 1)
    view = g.tactile_sensors()[0]
    copy = tp.TactileSensorSurface(view)
    view.sensor_name("changed")
    assert copy == surface_example() and copy != view
    raises_exactly(TypeError, overload("new_TactileSensorSurface",
                                       Q + "TactileSensorSurface::TactileSensorSurface()",
                                       "%sTactileSensorSurface::TactileSensorSurface(%sTactileSensorSurface const &)"
                                       % (Q, Q),
                                       "%sTactileSensorSurface::TactileSensorSurface(%sTactileSensorSurface &&)"
                                       % (Q, Q)),
                   ext.new_TactileSensorSurface, None)
    whole = tp.GripperSensorData(g)
    g.tactile_sensors()[0].sensor_id(7)
    assert whole.tactile_sensors()[0].sensor_id() == 3


def test_surface_sequence_and_vector_elements():
    seq = ext.new_TactileSensorSurfaceSeq(3)
    assert ext.TactileSensorSurfaceSeq___len__(seq) == 0
    raises_exactly(IndexError, "index out of range", ext.TactileSensorSurfaceSeq___getitem__, seq, 0)
    raises_exactly(OverflowError, "in method 'TactileSensorSurfaceSeq___getitem__', argument 2 of type 'size_t'",
                   ext.TactileSensorSurfaceSeq___getitem__, seq, -1)
    raises_exactly(IndexError, "pop from empty container", tp.TactileSensorSurface_vector().pop)
    # An element taken by index, front or back keeps its vector alive.
    result = run_python("""
        import gc
        import tactile_sensor_py as tp
        s = tp.TactileSensorSurface()
        s.sensor_name("x" * 100)
        v = tp.TactileSensorSurface_vector([s, s])
        elements = [v[1], v.front(), v.back()]
        del v
        gc.collect()
        for e in elements:
            e.sensor_name("y" * 200)
        print(sorted(len(e.sensor_name()) for e in elements))
    """)
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == "[200, 200, 200]"


@pytest.mark.skipif(INSTRUMENTED, reason="a sanitizer's allocator keeps freed memory")
def test_a_refused_list_leaves_no_copies_behind():
    # Each refused call has copied 200 surfaces of 50 kB before it meets None.
    assert resident_growth("""
        import tactile_sensor_py as tp
        s = tp.TactileSensorSurface()
        s.sensor_name("x" * 50000)
        refused = [s] * 200 + [None]
        g = tp.GripperSensorData()
    """, "g.tactile_sensors(refused)", 40) < 50 * 1024
