// The support class of every structure type, once, for the suites that cover
// every type (with the type's Fast CDR and direct functions).
#pragma once

#include <cctype>
#include <string>
#include <tuple>
#include <utility>

#include <zandrel_dds_msgs/AlgorithmCmd/AlgorithmCmdCdrDirect.hpp>
#include <zandrel_dds_msgs/AlgorithmCmd/AlgorithmCmdPubSubTypes.hpp>
#include <zandrel_dds_msgs/AlgorithmState/AlgorithmStateCdrDirect.hpp>
#include <zandrel_dds_msgs/AlgorithmState/AlgorithmStatePubSubTypes.hpp>
#include <zandrel_dds_msgs/BaseDataType/BaseDataTypeCdrDirect.hpp>
#include <zandrel_dds_msgs/BaseDataType/BaseDataTypePubSubTypes.hpp>
#include <zandrel_dds_msgs/BaseEventInfo/BaseEventInfoCdrDirect.hpp>
#include <zandrel_dds_msgs/BaseEventInfo/BaseEventInfoPubSubTypes.hpp>
#include <zandrel_dds_msgs/EventsInfo/EventsInfoCdrDirect.hpp>
#include <zandrel_dds_msgs/EventsInfo/EventsInfoPubSubTypes.hpp>
#include <zandrel_dds_msgs/GetCurrentAction/GetCurrentActionCdrDirect.hpp>
#include <zandrel_dds_msgs/GetCurrentAction/GetCurrentActionPubSubTypes.hpp>
#include <zandrel_dds_msgs/GoalStatus/GoalStatusCdrDirect.hpp>
#include <zandrel_dds_msgs/GoalStatus/GoalStatusPubSubTypes.hpp>
#include <zandrel_dds_msgs/Header/HeaderCdrDirect.hpp>
#include <zandrel_dds_msgs/Header/HeaderPubSubTypes.hpp>
#include <zandrel_dds_msgs/LoadMap/LoadMapCdrDirect.hpp>
#include <zandrel_dds_msgs/LoadMap/LoadMapPubSubTypes.hpp>
#include <zandrel_dds_msgs/LocomotionCmd/LocomotionCmdCdrDirect.hpp>
#include <zandrel_dds_msgs/LocomotionCmd/LocomotionCmdPubSubTypes.hpp>
#include <zandrel_dds_msgs/MatrixBase/MatrixBaseCdrDirect.hpp>
#include <zandrel_dds_msgs/MatrixBase/MatrixBasePubSubTypes.hpp>
#include <zandrel_dds_msgs/MotorCfgService/MotorCfgServiceCdrDirect.hpp>
#include <zandrel_dds_msgs/MotorCfgService/MotorCfgServicePubSubTypes.hpp>
#include <zandrel_dds_msgs/MotorGroupConfig/MotorGroupConfigCdrDirect.hpp>
#include <zandrel_dds_msgs/MotorGroupConfig/MotorGroupConfigPubSubTypes.hpp>
#include <zandrel_dds_msgs/MotorService/MotorServiceCdrDirect.hpp>
#include <zandrel_dds_msgs/MotorService/MotorServicePubSubTypes.hpp>
#include <zandrel_dds_msgs/PCLData/PCLDataCdrDirect.hpp>
#include <zandrel_dds_msgs/PCLData/PCLDataPubSubTypes.hpp>
#include <zandrel_dds_msgs/PelluxCmd/PelluxCmdCdrDirect.hpp>
#include <zandrel_dds_msgs/PelluxCmd/PelluxCmdPubSubTypes.hpp>
#include <zandrel_dds_msgs/PolicyService/PolicyServiceCdrDirect.hpp>
#include <zandrel_dds_msgs/PolicyService/PolicyServicePubSubTypes.hpp>
#include <zandrel_dds_msgs/SetMode/SetModeCdrDirect.hpp>
#include <zandrel_dds_msgs/SetMode/SetModePubSubTypes.hpp>
#include <zandrel_dds_msgs/ShortString/ShortStringCdrDirect.hpp>
#include <zandrel_dds_msgs/ShortString/ShortStringPubSubTypes.hpp>
#include <zandrel_dds_msgs/TactileSensor/TactileSensorCdrDirect.hpp>
#include <zandrel_dds_msgs/TactileSensor/TactileSensorPubSubTypes.hpp>
#include <zandrel_dds_msgs/Time/TimeCdrDirect.hpp>
#include <zandrel_dds_msgs/Time/TimePubSubTypes.hpp>
#include <zandrel_dds_msgs/TypeDefinitions/TypeDefinitionsCdrDirect.hpp>
#include <zandrel_dds_msgs/TypeDefinitions/TypeDefinitionsPubSubTypes.hpp>
#include <zandrel_dds_msgs/UUID/UUIDCdrDirect.hpp>
#include <zandrel_dds_msgs/UUID/UUIDPubSubTypes.hpp>

