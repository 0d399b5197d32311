// The type objects our registration puts in Fast DDS's registry: what the
// support objects and the registry hold, the structures, aliases and dynamic
// types Fast DDS reads from them, and what registration logs when a
// dependency is broken.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <fastdds/dds/domain/DomainParticipantFactory.hpp>
#include <fastdds/dds/log/Log.hpp>
#include <fastdds/dds/xtypes/dynamic_types/DynamicType.hpp>
#include <fastdds/dds/xtypes/dynamic_types/DynamicTypeBuilder.hpp>
#include <fastdds/dds/xtypes/dynamic_types/DynamicTypeBuilderFactory.hpp>
#include <fastdds/dds/xtypes/dynamic_types/DynamicTypeMember.hpp>
#include <fastdds/dds/xtypes/dynamic_types/MemberDescriptor.hpp>
#include <fastdds/dds/xtypes/dynamic_types/TypeDescriptor.hpp>
#include <fastdds/dds/xtypes/type_representation/ITypeObjectRegistry.hpp>
#include <fastdds/dds/xtypes/type_representation/TypeObject.hpp>
#include <fastdds/dds/xtypes/type_representation/TypeObjectUtils.hpp>

#include <zandrel_dds_msgs/BaseDataType/BaseDataTypePubSubTypes.hpp>
#include <zandrel_dds_msgs/EventsInfo/EventsInfoPubSubTypes.hpp>
#include <zandrel_dds_msgs/EventsInfo/EventsInfoTypeObjectSupport.hpp>
#include <zandrel_dds_msgs/Header/HeaderPubSubTypes.hpp>
#include <zandrel_dds_msgs/PCLData/PCLDataPubSubTypes.hpp>
#include <zandrel_dds_msgs/PCLData/PCLDataTypeObjectSupport.hpp>
#include <zandrel_dds_msgs/TactileSensor/TactileSensorPubSubTypes.hpp>
#include <zandrel_dds_msgs/TactileSensor/TactileSensorTypeObjectSupport.hpp>
#include <zandrel_dds_msgs/Time/TimePubSubTypes.hpp>
#include <zandrel_dds_msgs/Time/TimeTypeObjectSupport.hpp>
#include <zandrel_dds_msgs/TypeDefinitions/TypeDefinitionsPubSubTypes.hpp>
#include <zandrel_dds_msgs/TypeDefinitions/TypeDefinitionsTypeObjectSupport.hpp>

#include "delivered_types.hpp"
#include "payload_helpers.hpp"
#include "type_registry.hpp"

