// Every structure type against Fast DDS's DynamicPubSubType, driven by the
// type object alone: Fast DDS fills a sample of the dynamic type with values
// of its own, encodes it, and our support class must read those bytes and
// write them back unchanged; Fast DDS must read ours. The same generated
// values then exercise appendable evolution: payloads of older versions of
// each type (its first members only), of a newer version (an extra trailing
// member), truncated payloads and DHEADERs that lie.
//
// To cover a new type, add one line to `subjects()`.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <fastdds/dds/xtypes/dynamic_types/DynamicData.hpp>
#include <fastdds/dds/xtypes/dynamic_types/DynamicDataFactory.hpp>
#include <fastdds/dds/xtypes/dynamic_types/DynamicPubSubType.hpp>
#include <fastdds/dds/xtypes/dynamic_types/DynamicType.hpp>
#include <fastdds/dds/xtypes/dynamic_types/DynamicTypeBuilder.hpp>
#include <fastdds/dds/xtypes/dynamic_types/DynamicTypeBuilderFactory.hpp>
#include <fastdds/dds/xtypes/dynamic_types/DynamicTypeMember.hpp>
#include <fastdds/dds/xtypes/dynamic_types/MemberDescriptor.hpp>
#include <fastdds/dds/xtypes/dynamic_types/TypeDescriptor.hpp>

#include <zandrel_dds_msgs/AlgorithmCmd/AlgorithmCmdPubSubTypes.hpp>
#include <zandrel_dds_msgs/AlgorithmState/AlgorithmStatePubSubTypes.hpp>
#include <zandrel_dds_msgs/BaseDataType/BaseDataTypePubSubTypes.hpp>
#include <zandrel_dds_msgs/BaseEventInfo/BaseEventInfoPubSubTypes.hpp>
#include <zandrel_dds_msgs/EventsInfo/EventsInfoPubSubTypes.hpp>
#include <zandrel_dds_msgs/GetCurrentAction/GetCurrentActionPubSubTypes.hpp>
#include <zandrel_dds_msgs/GoalStatus/GoalStatusPubSubTypes.hpp>
#include <zandrel_dds_msgs/Header/HeaderPubSubTypes.hpp>
#include <zandrel_dds_msgs/LoadMap/LoadMapPubSubTypes.hpp>
#include <zandrel_dds_msgs/LocomotionCmd/LocomotionCmdPubSubTypes.hpp>
#include <zandrel_dds_msgs/MatrixBase/MatrixBasePubSubTypes.hpp>
#include <zandrel_dds_msgs/MotorCfgService/MotorCfgServicePubSubTypes.hpp>
#include <zandrel_dds_msgs/MotorGroupConfig/MotorGroupConfigPubSubTypes.hpp>
#include <zandrel_dds_msgs/MotorService/MotorServicePubSubTypes.hpp>
#include <zandrel_dds_msgs/PCLData/PCLDataPubSubTypes.hpp>
#include <zandrel_dds_msgs/PelluxCmd/PelluxCmdPubSubTypes.hpp>
#include <zandrel_dds_msgs/PolicyService/PolicyServicePubSubTypes.hpp>
#include <zandrel_dds_msgs/SetMode/SetModePubSubTypes.hpp>
#include <zandrel_dds_msgs/ShortString/ShortStringPubSubTypes.hpp>
#include <zandrel_dds_msgs/TactileSensor/TactileSensorPubSubTypes.hpp>
#include <zandrel_dds_msgs/Time/TimePubSubTypes.hpp>
#include <zandrel_dds_msgs/TypeDefinitions/TypeDefinitionsPubSubTypes.hpp>
#include <zandrel_dds_msgs/UUID/UUIDPubSubTypes.hpp>

