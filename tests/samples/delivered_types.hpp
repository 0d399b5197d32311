// The delivered types' support classes, for programs that go over all of
// them (benchmarks, suites): one list, in the order the type libraries were
// delivered.
#pragma once

#include <cstddef>
#include <tuple>

#include <zandrel_dds_msgs/EventsInfo/EventsInfoPubSubTypes.hpp>
#include <zandrel_dds_msgs/PCLData/PCLDataPubSubTypes.hpp>
#include <zandrel_dds_msgs/TactileSensor/TactileSensorPubSubTypes.hpp>
#include <zandrel_dds_msgs/TypeDefinitions/TypeDefinitionsPubSubTypes.hpp>

namespace zandrel_samples {

using DeliveredSupports = std::tuple<
    zandrel_msgs::msg::TactileSensorSurfacePubSubType,
    zandrel_msgs::msg::GripperSensorDataPubSubType,
    zandrel_msgs::msg::BodySensorDataPubSubType,
    zandrel_msgs_pod::msg::PvatData__7PubSubType,
    zandrel_msgs_pod::msg::PvatData__32PubSubType,
    zandrel_msgs::msg::PCLDataPubSubType,
    zandrel_msgs::msg::EventsInfoPubSubType>;

constexpr size_t kDeliveredCount = std::tuple_size<DeliveredSupports>::value;

} // namespace zandrel_samples