namespace {

using builtin_interfaces::msg::TimePubSubType;
using std_msgs::msg::BaseDataTypePubSubType;
using std_msgs::msg::HeaderPubSubType;
using namespace test_payloads;
using namespace test_registry;
using namespace eprosima::fastdds::dds;
namespace x = eprosima::fastdds::dds::xtypes;
using x::TypeIdentifier;
using x::TypeIdentifierPair;
using RegisterFunction = void (*)(TypeIdentifierPair&);

// -- Time, Header and BaseDataType -------------------------------------------------

struct ExpectedMember
{
    const char* name;
    TypeKind kind;
    TypeKind element_kind;      // sequences only
    const char* type_name;      // nested structures only
};

// Checks a structure that Fast DDS rebuilt from the registered objects. The members must come in
// declaration order, since the position is used as the expected id too. A failed assertion leaves
// this helper but not the calling test, so the caller's next types are still checked.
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
    // The count comes first and ends the check when wrong: the loop asks for members by index and
    // would otherwise run past the end, or pass over an extra member.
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
        // Strings and sequences both carry their limit as a single bound, and unbounded ones hold
        // LENGTH_UNLIMITED there. Primitives and structures have no such limit to compare.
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

// Registers each type twice on one object and once on a second. The registry is shared by the
// whole process, so an earlier case or test may already have added a dependency: finding a name
// here shows that it is present, not who put it there. The tests in a fresh process settle that.
TEST(TypeObjects, RegistrationFillsTheSupportAndTheRegistry)
{
    const struct
    {
        // A factory instead of an object, because each case needs two support objects that have
        // not been registered yet.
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
        // A copy, not a reference: the object is registered again below, and the identifiers from
        // the first time must still be there to compare with.
        const x::TypeIdentifierPair ids = first->type_identifiers();
        // One complete and one minimal hash, in whichever order Fast DDS keeps them.
        const std::set<uint8_t> kinds {ids.type_identifier1()._d(), ids.type_identifier2()._d()};
        // As a set the order of the two doesn't matter, and two identifiers of the same kind would
        // collapse into one element and fail.
        EXPECT_EQ((std::set<uint8_t>{x::EK_MINIMAL, x::EK_COMPLETE}), kinds);
        x::TypeIdentifierPair from_registry;
        ASSERT_EQ(RETCODE_OK, registry().get_type_identifiers(c.name, from_registry));
        EXPECT_EQ(from_registry.type_identifier1(), ids.type_identifier1());
        EXPECT_EQ(from_registry.type_identifier2(), ids.type_identifier2());
        for (const char* name : c.also_registered)
        {
            // Registering a type must bring its dependencies along. For Header these are the
            // nested Time and the anonymous string type of frame_id.
            EXPECT_TRUE(registered(name)) << name;
        }

        // Again on the same object and on a fresh one: the name is found and
        // the same identifiers come back.
        first->register_type_object_representation();
        EXPECT_EQ(ids.type_identifier1(), first->type_identifiers().type_identifier1());
        EXPECT_EQ(ids.type_identifier2(), first->type_identifiers().type_identifier2());
        // The second object has registered nothing itself, so it must take its identifiers from
        // what the first one left in the registry.
        std::unique_ptr<TopicDataType> second = c.make();
        second->register_type_object_representation();
        EXPECT_EQ(ids.type_identifier1(), second->type_identifiers().type_identifier1());
        EXPECT_EQ(ids.type_identifier2(), second->type_identifiers().type_identifier2());
    }
}

// Goes a step further than looking names up: Fast DDS must be able to build a usable type from the
// registered objects alone. In the rows, TK_NONE stands for no element kind, and a null type name
// skips the name check.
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

// -- the delivered types ------------------------------------------------------------

// The complete (or only, fully descriptive) identifier registered under `name`.
TypeIdentifier complete_id(
        const std::string& name)
{
    TypeIdentifierPair pair;
    // An expectation and not an assertion, as the function returns a value and an assertion may
    // only leave a void one. After a failure the caller goes on with whatever identifier results,
    // so the first message in the output is the one to look at.
    EXPECT_EQ(RETCODE_OK, registry().get_type_identifiers(name, pair)) << name;
    bool consistent {false};
    // A structure or alias has a minimal and a complete hash, and the complete one is picked.
    // Strings and collections of primitives have one identifier that describes them fully, and
    // that one is returned. Neither being found makes the pair inconsistent.
    const TypeIdentifier id = x::TypeObjectUtils::retrieve_complete_type_identifier(pair, consistent);
    EXPECT_TRUE(consistent) << name;
    return id;
}

x::CompleteTypeObject complete_object(
        const std::string& name)
{
    x::TypeObjectPair objects;
    // Type objects exist for named types such as structures and aliases. Anonymous strings,
    // sequences and arrays are described by their identifier, so look those up with complete_id.
    EXPECT_EQ(RETCODE_OK, registry().get_type_objects(name, objects)) << name;
    EXPECT_EQ(x::EK_COMPLETE, objects.complete_type_object._d()) << name;
    return objects.complete_type_object.complete();
}

template<size_t... I>
std::vector<std::unique_ptr<TopicDataType>> supports(
        std::index_sequence<I...>)
{
    // One new support object per type of the tuple, in the tuple's order. Two calls give lists
    // that match index by index, which RegisteringAgainGivesTheSameIdentifiers needs to pair its
    // objects.
    std::vector<std::unique_ptr<TopicDataType>> out;
    (out.emplace_back(new std::tuple_element_t<I, zandrel_samples::DeliveredSupports>()), ...);
    return out;
}

std::vector<std::unique_ptr<TopicDataType>> supports()
{
    return supports(std::make_index_sequence<zandrel_samples::kDeliveredCount>());
}

// The aliases are registered through free functions here, since the delivered support classes
// stand for structures. The name is kept next to the function to label failures.
struct Alias
{
    const char* name;
    RegisterFunction register_type;
};

const std::vector<Alias>& aliases()
{
    using namespace zandrel_msgs_pod::msg;
    // Built once, on the first call, and then shared by reference.
    static const std::vector<Alias> table {
        {"zandrel_msgs_pod::msg::DoubleArray__7", register_DoubleArray__7_type_identifier},
        {"zandrel_msgs_pod::msg::DoubleArray__32", register_DoubleArray__32_type_identifier},
        {"zandrel_msgs_pod::msg::DoubleArray__64", register_DoubleArray__64_type_identifier},
        {"zandrel_msgs_pod::msg::ShortStrArray__6", register_ShortStrArray__6_type_identifier},
        {"zandrel_msgs_pod::msg::ShortStrArray__2", register_ShortStrArray__2_type_identifier},
        {"zandrel_msgs_pod::msg::ShortStrArray__32", register_ShortStrArray__32_type_identifier},
        {"zandrel_msgs_pod::msg::JointCmdGroupArray__6", register_JointCmdGroupArray__6_type_identifier},
        {"zandrel_msgs_pod::msg::EndEffectorCmdGroupArray__2", register_EndEffectorCmdGroupArray__2_type_identifier},
    };
    return table;
}

// Each test that reads the registry calls this first, so it doesn't depend on the order of the
// tests or on a filter that runs one alone. Repeating it is harmless, because a name already
// registered gives back the same identifiers.
void register_everything()
{
    for (auto& support : supports())
    {
        support->register_type_object_representation();
    }
    for (const Alias& alias : aliases())
    {
        TypeIdentifierPair pair;
        // The pair is thrown away; what counts is the entry the function leaves in the registry.
        alias.register_type(pair);
    }
}

TEST(DeliveredTypeObjects, RegistryHoldsEveryNameAfterRegistration)
{
    // The list below holds the delivered types and aliases and also what they refer to, down to
    // the anonymous collections. An anonymous name spells out its content:
    // anonymous_array_double_7 is the array of 7 doubles behind DoubleArray__7.
    register_everything();
    for (const char* name : {
                "zandrel_msgs::msg::TactileSensorSurface",
                "zandrel_msgs::msg::GripperSensorData",
                "zandrel_msgs::msg::BodySensorData",
                "zandrel_msgs_pod::msg::PvatData__7",
                "zandrel_msgs_pod::msg::PvatData__32",
                "zandrel_msgs::msg::PCLData",
                "zandrel_msgs::msg::EventsInfo",
                "zandrel_msgs_pod::msg::DoubleArray__7",
                "zandrel_msgs_pod::msg::DoubleArray__32",
                "zandrel_msgs_pod::msg::DoubleArray__64",
                "zandrel_msgs_pod::msg::ShortStrArray__2",
                "zandrel_msgs_pod::msg::ShortStrArray__6",
                "zandrel_msgs_pod::msg::ShortStrArray__32",
                "zandrel_msgs_pod::msg::JointCmdGroupArray__6",
                "zandrel_msgs_pod::msg::EndEffectorCmdGroupArray__2",
                "std_msgs::msg::Header",
                "zandrel_msgs::msg::Uint8Matrix",
                "zandrel_msgs::msg::DoubleMatrix",
                "zandrel_msgs::msg::BoolMatrix",
                "zandrel_msgs::msg::BaseEventInfo",
                "zandrel_msgs_pod::msg::ShortString",
                "anonymous_string_unbounded",
                "anonymous_sequence_zandrel_msgs_msg_TactileSensorSurface_unbounded",
                "anonymous_sequence_float_unbounded",
                "anonymous_sequence_uint8_t_unbounded",
                "anonymous_sequence_zandrel_msgs_msg_BaseEventInfo_unbounded",
                "anonymous_array_double_7",
                "anonymous_array_double_32",
                "anonymous_array_double_64",
                "anonymous_array_zandrel_msgs_pod_msg_ShortString_2",
                "anonymous_array_zandrel_msgs_pod_msg_ShortString_6",
                "anonymous_array_zandrel_msgs_pod_msg_ShortString_32",
                "anonymous_array_zandrel_msgs_pod_msg_PvatData__7_6",
                "anonymous_array_zandrel_msgs_pod_msg_PvatData__32_2",
            })
    {
        EXPECT_TRUE(registered(name)) << name;
    }
}

// What a member's (or element's) type identifier must be.
using TypeCheck = std::function<void (const TypeIdentifier&)>;

// A primitive has no name to look up and no hash: the kind is the whole identifier. The kind is
// captured by value, because the check runs after this function has returned.
TypeCheck primitive(
        uint8_t kind)
{
    return [kind](const TypeIdentifier& id)
           {
               EXPECT_EQ(kind, id._d());
           };
}

TypeCheck unbounded_string()
{
    return [](const TypeIdentifier& id)
           {
               // This has to hold before the next line reads the string part of the identifier.
               // When it fails, the assertion leaves just this check and the caller goes on to the
               // next member.
               ASSERT_EQ(x::TI_STRING8_SMALL, id._d());
               // In an identifier, bound 0 means unbounded, where the dynamic types above use
               // LENGTH_UNLIMITED.
               EXPECT_EQ(0, id.string_sdefn().bound());
               EXPECT_EQ(complete_id("anonymous_string_unbounded"), id);
           };
}

// A named structure or alias, referred to by its complete identifier.
TypeCheck named(
        const std::string& name)
{
    // The lookup happens when the check runs, not when it is made. The tables can thus be built at
    // any time, but the type must be in the registry before the check is called.
    return [name](const TypeIdentifier& id)
           {
               EXPECT_EQ(x::EK_COMPLETE, id._d()) << name;
               EXPECT_EQ(complete_id(name), id) << name;
           };
}

// The equivalence tells how the element is referred to. EK_BOTH fits a primitive, whose identifier
// serves minimal and complete descriptions alike; EK_COMPLETE fits an element given by its
// complete hash. The element gets a check of its own, so the description can be nested.
TypeCheck sequence(
        const std::string& anonymous,
        uint8_t equivalence,
        TypeCheck element)
{
    // Everything is captured by value, the element check included, as the arguments are gone by
    // the time the check is used.
    return [=](const TypeIdentifier& id)
           {
               ASSERT_EQ(x::TI_PLAIN_SEQUENCE_SMALL, id._d()) << anonymous;
               EXPECT_EQ(complete_id(anonymous), id) << anonymous;
               EXPECT_EQ(0, id.seq_sdefn().bound());
               EXPECT_EQ(equivalence, id.seq_sdefn().header().equiv_kind()) << anonymous;
               EXPECT_EQ(0, id.seq_sdefn().header().element_flags());
               element(*id.seq_sdefn().element_identifier());
           };
}

// Works like sequence, with a length in place of the bound 0. The length is a uint8_t, as a small
// array identifier stores its bounds in one byte each.
TypeCheck array(
        const std::string& anonymous,
        uint8_t length,
        uint8_t equivalence,
        TypeCheck element)
{
    return [=](const TypeIdentifier& id)
           {
               ASSERT_EQ(x::TI_PLAIN_ARRAY_SMALL, id._d()) << anonymous;
               EXPECT_EQ(complete_id(anonymous), id) << anonymous;
               // Exactly one dimension is expected: an array of 6 must have the bound list {6},
               // and a further dimension would make the lists differ.
               EXPECT_EQ(x::SBoundSeq{length}, id.array_sdefn().array_bound_seq());
               EXPECT_EQ(equivalence, id.array_sdefn().header().equiv_kind()) << anonymous;
               EXPECT_EQ(0, id.array_sdefn().header().element_flags());
               element(*id.array_sdefn().element_identifier());
           };
}

// A member's name with the check its type identifier has to pass.
struct Member
{
    std::string name;
    TypeCheck type;
};

// The members are listed in declaration order, because the test takes a member's position as its
// id.
struct Structure
{
    std::string name;
    std::vector<Member> members;
};

// The expected shape of each delivered structure, written out by hand. Making the table touches no
// registry entry; the checks in it do so when they run, after register_everything.
std::vector<Structure> structures()
{
    const auto surfaces = sequence("anonymous_sequence_zandrel_msgs_msg_TactileSensorSurface_unbounded",
                    x::EK_COMPLETE, named("zandrel_msgs::msg::TactileSensorSurface"));
    const auto floats = sequence("anonymous_sequence_float_unbounded", x::EK_BOTH, primitive(x::TK_FLOAT32));
    // Shared by the gripper and the body type, which differ in name and in nothing else.
    const std::vector<Member> sensor_data {
        {"header", named("std_msgs::msg::Header")},
        {"tactile_sensors", surfaces},
        {"sensor_count", primitive(x::TK_UINT32)},
    };
    const auto pvat = [](const std::string& alias)
            {
                // The members must refer to the alias and not to the array behind it: position of
                // PvatData__7 is DoubleArray__7, and AliasesNameAnonymousArrays then checks that
                // this alias is an array of 7 doubles.
                return std::vector<Member> {
                    {"position", named(alias)}, {"velocity", named(alias)},
                    {"acceleration", named(alias)}, {"effort", named(alias)}};
            };
    return {
        {"zandrel_msgs::msg::TactileSensorSurface", {
             {"sensor_id", primitive(x::TK_UINT32)},
             {"sensor_name", unbounded_string()},
             {"uint8_data", named("zandrel_msgs::msg::Uint8Matrix")},
             {"double_data", named("zandrel_msgs::msg::DoubleMatrix")},
             {"boolean_data", named("zandrel_msgs::msg::BoolMatrix")},
             {"calibration_factor", primitive(x::TK_FLOAT32)},
             {"threshold_value", primitive(x::TK_FLOAT32)},
         }},
        {"zandrel_msgs::msg::GripperSensorData", sensor_data},
        {"zandrel_msgs::msg::BodySensorData", sensor_data},
        {"zandrel_msgs_pod::msg::PvatData__7", pvat("zandrel_msgs_pod::msg::DoubleArray__7")},
        {"zandrel_msgs_pod::msg::PvatData__32", pvat("zandrel_msgs_pod::msg::DoubleArray__32")},
        {"zandrel_msgs::msg::PCLData", {
             {"header", named("std_msgs::msg::Header")},
             {"num_of_points", primitive(x::TK_UINT32)},
             {"positions", floats},
             {"normals", floats},
             {"colors", sequence("anonymous_sequence_uint8_t_unbounded", x::EK_BOTH, primitive(x::TK_UINT8))},
         }},
        {"zandrel_msgs::msg::EventsInfo", {
             {"events", sequence("anonymous_sequence_zandrel_msgs_msg_BaseEventInfo_unbounded", x::EK_COMPLETE,
                  named("zandrel_msgs::msg::BaseEventInfo"))},
         }},
    };
}

TEST(DeliveredTypeObjects, StructuresAreAppendableWithTheirMembers)
{
    register_everything();
    for (const Structure& s : structures())
    {
        SCOPED_TRACE(s.name);
        const x::CompleteTypeObject object = complete_object(s.name);
        // The object can describe several kinds of type, so the kind must be right before the
        // structure part is read.
        ASSERT_EQ(x::TK_STRUCTURE, object._d());
        const x::CompleteStructType& type = object.struct_type();
        // The whole flag word is compared, so any flag set besides appendable fails as well.
        EXPECT_EQ(x::IS_APPENDABLE, type.struct_flags());
        EXPECT_EQ(x::TK_NONE, type.header().base_type()._d());
        EXPECT_EQ(s.name, type.header().detail().type_name().to_string());
        EXPECT_FALSE(type.header().detail().ann_builtin().has_value());
        EXPECT_FALSE(type.header().detail().ann_custom().has_value());
        // Must be equal before the loop, which indexes both lists with the same counter.
        ASSERT_EQ(s.members.size(), type.member_seq().size());
        for (size_t i = 0; i < s.members.size(); ++i)
        {
            const x::CompleteStructMember& member = type.member_seq()[i];
            SCOPED_TRACE(s.members[i].name);
            EXPECT_EQ(s.members[i].name, member.detail().name().to_string());
            // Ids count from 0 in declaration order. Inserting a member in the middle would shift
            // the ids of those behind it, and this fails for the moved ones.
            EXPECT_EQ(i, member.common().member_id());
            // Try-construct DISCARD; not optional, key, external or must-understand.
            EXPECT_EQ(x::TRY_CONSTRUCT1, member.common().member_flags());
            EXPECT_FALSE(member.detail().ann_builtin().has_value());
            EXPECT_FALSE(member.detail().ann_custom().has_value());
            // Runs the check from the table, which goes down into the elements of a sequence.
            s.members[i].type(member.common().member_type_id());
        }
        // The structure's own pair: a minimal and a complete hash.
        TypeIdentifierPair pair;
        ASSERT_EQ(RETCODE_OK, registry().get_type_identifiers(s.name, pair));
        // Stricter than the first test of this file, which takes the two in either order: here the
        // minimal hash must come first. The helper poison relies on this order when it picks a
        // hash.
        EXPECT_EQ(x::EK_MINIMAL, pair.type_identifier1()._d());
        EXPECT_EQ(x::EK_COMPLETE, pair.type_identifier2()._d());
    }
}

// An alias object says little itself: it has a name and refers to another type. Each row therefore
// pairs the alias with a check of the array it must refer to, including length and element type.
TEST(DeliveredTypeObjects, AliasesNameAnonymousArrays)
{
    register_everything();
    // Doubles are primitives and so use EK_BOTH. The short strings below are a named type, reached
    // by its complete hash, and use EK_COMPLETE.
    const auto doubles = [](const char* anonymous, uint8_t length)
            {
                return array(anonymous, length, x::EK_BOTH, primitive(x::TK_FLOAT64));
            };
    const auto short_strings = [](const char* anonymous, uint8_t length)
            {
                return array(anonymous, length, x::EK_COMPLETE, named("zandrel_msgs_pod::msg::ShortString"));
            };
    const std::vector<std::pair<std::string, TypeCheck>> table {
        {"zandrel_msgs_pod::msg::DoubleArray__7", doubles("anonymous_array_double_7", 7)},
        {"zandrel_msgs_pod::msg::DoubleArray__32", doubles("anonymous_array_double_32", 32)},
        {"zandrel_msgs_pod::msg::DoubleArray__64", doubles("anonymous_array_double_64", 64)},
        {"zandrel_msgs_pod::msg::ShortStrArray__2", short_strings("anonymous_array_zandrel_msgs_pod_msg_ShortString_2", 2)},
        {"zandrel_msgs_pod::msg::ShortStrArray__6", short_strings("anonymous_array_zandrel_msgs_pod_msg_ShortString_6", 6)},
        {"zandrel_msgs_pod::msg::ShortStrArray__32",
         short_strings("anonymous_array_zandrel_msgs_pod_msg_ShortString_32", 32)},
        {"zandrel_msgs_pod::msg::JointCmdGroupArray__6",
         array("anonymous_array_zandrel_msgs_pod_msg_PvatData__7_6", 6, x::EK_COMPLETE,
         named("zandrel_msgs_pod::msg::PvatData__7"))},
        {"zandrel_msgs_pod::msg::EndEffectorCmdGroupArray__2",
         array("anonymous_array_zandrel_msgs_pod_msg_PvatData__32_2", 2, x::EK_COMPLETE,
         named("zandrel_msgs_pod::msg::PvatData__32"))},
    };
    for (const auto& entry : table)
    {
        SCOPED_TRACE(entry.first);
        const x::CompleteTypeObject object = complete_object(entry.first);
        ASSERT_EQ(x::TK_ALIAS, object._d());
        const x::CompleteAliasType& alias = object.alias_type();
        EXPECT_EQ(0, alias.alias_flags());
        EXPECT_EQ(entry.first, alias.header().detail().type_name().to_string());
        // Nothing may be set on the related type either; with the annotations below absent, the
        // reference itself is all the body holds.
        EXPECT_EQ(0, alias.body().common().related_flags());
        EXPECT_FALSE(alias.body().ann_builtin().has_value());
        EXPECT_FALSE(alias.body().ann_custom().has_value());
        entry.second(alias.body().common().related_type());
    }
}

TEST(DeliveredTypeObjects, RegisteringAgainGivesTheSameIdentifiers)
{
    // Two separate lists of the same types in the same order, so that entry i of one can be
    // compared with entry i of the other.
    auto first = supports();
    auto second = supports();
    for (size_t i = 0; i < first.size(); ++i)
    {
        SCOPED_TRACE(first[i]->get_name());
        first[i]->register_type_object_representation();
        first[i]->register_type_object_representation();
        second[i]->register_type_object_representation();
        // A reference will do here, since first[i] is not registered again after this point.
        const TypeIdentifierPair& ids = first[i]->type_identifiers();
        EXPECT_EQ(x::EK_MINIMAL, ids.type_identifier1()._d());
        EXPECT_EQ(x::EK_COMPLETE, ids.type_identifier2()._d());
        EXPECT_EQ(ids, second[i]->type_identifiers());
        TypeIdentifierPair looked_up;
        // The registry must agree with the objects too, otherwise both could hold the same
        // identifiers and still be out of step with what Fast DDS finds by name.
        ASSERT_EQ(RETCODE_OK, registry().get_type_identifiers(first[i]->get_name(), looked_up));
        EXPECT_EQ(looked_up, ids);
    }
    for (const Alias& alias : aliases())
    {
        SCOPED_TRACE(alias.name);
        TypeIdentifierPair once;
        TypeIdentifierPair twice;
        alias.register_type(once);
        alias.register_type(twice);
        EXPECT_EQ(x::EK_COMPLETE, once.type_identifier2()._d());
        // The second call finds the name registered and must fill in the same pair as the call
        // that may have created it.
        EXPECT_EQ(once, twice);
    }
}

// --- Registration in a fresh process -------------------------------------
//
// The registry is process-wide and never forgets, so each case below runs in
// a child process (the test binary re-executed by a death-test assertion):
// there the registry holds only Fast DDS's built-in types.

struct Logged
{
    // The texts are copied out of the log entry, so they stay valid after Consume has returned.
    std::string message;
    std::string category;
    std::string function;
    std::string filename;
    Log::Kind kind;
};

// Fast DDS takes ownership of a consumer, so the entries can't live in it alone. The vector is
// shared with the LogCapture that made it, and stays valid for whichever of the two lives longer.
class Capture : public LogConsumer
{
public:

    explicit Capture(
            std::shared_ptr<std::vector<Logged>> out)
        : out_(std::move(out))
    {
    }

    void Consume(
            const Log::Entry& entry) override
    {
        // Fast DDS hands entries over from its logging thread, not from the code that logs. The
        // lock covers the writing; the reader relies on Log::Flush instead.
        std::lock_guard<std::mutex> lock(*mutex_);
        out_->push_back({entry.message,
                         entry.context.category ? entry.context.category : "",
                         entry.context.function ? entry.context.function : "",
                         entry.context.filename ? entry.context.filename : "",
                         entry.kind});
    }

private:

    std::shared_ptr<std::vector<Logged>> out_;
    std::shared_ptr<std::mutex> mutex_ {std::make_shared<std::mutex>()};
};

// Collects what the registration functions log (Fast DDS's own entries,
// logged from its utilities, are left out).
class LogCapture
{
public:

    // Clearing the consumers first keeps the entries from also going to the default output. File
    // names have to be switched on, or the source check would find none. These settings apply to
    // the whole process and are not restored, which does no harm in a child process that ends
    // after one case.
    LogCapture()
    {
        Log::ClearConsumers();
        Log::ReportFilenames(true);
        // Lets errors and warnings through and drops information entries, so a warning from a
        // registration function counts as noise too.
        Log::SetVerbosity(Log::Warning);
        Log::RegisterConsumer(std::unique_ptr<LogConsumer>(new Capture(entries_)));
    }