#include <zandrel_dds_msgs/AlgorithmCmd/AlgorithmCmdCdrAux.hpp>
#include <zandrel_dds_msgs/AlgorithmState/AlgorithmStateCdrAux.hpp>
#include <zandrel_dds_msgs/BaseDataType/BaseDataTypeCdrAux.hpp>
#include <zandrel_dds_msgs/BaseEventInfo/BaseEventInfoCdrAux.hpp>
#include <zandrel_dds_msgs/EventsInfo/EventsInfoCdrAux.hpp>
#include <zandrel_dds_msgs/GetCurrentAction/GetCurrentActionCdrAux.hpp>
#include <zandrel_dds_msgs/GoalStatus/GoalStatusCdrAux.hpp>
#include <zandrel_dds_msgs/Header/HeaderCdrAux.hpp>
#include <zandrel_dds_msgs/LoadMap/LoadMapCdrAux.hpp>
#include <zandrel_dds_msgs/LocomotionCmd/LocomotionCmdCdrAux.hpp>
#include <zandrel_dds_msgs/MatrixBase/MatrixBaseCdrAux.hpp>
#include <zandrel_dds_msgs/MotorCfgService/MotorCfgServiceCdrAux.hpp>
#include <zandrel_dds_msgs/MotorGroupConfig/MotorGroupConfigCdrAux.hpp>
#include <zandrel_dds_msgs/MotorService/MotorServiceCdrAux.hpp>
#include <zandrel_dds_msgs/PCLData/PCLDataCdrAux.hpp>
#include <zandrel_dds_msgs/PelluxCmd/PelluxCmdCdrAux.hpp>
#include <zandrel_dds_msgs/PolicyService/PolicyServiceCdrAux.hpp>
#include <zandrel_dds_msgs/SetMode/SetModeCdrAux.hpp>
#include <zandrel_dds_msgs/ShortString/ShortStringCdrAux.hpp>
#include <zandrel_dds_msgs/TactileSensor/TactileSensorCdrAux.hpp>
#include <zandrel_dds_msgs/Time/TimeCdrAux.hpp>
#include <zandrel_dds_msgs/TypeDefinitions/TypeDefinitionsCdrAux.hpp>
#include <zandrel_dds_msgs/UUID/UUIDCdrAux.hpp>
#include <zandrel_dds_msgs/runtime/support_type.hpp>

#include "payload_helpers.hpp"
#include "type_registry.hpp"

