// The delivered types as the table-driven suites name them: each with its
// support class and a rich sample to decode over.
#pragma once

#include <vector>

#include <zandrel_dds_msgs/EventsInfo/EventsInfoPubSubTypes.hpp>
#include <zandrel_dds_msgs/PCLData/PCLDataPubSubTypes.hpp>
#include <zandrel_dds_msgs/TactileSensor/TactileSensorPubSubTypes.hpp>
#include <zandrel_dds_msgs/TypeDefinitions/TypeDefinitionsPubSubTypes.hpp>

#include "delivered_samples.hpp"
#include "payload_helpers.hpp"

namespace delivered {

inline const test_payloads::Kind surface_kind =
        test_payloads::kind<zandrel_msgs::msg::TactileSensorSurfacePubSubType>("TactileSensorSurface", surface_other);
inline const test_payloads::Kind gripper_kind =
        test_payloads::kind<zandrel_msgs::msg::GripperSensorDataPubSubType>("GripperSensorData", gripper_rich);
inline const test_payloads::Kind body_kind =
        test_payloads::kind<zandrel_msgs::msg::BodySensorDataPubSubType>("BodySensorData", body_rich);
inline const test_payloads::Kind pvat7_kind =
        test_payloads::kind<zandrel_msgs_pod::msg::PvatData__7PubSubType>("PvatData__7", pvat7_rich);
inline const test_payloads::Kind pvat32_kind =
        test_payloads::kind<zandrel_msgs_pod::msg::PvatData__32PubSubType>("PvatData__32", pvat32_rich);
inline const test_payloads::Kind pcl_kind =
        test_payloads::kind<zandrel_msgs::msg::PCLDataPubSubType>("PCLData", pcl_rich);
inline const test_payloads::Kind events_kind =
        test_payloads::kind<zandrel_msgs::msg::EventsInfoPubSubType>("EventsInfo", events_rich);

// Every kind above; a test holds it to the delivered families' structures
// of the IDL.
inline const std::vector<const test_payloads::Kind*> every_kind {
    &surface_kind, &gripper_kind, &body_kind, &pvat7_kind, &pvat32_kind, &pcl_kind, &events_kind};

} // namespace delivered