    // Returns everything captured since construction, in the order logged; calling it again
    // doesn't start from an empty list.
    std::vector<Logged> ours()
    {
        // Entries are queued and delivered by another thread. Without waiting here, the last ones
        // could be missing from the result.
        Log::Flush();
        std::vector<Logged> out;
        for (const Logged& e : *entries_)
        {
            // A prefix test: searching backwards from position 0 can match nowhere but at the
            // start, so register_PCLData_type_identifier is kept and a name with register_ further
            // in is not.
            if (e.function.rfind("register_", 0) == 0)
            {
                out.push_back(e);
            }
        }
        return out;
    }

private:

    // Created by the member initialiser and so in place before the constructor body passes it to
    // the consumer.
    std::shared_ptr<std::vector<Logged>> entries_ {std::make_shared<std::vector<Logged>>()};
};

// Runs `body` and ends the process: status 0 when it found nothing wrong,
// else status 1 with its findings on stderr.
[[noreturn]] void finish(
        const std::function<std::string()>& body)
{
    const std::string problems = body();
    // The findings go to stderr because the death test captures it and shows it when the exit
    // status is wrong; that is how they reach the parent process.
    std::fputs(problems.c_str(), stderr);
    std::fflush(stderr);
    // Ends the process at once, without destructors of static objects or exit handlers, so
    // shutting down Fast DDS can't change the status.
    std::_Exit(problems.empty() ? 0 : 1);
}

// In the threadsafe style the child starts the binary anew and runs the test up to this assertion,
// so code in front of it must not register types. The pattern is empty because the status alone
// decides. The body is one macro argument: a comma outside parentheses, as in a capture list of
// two names, would split it. Being two statements, the macro needs braces under an if or a loop.
#define IN_FRESH_PROCESS(body) \
    GTEST_FLAG_SET(death_test_style, "threadsafe"); \
    EXPECT_EXIT(finish(body), ::testing::ExitedWithCode(0), "")

// Replaces the GoogleTest checks inside the child, whose failures would not be counted in the
// parent. Each problem becomes a line of text, and finish turns any text into a failing status.
struct Findings
{
    std::ostringstream out;