namespace {

using namespace eprosima::fastdds::dds;
using eprosima::fastdds::rtps::SerializedPayload_t;
using namespace test_payloads;
using Data = DynamicData::_ref_type;
using Type = DynamicType::_ref_type;

struct Subject
{
    std::string name;
    std::function<std::unique_ptr<TopicDataType>()> support;
    // What the direct functions alone read from a payload, written again by
    // the Fast CDR functions; empty when they leave the payload to those.
    std::function<Bytes(const Bytes&, DataRepresentationId_t)> direct_read;
};

void PrintTo(
        const Subject& subject,
        std::ostream* os)
{
    *os << subject.name;
}

template<class T>
Bytes direct_read(
        const Bytes& bytes,
        DataRepresentationId_t representation)
{
    namespace zs = zandrel_dds_msgs::support;
    SerializedPayload_t payload;
    fill(payload, bytes);
    T sample;
    if (!zs::deserialize_direct(payload, sample))
    {
        return {};
    }
    SerializedPayload_t again(zs::calculate_serialized_size<T>(&sample, representation));
    EXPECT_TRUE(zs::serialize_stream(sample, again, representation));
    return bytes_of(again);
}

template<class Support>
Subject subject()
{
    return {Support().get_name(), new_support<Support>, direct_read<typename Support::type>};
}

// One line per structure type.
std::vector<Subject> subjects()
{
    using namespace zandrel_msgs::msg;
    using namespace zandrel_msgs_pod::msg;
    return {
        subject<builtin_interfaces::msg::TimePubSubType>(),
        subject<std_msgs::msg::HeaderPubSubType>(),
        subject<std_msgs::msg::BaseDataTypePubSubType>(),
        subject<DoubleMatrixPubSubType>(),
        subject<BoolMatrixPubSubType>(),
        subject<Uint8MatrixPubSubType>(),
        subject<BaseEventInfoPubSubType>(),
        subject<ShortStringPubSubType>(),
        subject<TactileSensorSurfacePubSubType>(),
        subject<GripperSensorDataPubSubType>(),
        subject<BodySensorDataPubSubType>(),
        subject<PvatData__7PubSubType>(),
        subject<PvatData__32PubSubType>(),
        subject<PCLDataPubSubType>(),
        subject<EventsInfoPubSubType>(),
        subject<unique_identifier_msgs::msg::UUIDPubSubType>(),
        subject<action_msgs::msg::GoalInfoPubSubType>(),
        subject<action_msgs::msg::GoalStatusPubSubType>(),
        subject<action_msgs::msg::GoalStatusArrayPubSubType>(),
        subject<zandrel_msgs::srv::GetCurrentAction_RequestPubSubType>(),
        subject<zandrel_msgs::srv::GetCurrentAction_ResponsePubSubType>(),
        subject<VelocitySourceCmdPubSubType>(),
        subject<VelocityCmdPubSubType>(),
        subject<RobotStandPoseCmdPubSubType>(),
        subject<WholeBodyFsmStateChangeCmdPubSubType>(),
        subject<UpperBodyFsmStateChangeCmdPubSubType>(),
        subject<LocomotionCmdPubSubType>(),
        subject<NavigationPose3DStatePubSubType>(),
        subject<NavigationTwist3DStatePubSubType>(),
        subject<NavigationPose2DStatePubSubType>(),
        subject<Navigation2DPathPubSubType>(),
        subject<NavigationOdometryPubSubType>(),
        subject<NavigationMapDataPubSubType>(),
        subject<AlgorithmStatePubSubType>(),
        subject<AlgorithmCmdPubSubType>(),
        subject<NavigationPose3DCmdPubSubType>(),
        subject<NavigationTwist3DCmdPubSubType>(),
        subject<NavigationPose2DCmdPubSubType>(),
        subject<MotorCfgGroupCmdPubSubType>(),
        subject<RobotMotorCfgGroupCmdPubSubType>(),
        subject<zandrel_msgs::srv::PIDParamsPubSubType>(),
        subject<zandrel_msgs::srv::MotorService_ResponsePubSubType>(),
        subject<zandrel_msgs::srv::SetPIDBatch_RequestPubSubType>(),
        subject<zandrel_msgs::srv::SetMotorModeBatch_RequestPubSubType>(),
        subject<zandrel_msgs::srv::MotorDebugBatch_RequestPubSubType>(),
        subject<zandrel_msgs::srv::MotorCfgGroupRequestPubSubType>(),
        subject<zandrel_msgs::srv::MotorCfgGroupReplyPubSubType>(),
        subject<zandrel_msgs::srv::PolicyChange_RequestPubSubType>(),
        subject<zandrel_msgs::srv::PolicyChange_ResponsePubSubType>(),
        subject<zandrel_msgs::srv::LoadMap_RequestPubSubType>(),
        subject<zandrel_msgs::srv::LoadMap_ResponsePubSubType>(),
        subject<zandrel_msgs::srv::SetMode_RequestPubSubType>(),
        subject<zandrel_msgs::srv::SetMode_ResponsePubSubType>(),
    };
}

// -- values generated from the dynamic type ---------------------------------------

Type resolved(
        Type type)
{
    while (type->get_kind() == TK_ALIAS)
    {
        TypeDescriptor::_ref_type descriptor {traits<TypeDescriptor>::make_shared()};
        type->get_descriptor(descriptor);
        type = descriptor->base_type();
    }
    return type;
}

TypeDescriptor::_ref_type descriptor_of(
        const Type& type)
{
    TypeDescriptor::_ref_type descriptor {traits<TypeDescriptor>::make_shared()};
    EXPECT_EQ(RETCODE_OK, type->get_descriptor(descriptor));
    return descriptor;
}

// A deterministic stream of values: a type that shares its first members with
// another gets the same values for them.
class Values
{
public:

    explicit Values(
            uint64_t seed)
        : state_(seed * 0x9e3779b97f4a7c15ULL + 1)
    {
    }

    uint64_t next()
    {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return state_ >> 24;
    }

    // Short lengths: alignment after odd sizes, empty strings and sequences.
    uint32_t length()
    {
        return static_cast<uint32_t>(next() % 5);
    }

    std::string text()
    {
        std::string out;
        for (uint32_t n = length() + static_cast<uint32_t>(next() % 3); n > 0; --n)
        {
            out += static_cast<char>('a' + next() % 26);
        }
        return out;
    }

private:

    uint64_t state_;
};

void fill_values(
        const Data& data,
        const Type& type,
        Values& values);

// Sets the value `id` (a member id, or an index of a collection) of `parent`.
void set_value(
        const Data& parent,
        MemberId id,
        const Type& declared,
        Values& values)
{
    const Type type = resolved(declared);
    const uint64_t v = values.next();
    ReturnCode_t rc = RETCODE_OK;
    switch (type->get_kind())
    {
        case TK_BOOLEAN: rc = parent->set_boolean_value(id, v & 1u); break;
        case TK_BYTE: rc = parent->set_byte_value(id, static_cast<eprosima::fastdds::rtps::octet>(v)); break;
        case TK_CHAR8: rc = parent->set_char8_value(id, static_cast<char>('a' + v % 26)); break;
        case TK_INT8: rc = parent->set_int8_value(id, static_cast<int8_t>(v)); break;
        case TK_UINT8: rc = parent->set_uint8_value(id, static_cast<uint8_t>(v)); break;
        case TK_INT16: rc = parent->set_int16_value(id, static_cast<int16_t>(v)); break;
        case TK_UINT16: rc = parent->set_uint16_value(id, static_cast<uint16_t>(v)); break;
        case TK_INT32: rc = parent->set_int32_value(id, static_cast<int32_t>(v)); break;
        case TK_UINT32: rc = parent->set_uint32_value(id, static_cast<uint32_t>(v)); break;
        case TK_INT64: rc = parent->set_int64_value(id, static_cast<int64_t>(v * 0x10001ULL)); break;
        case TK_UINT64: rc = parent->set_uint64_value(id, v * 0x10001ULL); break;
        case TK_FLOAT32: rc = parent->set_float32_value(id, static_cast<float>(v % 4096) / 8.0f - 100.0f); break;
        case TK_FLOAT64: rc = parent->set_float64_value(id, static_cast<double>(v % 65536) / 16.0 - 1000.0); break;
        case TK_STRING8: rc = parent->set_string_value(id, values.text()); break;
        case TK_ENUM:
        {
            // One of the literals' values.
            DynamicTypeMember::_ref_type literal;
            MemberDescriptor::_ref_type md {traits<MemberDescriptor>::make_shared()};
            ASSERT_EQ(RETCODE_OK, type->get_member_by_index(literal, static_cast<uint32_t>(v % type->get_member_count())));
            literal->get_descriptor(md);
            rc = parent->set_int32_value(id, std::stoi(md->default_value()));
            break;
        }
        default:
        {
            Data element = DynamicDataFactory::get_instance()->create_data(declared);
            ASSERT_TRUE(element);
            fill_values(element, type, values);
            rc = parent->set_complex_value(id, element);
            DynamicDataFactory::get_instance()->delete_data(element);
        }
    }
    EXPECT_EQ(RETCODE_OK, rc) << "kind " << static_cast<int>(type->get_kind()) << " at " << id;
}

// Fills a structure, sequence or array with generated values.
void fill_values(
        const Data& data,
        const Type& declared,
        Values& values)
{
    const Type type = resolved(declared);
    const TypeDescriptor::_ref_type descriptor = descriptor_of(type);
    switch (type->get_kind())
    {
        case TK_STRUCTURE:
            for (uint32_t i = 0; i < type->get_member_count(); ++i)
            {
                DynamicTypeMember::_ref_type member;
                ASSERT_EQ(RETCODE_OK, type->get_member_by_index(member, i));
                MemberDescriptor::_ref_type md {traits<MemberDescriptor>::make_shared()};
                member->get_descriptor(md);
                set_value(data, member->get_id(), md->type(), values);
            }
            break;
        case TK_SEQUENCE:
            for (uint32_t i = 0, n = values.length(); i < n; ++i)
            {
                set_value(data, i, descriptor->element_type(), values);
            }
            break;
        case TK_ARRAY:
        {
            uint32_t n = 1;
            for (uint32_t dimension : descriptor->bound())
            {
                n *= dimension;
            }
            for (uint32_t i = 0; i < n; ++i)
            {
                set_value(data, i, descriptor->element_type(), values);
            }
            break;
        }
        default:
            FAIL() << "cannot fill kind " << static_cast<int>(type->get_kind());
    }
}

// -- versions of a type -----------------------------------------------------------

// The type with its first `count` members, plus an extra trailing string
// member when `extra` is set; same name, same extensibility.
Type version_of(
        const Type& type,
        uint32_t count,
        bool extra)
{
    TypeDescriptor::_ref_type descriptor = descriptor_of(type);
    DynamicTypeBuilder::_ref_type builder = DynamicTypeBuilderFactory::get_instance()->create_type(descriptor);
    for (uint32_t i = 0; i < count; ++i)
    {
        DynamicTypeMember::_ref_type member;
        type->get_member_by_index(member, i);
        MemberDescriptor::_ref_type md {traits<MemberDescriptor>::make_shared()};
        member->get_descriptor(md);
        EXPECT_EQ(RETCODE_OK, builder->add_member(md));
    }
    if (extra)
    {
        MemberDescriptor::_ref_type md {traits<MemberDescriptor>::make_shared()};
        md->name("added_later");
        md->id(type->get_member_count() + 10);
        md->type(DynamicTypeBuilderFactory::get_instance()->create_string_type(static_cast<uint32_t>(LENGTH_UNLIMITED))->build());
        EXPECT_EQ(RETCODE_OK, builder->add_member(md));
    }
    return builder->build();
}

// The type with the structure member at `index` of a newer version of its
// own type (an extra trailing string member), as a newer writer nests it.
Type with_newer_member(
        const Type& type,
        uint32_t index)
{
    DynamicTypeBuilder::_ref_type builder = DynamicTypeBuilderFactory::get_instance()->create_type(descriptor_of(type));
    for (uint32_t i = 0; i < type->get_member_count(); ++i)
    {
        DynamicTypeMember::_ref_type member;
        type->get_member_by_index(member, i);
        MemberDescriptor::_ref_type md {traits<MemberDescriptor>::make_shared()};
        member->get_descriptor(md);
        if (i == index)
        {
            const Type nested = resolved(md->type());
            md->type(version_of(nested, nested->get_member_count(), true));
        }
        EXPECT_EQ(RETCODE_OK, builder->add_member(md));
    }
    return builder->build();
}

// -- encoding and decoding ----------------------------------------------------------

// Fast DDS's size and encoding of the values generated from `seed`.
struct DynamicEncoding
{
    uint32_t size;
    Bytes bytes;
};

DynamicEncoding dynamic_encoding(
        const Type& type,
        uint64_t seed,
        DataRepresentationId_t representation)
{
    Data data = DynamicDataFactory::get_instance()->create_data(type);
    Values values(seed);
    fill_values(data, type, values);
    DynamicPubSubType support(type);
    const uint32_t size = support.calculate_serialized_size(&data, representation);
    SerializedPayload_t payload(size + 64);
    EXPECT_TRUE(support.serialize(&data, payload, representation));
    DynamicDataFactory::get_instance()->delete_data(data);
    return {size, bytes_of(payload)};
}

Bytes dynamic_encode(
        const Type& type,
        uint64_t seed,
        DataRepresentationId_t representation)
{
    return dynamic_encoding(type, seed, representation).bytes;
}

// What Fast DDS reads from `bytes` with the full type, written again in
// XCDR2; empty when it cannot read them. With `defaults`, the members from
// index `kept` on are taken from what Fast DDS reads there instead: the type
// object carries no @default values, so those come from our default sample.
Bytes dynamic_reads(
        const Type& type,
        const Bytes& bytes,
        const Bytes& defaults = {},
        uint32_t kept = 0)
{
    DynamicPubSubType support(type);
    SerializedPayload_t payload;
    fill(payload, bytes);
    Data data = DynamicDataFactory::get_instance()->create_data(type);
    Bytes out;
    if (support.deserialize(payload, &data))
    {
        if (!defaults.empty())
        {
            SerializedPayload_t default_payload;
            fill(default_payload, defaults);
            Data default_data = DynamicDataFactory::get_instance()->create_data(type);
            EXPECT_TRUE(support.deserialize(default_payload, &default_data));
            for (uint32_t i = kept; i < type->get_member_count(); ++i)
            {
                DynamicTypeMember::_ref_type member;
                type->get_member_by_index(member, i);
                Data value;
                EXPECT_EQ(RETCODE_OK, default_data->get_complex_value(value, member->get_id()));
                EXPECT_EQ(RETCODE_OK, data->set_complex_value(member->get_id(), value));
            }
            DynamicDataFactory::get_instance()->delete_data(default_data);
        }
        SerializedPayload_t again(support.calculate_serialized_size(&data, XCDR2) + 64);
        EXPECT_TRUE(support.serialize(&data, again, XCDR2));
        out = bytes_of(again);
    }
    DynamicDataFactory::get_instance()->delete_data(data);
    return out;
}

// Our support class with a sample that held other values before.
class Ours
{
public:

