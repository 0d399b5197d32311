// The delivered types, in the order the first byte of a fuzz input selects
// them (byte % count). Appending keeps the committed corpus meaningful;
// reordering does not.
#pragma once

#include <cstddef>
#include <tuple>

#include <zandrel_dds_msgs/EventsInfo/EventsInfoPubSubTypes.hpp>
#include <zandrel_dds_msgs/PCLData/PCLDataPubSubTypes.hpp>
#include <zandrel_dds_msgs/TactileSensor/TactileSensorPubSubTypes.hpp>
#include <zandrel_dds_msgs/TypeDefinitions/TypeDefinitionsPubSubTypes.hpp>

namespace zandrel_fuzz {

using Supports = std::tuple<
    zandrel_msgs::msg::TactileSensorSurfacePubSubType,
    zandrel_msgs::msg::GripperSensorDataPubSubType,
    zandrel_msgs::msg::BodySensorDataPubSubType,
    zandrel_msgs_pod::msg::PvatData__7PubSubType,
    zandrel_msgs_pod::msg::PvatData__32PubSubType,
    zandrel_msgs::msg::PCLDataPubSubType,
    zandrel_msgs::msg::EventsInfoPubSubType>;

constexpr size_t kTypeCount = std::tuple_size<Supports>::value;

// Short names, used in seed file names and by ZANDREL_FUZZ_TYPE.
constexpr const char* kTypeNames[kTypeCount] = {
    "TactileSensorSurface", "GripperSensorData", "BodySensorData",
    "PvatData__7", "PvatData__32", "PCLData", "EventsInfo"};

} // namespace zandrel_fuzz
