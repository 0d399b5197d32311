// The support classes of Time, Header and BaseDataType: the TopicDataType
// answers, round trips that keep every value, and what they refuse to encode.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <zandrel_dds_msgs/BaseDataType/BaseDataTypePubSubTypes.hpp>
#include <zandrel_dds_msgs/Header/HeaderPubSubTypes.hpp>
#include <zandrel_dds_msgs/Time/TimePubSubTypes.hpp>

#include "payload_helpers.hpp"
#include "sample_builders.hpp"

using builtin_interfaces::msg::Time;
using builtin_interfaces::msg::TimePubSubType;
using eprosima::fastdds::dds::TopicDataType;
using eprosima::fastdds::rtps::InstanceHandle_t;
using std_msgs::msg::BaseDataType;
using std_msgs::msg::BaseDataTypePubSubType;
using std_msgs::msg::Header;
using std_msgs::msg::HeaderPubSubType;
using namespace test_payloads;
using namespace test_samples;

// -- samples ------------------------------------------------------------------
namespace {

// Rows of the tables that mix the three types: a sample with the support
// object of its type.
struct SampleRow
{
    const char* name;
    TopicDataType& support;
    const void* sample;
};

// A support object and a sample of each type, the Header with `frame`.
struct EachType
{
    explicit EachType(
            const std::string& frame)
        : header(make_header(1, 2, frame))
    {
    }

    std::vector<SampleRow> rows()
    {
        return {
            {"Time", time_support, &time},
            {"Header", header_support, &header},
            {"BaseDataType", data_support, &data},
        };
    }

    TimePubSubType time_support;
    HeaderPubSubType header_support;
    BaseDataTypePubSubType data_support;
    const Time time {make_time(1, 2)};
    const Header header;
    const BaseDataType data {data_a()};
};

} // namespace

TEST(CdrEncoding, RoundTripKeepsEveryValue)
{
    // Longer than the 255 characters the size estimate assumes, bytes of
    // every value but NUL, and doubles whose bits must survive unchanged.
    std::string all_bytes;
    for (int c = 1; c < 256; ++c)
    {
        all_bytes += static_cast<char>(c);
    }
    const std::string long_text(1000, 'x');
    std::vector<int32_t> many_ints(1000);
    for (size_t i = 0; i < many_ints.size(); ++i)
    {
        many_ints[i] = static_cast<int32_t>(i * 2654435761u);
    }
    const std::vector<double> odd_doubles {
        std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity(),
        -0.0, std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max()};
    const BaseDataType data = make_data(many_ints, odd_doubles, {all_bytes, "", long_text, "\xc3\xa9"});
    const Header header = make_header(std::numeric_limits<int32_t>::min(), 4000000000u, long_text);

    BaseDataTypePubSubType data_support;
    HeaderPubSubType header_support;
    for (DataRepresentationId_t representation : {XCDR1, XML, XCDR2})
    {
        SCOPED_TRACE(representation);
        SerializedPayload_t payload(1u << 16);
        ASSERT_TRUE(data_support.serialize(&data, payload, representation));
        EXPECT_EQ(payload.length, data_support.calculate_serialized_size(&data, representation));
        BaseDataType decoded;
        ASSERT_TRUE(data_support.deserialize(payload, &decoded));
        EXPECT_EQ(data.arg_int(), decoded.arg_int());
        EXPECT_EQ(data.arg_string(), decoded.arg_string());
        ASSERT_EQ(odd_doubles.size(), decoded.arg_double().size());
        EXPECT_EQ(0, std::memcmp(odd_doubles.data(), decoded.arg_double().data(), odd_doubles.size() * sizeof(double)));

        // The estimate is no bound for Header: a long frame still encodes.
        ASSERT_TRUE(header_support.serialize(&header, payload, representation));
        EXPECT_GT(payload.length, header_support.max_serialized_type_size);
        EXPECT_EQ(payload.length, header_support.calculate_serialized_size(&header, representation));
        Header header_decoded;
        ASSERT_TRUE(header_support.deserialize(payload, &header_decoded));
        EXPECT_EQ(header, header_decoded);
    }
}

TEST(SupportClasses, SerializeIntoTooSmallPayloadFailsAndKeepsLength)
{
    EachType each("base_link");
    for (const SampleRow& c : each.rows())
    {
        for (DataRepresentationId_t representation : {XCDR1, XCDR2})
        {
            SCOPED_TRACE(std::string(c.name) + " representation " + std::to_string(representation));
            const Bytes full = encode(c.support, c.sample, representation);
            ASSERT_FALSE(full.empty());
            const uint32_t needed = static_cast<uint32_t>(full.size());
            for (uint32_t capacity : {0u, 3u, 4u, needed / 2, needed - 1})
            {
                SerializedPayload_t payload(capacity);
                payload.length = 0xdead;
                payload.encapsulation = 0x7777;
                EXPECT_FALSE(c.support.serialize(c.sample, payload, representation)) << "capacity " << capacity;
                EXPECT_EQ(0xdeadu, payload.length);
                EXPECT_EQ(CDR_LE, payload.encapsulation);
            }
            SerializedPayload_t exact(needed);
            ASSERT_TRUE(c.support.serialize(c.sample, exact, representation));
            EXPECT_EQ(to_hex(full), to_hex(bytes_of(exact)));
        }
    }
}