    Ours(
            const Subject& subject,
            const Type& type)
        : support_(subject.support())
        , sample_(support_->create_data(), [this](void* p)
                {
                    support_->delete_data(p);
                })
    {
        EXPECT_TRUE(read(dynamic_encode(type, 99, XCDR2)));
    }

    bool read(
            const Bytes& bytes)
    {
        SerializedPayload_t payload;
        fill(payload, bytes);
        return support_->deserialize(payload, sample_.get());
    }

    Bytes write(
            DataRepresentationId_t representation)
    {
        const uint32_t size = support_->calculate_serialized_size(sample_.get(), representation);
        SerializedPayload_t payload(size);
        EXPECT_TRUE(support_->serialize(sample_.get(), payload, representation));
        EXPECT_LE(payload.length, size);
        return bytes_of(payload);
    }

    uint32_t size(
            DataRepresentationId_t representation)
    {
        return support_->calculate_serialized_size(sample_.get(), representation);
    }

    // A default-constructed sample, in XCDR2.
    Bytes defaults()
    {
        void* fresh = support_->create_data();
        const Bytes out = encode(*support_, fresh, XCDR2);
        support_->delete_data(fresh);
        return out;
    }

    // What we read from `bytes`, written again in XCDR2; empty when we
    // cannot read them.
    Bytes reads(
            const Bytes& bytes)
    {
        return read(bytes) ? write(XCDR2) : Bytes();
    }

private:

    std::unique_ptr<TopicDataType> support_;
    std::shared_ptr<void> sample_;
};

Bytes with_dheader(
        Bytes bytes,
        uint32_t dheader)
{
    for (int i = 0; i < 4; ++i)
    {
        bytes[4 + i] = static_cast<uint8_t>(dheader >> (8 * i));
    }
    return bytes;
}

class DynamicCrossCheck : public ::testing::TestWithParam<Subject>
{
protected:

    void SetUp() override
    {
        std::unique_ptr<TopicDataType> support = GetParam().support();
        type_ = test_registry::dynamic_type_of(*support);
        ASSERT_TRUE(type_) << GetParam().name;
        count_ = type_->get_member_count();
    }

    Type type_;
    uint32_t count_ {0};
};

TEST_P(DynamicCrossCheck, ReadsAndWritesFastDdsBytes)
{
    Ours ours(GetParam(), type_);
    for (uint64_t seed : {1, 2, 3, 4, 5, 6})
    {
        for (DataRepresentationId_t representation : {XCDR1, XCDR2})
        {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", representation " + std::to_string(representation));
            const Bytes theirs = dynamic_encode(type_, seed, representation);
            ASSERT_TRUE(ours.read(theirs));
            EXPECT_EQ(to_hex(theirs), to_hex(ours.write(representation)));
            EXPECT_EQ(to_hex(theirs), to_hex(GetParam().direct_read(theirs, representation)));
            EXPECT_EQ(dynamic_encoding(type_, seed, representation).size, ours.size(representation));
            EXPECT_EQ(to_hex(dynamic_reads(type_, theirs)), to_hex(ours.write(XCDR2)));
        }
    }
}