#include "delivered_types.hpp"

namespace test_types {

// Every structure type but the delivered ones.
using OtherStructures = std::tuple<
    builtin_interfaces::msg::TimePubSubType,
    std_msgs::msg::HeaderPubSubType,
    std_msgs::msg::BaseDataTypePubSubType,
    zandrel_msgs::msg::DoubleMatrixPubSubType,
    zandrel_msgs::msg::BoolMatrixPubSubType,
    zandrel_msgs::msg::Uint8MatrixPubSubType,
    zandrel_msgs::msg::BaseEventInfoPubSubType,
    zandrel_msgs_pod::msg::ShortStringPubSubType,
    unique_identifier_msgs::msg::UUIDPubSubType,
    action_msgs::msg::GoalInfoPubSubType,
    action_msgs::msg::GoalStatusPubSubType,
    action_msgs::msg::GoalStatusArrayPubSubType,
    zandrel_msgs::srv::GetCurrentAction_RequestPubSubType,
    zandrel_msgs::srv::GetCurrentAction_ResponsePubSubType,
    zandrel_msgs::msg::VelocitySourceCmdPubSubType,
    zandrel_msgs::msg::VelocityCmdPubSubType,
    zandrel_msgs::msg::RobotStandPoseCmdPubSubType,
    zandrel_msgs::msg::WholeBodyFsmStateChangeCmdPubSubType,
    zandrel_msgs::msg::UpperBodyFsmStateChangeCmdPubSubType,
    zandrel_msgs::msg::LocomotionCmdPubSubType,
    zandrel_msgs::msg::NavigationPose3DStatePubSubType,
    zandrel_msgs::msg::NavigationTwist3DStatePubSubType,
    zandrel_msgs::msg::NavigationPose2DStatePubSubType,
    zandrel_msgs::msg::Navigation2DPathPubSubType,
    zandrel_msgs::msg::NavigationOdometryPubSubType,
    zandrel_msgs::msg::NavigationMapDataPubSubType,
    zandrel_msgs::msg::AlgorithmStatePubSubType,
    zandrel_msgs::msg::AlgorithmCmdPubSubType,
    zandrel_msgs::msg::NavigationPose3DCmdPubSubType,
    zandrel_msgs::msg::NavigationTwist3DCmdPubSubType,
    zandrel_msgs::msg::NavigationPose2DCmdPubSubType,
    zandrel_msgs::msg::MotorCfgGroupCmdPubSubType,
    zandrel_msgs::msg::RobotMotorCfgGroupCmdPubSubType,
    zandrel_msgs::srv::PIDParamsPubSubType,
    zandrel_msgs::srv::MotorService_ResponsePubSubType,
    zandrel_msgs::srv::SetPIDBatch_RequestPubSubType,
    zandrel_msgs::srv::SetMotorModeBatch_RequestPubSubType,
    zandrel_msgs::srv::MotorDebugBatch_RequestPubSubType,
    zandrel_msgs::srv::MotorCfgGroupRequestPubSubType,
    zandrel_msgs::srv::MotorCfgGroupReplyPubSubType,
    zandrel_msgs::srv::PolicyChange_RequestPubSubType,
    zandrel_msgs::srv::PolicyChange_ResponsePubSubType,
    zandrel_msgs::srv::LoadMap_RequestPubSubType,
    zandrel_msgs::srv::LoadMap_ResponsePubSubType,
    zandrel_msgs::srv::SetMode_RequestPubSubType,
    zandrel_msgs::srv::SetMode_ResponsePubSubType>;

// The delivered types (delivered_types.hpp), then every other one.
using AllStructures = decltype(std::tuple_cat(std::declval<zandrel_samples::DeliveredSupports>(),
        std::declval<OtherStructures>()));

template<class Support>
struct Tag
{
    using type = Support;
};

template<class List>
struct ForEach;

template<class... Supports>
struct ForEach<std::tuple<Supports...>>
{
    template<class F>
    static void call(
            F& f)
    {
        (f(Tag<Supports>()), ...);
    }
};

// Calls `f(Tag<Support>())` for the support class of every structure type.
template<class F>
void for_each_structure(
        F&& f)
{
    ForEach<AllStructures>::call(f);
}

// A test name from a type's name and more words: the type's last component,
// every other character an underscore.
inline std::string test_name(
        const std::string& text)
{
    std::string name = text.substr(text.rfind(':') + 1);
    for (char& c : name)
    {
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}

} // namespace test_types
