"""The object a function works on (arguments.i): None and deleted objects
are refused, in the modules and the Fast DDS binding stand-in. Each
program runs in a fresh interpreter (see hostile.check).
"""

from hostile import check



def test_the_stand_in_refuses_none_and_deleted_objects():
    check("""
        import fastdds_standin as fds
        raw = fds._fastdds_standin
        for function in (raw.InstanceHandle_t_get_value, raw.InstanceHandle_t_isDefined,
                         raw.SerializedPayload_t_get_data, raw.SerializedPayload_t_length_get,
                         raw.DataRepresentationId_t_get_value):
            assert raises(ValueError, function, None).startswith("invalid null reference")
        support = ext.new_TimePubSubType()
        payload = fds.SerializedPayload_t(64)
        representation = fds.DataRepresentationId_t(0)
        handle = fds.InstanceHandle_t()
        raw.delete_SerializedPayload_t(payload)
        raw.delete_DataRepresentationId_t(representation)
        raw.delete_InstanceHandle_t(handle)
        assert raw.delete_SerializedPayload_t(payload) is None
        for function, args in ((raw.SerializedPayload_t_get_buffer, (payload,)),
                               (raw.SerializedPayload_t_set_data, (payload, b"12")),
                               (raw.DataRepresentationId_t_get_value, (representation,)),
                               (raw.InstanceHandle_t_get_value, (handle,)),
                               (ext.TimePubSubType_serialize,
                                (support, ext.new_Time(), payload, fds.DataRepresentationId_t(0))),
                               (ext.TimePubSubType_serialize,
                                (support, ext.new_Time(), fds.SerializedPayload_t(64), representation)),
                               (ext.TimePubSubType_deserialize, (support, payload, ext.new_Time())),
                               (ext.TimePubSubType_compute_key, (support, ext.new_Time(), handle))):
            assert raises((ValueError, TypeError), function, *args)
    """)