// An older version's payload: its members decode, the rest take their
// defaults (also over a sample that held values); Fast DDS agrees.
TEST_P(DynamicCrossCheck, ReadsOlderVersions)
{
    Ours ours(GetParam(), type_);
    const Bytes defaults = ours.defaults();
    for (DataRepresentationId_t representation : {XCDR1, XCDR2})
    {
        // XCDR1 has no delimiter: at least the first member is there.
        for (uint32_t kept = representation == XCDR1 ? 1 : 0; kept < count_; ++kept)
        {
            SCOPED_TRACE(std::to_string(kept) + " members, representation " + std::to_string(representation));
            const Bytes older = dynamic_encode(version_of(type_, kept, false), 7, representation);
            const Bytes expected = dynamic_reads(type_, older, defaults, kept);
            ASSERT_FALSE(expected.empty()) << "Fast DDS reads the older version";
            ASSERT_TRUE(ours.read(older));
            EXPECT_EQ(to_hex(expected), to_hex(ours.write(XCDR2)));
            ASSERT_TRUE(ours.read(dynamic_encode(type_, 8, representation)));    // values again
        }
    }
}

// A newer version's extra trailing member is skipped.
TEST_P(DynamicCrossCheck, ReadsNewerVersions)
{
    Ours ours(GetParam(), type_);
    for (DataRepresentationId_t representation : {XCDR1, XCDR2})
    {
        SCOPED_TRACE(representation);
        const Bytes newer = dynamic_encode(version_of(type_, count_, true), 11, representation);
        const Bytes expected = dynamic_encode(type_, 11, XCDR2);
        EXPECT_EQ(to_hex(expected), to_hex(dynamic_reads(type_, newer)));
        ASSERT_TRUE(ours.read(newer));
        EXPECT_EQ(to_hex(expected), to_hex(ours.write(XCDR2)));
        EXPECT_EQ(to_hex(expected), to_hex(GetParam().direct_read(newer, XCDR2)));
    }
}

// Whether every value of the type has the same size.
bool fixed_size(
        const Type& declared)
{
    const Type type = resolved(declared);
    switch (type->get_kind())
    {
        case TK_STRING8:
        case TK_SEQUENCE:
            return false;
        case TK_ARRAY:
            return fixed_size(descriptor_of(type)->element_type());
        case TK_STRUCTURE:
            for (uint32_t i = 0; i < type->get_member_count(); ++i)
            {
                DynamicTypeMember::_ref_type member;
                type->get_member_by_index(member, i);
                MemberDescriptor::_ref_type md {traits<MemberDescriptor>::make_shared()};
                member->get_descriptor(md);
                if (!fixed_size(md->type()))
                {
                    return false;
                }
            }
            return true;
        default:
            return true;
    }
}

// A nested structure of a newer version (XCDR2): its extra member, whatever
// its length, is skipped, and the members after it are read where they
// start. The direct functions read these payloads too, except where the
// nested structure has a fixed size: they expect its DHEADER to say that size
// and leave a newer one to the Fast CDR functions.
TEST_P(DynamicCrossCheck, ReadsNewerVersionsOfNestedStructures)
{
    Ours ours(GetParam(), type_);
    for (uint32_t index = 0; index < count_; ++index)
    {
        DynamicTypeMember::_ref_type member;
        type_->get_member_by_index(member, index);
        MemberDescriptor::_ref_type md {traits<MemberDescriptor>::make_shared()};
        member->get_descriptor(md);
        if (resolved(md->type())->get_kind() != TK_STRUCTURE)
        {
            continue;
        }
        const Type newer_type = with_newer_member(type_, index);
        for (uint64_t seed : {21, 22, 23, 24, 25})
        {
            SCOPED_TRACE(std::string(md->name().c_str()) + ", seed " + std::to_string(seed));
            const Bytes newer = dynamic_encode(newer_type, seed, XCDR2);
            const Bytes expected = dynamic_reads(type_, newer);
            ASSERT_FALSE(expected.empty()) << "Fast DDS reads the newer nested version";
            ASSERT_TRUE(ours.read(newer));
            EXPECT_EQ(to_hex(expected), to_hex(ours.write(XCDR2)));
            const Bytes direct = GetParam().direct_read(newer, XCDR2);
            if (!direct.empty() || !fixed_size(md->type()))
            {
                EXPECT_EQ(to_hex(expected), to_hex(direct));
            }
        }
    }
}

