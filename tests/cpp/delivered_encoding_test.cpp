// Payload bytes of the four delivered type-support libraries, checked against
// hand-computed encodings, plus the decoder's behaviour on damaged input.
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include <fastcdr/Cdr.h>
#include <fastcdr/CdrSizeCalculator.hpp>
#include <fastcdr/FastBuffer.h>
#include <fastdds/dds/core/policy/QosPolicies.hpp>
#include <fastdds/dds/topic/TopicDataType.hpp>
#include <fastdds/rtps/common/SerializedPayload.hpp>

#include <zandrel_dds_msgs/EventsInfo/EventsInfoCdrAux.hpp>
#include <zandrel_dds_msgs/EventsInfo/EventsInfoPubSubTypes.hpp>
#include <zandrel_dds_msgs/PCLData/PCLDataCdrAux.hpp>
#include <zandrel_dds_msgs/TactileSensor/TactileSensorCdrAux.hpp>
#include <zandrel_dds_msgs/TypeDefinitions/TypeDefinitionsCdrAux.hpp>
#include <zandrel_dds_msgs/PCLData/PCLDataPubSubTypes.hpp>
#include <zandrel_dds_msgs/TactileSensor/TactileSensorPubSubTypes.hpp>
#include <zandrel_dds_msgs/TypeDefinitions/TypeDefinitionsPubSubTypes.hpp>

#include "delivered_samples.hpp"
#include "payload_helpers.hpp"

using eprosima::fastdds::dds::TopicDataType;
using zandrel_msgs::msg::BodySensorDataPubSubType;
using zandrel_msgs::msg::EventsInfoPubSubType;
using zandrel_msgs::msg::GripperSensorDataPubSubType;
using zandrel_msgs::msg::PCLDataPubSubType;
using zandrel_msgs::msg::TactileSensorSurfacePubSubType;
using zandrel_msgs_pod::msg::PvatData__32PubSubType;
using zandrel_msgs_pod::msg::PvatData__7PubSubType;

