// The support classes of Time, Header and BaseDataType: payload bytes in both
// XCDR versions, decoding guards, and the TopicDataType answers.
//
// Expected payloads are worked out by hand from the encoding rules:
// encapsulation 00 01 00 00 (XCDR1) or 00 09 00 00 (XCDR2), alignment counted
// from the first byte after it, doubles aligned 8 in XCDR1 and 4 in XCDR2,
// a DHEADER before every appendable structure and before every sequence of
// strings in XCDR2.
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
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

// -- allocation probe -------------------------------------------------------
// While armed, records the largest single request and refuses any above
// 64 MiB, so a decoder that trusts a hostile count fails the test instead of
// exhausting the machine.
namespace {

std::atomic<bool> probe_armed {false};
std::atomic<size_t> probe_largest {0};
constexpr size_t probe_refuse_above = size_t{64} << 20;

void* probed_malloc(
        size_t n) noexcept
{
    if (probe_armed.load(std::memory_order_relaxed))
    {
        size_t seen = probe_largest.load();
        while (n > seen && !probe_largest.compare_exchange_weak(seen, n))
        {
        }
        if (n > probe_refuse_above)
        {
            return nullptr;
        }
    }
    return std::malloc(n ? n : 1);
}

struct ProbeScope
{
    ProbeScope()
    {
        probe_largest = 0;
        probe_armed = true;
    }

    ~ProbeScope()
    {
        probe_armed = false;
    }

};

} // namespace

void* operator new(
        size_t n)
{
    if (void* p = probed_malloc(n))
    {
        return p;
    }
    throw std::bad_alloc();
}

void* operator new[](
        size_t n)
{
    return ::operator new(n);
}

void* operator new(
        size_t n,
        const std::nothrow_t&) noexcept
{
    return probed_malloc(n);
}

void* operator new[](
        size_t n,
        const std::nothrow_t&) noexcept
{
    return probed_malloc(n);
}

void operator delete(
        void* p) noexcept
{
    std::free(p);
}

void operator delete[](
        void* p) noexcept
{
    std::free(p);
}

void operator delete(
        void* p,
        size_t) noexcept
{
    std::free(p);
}

void operator delete[](
        void* p,
        size_t) noexcept
{
    std::free(p);
}

void operator delete(
        void* p,
        const std::nothrow_t&) noexcept
{
    std::free(p);
}

void operator delete[](
        void* p,
        const std::nothrow_t&) noexcept
{
    std::free(p);
}

