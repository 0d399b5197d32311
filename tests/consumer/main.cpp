// Encodes one sample of a delivered type through the installed package.
#include <zandrel_dds_msgs/PCLData/PCLDataPubSubTypes.hpp>
#include <zandrel_dds_msgs/TactileSensor/TactileSensorPubSubTypes.hpp>

// Fills a small sample, encodes it as XCDR2 into a payload sized from that same sample, decodes it
// into a second object and compares the two; the exit status is 0 only if both calls succeed and
// the values match.
int main()
{
    zandrel_msgs::msg::GripperSensorData data;
    data.tactile_sensors().resize(2);
    data.sensor_count(2);
    zandrel_msgs::msg::GripperSensorDataPubSubType support;
    eprosima::fastdds::rtps::SerializedPayload_t payload(support.calculate_serialized_size(&data,
            eprosima::fastdds::dds::XCDR2_DATA_REPRESENTATION));
    zandrel_msgs::msg::GripperSensorData back;
    const bool ok = support.serialize(&data, payload, eprosima::fastdds::dds::XCDR2_DATA_REPRESENTATION) &&
            support.deserialize(payload, &back) && back == data;
    return ok ? 0 : 1;
}