namespace {

using namespace delivered;
using namespace test_payloads;

Bytes zeros(
        size_t n)
{
    return Bytes(n, 0);
}

// Parts are appended in the order given and nothing is inserted between them, so CDR padding has
// to be spelled out in the parts themselves. An empty part adds nothing, which is how the
// delimiter tests pass "no extra bytes".
Bytes cat(
        std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
    {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// What a test needs of one delivered type, with the type erased.
struct Kind
{
    // Goes into failure traces. These names are not test names, so they need not be valid
    // identifiers.
    std::string name;
    // Makes a new support object on each call, so the tests share no support state.
    std::function<std::unique_ptr<TopicDataType>()> support;
    // Both pointers must refer to samples of this Kind's own type; the type is erased, so nothing
    // checks that at run time.
    std::function<bool(const void*, const void*)> equal;
    // A sample that holds data, to decode over: decoding must replace it all.
    std::function<std::shared_ptr<void>()> dirty;
};

// Ties the four members to one Support type, which keeps the void pointers consistent: the sample
// made by dirty, the comparison and the support object all use Support::type. dirty is called
// afresh for every target, so a decode that overwrites its target does not affect later tests.
template<class Support>
Kind kind(
        std::string name,
        std::function<typename Support::type()> dirty)
{
    using T = typename Support::type;
    return {std::move(name),
            new_support<Support>,
            same_sample<T>,
            [dirty]()
            {
                return std::shared_ptr<void>(std::make_shared<T>(dirty()));
            }};
}

// The delivered types, each with its rich sample to decode over.
const Kind surface_kind = kind<TactileSensorSurfacePubSubType>("TactileSensorSurface", surface_other);
// Examples and tables hold the addresses of these objects, which works because they have static
// storage and outlive every test.
const Kind gripper_kind = kind<GripperSensorDataPubSubType>("GripperSensorData", gripper_rich);
const Kind body_kind = kind<BodySensorDataPubSubType>("BodySensorData", body_rich);
const Kind pvat7_kind = kind<PvatData__7PubSubType>("PvatData__7", pvat7_rich);
const Kind pvat32_kind = kind<PvatData__32PubSubType>("PvatData__32", pvat32_rich);
const Kind pcl_kind = kind<PCLDataPubSubType>("PCLData", pcl_rich);
const Kind events_kind = kind<EventsInfoPubSubType>("EventsInfo", events_rich);

// Encodes with the type's support object into a payload of the size it
// calculates; empty on failure.
Bytes encode(
        const Kind& k,
        const void* sample,
        DataRepresentationId_t representation)
{
    // The payload gets exactly the calculated size, so a size calculation that is too small shows
    // up here as a failed encoding. The call is qualified because the three-argument encode in
    // this namespace hides the helper of the same name from unqualified lookup.
    auto support = k.support();
    return test_payloads::encode(*support, sample, representation,
                   support->calculate_serialized_size(sample, representation));
}

// One sample in one representation with its complete payload, encapsulation header included. The
// same entry drives encoding, decoding, truncation and capacity tests, so a mistake in its bytes
// fails several of them at once.
struct Example
{
    std::string name;
    // Not owned; points at one of the constants above, and its type must be the type of the
    // sample.
    const Kind* kind;
    std::shared_ptr<void> sample;
    DataRepresentationId_t representation;
    // Starts with the four encapsulation bytes, so offsets within the body are four less than
    // offsets in this vector.
    Bytes expected;
    // Fast CDR's XCDR1 size calculator pads an empty double sequence to 8
    // though nothing is written there: the size may then exceed the payload.
    bool size_may_exceed = false;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it a
// failure would show a dump of the object's raw bytes.
void PrintTo(
        const Example& e,
        std::ostream* os)
{
    *os << e.name;
}

// make_shared<T> records how to destroy a T before the pointer is converted to void, so the sample
// is destroyed properly although its type is erased.
template<class T>
std::shared_ptr<void> keep(
        T sample)
{
    return std::make_shared<T>(std::move(sample));
}

// One nonzero value at the very start of the body shows where the first double lands: 1.0 is 00 00
// 00 00 00 00 f0 3f in little-endian order.
PvatData__7 pvat7_position_one()
{
    PvatData__7 p;
    p.position()[0] = 1.0;
    return p;
}

// Text lengths are chosen to force padding. "a" takes a length of 2, counting the terminating NUL,
// and an empty text still takes a length of 1 and one NUL byte.
EventsInfo events_one()
{
    EventsInfo e;
    e.events().push_back(event("a", "", "", -1));
    return e;
}

// Each call builds new samples. The second suite calls this again through xcdr2_examples, so an
// entry added here with XCDR2 is tested there as well.
std::vector<Example> examples()
{
    // 56 bytes without any header: a word, an empty string (length 1, its NUL, three bytes of
    // padding), three arrays of three zero words each, and two zero floats. The empty double
    // sequence ends at body offset 12 + 12 + 12 = 36, which is not a multiple of 8; that is why
    // the entry using this body sets size_may_exceed.
    const Bytes default_surface_v1_body = cat({hex("00 00 00 00  01 00 00 00 00 00 00 00"), zeros(36), zeros(8)});
    // The same members in XCDR2, where each of the three arrays is preceded by a DHEADER of 12.
    // That makes 12 + 3 * (4 + 12) + 8 = 68 bytes, the 0x44 written in front of this body wherever
    // it is used.
    const Bytes default_surface_v2_body = cat({
        hex("00 00 00 00  01 00 00 00 00 00 00 00"),
        hex("0c 00 00 00"), zeros(12), hex("0c 00 00 00"), zeros(12), hex("0c 00 00 00"), zeros(12),
        zeros(8)});
    // XCDR1 entries start with 00 01 00 00 and go straight to the members. XCDR2 entries start
    // with 00 09 00 00 and a DHEADER that counts the bytes after itself. For
    // GripperSensorDataExampleV2 it is 24 for the header with its padding, 4 for the sequence's
    // DHEADER, 76 for the sequence and 4 for the last word: 108, or 0x6c. Padding before the next
    // member is counted by the enclosing DHEADER but not by that of the member it follows, so the
    // header says 0x12 although 20 bytes follow before the next one.
    return {
        {"TactileSensorSurfaceDefaultV1", &surface_kind, keep(TactileSensorSurface()), XCDR1,
         cat({hex("00 01 00 00"), default_surface_v1_body}), true},
        {"TactileSensorSurfaceDefaultV2", &surface_kind, keep(TactileSensorSurface()), XCDR2,
         cat({hex("00 09 00 00 44 00 00 00"), default_surface_v2_body})},
        // The double 1.5 sits at body offset 40: already aligned to 8, no padding.
        {"TactileSensorSurfaceExampleV1", &surface_kind, keep(surface_example()), XCDR1, hex(
             "00 01 00 00 03 00 00 00 03 00 00 00 61 62 00 00 01 00 00 00 02 00 00 00 02 00 00 00 "
             "01 02 00 00 01 00 00 00 01 00 00 00 01 00 00 00 00 00 00 00 00 00 f8 3f 00 00 00 00 "
             "00 00 00 00 01 00 00 00 01 00 00 00 00 00 80 3f 00 00 00 3f")},
        {"TactileSensorSurfaceExampleV2", &surface_kind, keep(surface_example()), XCDR2, hex(
             "00 09 00 00 54 00 00 00 03 00 00 00 03 00 00 00 61 62 00 00 0e 00 00 00 01 00 00 00 "
             "02 00 00 00 02 00 00 00 01 02 00 00 14 00 00 00 01 00 00 00 01 00 00 00 01 00 00 00 "
             "00 00 00 00 00 00 f8 3f 0d 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00 01 00 00 00 "
             "00 00 80 3f 00 00 00 3f")},
        {"GripperSensorDataDefaultV1", &gripper_kind, keep(GripperSensorData()), XCDR1, hex(
             "00 01 00 00 00 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00")},
        {"GripperSensorDataDefaultV2", &gripper_kind, keep(GripperSensorData()), XCDR2, hex(
             "00 09 00 00 24 00 00 00 11 00 00 00 08 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00 "
             "00 00 00 00 04 00 00 00 00 00 00 00 00 00 00 00")},
        // The nested default surface starts at body offset 20; its empty
        // double sequence then ends on a multiple of 8.
        {"GripperSensorDataExampleV1", &gripper_kind, keep(gripper_example()), XCDR1, cat({
             hex("00 01 00 00 01 00 00 00 02 00 00 00 02 00 00 00 66 00 00 00 01 00 00 00"),
             default_surface_v1_body, hex("01 00 00 00")})},
        {"GripperSensorDataExampleV2", &gripper_kind, keep(gripper_example()), XCDR2, cat({
             hex("00 09 00 00 6c 00 00 00 12 00 00 00 08 00 00 00 01 00 00 00 02 00 00 00 02 00 00 00 "
                 "66 00 00 00 4c 00 00 00 01 00 00 00 44 00 00 00"),
             default_surface_v2_body, hex("01 00 00 00")})},
        {"PvatData7DefaultV1", &pvat7_kind, keep(PvatData__7()), XCDR1, cat({hex("00 01 00 00"), zeros(224)})},
        {"PvatData7DefaultV2", &pvat7_kind, keep(PvatData__7()), XCDR2,
         cat({hex("00 09 00 00 e0 00 00 00"), zeros(224)})},
        // In XCDR2 the first double follows the DHEADER at offset 4, unpadded.
        {"PvatData7PositionOneV2", &pvat7_kind, keep(pvat7_position_one()), XCDR2,
         cat({hex("00 09 00 00 e0 00 00 00 00 00 00 00 00 00 f0 3f"), zeros(216)})},
        {"PvatData7PositionOneV1", &pvat7_kind, keep(pvat7_position_one()), XCDR1,
         cat({hex("00 01 00 00 00 00 00 00 00 00 f0 3f"), zeros(216)})},
        {"PvatData32DefaultV1", &pvat32_kind, keep(PvatData__32()), XCDR1, cat({hex("00 01 00 00"), zeros(1024)})},
        {"PvatData32DefaultV2", &pvat32_kind, keep(PvatData__32()), XCDR2,
         cat({hex("00 09 00 00 00 04 00 00"), zeros(1024)})},
        {"PCLDataDefaultV1", &pcl_kind, keep(PCLData()), XCDR1,
         cat({hex("00 01 00 00 00 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00"), zeros(16)})},
        {"PCLDataDefaultV2", &pcl_kind, keep(PCLData()), XCDR2, cat({
             hex("00 09 00 00 28 00 00 00 11 00 00 00 08 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00 "
                 "00 00 00 00"), zeros(16)})},
        {"PCLDataExampleV1", &pcl_kind, keep(pcl_example()), XCDR1, hex(
             "00 01 00 00 01 00 00 00 02 00 00 00 02 00 00 00 66 00 00 00 02 00 00 00 03 00 00 00 "
             "00 00 80 3f 00 00 00 40 00 00 40 40 00 00 00 00 03 00 00 00 ff 00 07")},
        {"PCLDataExampleV2", &pcl_kind, keep(pcl_example()), XCDR2, hex(
             "00 09 00 00 37 00 00 00 12 00 00 00 08 00 00 00 01 00 00 00 02 00 00 00 02 00 00 00 "
             "66 00 00 00 02 00 00 00 03 00 00 00 00 00 80 3f 00 00 00 40 00 00 40 40 00 00 00 00 "
             "03 00 00 00 ff 00 07")},
        {"EventsInfoEmptyV1", &events_kind, keep(EventsInfo()), XCDR1, hex("00 01 00 00 00 00 00 00")},
        {"EventsInfoEmptyV2", &events_kind, keep(EventsInfo()), XCDR2,
         hex("00 09 00 00 08 00 00 00 04 00 00 00 00 00 00 00")},
        // One record {"a", "", "", -1}: in XCDR1 the int64 is padded to offset 32.
        {"EventsInfoOneRecordV1", &events_kind, keep(events_one()), XCDR1, hex(
             "00 01 00 00 01 00 00 00 02 00 00 00 61 00 00 00 01 00 00 00 00 00 00 00 "
             "01 00 00 00 00 00 00 00 00 00 00 00 ff ff ff ff ff ff ff ff")},
        // In XCDR2 it is aligned to 4 only, and each level has its DHEADER.
        {"EventsInfoOneRecordV2", &events_kind, keep(events_one()), XCDR2, hex(
             "00 09 00 00 2c 00 00 00 28 00 00 00 01 00 00 00 20 00 00 00 02 00 00 00 61 00 00 00 "
             "01 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 ff ff ff ff ff ff ff ff")},
    };
}

// Holds no fixture state; it only gives the parameterized tests below a common parameter type and
// instantiation.
class DeliveredExamples : public ::testing::TestWithParam<Example>
{
};

TEST_P(DeliveredExamples, EncodesToTheExactBytesAndSizes)
{
    const Example& e = GetParam();
    auto support = e.kind->support();
    // The 64 spare bytes let an encoding that is too long appear as a difference in the bytes
    // instead of as a failed serialize.
    SerializedPayload_t payload(static_cast<uint32_t>(e.expected.size() + 64));
    ASSERT_TRUE(support->serialize(e.sample.get(), payload, e.representation));
    EXPECT_EQ(to_hex(e.expected), to_hex(bytes_of(payload)));
    // XCDR2 payloads report CDR_LE too: the field tells the byte order, while the second payload
    // byte tells the encoding.
    EXPECT_EQ(CDR_LE, payload.encapsulation);

    // Calculated apart from the serialization above, so the two code paths are checked against the
    // same hand-computed length.
    const uint32_t size = support->calculate_serialized_size(e.sample.get(), e.representation);
    if (e.size_may_exceed)
    {
        EXPECT_GE(size, e.expected.size());
        // The excess is one alignment from 4 to 8. For the default surface the payload has 4 + 56
        // = 60 bytes, so a calculated size from 60 to 64 is accepted.
        EXPECT_LE(size, e.expected.size() + 4);
    }
    else
    {
        EXPECT_EQ(e.expected.size(), size);
    }
}

// Padding is written, not skipped: a payload buffer that held other bytes
// gets the same encoding.
TEST_P(DeliveredExamples, EncodesTheSameBytesOverABufferThatHeldOthers)
{
    const Example& e = GetParam();
    auto support = e.kind->support();
    SerializedPayload_t payload(static_cast<uint32_t>(e.expected.size()));
    // Bytes that the encoder left untouched would show up as a5 where the expected encoding has
    // 00.
    std::memset(payload.data, 0xa5, payload.max_size);
    ASSERT_TRUE(support->serialize(e.sample.get(), payload, e.representation));
    EXPECT_EQ(to_hex(e.expected), to_hex(bytes_of(payload)));
}

// Together with RefusesEveryPayloadTooSmall this fixes the capacity limit exactly: the encoded
// length is enough and one byte less is not. It also holds for the default surface in XCDR1, whose
// calculated size may be larger than what is written.
TEST_P(DeliveredExamples, EncodesExactlyIntoAPayloadOfItsOwnLength)
{
    const Example& e = GetParam();
    auto support = e.kind->support();
    SerializedPayload_t payload(static_cast<uint32_t>(e.expected.size()));
    ASSERT_TRUE(support->serialize(e.sample.get(), payload, e.representation));
    EXPECT_EQ(e.expected.size(), payload.length);
}

TEST_P(DeliveredExamples, DecodesOverASampleThatHeldOtherData)
{
    const Example& e = GetParam();
    auto support = e.kind->support();
    SerializedPayload_t payload;
    fill(payload, e.expected);
    // Deliberately the wrong byte order. The decoder has to take the order from the encapsulation
    // bytes and then correct this field, which the last check confirms.
    payload.encapsulation = CDR_BE;
    // Decoding over a filled sample reveals members that are left alone or sequences that are
    // appended to instead of replaced; a default target would hide both.
    std::shared_ptr<void> target = e.kind->dirty();
    ASSERT_TRUE(support->deserialize(payload, target.get()));
    EXPECT_TRUE(e.kind->equal(e.sample.get(), target.get()));
    EXPECT_EQ(CDR_LE, payload.encapsulation);
}

// An XCDR2 payload cut anywhere is refused: its DHEADER says more than is
// there. XCDR1 data cut at the end of a member is an older version of the
// type (its later members take their defaults, dynamic_cross_check_test);
// whatever decodes must then be exactly the bytes that are there.
TEST_P(DeliveredExamples, RefusesTruncationsInsideMembers)
{
    const Example& e = GetParam();
    auto support = e.kind->support();
    // Covers every shorter length, from no bytes at all to one byte less than the full payload.
    for (size_t length = 0; length < e.expected.size(); ++length)
    {
        SCOPED_TRACE("length " + std::to_string(length));
        SerializedPayload_t payload;
        fill(payload, e.expected);
        // Only the length is lowered; the cut bytes are still in the buffer. A decoder that read
        // beyond the length would therefore find plausible data and succeed, which the checks
        // below would catch.
        payload.length = static_cast<uint32_t>(length);
        std::shared_ptr<void> target = e.kind->dirty();
        const bool decoded = support->deserialize(payload, target.get());
        // Up to 4 bytes there is at most an encapsulation header and no member, and that is
        // refused in XCDR1 as well.
        if (e.representation != XCDR1 || length <= 4)
        {
            EXPECT_FALSE(decoded);
        }
        else if (decoded)
        {
            // Encoding the result again gives the members that were read followed by those that
            // were not, so it cannot be shorter than the cut payload. A failed encoding returns no
            // bytes and stops at the next check. Only the common prefix is compared, so this says
            // nothing about the values that the later members took.
            const Bytes again = encode(*e.kind, target.get(), XCDR1);
            ASSERT_GE(again.size(), length);
            EXPECT_EQ(to_hex(Bytes(e.expected.begin(), e.expected.begin() + length)),
                    to_hex(Bytes(again.begin(), again.begin() + length)));
        }
    }
}

TEST_P(DeliveredExamples, RefusesEveryPayloadTooSmall)
{
    const Example& e = GetParam();
    auto support = e.kind->support();
    for (size_t max_size = 0; max_size < e.expected.size(); ++max_size)
    {
        SerializedPayload_t payload(static_cast<uint32_t>(e.expected.size()));
        // The buffer really has the full size and only the stated capacity is reduced. An encoder
        // that ignored max_size would return true and fail the test instead of corrupting the
        // heap.
        payload.max_size = static_cast<uint32_t>(max_size);
        // A recognisable value: a refused serialize must leave the length as it was, not set it to
        // zero or to a partial count.
        payload.length = 3;
        payload.encapsulation = CDR_BE;
        EXPECT_FALSE(support->serialize(e.sample.get(), payload, e.representation)) << "max_size " << max_size;
        EXPECT_EQ(3u, payload.length);
        // The byte order is set even when encoding fails, unlike the length. The test fixes this
        // as part of the behaviour.
        EXPECT_EQ(CDR_LE, payload.encapsulation);
    }
}

// The entry's name becomes part of the test name, so it has to be unique and made of letters,
// digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Delivered, DeliveredExamples, ::testing::ValuesIn(examples()),
        [](const ::testing::TestParamInfo<Example>& info)
        {
            return info.param.name;
        });

// A suite of its own, because its test compares with XCDR2 bytes and an XCDR1 entry would not
// match.
class DeliveredXcdr2Examples : public ::testing::TestWithParam<Example>
{
};

// Every representation but 0 (XML included) is XCDR2, compared as 16 bits.
TEST_P(DeliveredXcdr2Examples, EveryRepresentationButZeroEncodesAsXcdr2)
{
    const Example& e = GetParam();
    // 0x100 has a zero low byte, so code that looked at only 8 bits would take it for XCDR1. With
    // -1 all bits are set, which covers negative values.
    for (DataRepresentationId_t representation :
            {eprosima::fastdds::dds::XML_DATA_REPRESENTATION, static_cast<DataRepresentationId_t>(0x100),
             static_cast<DataRepresentationId_t>(-1)})
    {
        // encode passes the same value to the size calculation and to serialize. If the two
        // disagreed on the encoding, the buffer could be too small and the result would be empty.
        EXPECT_EQ(to_hex(e.expected), to_hex(encode(*e.kind, e.sample.get(), representation)))
            << "representation " << representation;
    }
}

// Filters the common table instead of repeating it, so both suites compare with the same expected
// bytes.
std::vector<Example> xcdr2_examples()
{
    std::vector<Example> out;
    for (const Example& e : examples())
    {
        if (XCDR2 == e.representation)
        {
            out.push_back(e);
        }
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Delivered, DeliveredXcdr2Examples, ::testing::ValuesIn(xcdr2_examples()),
        [](const ::testing::TestParamInfo<Example>& info)
        {
            return info.param.name;
        });

// What a support object states about its type before any sample exists.
struct Announced
{
    const Kind* kind;
    std::string type_name;
    // Compared for equality, so it changes whenever the library's announcement changes. It is an
    // upper limit for samples only where bounded is true.
    uint32_t max_size;
    bool bounded;
};

TEST(DeliveredSupport, AnnouncesNameSizeAndShape)
{
    // For the two bounded types the numbers can be checked by hand. PvatData__7 encodes to 4 + 4 +
    // 224 = 232 bytes at most, the DHEADER included, and 236 covers that; PvatData__32 needs 4 + 4
    // + 1024 = 1032 and announces 1036.
    const std::vector<Announced> table {
        {&surface_kind, "zandrel_msgs::msg::TactileSensorSurface", 328, false},
        {&gripper_kind, "zandrel_msgs::msg::GripperSensorData", 296, false},
        {&body_kind, "zandrel_msgs::msg::BodySensorData", 296, false},
        {&pvat7_kind, "zandrel_msgs_pod::msg::PvatData__7", 236, true},
        {&pvat32_kind, "zandrel_msgs_pod::msg::PvatData__32", 1036, true},
        {&pcl_kind, "zandrel_msgs::msg::PCLData", 300, false},
        {&events_kind, "zandrel_msgs::msg::EventsInfo", 16, false},
    };
    for (const Announced& a : table)
    {
        SCOPED_TRACE(a.type_name);
        auto support = a.kind->support();
        EXPECT_EQ(a.type_name, support->get_name());
        EXPECT_EQ(a.max_size, support->max_serialized_type_size);
        EXPECT_EQ(a.bounded, support->is_bounded());
        EXPECT_FALSE(support->is_compute_key_provided);
        EXPECT_FALSE(support->is_plain(XCDR1));
        EXPECT_FALSE(support->is_plain(XCDR2));

        std::shared_ptr<void> sample = a.kind->dirty();
        eprosima::fastdds::rtps::InstanceHandle_t handle;
        // A mark that both compute_key calls must leave in place: these types have no key, so the
        // calls return false and the handle stays unchanged.
        handle.value[0] = 0xab;
        EXPECT_FALSE(support->compute_key(sample.get(), handle, true));
        SerializedPayload_t payload(support->calculate_serialized_size(sample.get(), XCDR2));
        ASSERT_TRUE(support->serialize(sample.get(), payload, XCDR2));
        // The other overload, which takes an encoded sample. It gets a valid payload, so its
        // refusal does not come from damaged data.
        EXPECT_FALSE(support->compute_key(payload, handle, false));
        EXPECT_EQ(0xab, handle.value[0]);

        // A bounded type's announcement bounds every sample.
        if (a.bounded)
        {
            EXPECT_LE(payload.length, a.max_size);
            EXPECT_LE(support->calculate_serialized_size(sample.get(), XCDR1), a.max_size);
        }
    }
}

TEST(DeliveredSupport, AnnouncedSizeOfAnUnboundedTypeIsNoLimit)
{
    TactileSensorSurface s = surface_example();
    // With 300 characters the name alone outgrows the announced 328 once the rest is added: 4 + 4
    // + 4 + 301 bytes, padded to 316, plus at least 36 for the three arrays.
    s.sensor_name(std::string(300, 'n'));
    TactileSensorSurfacePubSubType support;
    for (DataRepresentationId_t representation : {XCDR1, XCDR2})
    {
        const uint32_t size = support.calculate_serialized_size(&s, representation);
        EXPECT_GT(size, support.max_serialized_type_size);
        SerializedPayload_t payload(size);
        ASSERT_TRUE(support.serialize(&s, payload, representation));
        // Equality holds here in XCDR1 too because the example's double sequence has an element.
        // With an empty one the calculated size may be larger.
        EXPECT_EQ(size, payload.length);
        TactileSensorSurface back;
        ASSERT_TRUE(support.deserialize(payload, &back));
        EXPECT_EQ(s, back);
    }
}

TEST(DeliveredSupport, RefusesToEncodeAStringHoldingNul)
{
    // The length is given explicitly; without it the string would be built from a C string and end
    // at the NUL, leaving just "a".
    const std::string nul("a\0b", 3);
    TactileSensorSurface surface = surface_example();
    surface.sensor_name(nul);
    GripperSensorData gripper = gripper_rich();
    // The NUL sits in the second element, so a good part of the sample has been encoded before the
    // failure. The framed sample below and the third event record put it at other depths.
    gripper.tactile_sensors()[1].sensor_name(nul);
    GripperSensorData framed = gripper_example();
    framed.header().frame_id(nul);
    PCLData pcl = pcl_example();
    pcl.header().frame_id(nul);
    EventsInfo events = events_rich();
    events.events()[2].text_3(nul);

    const std::vector<std::pair<const Kind*, std::shared_ptr<void>>> table {
        {&surface_kind, keep(surface)},
        {&gripper_kind, keep(gripper)},
        {&gripper_kind, keep(framed)},
        {&pcl_kind, keep(pcl)},
        {&events_kind, keep(events)},
    };
    for (const auto& entry : table)
    {
        for (DataRepresentationId_t representation : {XCDR1, XCDR2})
        {
            SCOPED_TRACE(entry.first->name + " representation " + std::to_string(representation));
            auto support = entry.first->support();
            SerializedPayload_t payload(4096);
            EXPECT_FALSE(support->serialize(entry.second.get(), payload, representation));
            // A failed encoding must not report the members written before the NUL as a payload.
            EXPECT_EQ(0u, payload.length);
        }
    }
}

// Rich samples of every type survive both encodings, and the XCDR1 and
// XCDR2 payloads decode to the same sample.
TEST(DeliveredSupport, RichSamplesRoundTripInBothEncodings)
{
    // Every delivered type appears once. The samples go through the support object's own
    // create_data and delete_data, which the decoding tests over dirty targets do not use.
    const std::vector<std::pair<const Kind*, std::shared_ptr<void>>> table {
        {&surface_kind, keep(surface_other())},
        {&gripper_kind, keep(gripper_rich())},
        {&body_kind, keep(body_rich())},
        {&pvat7_kind, keep(pvat7_rich())},
        {&pvat32_kind, keep(pvat32_rich())},
        {&pcl_kind, keep(pcl_rich())},
        {&events_kind, keep(events_rich())},
    };
    for (const auto& entry : table)
    {
        for (DataRepresentationId_t representation : {XCDR1, XCDR2})
        {
            SCOPED_TRACE(entry.first->name + " representation " + std::to_string(representation));
            auto support = entry.first->support();
            const uint32_t size = support->calculate_serialized_size(entry.second.get(), representation);
            SerializedPayload_t payload(size);
            ASSERT_TRUE(support->serialize(entry.second.get(), payload, representation));
            EXPECT_EQ(size, payload.length);
            // The second encapsulation byte names the encoding, 01 for XCDR1 and 09 for XCDR2. A
            // round trip alone would also succeed if both representations produced the same one.
            EXPECT_EQ(XCDR1 == representation ? 0x01 : 0x09, payload.data[1]);
            void* back = support->create_data();
            // EXPECT rather than ASSERT, because an ASSERT would return from the test before
            // delete_data and leak the sample. It has to be released through the same support
            // object, as a void pointer does not know its type.
            EXPECT_TRUE(support->deserialize(payload, back));
            EXPECT_TRUE(entry.first->equal(entry.second.get(), back));
            support->delete_data(back);
        }
    }
}

// The exported functions work at a stream's position: after 8 bytes of
// something else a structure is written as it is at the start of a payload
// (alignment counts from the stream's origin), the size calculation started
// at any offset matches what is written there, and both read back in place.
template<class T>
void expect_in_place(
        const Kind& kind,
        const T& sample)
{
    using eprosima::fastcdr::Cdr;
    using eprosima::fastcdr::CdrVersion;
    for (CdrVersion version : {CdrVersion::XCDRv1, CdrVersion::XCDRv2})
    {
        SCOPED_TRACE(kind.name + (version == CdrVersion::XCDRv1 ? " XCDR1" : " XCDR2"));
        // The reference encoding at the start of a payload, with its four encapsulation bytes.
        const Bytes alone = encode(kind, &sample, version == CdrVersion::XCDRv1 ? XCDR1 : XCDR2);
        // Offsets 1 and 3 force padding in front of the first member. Offset 8 keeps every
        // member's position modulo 8 and so leaves the padding as it is in a payload, which makes
        // it the one offset whose bytes can be compared with the reference.
        for (size_t offset : {1, 3, 8})
        {
            SCOPED_TRACE("after " + std::to_string(offset) + " bytes");
            std::vector<char> memory(1 << 16, 0);    // padding is skipped, not written
            eprosima::fastcdr::FastBuffer buffer(memory.data(), memory.size());
            Cdr cdr(buffer, Cdr::DEFAULT_ENDIAN, version);
            for (size_t i = 0; i < offset; ++i)
            {
                cdr << static_cast<uint8_t>(0xa0 + i);
            }
            eprosima::fastcdr::CdrSizeCalculator calculator(version);
            // Both input and output: it goes in as the position where the structure starts and
            // comes back advanced by the calculated size, as the check on offset + size shows.
            size_t alignment {offset};
            const size_t size = calculator.calculate_serialized_size(sample, alignment);
            // The 0x5a marks the end of the structure. It is a single byte and needs no alignment,
            // so it directly follows the last member.
            cdr << sample << uint8_t{0x5a};
            const Bytes written(cdr.get_buffer_pointer(), cdr.get_buffer_pointer() + cdr.get_serialized_data_length());
            // Fast CDR counts the alignment of an empty double sequence in XCDR1.
            EXPECT_LE(written.size() - 1 - offset, size);
            EXPECT_EQ(offset + size, alignment);
            if (offset == 8)
            {
                // Skips the 4 encapsulation bytes on one side and the 8 leading bytes on the
                // other, and drops the marker. In XCDR2 both ranges begin with the structure's
                // DHEADER.
                EXPECT_EQ(to_hex(Bytes(alone.begin() + 4, alone.end())), to_hex(Bytes(written.begin() + 8,
                        written.end() - 1)));
            }

            // FastBuffer takes a non-const char pointer; the cast is there for that, and the
            // buffer is only read from.
            eprosima::fastcdr::FastBuffer input(reinterpret_cast<char*>(const_cast<uint8_t*>(written.data())),
                    written.size());
            Cdr reader(input, Cdr::DEFAULT_ENDIAN, version);
            uint8_t byte {0};
            for (size_t i = 0; i < offset; ++i)
            {
                reader >> byte;
            }
            std::shared_ptr<void> back = kind.dirty();
            // The cast relies on kind describing T itself, a precondition for callers that the
            // compiler does not check.
            reader >> *static_cast<T*>(back.get()) >> byte;
            // Reading the marker proves that decoding consumed exactly the structure: one byte too
            // few or too many would give another value.
            EXPECT_EQ(0x5a, byte);
            EXPECT_TRUE(kind.equal(&sample, back.get()));
        }
    }
}

TEST(DeliveredSupport, ExportedFunctionsWorkAtTheStreamsPosition)
{
    // These samples cover strings, nested sequences, fixed arrays of doubles and 64-bit integers,
    // whose padding depends on the offset in different ways.
    expect_in_place(surface_kind, surface_example());
    expect_in_place(gripper_kind, gripper_rich());
    expect_in_place(pvat7_kind, pvat7_rich());
    expect_in_place(pcl_kind, pcl_rich());
    expect_in_place(events_kind, events_rich());
}

// Hand-built big-endian payloads (encapsulation 0x00 / 0x08).
TEST(DeliveredSupport, DecodesBigEndianPayloads)
{
    PvatData__7 pvat;
    // The first and the last double of the body are set, so the table has 8 + 208 + 8 = 224 bytes
    // and both ends are checked. 1.0 is 3f f0 followed by zeros in this order, and -2.0 is c0
    // followed by zeros.
    pvat.position()[0] = 1.0;
    pvat.effort()[6] = -2.0;
    const PCLData pcl = pcl_example();
    // Every multi-byte number is reversed against the little-endian examples, including counts,
    // string lengths and DHEADERs such as 00 00 00 e0. Single bytes, such as the text "f" and the
    // final ff 00 07, keep their order.
    const std::vector<std::tuple<std::string, const Kind*, std::shared_ptr<void>, Bytes>> table {
        {"PvatData__7 XCDR1", &pvat7_kind, keep(pvat), cat({
             hex("00 00 00 00 3f f0 00 00 00 00 00 00"), zeros(208), hex("c0 00 00 00 00 00 00 00")})},
        {"PvatData__7 XCDR2", &pvat7_kind, keep(pvat), cat({
             hex("00 08 00 00 00 00 00 e0 3f f0 00 00 00 00 00 00"), zeros(208), hex("c0 00 00 00 00 00 00 00")})},
        {"PCLData XCDR1", &pcl_kind, keep(pcl), hex(
             "00 00 00 00 00 00 00 01 00 00 00 02 00 00 00 02 66 00 00 00 00 00 00 02 00 00 00 03 "
             "3f 80 00 00 40 00 00 00 40 40 00 00 00 00 00 00 00 00 00 03 ff 00 07")},
        {"PCLData XCDR2", &pcl_kind, keep(pcl), hex(
             "00 08 00 00 00 00 00 37 00 00 00 12 00 00 00 08 00 00 00 01 00 00 00 02 00 00 00 02 "
             "66 00 00 00 00 00 00 02 00 00 00 03 3f 80 00 00 40 00 00 00 40 40 00 00 00 00 00 00 "
             "00 00 00 03 ff 00 07")},
        {"EventsInfo XCDR2", &events_kind, keep(events_one()), hex(
             "00 08 00 00 00 00 00 2c 00 00 00 28 00 00 00 01 00 00 00 20 00 00 00 02 61 00 00 00 "
             "00 00 00 01 00 00 00 00 00 00 00 01 00 00 00 00 ff ff ff ff ff ff ff ff")},
    };
    for (const auto& entry : table)
    {
        SCOPED_TRACE(std::get<0>(entry));
        const Kind& k = *std::get<1>(entry);
        auto support = k.support();
        SerializedPayload_t payload;
        fill(payload, std::get<3>(entry));
        // Set to the wrong order on purpose, so that the check after decoding shows the field was
        // taken from the payload.
        payload.encapsulation = CDR_LE;
        std::shared_ptr<void> target = k.dirty();
        ASSERT_TRUE(support->deserialize(payload, target.get()));
        EXPECT_TRUE(k.equal(std::get<2>(entry).get(), target.get()));
        EXPECT_EQ(CDR_BE, payload.encapsulation);
    }
}

// NaN compares unequal even to itself, so tests on NaN compare the bits. Copying with memcpy is
// the defined way to read them.
uint64_t double_bits(
        double d)
{
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof(bits));
    return bits;
}

uint32_t float_bits(
        float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    return bits;
}

// To must be no larger than From, since sizeof(To) bytes are read from the argument; the callers
// pair double with uint64_t and float with uint32_t.
template<class To, class From>
To from_bits(
        From bits)
{
    To value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// NaN payloads and signs go through encoding and decoding bit for bit.
TEST(DeliveredSupport, PreservesNanBits)
{
    // The top fraction bit is clear, which makes these two values signalling NaNs. Passing them
    // through arithmetic or a conversion between float and double would usually set that bit, so
    // unchanged bits show that the value was only copied. The two negative ones have the sign bit
    // and the quiet bit set, with a distinctive payload below.
    const uint64_t signalling = 0x7ff0000000000001ULL;
    const uint64_t negative_quiet = 0xfff8000000abcdefULL;
    const uint32_t float_signalling = 0x7fa00001U;
    const uint32_t float_negative = 0xffc12345U;

    PvatData__7 pvat;
    pvat.effort()[6] = from_bits<double>(signalling);
    pvat.position()[0] = from_bits<double>(negative_quiet);
    TactileSensorSurface surface;
    surface.calibration_factor(from_bits<float>(float_signalling));
    surface.threshold_value(from_bits<float>(float_negative));
    surface.double_data().data({from_bits<double>(signalling)});
    PCLData pcl;
    // Negative zero equals positive zero when compared as a float; only its bits, 0x80000000,
    // reveal a lost sign.
    pcl.positions({from_bits<float>(float_negative), -0.0f});

    for (DataRepresentationId_t representation : {XCDR1, XCDR2})
    {
        SCOPED_TRACE(representation);
        PvatData__7PubSubType pvat_support;
        SerializedPayload_t pvat_payload(pvat_support.calculate_serialized_size(&pvat, representation));
        ASSERT_TRUE(pvat_support.serialize(&pvat, pvat_payload, representation));
        uint64_t tail;
        // effort()[6] is the last double of the body, so the final 8 bytes of the payload are its
        // encoding. This checks the wire itself, which a round trip with two matching changes
        // would not.
        std::memcpy(&tail, pvat_payload.data + pvat_payload.length - 8, 8);
        EXPECT_EQ(signalling, tail);
        PvatData__7 pvat_back;
        ASSERT_TRUE(pvat_support.deserialize(pvat_payload, &pvat_back));
        EXPECT_EQ(signalling, double_bits(pvat_back.effort()[6]));
        EXPECT_EQ(negative_quiet, double_bits(pvat_back.position()[0]));

        TactileSensorSurfacePubSubType surface_support;
        SerializedPayload_t surface_payload(surface_support.calculate_serialized_size(&surface, representation));
        ASSERT_TRUE(surface_support.serialize(&surface, surface_payload, representation));
        uint32_t floats[2];
        // The surface ends with calibration_factor and then threshold_value, 4 bytes each, in both
        // encodings.
        std::memcpy(floats, surface_payload.data + surface_payload.length - 8, 8);
        EXPECT_EQ(float_signalling, floats[0]);
        EXPECT_EQ(float_negative, floats[1]);
        TactileSensorSurface surface_back;
        ASSERT_TRUE(surface_support.deserialize(surface_payload, &surface_back));
        EXPECT_EQ(float_signalling, float_bits(surface_back.calibration_factor()));
        EXPECT_EQ(float_negative, float_bits(surface_back.threshold_value()));
        // ASSERT, because the next line indexes the sequence.
        ASSERT_EQ(1u, surface_back.double_data().data().size());
        EXPECT_EQ(signalling, double_bits(surface_back.double_data().data()[0]));

        PCLDataPubSubType pcl_support;
        SerializedPayload_t pcl_payload(pcl_support.calculate_serialized_size(&pcl, representation));
        ASSERT_TRUE(pcl_support.serialize(&pcl, pcl_payload, representation));
        PCLData pcl_back;
        ASSERT_TRUE(pcl_support.deserialize(pcl_payload, &pcl_back));
        ASSERT_EQ(2u, pcl_back.positions().size());
        EXPECT_EQ(float_negative, float_bits(pcl_back.positions()[0]));
        EXPECT_EQ(0x80000000U, float_bits(pcl_back.positions()[1]));
    }
}

// Same members, same encoding: one type's payload is the other's.
TEST(DeliveredSupport, GripperPayloadDecodesIntoBodySensorData)
{
    const GripperSensorData gripper = gripper_rich();
    const BodySensorData body = body_rich();
    for (DataRepresentationId_t representation : {XCDR1, XCDR2})
    {
        SCOPED_TRACE(representation);
        const Bytes gripper_bytes = encode(gripper_kind, &gripper, representation);
        // encode returns no bytes on failure, so two failed encodings would compare equal in the
        // next check.
        ASSERT_FALSE(gripper_bytes.empty());
        EXPECT_EQ(to_hex(gripper_bytes), to_hex(encode(body_kind, &body, representation)));

        BodySensorDataPubSubType body_support;
        SerializedPayload_t payload;
        fill(payload, gripper_bytes);
        BodySensorData decoded;
        ASSERT_TRUE(body_support.deserialize(payload, &decoded));
        EXPECT_EQ(body, decoded);
        EXPECT_EQ(gripper.header(), decoded.header());
        EXPECT_EQ(gripper.tactile_sensors(), decoded.tactile_sensors());
        EXPECT_EQ(5u, decoded.sensor_count());
    }
    // With identical encodings the type name is what tells the two types apart.
    EXPECT_NE(std::string(GripperSensorDataPubSubType().get_name()),
            std::string(BodySensorDataPubSubType().get_name()));
}

// Resident sizes from /proc/self/status, in KiB.
long status_kib(
        const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
    {
        // The colon stops a key from matching a longer one that begins with it, and rfind at
        // position 0 tests for a prefix without searching the whole line.
        if (line.rfind(key + ":", 0) == 0)
        {
            // stol skips the blanks in front of the number and stops at the unit after it.
            return std::stol(line.substr(key.size() + 1));
        }
    }
    // Reached when the file cannot be read or has no such key.
    return -1;
}

// Lowers the peak resident size to the current one (Linux 4.0 and later).
bool reset_peak_resident_size()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    // The stream buffers the write, so a refusal by the kernel shows up only when it is flushed.
    // The result is false then, and also if the file could not be opened.
    clear.flush();
    return static_cast<bool>(clear);
}

// A payload that must be refused, encapsulation included. Both the tests on counts and those on
// DHEADERs use it.
struct Hostile
{
    std::string name;
    const Kind* kind;
    Bytes payload;
};

// Counts that announce far more elements than the payload holds. Each
// decode must fail at once, without allocating for the announced count.
TEST(DeliveredSupport, RefusesHostileCountsQuicklyWithoutAllocating)
{
    // The default header in 16 bytes: two zero words and an empty string with padding. The XCDR2
    // form adds two DHEADERs: 0x11 is 4 + 8 + 4 + 1, the inner DHEADER, its 8 bytes, the string
    // length and the NUL. Three padding bytes bring it to 24.
    const Bytes default_header_v1 = hex("00 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00");
    const Bytes default_header_v2 = hex("11 00 00 00 08 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00");
    // A million surfaces or records would take over 100 MB; each needs far
    // more than the one byte per element that a megabyte of padding offers.
    const uint32_t million = 1000000;
    const Bytes megabyte = zeros(million);
    // Spells out the little-endian order byte by byte, so the result does not depend on the host.
    const auto word = [](uint32_t value)
            {
                return Bytes{static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                             static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
            };
    // Outer DHEADERs are mostly kept consistent, so that decoding gets as far as the count. In the
    // GripperSensorData case of 10^6 the structure has 24 + 4 + 10^6 + 4 bytes: header, sequence
    // DHEADER, the count with 10^6 - 4 zeros, and the last word. The count passes a test of one
    // byte per element, yet each element needs far more. Likewise 5 positions do not exceed 8
    // bytes, but need 20.
    const std::vector<Hostile> table {
        {"GripperSensorData XCDR1 count 2^32-1", &gripper_kind,
         cat({hex("00 01 00 00"), default_header_v1, hex("ff ff ff ff 00 00 00 00")})},
        {"GripperSensorData XCDR1 count 10^6 before 10^6 bytes", &gripper_kind,
         cat({hex("00 01 00 00"), default_header_v1, word(million), megabyte})},
        {"GripperSensorData XCDR2 huge DHEADER and count", &gripper_kind,
         cat({hex("00 09 00 00 24 00 00 00"), default_header_v2, hex("ff ff ff ff ff ff ff ff 00 00 00 00")})},
        // The sequence's DHEADER fits the payload; the count does not fit the DHEADER.
        {"GripperSensorData XCDR2 count 2^32-1 within DHEADER 8", &gripper_kind,
         cat({hex("00 09 00 00 28 00 00 00"), default_header_v2,
              hex("08 00 00 00 ff ff ff ff 00 00 00 00 00 00 00 00")})},
        {"GripperSensorData XCDR2 count 10^7 within DHEADER 8", &gripper_kind,
         cat({hex("00 09 00 00 28 00 00 00"), default_header_v2,
              hex("08 00 00 00 80 96 98 00 00 00 00 00 00 00 00 00")})},
        {"GripperSensorData XCDR2 count 10^6 within a DHEADER of 10^6", &gripper_kind,
         cat({hex("00 09 00 00"), word(24 + 4 + million + 4), default_header_v2, word(million), word(million),
              zeros(million - 4), hex("00 00 00 00")})},
        {"EventsInfo XCDR1 twelve-byte body", &events_kind,
         hex("00 01 00 00 ff ff ff ff 00 00 00 00 00 00 00 00")},
        {"EventsInfo XCDR1 count 10^6 before 10^6 bytes", &events_kind,
         cat({hex("00 01 00 00"), word(million), megabyte})},
        {"EventsInfo XCDR2 twelve-byte body", &events_kind,
         hex("00 09 00 00 08 00 00 00 04 00 00 00 ff ff ff ff")},
        {"EventsInfo XCDR2 count 10^7 within DHEADER 8", &events_kind,
         hex("00 09 00 00 0c 00 00 00 08 00 00 00 80 96 98 00 00 00 00 00")},
        {"EventsInfo XCDR2 count 10^6 within a DHEADER of 10^6", &events_kind,
         cat({hex("00 09 00 00"), word(4 + million), word(million), word(million), zeros(million - 4)})},
        {"EventsInfo XCDR2 huge DHEADER", &events_kind,
         hex("00 09 00 00 0c 00 00 00 ff ff ff ff ff ff ff ff 00 00 00 00")},
        {"PCLData XCDR1 positions 2^32-1", &pcl_kind,
         cat({hex("00 01 00 00"), default_header_v1, hex("00 00 00 00 ff ff ff ff 00 00 00 00 00 00 00 00")})},
        {"PCLData XCDR2 positions 2^32-1", &pcl_kind,
         cat({hex("00 09 00 00 28 00 00 00"), default_header_v2,
              hex("00 00 00 00 ff ff ff ff 00 00 00 00 00 00 00 00")})},
        // Fewer elements than remaining bytes, but more floats than they hold.
        {"PCLData XCDR1 positions 5 in 8 bytes", &pcl_kind,
         cat({hex("00 01 00 00"), default_header_v1, hex("00 00 00 00 05 00 00 00 00 00 00 00 00 00 00 00")})},
        {"PCLData XCDR2 colors 2^31", &pcl_kind,
         cat({hex("00 09 00 00 28 00 00 00"), default_header_v2,
              hex("00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 80")})},
    };
    for (const Hostile& h : table)
    {
        SCOPED_TRACE(h.name);
        auto support = h.kind->support();
        SerializedPayload_t payload;
        fill(payload, h.payload);
        // The support object, the payload and the target are all made before measuring, so their
        // memory belongs to the baseline.
        std::shared_ptr<void> target = h.kind->dirty();
        // The order matters: first the peak is lowered to the current size, then the baseline is
        // read, then the decode runs. The peak also catches memory that was allocated and released
        // again before the decoder returned.
        const bool peak_reset = reset_peak_resident_size();
        const long resident_before = status_kib("VmRSS");
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(support->deserialize(payload, target.get()));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
        // Without the reset the peak could stem from an earlier test in the same process, so the
        // difference would say nothing about this decode.
        if (peak_reset)
        {
            // 32 MiB in KiB, well below the more than 100 MB that a million elements would take.
            EXPECT_LT(status_kib("VmHWM") - resident_before, 32 * 1024) << "KiB more at the peak";
        }
    }
}

// A sequence of structures must end exactly where its DHEADER says.
TEST(DeliveredSupport, RefusesXcdr2DelimiterMismatches)
{
    // The default surface in XCDR2 without its own DHEADER: 12 + 3 * 16 + 8 = 68 bytes.
    const Bytes surface = cat({hex("00 00 00 00 01 00 00 00 00 00 00 00 0c 00 00 00"), zeros(12),
                               hex("0c 00 00 00"), zeros(12), hex("0c 00 00 00"), zeros(12), zeros(8)});
    const Bytes header = hex("12 00 00 00 08 00 00 00 01 00 00 00 02 00 00 00 02 00 00 00 66 00 00 00");
    // Builds a GripperSensorData payload whose three nested DHEADERs are chosen by the caller,
    // while the rest stays valid. extra goes between the surface and the last word, that is,
    // behind the only element of the sequence.
    const auto gripper = [&](const char* outer, const char* sequence, const char* element, const Bytes& extra)
            {
                return cat({hex("00 09 00 00"), hex(outer), header, hex(sequence), hex("01 00 00 00"),
                            hex(element), surface, extra, hex("01 00 00 00")});
            };
    // The unchanged payload decodes, so each failure below is the mismatch's.
    {
        GripperSensorDataPubSubType support;
        SerializedPayload_t payload;
        // The consistent values, from the inside out: 68 (0x44) for the surface; 4 + 4 + 68 = 76
        // (0x4c) for count, element DHEADER and surface; 24 + 4 + 76 + 4 = 108 (0x6c) for the
        // structure.
        const Bytes good = gripper("6c 00 00 00", "4c 00 00 00", "44 00 00 00", {});
        fill(payload, good);
        GripperSensorData decoded;
        ASSERT_TRUE(support.deserialize(payload, &decoded));
        EXPECT_EQ(gripper_example(), decoded);
    }
    // Appendable: a newer writer's extra trailing member, inside the
    // DHEADER, is skipped.
    {
        PCLDataPubSubType support;
        SerializedPayload_t payload;
        // The example's body of 55 bytes, one byte of padding and a 32-bit value of 0x2a, so the
        // DHEADER is 60 (0x3c) instead of 0x37.
        const Bytes newer = hex(
            "00 09 00 00 3c 00 00 00 12 00 00 00 08 00 00 00 01 00 00 00 02 00 00 00 02 00 00 00 "
            "66 00 00 00 02 00 00 00 03 00 00 00 00 00 80 3f 00 00 00 40 00 00 40 40 00 00 00 00 "
            "03 00 00 00 ff 00 07 00 2a 00 00 00");
        fill(payload, newer);
        PCLData decoded;
        ASSERT_TRUE(support.deserialize(payload, &decoded));
        EXPECT_EQ(pcl_example(), decoded);
    }
    // Each case departs from the consistent sizes in one respect. The padded case raises the outer
    // DHEADER to 0x70 as well and really supplies the 4 bytes, so everything fits and only the gap
    // between the last element and the sequence's end is wrong. In the last case the sequence
    // states 36 bytes, leaving 28 after count and record DHEADER, while the record states 32.
    const std::vector<Hostile> table {
        {"sequence DHEADER short by 4", &gripper_kind, gripper("6c 00 00 00", "48 00 00 00", "44 00 00 00", {})},
        {"sequence DHEADER long by 4, padded", &gripper_kind,
         gripper("70 00 00 00", "50 00 00 00", "44 00 00 00", zeros(4))},
        {"element DHEADER short by 4", &gripper_kind, gripper("6c 00 00 00", "4c 00 00 00", "40 00 00 00", {})},
        {"structure DHEADER beyond the payload", &gripper_kind,
         gripper("70 00 00 00", "4c 00 00 00", "44 00 00 00", {})},
        {"EventsInfo count 1 in a DHEADER of 4", &events_kind,
         cat({hex("00 09 00 00 2c 00 00 00 04 00 00 00 01 00 00 00"), zeros(36)})},
        {"EventsInfo record longer than the sequence", &events_kind, hex(
             "00 09 00 00 2c 00 00 00 24 00 00 00 01 00 00 00 20 00 00 00 02 00 00 00 61 00 00 00 "
             "01 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 ff ff ff ff ff ff ff ff")},
    };
    for (const Hostile& h : table)
    {
        SCOPED_TRACE(h.name);
        auto support = h.kind->support();
        SerializedPayload_t payload;
        fill(payload, h.payload);
        std::shared_ptr<void> target = h.kind->dirty();
        EXPECT_FALSE(support->deserialize(payload, target.get()));
    }
}

TEST(DeliveredSupport, RefusesUnknownEncapsulation)
{
    PCLDataPubSubType support;
    // The last entry has a valid second byte and a wrong first one, so both bytes have to be
    // looked at.
    for (const char* encapsulation : {"00 0c 00 00", "00 ff 00 00", "01 01 00 00"})
    {
        SCOPED_TRACE(encapsulation);
        SerializedPayload_t payload;
        // The 60 bytes of body exceed the 32 that a default PCLData takes in XCDR1, so the refusal
        // is not due to a short payload.
        const Bytes bytes = cat({hex(encapsulation), zeros(60)});
        fill(payload, bytes);
        PCLData target;
        EXPECT_FALSE(support.deserialize(payload, &target));
    }
}

} // namespace