// -- samples ------------------------------------------------------------------
namespace {

// Decoding must replace what a sample held before, not add to it.
void make_stale(
        Time& t)
{
    t = make_time(99, 99);
}

void make_stale(
        Header& h)
{
    h = make_header(99, 99, "stale frame that is longer than the small buffer");
}

void make_stale(
        BaseDataType& d)
{
    d = make_data({9, 9, 9}, {9.0}, {"stale", "stale", "stale", "stale"});
}

template<class T>
struct Encoded
{
    const char* name;
    T sample;
    DataRepresentationId_t representation;
    const char* bytes;
};

// Rows of the tables that mix the three types: a sample, or payload bytes,
// with the support object of its type.
struct SampleRow
{
    const char* name;
    TopicDataType& support;
    const void* sample;
};

struct PayloadRow
{
    const char* name;
    TopicDataType& support;
    const char* bytes;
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

// Exact bytes, size, and decoding (into a sample that held other values).
template<class Support, class T>
void expect_exact_encodings(
        const std::vector<Encoded<T>>& cases)
{
    Support support;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Bytes expected = hex(c.bytes);
        EXPECT_EQ(to_hex(expected), to_hex(encode(support, &c.sample, c.representation)));
        if (XCDR2 == c.representation)
        {
            // XML, and any value but 0, encodes like XCDR2.
            EXPECT_EQ(to_hex(expected), to_hex(encode(support, &c.sample, XML)));
            EXPECT_EQ(to_hex(expected), to_hex(encode(support, &c.sample, static_cast<DataRepresentationId_t>(7))));
        }
        EXPECT_EQ(expected.size(), support.calculate_serialized_size(&c.sample, c.representation));

        SerializedPayload_t payload;
        fill(payload, expected, 16);
        payload.encapsulation = CDR_BE;
        T decoded;
        make_stale(decoded);
        ASSERT_TRUE(support.deserialize(payload, &decoded));
        EXPECT_EQ(c.sample, decoded);
        EXPECT_EQ(CDR_LE, payload.encapsulation);
    }
}

// Every shorter length of an XCDR2 payload is refused, with the rest of the
// bytes still in the buffer behind the payload's length.
template<class Support, class T>
void expect_truncations_refused(
        const std::vector<Encoded<T>>& cases)
{
    Support support;
    for (const auto& c : cases)
    {
        // XCDR1 data cut at the end of a member is an older version of the
        // type: dynamic_cross_check_test holds those cases against Fast DDS.
        if (c.representation == XCDR1)
        {
            continue;
        }
        SCOPED_TRACE(c.name);
        const Bytes full = hex(c.bytes);
        SerializedPayload_t payload;
        for (uint32_t length = 0; length < full.size(); ++length)
        {
            fill(payload, full);
            payload.length = length;
            T sample;
            EXPECT_FALSE(support.deserialize(payload, &sample)) << "decoded from " << length << " bytes";
        }
    }
}

std::vector<Encoded<Time>> time_encodings()
{
    return {
        {"negative seconds, a billion nanoseconds, XCDR1", make_time(-2, 1000000000u), XCDR1,
         "00 01 00 00  fe ff ff ff  00 ca 9a 3b"},
        {"negative seconds, a billion nanoseconds, XCDR2", make_time(-2, 1000000000u), XCDR2,
         "00 09 00 00  08 00 00 00  fe ff ff ff  00 ca 9a 3b"},
        {"default, XCDR1", Time(), XCDR1, "00 01 00 00  00 00 00 00  00 00 00 00"},
    };
}

std::vector<Encoded<Header>> header_encodings()
{
    return {
        {"one-letter frame, XCDR1", make_header(1, 2, "f"), XCDR1,
         "00 01 00 00  01 00 00 00  02 00 00 00  02 00 00 00 66 00"},
        {"one-letter frame, XCDR2", make_header(1, 2, "f"), XCDR2,
         "00 09 00 00  12 00 00 00  08 00 00 00  01 00 00 00  02 00 00 00  02 00 00 00 66 00"},
        {"default, XCDR1", Header(), XCDR1,
         "00 01 00 00  00 00 00 00  00 00 00 00  01 00 00 00 00"},
        {"default, XCDR2", Header(), XCDR2,
         "00 09 00 00  11 00 00 00  08 00 00 00  00 00 00 00  00 00 00 00  01 00 00 00 00"},
    };
}

std::vector<Encoded<BaseDataType>> data_encodings()
{
    return {
        {"padded doubles, XCDR1", data_a(), XCDR1,
         "00 01 00 00"
         " 01 00 00 00  07 00 00 00"                             // arg_int
         " 02 00 00 00  00 00 00 00"                             // count, padding to 8
         " 00 00 00 00 00 00 f8 3f  00 00 00 00 00 00 00 c0"     // 1.5, -2.0
         " 02 00 00 00  03 00 00 00 61 62 00  00  01 00 00 00 00"},  // "ab", pad, ""
        {"padded doubles, XCDR2", data_a(), XCDR2,
         "00 09 00 00  31 00 00 00"                              // DHEADER 49
         " 01 00 00 00  07 00 00 00"
         " 02 00 00 00  00 00 00 00 00 00 f8 3f  00 00 00 00 00 00 00 c0"
         " 11 00 00 00  02 00 00 00"                             // sequence DHEADER 17, count
         " 03 00 00 00 61 62 00  00  01 00 00 00 00"},
        {"unpadded doubles, XCDR1", data_b(), XCDR1,
         "00 01 00 00  02 00 00 00  07 00 00 00  08 00 00 00"
         " 01 00 00 00  00 00 00 00 00 00 e0 3f  00 00 00 00"},
        {"doubles aligned 4, XCDR2", data_b(), XCDR2,
         "00 09 00 00  20 00 00 00  02 00 00 00  07 00 00 00  08 00 00 00"
         " 01 00 00 00  00 00 00 00 00 00 e0 3f"                 // double at offset 20
         " 04 00 00 00  00 00 00 00"},                           // empty string sequence
        {"default, XCDR1", BaseDataType(), XCDR1,
         "00 01 00 00  00 00 00 00  00 00 00 00  00 00 00 00"},
        {"default, XCDR2", BaseDataType(), XCDR2,
         "00 09 00 00  10 00 00 00  00 00 00 00  00 00 00 00  04 00 00 00  00 00 00 00"},
    };
}

} // namespace

TEST(CdrEncoding, TimeBytes)
{
    expect_exact_encodings<TimePubSubType>(time_encodings());
}

TEST(CdrEncoding, HeaderBytes)
{
    expect_exact_encodings<HeaderPubSubType>(header_encodings());
}

TEST(CdrEncoding, BaseDataTypeBytes)
{
    expect_exact_encodings<BaseDataTypePubSubType>(data_encodings());
}

