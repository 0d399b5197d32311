// Lengths that do not fit the wire's 32 bits (string lengths, element counts,
// sizes) are refused instead of being cut. The samples that show it are
// large; the tests that build them run only where the memory is there and
// no sanitizer multiplies it.
#include <cstdint>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include <fastcdr/Cdr.h>
#include <fastcdr/CdrSizeCalculator.hpp>
#include <fastcdr/FastBuffer.h>
#include <fastcdr/exceptions/BadParamException.h>

#include <zandrel_dds_msgs/TactileSensor/TactileSensorCdrAux.hpp>
#include <zandrel_dds_msgs/TactileSensor/TactileSensorPubSubTypes.hpp>
#include <zandrel_dds_msgs/runtime/cdr_members.hpp>

#include "payload_helpers.hpp"

namespace {

using namespace test_payloads;
using eprosima::fastcdr::CdrVersion;
using eprosima::fastcdr::exception::BadParamException;
using zandrel_msgs::msg::GripperSensorData;
using zandrel_msgs::msg::GripperSensorDataPubSubType;
using zandrel_msgs::msg::TactileSensorSurface;
using zandrel_msgs::msg::TactileSensorSurfacePubSubType;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool instrumented = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool instrumented = true;
#else
constexpr bool instrumented = false;
#endif
#else
constexpr bool instrumented = false;
#endif

uint64_t available_memory()
{
    std::ifstream info("/proc/meminfo");
    std::string key;
    uint64_t kib {0};
    std::string unit;
    while (info >> key >> kib >> unit)
    {
        if (key == "MemAvailable:")
        {
            return kib * 1024;
        }
    }
    return 0;
}

// Whether a test may take `bytes` of memory (with room to spare).
bool affordable(
        uint64_t bytes)
{
    return !instrumented && available_memory() > 2 * bytes + (1ull << 30);
}

constexpr uint64_t two_to_32 = 1ull << 32;

size_t exported_size(
        const TactileSensorSurface& sample,
        CdrVersion version)
{
    eprosima::fastcdr::CdrSizeCalculator calculator(version);
    size_t alignment {0};
    return calculator.calculate_serialized_size(sample, alignment);
}

TEST(LengthLimits, TheWireWordHoldsLengthsBelowTwoToThe32)
{
    EXPECT_EQ(UINT32_MAX, zandrel_dds_msgs::cdr::wire_length(two_to_32 - 1));
    EXPECT_THROW(zandrel_dds_msgs::cdr::wire_length(two_to_32), BadParamException);
    EXPECT_THROW(zandrel_dds_msgs::cdr::wire_length(UINT64_MAX), BadParamException);
}

// 2^32 booleans (512 MiB in a std::vector<bool>): the count word would wrap
// to 0. One fewer is a count that fits, but the payload passes 4 GiB.
TEST(LengthLimits, SequenceOfTwoToThe32ElementsIsRefused)
{
    if (!affordable(two_to_32 / 8))
    {
        GTEST_SKIP() << "needs 512 MiB";
    }
    TactileSensorSurfacePubSubType support;
    TactileSensorSurface sample;
    sample.boolean_data().data().resize(3);
    const size_t small_v1 = exported_size(sample, CdrVersion::XCDRv1);
    const size_t small_v2 = exported_size(sample, CdrVersion::XCDRv2);

    sample.boolean_data().data().resize(two_to_32);
    for (CdrVersion version : {CdrVersion::XCDRv1, CdrVersion::XCDRv2})
    {
        EXPECT_THROW(exported_size(sample, version), BadParamException);
        eprosima::fastcdr::FastBuffer buffer;    // may grow: only the length may stop it
        eprosima::fastcdr::Cdr cdr(buffer, eprosima::fastcdr::Cdr::DEFAULT_ENDIAN, version);
        EXPECT_THROW(cdr << sample, BadParamException);
        EXPECT_LT(cdr.get_serialized_data_length(), 1024u);
    }
    for (DataRepresentationId_t representation : {XCDR1, XCDR2})
    {
        EXPECT_EQ(0u, support.calculate_serialized_size(&sample, representation));
        SerializedPayload_t payload(1 << 16);
        payload.length = 7;
        EXPECT_FALSE(support.serialize(&sample, payload, representation));
        EXPECT_EQ(7u, payload.length);
    }

    // Same padding as with 3 elements, 2^32 - 4 bytes more; no size fits a
    // payload's 32-bit length.
    sample.boolean_data().data().resize(two_to_32 - 1);
    EXPECT_EQ(small_v1 + two_to_32 - 4, exported_size(sample, CdrVersion::XCDRv1));
    EXPECT_EQ(small_v2 + two_to_32 - 4, exported_size(sample, CdrVersion::XCDRv2));
    EXPECT_EQ(0u, support.calculate_serialized_size(&sample, XCDR1));
    EXPECT_EQ(0u, support.calculate_serialized_size(&sample, XCDR2));
}

// A string of 2^32 - 1 characters needs a length word of 2^32 (the NUL
// counts): it used to travel with its length cut to 32 bits.
TEST(LengthLimits, StringOfTwoToThe32BytesIsRefused)
{
    if (!affordable(two_to_32))
    {
        GTEST_SKIP() << "needs 4 GiB";
    }
    TactileSensorSurfacePubSubType support;
    TactileSensorSurface sample;
    sample.sensor_name(std::string(2, 'a'));
    const size_t small_v2 = exported_size(sample, CdrVersion::XCDRv2);

    std::string name;
    name.reserve(two_to_32);
    name.resize(two_to_32 - 1, 'a');
    sample.sensor_name().swap(name);
    EXPECT_THROW(exported_size(sample, CdrVersion::XCDRv2), BadParamException);
    EXPECT_EQ(0u, support.calculate_serialized_size(&sample, XCDR2));
    SerializedPayload_t payload(1 << 16);
    EXPECT_FALSE(support.serialize(&sample, payload, XCDR2));
    {
        eprosima::fastcdr::FastBuffer buffer;
        eprosima::fastcdr::Cdr cdr(buffer);
        EXPECT_THROW(cdr << sample, BadParamException);
    }

    // One character fewer fits the length word; the size does not wrap.
    sample.sensor_name().resize(two_to_32 - 2);
    EXPECT_EQ(small_v2 + two_to_32 - 4, exported_size(sample, CdrVersion::XCDRv2));
    EXPECT_EQ(0u, support.calculate_serialized_size(&sample, XCDR2));
}

// A structure nesting one: the refusal reaches the outer encoder.
TEST(LengthLimits, RefusalPassesThroughNestedStructures)
{
    if (!affordable(two_to_32 / 8))
    {
        GTEST_SKIP() << "needs 512 MiB";
    }
    GripperSensorDataPubSubType support;
    GripperSensorData sample;
    sample.tactile_sensors().resize(2);
    sample.tactile_sensors()[1].boolean_data().data().resize(two_to_32);
    SerializedPayload_t payload(1 << 16);
    EXPECT_FALSE(support.serialize(&sample, payload, XCDR2));
    EXPECT_EQ(0u, support.calculate_serialized_size(&sample, XCDR1));
}

} // namespace
