// Type-object registration of Time, Header and BaseDataType: what the support
// objects and Fast DDS's registry hold, and the dynamic types Fast DDS builds
// from the registered objects.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <fastdds/dds/domain/DomainParticipantFactory.hpp>
#include <fastdds/dds/xtypes/dynamic_types/DynamicType.hpp>
#include <fastdds/dds/xtypes/dynamic_types/DynamicTypeBuilder.hpp>
#include <fastdds/dds/xtypes/dynamic_types/DynamicTypeBuilderFactory.hpp>
#include <fastdds/dds/xtypes/dynamic_types/DynamicTypeMember.hpp>
#include <fastdds/dds/xtypes/dynamic_types/MemberDescriptor.hpp>
#include <fastdds/dds/xtypes/dynamic_types/TypeDescriptor.hpp>
#include <fastdds/dds/xtypes/type_representation/ITypeObjectRegistry.hpp>

#include <zandrel_dds_msgs/BaseDataType/BaseDataTypePubSubTypes.hpp>
#include <zandrel_dds_msgs/Header/HeaderPubSubTypes.hpp>
#include <zandrel_dds_msgs/Time/TimePubSubTypes.hpp>

#include "payload_helpers.hpp"
#include "type_registry.hpp"

using builtin_interfaces::msg::TimePubSubType;
using std_msgs::msg::BaseDataTypePubSubType;
using std_msgs::msg::HeaderPubSubType;
using namespace test_payloads;
using namespace test_registry;
using namespace eprosima::fastdds::dds;
namespace x = eprosima::fastdds::dds::xtypes;

namespace {

struct ExpectedMember
{
    const char* name;
    TypeKind kind;
    TypeKind element_kind;      // sequences only
    const char* type_name;      // nested structures only
};

void expect_members(
        DynamicType::_ref_type type,
        const std::string& name,
        const std::vector<ExpectedMember>& members)
{
    ASSERT_TRUE(type);
    EXPECT_EQ(name, type->get_name().to_string());
    EXPECT_EQ(TK_STRUCTURE, type->get_kind());
    TypeDescriptor::_ref_type descriptor {traits<TypeDescriptor>::make_shared()};
    ASSERT_EQ(RETCODE_OK, type->get_descriptor(descriptor));
    EXPECT_EQ(ExtensibilityKind::APPENDABLE, descriptor->extensibility_kind());
    EXPECT_FALSE(descriptor->base_type());
    ASSERT_EQ(members.size(), type->get_member_count());
    for (uint32_t index = 0; index < members.size(); ++index)
    {
        const ExpectedMember& expected = members[index];
        SCOPED_TRACE(expected.name);
        DynamicTypeMember::_ref_type member;
        ASSERT_EQ(RETCODE_OK, type->get_member_by_index(member, index));
        EXPECT_EQ(expected.name, member->get_name().to_string());
        EXPECT_EQ(index, member->get_id());
        MemberDescriptor::_ref_type member_descriptor {traits<MemberDescriptor>::make_shared()};
        ASSERT_EQ(RETCODE_OK, member->get_descriptor(member_descriptor));
        EXPECT_FALSE(member_descriptor->is_key());
        EXPECT_FALSE(member_descriptor->is_optional());
        DynamicType::_ref_type member_type = member_descriptor->type();
        ASSERT_TRUE(member_type);
        // Fast DDS hands out aliases as such; none of these members has one.
        EXPECT_EQ(expected.kind, member_type->get_kind());
        TypeDescriptor::_ref_type member_type_descriptor {traits<TypeDescriptor>::make_shared()};
        ASSERT_EQ(RETCODE_OK, member_type->get_descriptor(member_type_descriptor));
        if (TK_SEQUENCE == expected.kind || TK_STRING8 == expected.kind)
        {
            ASSERT_EQ(1u, member_type_descriptor->bound().size());
            EXPECT_EQ(static_cast<uint32_t>(LENGTH_UNLIMITED), member_type_descriptor->bound()[0]);
        }
        if (TK_SEQUENCE == expected.kind)
        {
            ASSERT_TRUE(member_type_descriptor->element_type());
            EXPECT_EQ(expected.element_kind, member_type_descriptor->element_type()->get_kind());
        }
        if (nullptr != expected.type_name)
        {
            EXPECT_EQ(expected.type_name, member_type->get_name().to_string());
        }
    }
}

} // namespace