TEST(CdrDecoding, RefusesEveryTruncation)
{
    expect_truncations_refused<TimePubSubType>(time_encodings());
    expect_truncations_refused<HeaderPubSubType>(header_encodings());
    expect_truncations_refused<BaseDataTypePubSubType>(data_encodings());
}

TEST(CdrEncoding, SizeOfEmptyDoubleSequenceInXcdr1CountsPaddingNotWritten)
{
    // Fast CDR's size calculator aligns an empty double sequence to 8 in
    // XCDR1, its encoder does not: the size is then an upper bound, 4 bytes
    // above what is written. XCDR2 aligns doubles to 4 and has no gap.
    BaseDataTypePubSubType support;
    const BaseDataType sample = make_data({7}, {}, {"x"});
    const Bytes written = hex(
        "00 01 00 00  01 00 00 00  07 00 00 00  00 00 00 00  01 00 00 00  02 00 00 00 78 00");
    EXPECT_EQ(to_hex(written), to_hex(encode(support, &sample, XCDR1)));
    EXPECT_EQ(written.size() + 4, support.calculate_serialized_size(&sample, XCDR1));
    EXPECT_EQ(encode(support, &sample, XCDR2).size(), support.calculate_serialized_size(&sample, XCDR2));

    // A payload of exactly the written length is enough.
    SerializedPayload_t payload(static_cast<uint32_t>(written.size()));
    ASSERT_TRUE(support.serialize(&sample, payload, XCDR1));
    BaseDataType decoded;
    ASSERT_TRUE(support.deserialize(payload, &decoded));
    EXPECT_EQ(sample, decoded);
}