    // Doesn't stop at a failure, so one run reports every problem. Code after a failed expectation
    // must therefore cope with the wrong state itself.
    void expect(
            bool condition,
            const std::string& what)
    {
        if (!condition)
        {
            out << what << "\n";
        }
    }

};

// One registration function with the state of the registry expected around it.
struct Tree
{
    std::string name;
    RegisterFunction register_type;
    // Proves that the child really starts without these names. If they were there already, finding
    // them afterwards would say nothing about the function.
    std::vector<std::string> absent_before;
    std::vector<std::string> registered_after;
    // Relatives of the type that it doesn't refer to, and which must not be pulled in.
    std::vector<std::string> still_absent;
};

// The cases differ in how deep the references go. JointCmdGroupArray__6 is the deepest chain: the
// alias names an array of 6 PvatData__7, whose members are DoubleArray__7, which names an array of
// 7 doubles. The variants with 32 elements must stay out of it.
std::vector<Tree> trees()
{
    using namespace zandrel_msgs::msg;
    using namespace zandrel_msgs_pod::msg;
    return {
        {"GripperSensorData", register_GripperSensorData_type_identifier,
         {"std_msgs::msg::Header", "zandrel_msgs::msg::Uint8Matrix", "zandrel_msgs::msg::DoubleMatrix",
          "zandrel_msgs::msg::BoolMatrix", "zandrel_msgs::msg::TactileSensorSurface",
          "anonymous_sequence_zandrel_msgs_msg_TactileSensorSurface_unbounded",
          "zandrel_msgs::msg::GripperSensorData", "anonymous_string_unbounded"},
         {"std_msgs::msg::Header", "zandrel_msgs::msg::Uint8Matrix", "zandrel_msgs::msg::DoubleMatrix",
          "zandrel_msgs::msg::BoolMatrix", "zandrel_msgs::msg::TactileSensorSurface",
          "anonymous_sequence_zandrel_msgs_msg_TactileSensorSurface_unbounded",
          "zandrel_msgs::msg::GripperSensorData", "anonymous_string_unbounded"},
         {"zandrel_msgs::msg::BodySensorData"}},
        {"EventsInfo", register_EventsInfo_type_identifier,
         {"zandrel_msgs::msg::BaseEventInfo", "anonymous_sequence_zandrel_msgs_msg_BaseEventInfo_unbounded"},
         {"zandrel_msgs::msg::BaseEventInfo", "anonymous_sequence_zandrel_msgs_msg_BaseEventInfo_unbounded",
          "zandrel_msgs::msg::EventsInfo"},
         {}},
        {"JointCmdGroupArray__6", register_JointCmdGroupArray__6_type_identifier,
         {"anonymous_array_double_7", "zandrel_msgs_pod::msg::DoubleArray__7", "zandrel_msgs_pod::msg::PvatData__7"},
         {"anonymous_array_double_7", "zandrel_msgs_pod::msg::DoubleArray__7", "zandrel_msgs_pod::msg::PvatData__7",
          "anonymous_array_zandrel_msgs_pod_msg_PvatData__7_6", "zandrel_msgs_pod::msg::JointCmdGroupArray__6"},
         {"zandrel_msgs_pod::msg::DoubleArray__32", "anonymous_array_double_32"}},
        {"PCLData", register_PCLData_type_identifier,
         {"anonymous_sequence_float_unbounded", "anonymous_sequence_uint8_t_unbounded", "std_msgs::msg::Header"},
         {"anonymous_sequence_float_unbounded", "anonymous_sequence_uint8_t_unbounded", "std_msgs::msg::Header",
          "zandrel_msgs::msg::PCLData"},
         {}},
    };
}

// A first registration brings in everything the type refers to, quietly.
TEST(DeliveredTypeObjects, FirstRegistrationRegistersTheWholeTree)
{
    // Each tree gets a child process of its own. In a shared one, a type registered by an earlier
    // tree would break the absence checks of a later one.
    for (const Tree& tree : trees())
    {
        SCOPED_TRACE(tree.name);
        IN_FRESH_PROCESS([&tree]
                {
                    Findings f;
                    // Must exist before the registration below, as entries logged earlier are not
                    // captured.
                    LogCapture log;
                    for (const std::string& name : tree.absent_before)
                    {
                        f.expect(!registered(name), name + " registered before");
                    }
                    TypeIdentifierPair pair;
                    tree.register_type(pair);
                    f.expect(x::EK_COMPLETE == pair.type_identifier2()._d(), "no complete identifier returned");
                    for (const std::string& name : tree.registered_after)
                    {
                        f.expect(registered(name), name + " not registered");
                    }
                    for (const std::string& name : tree.still_absent)
                    {
                        f.expect(!registered(name), name + " registered though unused");
                    }
                    for (const Logged& e : log.ours())
                    {
                        // The list should be empty. Each entry becomes a finding with its text, so
                        // the output shows what was logged and not just that something was.
                        f.expect(false, "logged: " + e.message);
                    }
                    return f.out.str();
                });
    }
}

// A name whose identifiers carry only a minimal hash (no complete
// identifier can be taken from them) or a collection of a complete hash
// described as fully descriptive (which Fast DDS's builders refuse).
void poison(
        const std::string& name,
        uint8_t equivalence)
{
    // Registering Time is a simple way to get genuine hashes to build from. It also puts Time into
    // the registry, so a case that needs Time to be absent can't use this helper.
    TypeIdentifierPair time;
    builtin_interfaces::msg::register_Time_type_identifier(time);
    // Relies on the first identifier being the minimal hash and the second the complete one, which
    // the tests above check for the delivered types.
    const TypeIdentifier& hash = x::EK_MINIMAL == equivalence ? time.type_identifier1() : time.type_identifier2();
    x::PlainCollectionHeader header = x::TypeObjectUtils::build_plain_collection_header(equivalence, 0);
    // Bound 0 makes the sequence unbounded. The new identifier is handed to the external wrapper,
    // which owns and frees it.
    x::PlainSequenceSElemDefn defn = x::TypeObjectUtils::build_plain_sequence_s_elem_defn(header, 0,
                    eprosima::fastcdr::external<TypeIdentifier>(new TypeIdentifier(hash)));
    TypeIdentifier poisoned;
    poisoned.seq_sdefn(defn);
    TypeIdentifierPair pair;
    // Only the first identifier is set, the second stays TK_NONE. A pair like this normally
    // belongs to a type whose one identifier describes it fully, such as a sequence of a
    // primitive.
    pair.type_identifier1(poisoned);
    // This takes the name before the function under test asks for it. That function then finds an
    // entry and uses it, instead of registering the real dependency.
    if (RETCODE_OK != registry().register_type_identifier(name, pair))
    {
        std::fputs("could not set the registry up\n", stderr);
        // A status of its own: 2 means that the test could not be set up, 1 that it ran and found
        // something. Both fail the assertion, which accepts 0 alone.
        std::_Exit(2);
    }
}

// One broken dependency with the function that runs into it and everything that must follow: the
// log entries, their source, and the names that must stay out of the registry.
struct Failure
{
    std::string poisoned;
    // EK_MINIMAL leads to an inconsistent identifier, which the registration code reports itself;
    // EK_COMPLETE leads to an exception from a builder. It is passed on to poison.
    uint8_t equivalence;
    RegisterFunction register_type;
    // Expected entries, in order: function, message (empty: any text that
    // names `type` — a builder's exception).
    std::vector<std::pair<std::string, std::string>> logged;
    // Compared with the logged file name as a whole, so it has to be written just as the log gives
    // it, folder included and without an extension.
    std::string source;
    std::vector<std::string> unregistered;
    // Empty unless a builder throws. A value here changes two checks: the message need only
    // contain this name, and the returned pair must be empty. The default lets the other rows
    // leave it out.
    std::string type {};
};

const char* tactile_source = "autogenerate/TactileSensor/TactileSensorTypeObjectSupport";
const char* definitions_source = "autogenerate/TypeDefinitions/TypeDefinitionsTypeObjectSupport";

// The row for anonymous_array_double_7 shows a failure passed upwards: DoubleArray__7 can't be
// made and logs first, then PvatData__7 logs that its position member is inconsistent. There is no
// entry for velocity, acceleration or effort, so registration stops at the first bad member.
std::vector<Failure> failures()
{
    using namespace zandrel_msgs::msg;
    using namespace zandrel_msgs_pod::msg;
    return {
        {"zandrel_msgs_pod::msg::ShortString", x::EK_MINIMAL, register_ShortStrArray__6_type_identifier,
         {{"register_ShortStrArray__6_type_identifier", "Array element TypeIdentifier inconsistent."}},
         definitions_source,
         {"anonymous_array_zandrel_msgs_pod_msg_ShortString_6", "zandrel_msgs_pod::msg::ShortStrArray__6"}},
        {"zandrel_msgs_pod::msg::PvatData__32", x::EK_MINIMAL, register_EndEffectorCmdGroupArray__2_type_identifier,
         {{"register_EndEffectorCmdGroupArray__2_type_identifier", "Array element TypeIdentifier inconsistent."}},
         definitions_source,
         {"anonymous_array_zandrel_msgs_pod_msg_PvatData__32_2", "zandrel_msgs_pod::msg::EndEffectorCmdGroupArray__2"}},
        {"anonymous_array_double_7", x::EK_MINIMAL, register_PvatData__7_type_identifier,
         {{"register_DoubleArray__7_type_identifier",
           "zandrel_msgs_pod::msg::DoubleArray__7 related TypeIdentifier inconsistent."},
          {"register_PvatData__7_type_identifier", "Structure position member TypeIdentifier inconsistent."}},
         definitions_source,
         {"zandrel_msgs_pod::msg::DoubleArray__7", "zandrel_msgs_pod::msg::PvatData__7"}},
        {"zandrel_msgs::msg::DoubleMatrix", x::EK_MINIMAL, register_TactileSensorSurface_type_identifier,
         {{"register_TactileSensorSurface_type_identifier",
           "Structure double_data member TypeIdentifier inconsistent."}},
         tactile_source,
         {"zandrel_msgs::msg::TactileSensorSurface"}},
        {"zandrel_msgs::msg::TactileSensorSurface", x::EK_MINIMAL, register_BodySensorData_type_identifier,
         {{"register_BodySensorData_type_identifier", "Sequence element TypeIdentifier inconsistent."}},
         tactile_source,
         {"anonymous_sequence_zandrel_msgs_msg_TactileSensorSurface_unbounded", "zandrel_msgs::msg::BodySensorData"}},
        {"std_msgs::msg::Header", x::EK_MINIMAL, register_GripperSensorData_type_identifier,
         {{"register_GripperSensorData_type_identifier", "Structure header member TypeIdentifier inconsistent."}},
         tactile_source,
         {"zandrel_msgs::msg::GripperSensorData"}},
        {"std_msgs::msg::Header", x::EK_MINIMAL, register_PCLData_type_identifier,
         {{"register_PCLData_type_identifier", "Structure header member TypeIdentifier inconsistent."}},
         "autogenerate/PCLData/PCLDataTypeObjectSupport",
         {"zandrel_msgs::msg::PCLData"}},
        {"zandrel_msgs::msg::BaseEventInfo", x::EK_MINIMAL, register_EventsInfo_type_identifier,
         {{"register_EventsInfo_type_identifier", "Sequence element TypeIdentifier inconsistent."}},
         "autogenerate/EventsInfo/EventsInfoTypeObjectSupport",
         {"anonymous_sequence_zandrel_msgs_msg_BaseEventInfo_unbounded", "zandrel_msgs::msg::EventsInfo"}},
        // Builders that throw: caught, logged, nothing registered, pair emptied.
        {"zandrel_msgs_pod::msg::ShortString", x::EK_COMPLETE, register_ShortStrArray__2_type_identifier,
         {{"register_ShortStrArray__2_type_identifier", ""}},
         definitions_source,
         {"anonymous_array_zandrel_msgs_pod_msg_ShortString_2", "zandrel_msgs_pod::msg::ShortStrArray__2"},
         "zandrel_msgs_pod::msg::ShortStrArray__2"},
        {"zandrel_msgs::msg::TactileSensorSurface", x::EK_COMPLETE, register_GripperSensorData_type_identifier,
         {{"register_GripperSensorData_type_identifier", ""}},
         tactile_source,
         {"anonymous_sequence_zandrel_msgs_msg_TactileSensorSurface_unbounded", "zandrel_msgs::msg::GripperSensorData"},
         "zandrel_msgs::msg::GripperSensorData"},
    };
}

TEST(DeliveredTypeObjects, BrokenDependencyIsLoggedAndStopsRegistration)
{
    for (const Failure& failure : failures())
    {
        // The trace reads the first expected entry, so every row needs at least one. It names the
        // broken type and the function that reports it first, as several rows break the same type.
        SCOPED_TRACE(failure.poisoned + " -> " + failure.logged.front().first);
        IN_FRESH_PROCESS([&failure]
                {
                    Findings f;
                    LogCapture log;
                    // Has to come before the registration, since a dependency registered properly
                    // first would be found and used.
                    poison(failure.poisoned, failure.equivalence);
                    TypeIdentifierPair pair;
                    failure.register_type(pair);
                    const std::vector<Logged> entries = log.ours();
                    f.expect(entries.size() == failure.logged.size(),
                    "logged " + std::to_string(entries.size()) + " entries");
                    // A wrong number of entries is already a finding but doesn't stop the body, so
                    // the loop must stay within the shorter of the two lists.
                    for (size_t i = 0; i < entries.size() && i < failure.logged.size(); ++i)
                    {
                        const Logged& e = entries[i];
                        const std::string& text = failure.logged[i].second;
                        f.expect(e.function == failure.logged[i].first, "function " + e.function);
                        // Our own messages are compared whole. The text of an exception comes from
                        // Fast DDS, so for those it is enough that the entry names the type being
                        // registered.
                        f.expect(text.empty() ? e.message.find(failure.type) != std::string::npos : e.message == text,
                        "message " + e.message);
                        f.expect(e.category == "XTYPES_TYPE_REPRESENTATION", "category " + e.category);
                        f.expect(e.filename == failure.source, "file " + e.filename);
                        f.expect(e.kind == Log::Kind::Error, "not an error");
                    }
                    for (const std::string& name : failure.unregistered)
                    {
                        // Nothing may be left half done: neither the collection built on the
                        // broken type nor the type itself may have got into the registry.
                        f.expect(!registered(name), name + " registered");
                    }
                    if (!failure.type.empty())
                    {
                        // After an exception the caller must not get identifiers of a type that
                        // was not registered, so both have to be TK_NONE. The rows without an
                        // exception make no statement about the pair.
                        f.expect(x::TK_NONE == pair.type_identifier1()._d() &&
                        x::TK_NONE == pair.type_identifier2()._d(), "pair not emptied");
                    }
                    return f.out.str();
                });
    }
}

} // namespace
