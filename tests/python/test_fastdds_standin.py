"""Smoke test for the fastdds_standin module (stand-in for the Fast DDS Python binding).

Run with the staged build folder on PYTHONPATH, e.g.
    PYTHONPATH=<build>/python /usr/bin/python3 -m pytest test_fastdds_standin.py
"""

import pytest

fds = pytest.importorskip("fastdds_standin")


def test_serialized_payload_roundtrip():
    p = fds.SerializedPayload_t(8)
    assert "eprosima::fastdds::rtps::SerializedPayload_t *" in repr(p)
    assert p.max_size == 8
    assert p.length == 0
    assert p.get_data() == b""
    assert p.get_buffer() == bytes(8)
    assert isinstance(p.encapsulation, int)

    p.set_data(b"\x00\x01\xaa\xbb")
    assert p.length == 4
    assert p.get_data() == b"\x00\x01\xaa\xbb"
    assert p.get_buffer()[:4] == b"\x00\x01\xaa\xbb"

    p.set_data(bytearray(b"xy"))
    assert p.get_data() == b"xy"

    p.length = 8
    assert len(p.get_data()) == 8


def test_serialized_payload_refuses_overflow():
    p = fds.SerializedPayload_t(4)
    p.set_data(b"abcd")
    with pytest.raises(ValueError):
        p.set_data(b"abcde")
    assert p.get_data() == b"abcd"
    with pytest.raises(ValueError):
        p.length = 5
    assert p.length == 4
    with pytest.raises(AttributeError):
        p.max_size = 10
    with pytest.raises(TypeError):
        p.set_data("not bytes")


def test_serialized_payload_default_is_empty():
    p = fds.SerializedPayload_t()
    assert p.max_size == 0
    assert p.get_data() == b""
    assert p.get_buffer() == b""
    with pytest.raises(ValueError):
        p.set_data(b"x")


def test_instance_handle():
    h = fds.InstanceHandle_t()
    assert "eprosima::fastdds::rtps::InstanceHandle_t *" in repr(h)
    assert h.isDefined() is False
    assert h.get_value() == bytes(16)
    assert h.isDefined() is False  # reading does not define it


@pytest.mark.parametrize("value", [0, 1, 2, -32768, 32767])
def test_data_representation_id(value):
    r = fds.DataRepresentationId_t(value)
    assert "eprosima::fastdds::dds::DataRepresentationId_t *" in repr(r)
    assert r.value == value
    assert r.get_value() == value


def test_data_representation_constants_and_range():
    assert fds.XCDR_DATA_REPRESENTATION == 0
    assert fds.XML_DATA_REPRESENTATION == 1
    assert fds.XCDR2_DATA_REPRESENTATION == 2
    with pytest.raises(OverflowError):
        fds.DataRepresentationId_t(1 << 15)


def test_topic_data_type_and_collection_reject_bad_arguments():
    with pytest.raises(ValueError):
        fds.topic_data_type_get_name(None)
    with pytest.raises(ValueError):
        fds.topic_data_type_max_serialized_type_size(None)
    with pytest.raises(ValueError):
        fds.loanable_collection_length(None)
    with pytest.raises(ValueError):
        fds.loanable_collection_maximum(None)
    with pytest.raises(TypeError):
        fds.topic_data_type_get_name(fds.SerializedPayload_t(1))
    with pytest.raises(TypeError):
        fds.loanable_collection_length(fds.InstanceHandle_t())