TEST(SupportClasses, StringsHoldingNulAreRefused)
{
    // A CDR string ends at its first NUL, so such a string cannot travel.
    const std::string with_nul("a\0b", 3);
    HeaderPubSubType header_support;
    BaseDataTypePubSubType data_support;
    const Header header = make_header(1, 2, with_nul);
    const BaseDataType data_last = make_data({1}, {1.0}, {"ok", with_nul});
    const BaseDataType data_only_nul = make_data({}, {}, {std::string(1, '\0')});
    const SampleRow cases[] = {
        {"Header frame_id", header_support, &header},
        {"BaseDataType second string", data_support, &data_last},
        {"BaseDataType string of one NUL", data_support, &data_only_nul},
    };
    for (const auto& c : cases)
    {
        for (DataRepresentationId_t representation : {XCDR1, XCDR2})
        {
            SCOPED_TRACE(std::string(c.name) + " representation " + std::to_string(representation));
            SerializedPayload_t payload(1024);
            payload.length = 77;
            EXPECT_FALSE(c.support.serialize(c.sample, payload, representation));
            EXPECT_EQ(77u, payload.length);
        }
    }
}

TEST(SupportClasses, AnnouncedProperties)
{
    const struct
    {
        std::unique_ptr<TopicDataType> support;
        const char* name;
        uint32_t max_size;
        bool bounded;
        size_t object_size;
    } cases[] = {
        // Estimates: Time DHEADER 4 + 8; Header DHEADER 4 + Time 12 + string
        // 4 + 255 + 1; BaseDataType DHEADER 4 + three counts 12 + the
        // DHEADER of the string sequence 4. Each plus 4 of encapsulation.
        {std::make_unique<TimePubSubType>(), "builtin_interfaces::msg::Time", 16, true, sizeof(TimePubSubType)},
        {std::make_unique<HeaderPubSubType>(), "std_msgs::msg::Header", 280, false, sizeof(HeaderPubSubType)},
        {std::make_unique<BaseDataTypePubSubType>(), "std_msgs::msg::BaseDataType", 24, false,
         sizeof(BaseDataTypePubSubType)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TopicDataType& support = *c.support;
        EXPECT_EQ(c.name, support.get_name());
        EXPECT_EQ(c.max_size, support.max_serialized_type_size);
        EXPECT_EQ(c.bounded, support.is_bounded());
        EXPECT_FALSE(support.is_compute_key_provided);
        for (DataRepresentationId_t representation : {XCDR1, XML, XCDR2})
        {
            EXPECT_FALSE(support.is_plain(representation));
        }
        // Python modules allocate this many bytes per support object.
        EXPECT_EQ(392u, c.object_size);

        // No sample is built in place, and the memory stays untouched.
        alignas(std::max_align_t) unsigned char memory[256];
        std::memset(memory, 0x5a, sizeof(memory));
        EXPECT_FALSE(support.construct_sample(memory));
        for (unsigned char byte : memory)
        {
            ASSERT_EQ(0x5a, byte);
        }
    }
}

TEST(SupportClasses, BoundedTimeFitsItsAnnouncedSize)
{
    TimePubSubType support;
    const Time extreme = make_time(std::numeric_limits<int32_t>::min(), std::numeric_limits<uint32_t>::max());
    for (DataRepresentationId_t representation : {XCDR1, XCDR2})
    {
        SerializedPayload_t payload(support.max_serialized_type_size);
        EXPECT_TRUE(support.serialize(&extreme, payload, representation));
        EXPECT_LE(support.calculate_serialized_size(&extreme, representation), support.max_serialized_type_size);
    }
}

TEST(SupportClasses, CreateAndDeleteData)
{
    TimePubSubType time_support;
    HeaderPubSubType header_support;
    BaseDataTypePubSubType data_support;

    void* t = time_support.create_data();
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(Time(), *static_cast<Time*>(t));
    time_support.delete_data(t);

    void* h = header_support.create_data();
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(Header(), *static_cast<Header*>(h));
    header_support.delete_data(h);

    void* d = data_support.create_data();
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(BaseDataType(), *static_cast<BaseDataType*>(d));
    data_support.delete_data(d);

    for (TopicDataType* support : std::initializer_list<TopicDataType*>{&time_support, &header_support, &data_support})
    {
        support->delete_data(nullptr);
    }
}

TEST(SupportClasses, ComputeKeyAnswersNoAndLeavesHandle)
{
    EachType each("f");
    for (const SampleRow& c : each.rows())
    {
        SCOPED_TRACE(c.name);
        SerializedPayload_t payload(1024);
        ASSERT_TRUE(c.support.serialize(c.sample, payload, XCDR2));
        for (bool force_md5 : {false, true})
        {
            InstanceHandle_t handle;
            for (uint8_t i = 0; i < eprosima::fastdds::rtps::RTPS_KEY_HASH_SIZE; ++i)
            {
                handle.value[i] = static_cast<eprosima::fastdds::rtps::octet>(0xab + i);
            }
            const InstanceHandle_t before = handle;
            EXPECT_FALSE(c.support.compute_key(c.sample, handle, force_md5));
            EXPECT_EQ(before, handle);
            EXPECT_FALSE(c.support.compute_key(payload, handle, force_md5));
            EXPECT_EQ(before, handle);
        }
    }
}