// XCDR1 data cut short: at the end of a top-level member it is an older
// version; whatever we read, Fast DDS reads too, and it is exactly the bytes
// that are there. (We refuse more: data that ends inside a sequence, and a
// payload without even the first member.)
TEST_P(DynamicCrossCheck, Xcdr1TruncationsDecodeOnlyWhereFastDdsDoes)
{
    Ours ours(GetParam(), type_);
    std::set<size_t> boundaries;
    for (uint32_t kept = 1; kept <= count_; ++kept)
    {
        boundaries.insert(dynamic_encode(version_of(type_, kept, false), 3, XCDR1).size());
    }
    const Bytes full = dynamic_encode(type_, 3, XCDR1);
    for (size_t length = 0; length <= full.size(); ++length)
    {
        SCOPED_TRACE("length " + std::to_string(length));
        const Bytes cut(full.begin(), full.begin() + length);
        const bool read = ours.read(cut);
        if (boundaries.count(length))
        {
            EXPECT_TRUE(read) << "an older version ends here";
        }
        if (read)
        {
            // What is there was read (the rest holds defaults, some of them
            // @default values that Fast DDS does not know).
            EXPECT_FALSE(dynamic_reads(type_, cut).empty());
            const Bytes again = ours.write(XCDR1);
            ASSERT_GE(again.size(), length);
            EXPECT_EQ(to_hex(cut), to_hex(Bytes(again.begin(), again.begin() + length)));
        }
    }
}

// XCDR2 with the structure's DHEADER changed: it may end at a member boundary
// (an older version, the data cut there too), or run past the members with
// more data behind (a newer version); anything else fails.
TEST_P(DynamicCrossCheck, Xcdr2DheaderMustEndAtAMember)
{
    Ours ours(GetParam(), type_);
    std::set<uint32_t> boundaries;
    for (uint32_t kept = 0; kept <= count_; ++kept)
    {
        boundaries.insert(static_cast<uint32_t>(dynamic_encode(version_of(type_, kept, false), 5, XCDR2).size() - 8));
    }
    const Bytes full = dynamic_encode(type_, 5, XCDR2);
    const uint32_t actual = static_cast<uint32_t>(full.size() - 8);
    for (uint32_t dheader = 0; dheader <= actual + 12; ++dheader)
    {
        SCOPED_TRACE("DHEADER " + std::to_string(dheader) + " of " + std::to_string(actual));
        // The data ends with the DHEADER, or the payload keeps all of it (and
        // zeros after it for a longer DHEADER).
        Bytes cut = with_dheader(full, dheader);
        cut.resize(8 + dheader, 0);
        Bytes kept = with_dheader(full, dheader);
        kept.resize(std::max<size_t>(kept.size(), 8 + dheader), 0);
        for (const Bytes& payload : {cut, kept})
        {
            const Bytes read = ours.reads(payload);
            const bool valid = boundaries.count(dheader) || dheader >= actual;
            EXPECT_EQ(valid, !read.empty());
            if (!read.empty())
            {
                EXPECT_FALSE(dynamic_reads(type_, payload).empty());
                const size_t body = std::min(dheader, actual);
                ASSERT_GE(read.size(), 8 + body);
                EXPECT_EQ(to_hex(Bytes(full.begin() + 8, full.begin() + 8 + body)),
                        to_hex(Bytes(read.begin() + 8, read.begin() + 8 + body)));
            }
        }
        // Beyond the payload: refused.
        Bytes beyond = with_dheader(full, dheader);
        beyond.resize(std::min<size_t>(beyond.size(), 8 + dheader) - (dheader ? 1 : 0));
        if (dheader > 0)
        {
            EXPECT_TRUE(ours.reads(beyond).empty());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllTypes, DynamicCrossCheck, ::testing::ValuesIn(subjects()),
        [](const ::testing::TestParamInfo<Subject>& info)
        {
            std::string name = info.param.name.substr(info.param.name.rfind(':') + 1);
            for (char& c : name)
            {
                c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
            }
            return name;
        });

} // namespace