TEST(TypeObjects, RegistrationFillsTheSupportAndTheRegistry)
{
    const struct
    {
        std::function<std::unique_ptr<TopicDataType>()> make;
        const char* name;
        std::vector<const char*> also_registered;
    } cases[] = {
        {new_support<TimePubSubType>, "builtin_interfaces::msg::Time", {}},
        {new_support<HeaderPubSubType>, "std_msgs::msg::Header",
         {"builtin_interfaces::msg::Time", "anonymous_string_unbounded"}},
        {new_support<BaseDataTypePubSubType>, "std_msgs::msg::BaseDataType",
         {"anonymous_sequence_int32_t_unbounded", "anonymous_sequence_double_unbounded",
          "anonymous_string_unbounded", "anonymous_sequence_anonymous_string_unbounded_unbounded"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TopicDataType> first = c.make();
        // Constructing a support object registers nothing of its own.
        EXPECT_EQ(x::TK_NONE, first->type_identifiers().type_identifier1()._d());

        first->register_type_object_representation();
        const x::TypeIdentifierPair ids = first->type_identifiers();
        // One complete and one minimal hash, in whichever order Fast DDS keeps them.
        const std::set<uint8_t> kinds {ids.type_identifier1()._d(), ids.type_identifier2()._d()};
        EXPECT_EQ((std::set<uint8_t>{x::EK_MINIMAL, x::EK_COMPLETE}), kinds);
        x::TypeIdentifierPair from_registry;
        ASSERT_EQ(RETCODE_OK, registry().get_type_identifiers(c.name, from_registry));
        EXPECT_EQ(from_registry.type_identifier1(), ids.type_identifier1());
        EXPECT_EQ(from_registry.type_identifier2(), ids.type_identifier2());
        for (const char* name : c.also_registered)
        {
            EXPECT_TRUE(registered(name)) << name;
        }

        // Again on the same object and on a fresh one: the name is found and
        // the same identifiers come back.
        first->register_type_object_representation();
        EXPECT_EQ(ids.type_identifier1(), first->type_identifiers().type_identifier1());
        EXPECT_EQ(ids.type_identifier2(), first->type_identifiers().type_identifier2());
        std::unique_ptr<TopicDataType> second = c.make();
        second->register_type_object_representation();
        EXPECT_EQ(ids.type_identifier1(), second->type_identifiers().type_identifier1());
        EXPECT_EQ(ids.type_identifier2(), second->type_identifiers().type_identifier2());
    }
}

TEST(TypeObjects, DynamicTypesBuiltFromRegisteredObjects)
{
    TimePubSubType time_support;
    expect_members(dynamic_type_of(time_support), "builtin_interfaces::msg::Time", {
        {"sec", TK_INT32, TK_NONE, nullptr},
        {"nanosec", TK_UINT32, TK_NONE, nullptr},
    });

    HeaderPubSubType header_support;
    expect_members(dynamic_type_of(header_support), "std_msgs::msg::Header", {
        {"stamp", TK_STRUCTURE, TK_NONE, "builtin_interfaces::msg::Time"},
        {"frame_id", TK_STRING8, TK_NONE, nullptr},
    });

    BaseDataTypePubSubType data_support;
    expect_members(dynamic_type_of(data_support), "std_msgs::msg::BaseDataType", {
        {"arg_int", TK_SEQUENCE, TK_INT32, nullptr},
        {"arg_double", TK_SEQUENCE, TK_FLOAT64, nullptr},
        {"arg_string", TK_SEQUENCE, TK_STRING8, nullptr},
    });
}