TEST(CdrEncoding, BigEndianPayloadsDecode)
{
    const struct
    {
        const char* name;
        std::unique_ptr<TopicDataType> support;
        std::shared_ptr<void> expected;
        bool (* equal)(const void*, const void*);
        const char* bytes;
    } cases[] = {
        {"Time XCDR1", std::make_unique<TimePubSubType>(),
         std::make_shared<Time>(make_time(-2, 1000000000u)),
         same_sample<Time>,
         "00 00 00 00  ff ff ff fe  3b 9a ca 00"},
        {"Header XCDR2", std::make_unique<HeaderPubSubType>(),
         std::make_shared<Header>(make_header(1, 2, "f")),
         same_sample<Header>,
         "00 08 00 00  00 00 00 12  00 00 00 08  00 00 00 01  00 00 00 02  00 00 00 02 66 00"},
        {"BaseDataType XCDR1", std::make_unique<BaseDataTypePubSubType>(),
         std::make_shared<BaseDataType>(data_a()),
         same_sample<BaseDataType>,
         "00 00 00 00  00 00 00 01  00 00 00 07  00 00 00 02  00 00 00 00"
         " 3f f8 00 00 00 00 00 00  c0 00 00 00 00 00 00 00"
         " 00 00 00 02  00 00 00 03 61 62 00  00  00 00 00 01 00"},
        {"BaseDataType XCDR2", std::make_unique<BaseDataTypePubSubType>(),
         std::make_shared<BaseDataType>(data_a()),
         same_sample<BaseDataType>,
         "00 08 00 00  00 00 00 31  00 00 00 01  00 00 00 07  00 00 00 02"
         " 3f f8 00 00 00 00 00 00  c0 00 00 00 00 00 00 00"
         " 00 00 00 11  00 00 00 02  00 00 00 03 61 62 00  00  00 00 00 01 00"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SerializedPayload_t payload;
        fill(payload, hex(c.bytes));
        payload.encapsulation = CDR_LE;
        void* sample = c.support->create_data();
        ASSERT_TRUE(c.support->deserialize(payload, sample));
        EXPECT_TRUE(c.equal(c.expected.get(), sample));
        EXPECT_EQ(CDR_BE, payload.encapsulation);
        c.support->delete_data(sample);
    }
}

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

TEST(CdrDecoding, MalformedPayloadsAreRefused)
{
    TimePubSubType time_support;
    HeaderPubSubType header_support;
    BaseDataTypePubSubType data_support;
    const PayloadRow cases[] = {
        {"no data at all", time_support, ""},
        {"encapsulation only", time_support, "00 01 00 00"},
        {"unknown encoding identifier", time_support, "00 ff 00 00  01 00 00 00  02 00 00 00"},
        {"first encapsulation byte not zero", time_support, "01 01 00 00  01 00 00 00  02 00 00 00"},
        {"structure DHEADER ends inside a member", time_support,
         "00 09 00 00  06 00 00 00  01 00 00 00  02 00 00 00"},
        {"structure DHEADER beyond the data", header_support,
         "00 09 00 00  ff ff ff 7f  08 00 00 00  01 00 00 00  02 00 00 00  01 00 00 00 00"},
        {"nested DHEADER beyond the structure", header_support,
         "00 09 00 00  11 00 00 00  20 00 00 00  01 00 00 00  02 00 00 00  01 00 00 00 00"},
        {"string length beyond the data", header_support,
         "00 01 00 00  00 00 00 00  00 00 00 00  05 00 00 00 61 62"},
        {"int count beyond the data", data_support,
         "00 01 00 00  03 00 00 00  01 00 00 00  02 00 00 00"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SerializedPayload_t payload;
        fill(payload, hex(c.bytes), 64);
        void* sample = c.support.create_data();
        EXPECT_FALSE(c.support.deserialize(payload, sample));
        c.support.delete_data(sample);
    }

    // A payload that owns no memory at all.
    SerializedPayload_t empty;
    Time t;
    EXPECT_FALSE(time_support.deserialize(empty, &t));
}

TEST(CdrDecoding, HostileCountsFailWithoutLargeAllocations)
{
    HeaderPubSubType header_support;
    BaseDataTypePubSubType data_support;
    const PayloadRow cases[] = {
        {"XCDR1 string count 0x7fffffff", data_support,
         "00 01 00 00  00 00 00 00  00 00 00 00  ff ff ff 7f  01 00 00 00"},
        {"XCDR1 string count 0xffffffff", data_support,
         "00 01 00 00  00 00 00 00  00 00 00 00  ff ff ff ff"},
        {"XCDR2 string count 0x7fffffff in a 4-byte sequence", data_support,
         "00 09 00 00  10 00 00 00  00 00 00 00  00 00 00 00  04 00 00 00  ff ff ff 7f"},
        {"XCDR2 string sequence DHEADER 0x7ffffff8", data_support,
         "00 09 00 00  ff ff ff 7f  00 00 00 00  00 00 00 00  f8 ff ff 7f  ff ff ff 7f"},
        {"XCDR1 int count 0x7fffffff", data_support,
         "00 01 00 00  ff ff ff 7f  00 00 00 00"},
        {"XCDR2 double count 0x7fffffff", data_support,
         "00 09 00 00  0c 00 00 00  00 00 00 00  ff ff ff 7f  00 00 00 00"},
        {"XCDR1 frame_id length 0x7fffffff", header_support,
         "00 01 00 00  00 00 00 00  00 00 00 00  ff ff ff 7f  61 62 00 00"},
        {"XCDR2 frame_id length 0xffffffff", header_support,
         "00 09 00 00  10 00 00 00  08 00 00 00  00 00 00 00  00 00 00 00  ff ff ff ff"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SerializedPayload_t payload;
        fill(payload, hex(c.bytes));
        void* sample = c.support.create_data();
        bool decoded {true};
        size_t largest {0};
        {
            ProbeScope probe;
            decoded = c.support.deserialize(payload, sample);
            largest = probe_largest.load();
        }
        EXPECT_FALSE(decoded);
        EXPECT_LT(largest, size_t{4096});
        c.support.delete_data(sample);
    }
}

TEST(CdrDecoding, StringSequenceDheaderMustMatchItsElements)
{
    // arg_string ["ab"] in XCDR2: the sequence DHEADER is 11 (count 4,
    // length 4, "ab" and NUL 3). Each row changes it and keeps the
    // structure's DHEADER consistent with the bytes.
    BaseDataTypePubSubType support;
    const struct
    {
        const char* name;
        const char* bytes;
        bool decodes;
    } cases[] = {
        {"matching", "00 09 00 00  17 00 00 00  00 00 00 00  00 00 00 00  0b 00 00 00  01 00 00 00  03 00 00 00 61 62 00",
         true},
        {"one byte more than the elements",
         "00 09 00 00  18 00 00 00  00 00 00 00  00 00 00 00  0c 00 00 00  01 00 00 00  03 00 00 00 61 62 00  00",
         false},
        {"shorter than the elements",
         "00 09 00 00  17 00 00 00  00 00 00 00  00 00 00 00  0a 00 00 00  01 00 00 00  03 00 00 00 61 62 00",
         false},
        {"room for the count only",
         "00 09 00 00  17 00 00 00  00 00 00 00  00 00 00 00  04 00 00 00  01 00 00 00  03 00 00 00 61 62 00",
         false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SerializedPayload_t payload;
        fill(payload, hex(c.bytes));
        BaseDataType sample;
        EXPECT_EQ(c.decodes, support.deserialize(payload, &sample));
        if (c.decodes)
        {
            EXPECT_EQ(make_data({}, {}, {"ab"}), sample);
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
