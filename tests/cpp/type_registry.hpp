// Fast DDS's process-wide type-object registry as the C++ suites read it:
// whether a name is registered, the dynamic type Fast DDS builds from the
// complete type object registered under a name, and Fast DDS decoding a
// payload with such a type.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include <fastdds/dds/domain/DomainParticipantFactory.hpp>
#include <fastdds/dds/topic/TopicDataType.hpp>
#include <fastdds/dds/xtypes/dynamic_types/DynamicData.hpp>
#include <fastdds/dds/xtypes/dynamic_types/DynamicDataFactory.hpp>
#include <fastdds/dds/xtypes/dynamic_types/DynamicPubSubType.hpp>
#include <fastdds/dds/xtypes/dynamic_types/DynamicType.hpp>
#include <fastdds/dds/xtypes/dynamic_types/DynamicTypeBuilder.hpp>
#include <fastdds/dds/xtypes/dynamic_types/DynamicTypeBuilderFactory.hpp>
#include <fastdds/dds/xtypes/type_representation/ITypeObjectRegistry.hpp>

#include "payload_helpers.hpp"

namespace test_registry {

inline eprosima::fastdds::dds::xtypes::ITypeObjectRegistry& registry()
{
    return eprosima::fastdds::dds::DomainParticipantFactory::get_instance()->type_object_registry();
}

inline bool registered(
        const std::string& name)
{
    eprosima::fastdds::dds::xtypes::TypeIdentifierPair ids;
    return eprosima::fastdds::dds::RETCODE_OK == registry().get_type_identifiers(name, ids);
}

// The dynamic type Fast DDS builds from the complete type object registered
// under `name`; null when there is none or Fast DDS cannot build it.
inline eprosima::fastdds::dds::DynamicType::_ref_type dynamic_type(
        const std::string& name)
{
    using namespace eprosima::fastdds::dds;
    xtypes::TypeObjectPair objects;
    if (RETCODE_OK != registry().get_type_objects(name, objects))
    {
        return {};
    }
    DynamicTypeBuilder::_ref_type builder =
            DynamicTypeBuilderFactory::get_instance()->create_type_w_type_object(objects.complete_type_object);
    return builder ? builder->build() : DynamicType::_ref_type();
}

// The same, for the type object that `support` registers.
inline eprosima::fastdds::dds::DynamicType::_ref_type dynamic_type_of(
        eprosima::fastdds::dds::TopicDataType& support)
{
    support.register_type_object_representation();
    return dynamic_type(support.get_name());
}

// Fast DDS decodes `bytes` with the dynamic type to the values in `expected`.
// Call through ASSERT_NO_FATAL_FAILURE to stop where a decoding fails.
inline void expect_fast_dds_decodes(
        eprosima::fastdds::dds::DynamicPubSubType& dynamic_support,
        eprosima::fastdds::dds::DynamicType::_ref_type type,
        const test_payloads::Bytes& bytes,
        eprosima::fastdds::dds::DynamicData::_ref_type expected)
{
    using namespace eprosima::fastdds::dds;
    eprosima::fastdds::rtps::SerializedPayload_t payload;
    test_payloads::fill(payload, bytes);
    DynamicData::_ref_type decoded = DynamicDataFactory::get_instance()->create_data(type);
    ASSERT_TRUE(dynamic_support.deserialize(payload, &decoded));
    EXPECT_TRUE(decoded->equals(expected));
}

} // namespace test_registry
