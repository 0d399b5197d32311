// The support classes' answers and round trips: what they announce (names,
// sizes, shapes, keys), samples created and deleted, every value and bit kept
// through both encodings, strings they refuse to encode, payloads too small,
// and the exported functions at a stream's position.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <set>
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

#include <zandrel_dds_msgs/BaseDataType/BaseDataTypePubSubTypes.hpp>
#include <zandrel_dds_msgs/EventsInfo/EventsInfoCdrAux.hpp>
#include <zandrel_dds_msgs/EventsInfo/EventsInfoPubSubTypes.hpp>
#include <zandrel_dds_msgs/Header/HeaderPubSubTypes.hpp>
#include <zandrel_dds_msgs/PCLData/PCLDataCdrAux.hpp>
#include <zandrel_dds_msgs/PCLData/PCLDataPubSubTypes.hpp>
#include <zandrel_dds_msgs/TactileSensor/TactileSensorCdrAux.hpp>
#include <zandrel_dds_msgs/TactileSensor/TactileSensorPubSubTypes.hpp>
#include <zandrel_dds_msgs/Time/TimePubSubTypes.hpp>
#include <zandrel_dds_msgs/TypeDefinitions/TypeDefinitionsCdrAux.hpp>
#include <zandrel_dds_msgs/TypeDefinitions/TypeDefinitionsPubSubTypes.hpp>

#include "delivered_kinds.hpp"
#include "delivered_samples.hpp"
#include "idl_structures.hpp"
#include "payload_helpers.hpp"
#include "sample_builders.hpp"

// -- Time, Header and BaseDataType ------------------------------------------------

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

namespace {

// Rows of the tables that mix the three types: a sample with the support
// object of its type.
struct SampleRow
{
    // The name goes into the failure trace next to the representation number, so a failing row can
    // be told from its neighbours.
    const char* name;
    // Held by reference: a row borrows the support object, and whoever builds the row must keep
    // that object alive while the row is in use.
    TopicDataType& support;
    // Untyped because the rows mix three types. The support object has to trust that this points
    // at a sample of its own type, so a row that pairs the wrong two compiles and then misreads
    // memory.
    const void* sample;
};

// A support object and a sample of each type, the Header with `frame`.
struct EachType
{
    // Time and BaseDataType take fixed values from their member initialisers; the frame string is
    // the one thing a test chooses, and it sets how long the Header encoding gets.
    explicit EachType(
            const std::string& frame)
        : header(make_header(1, 2, frame))
    {
    }

    // The rows point into this object, so they are valid while it lives. Call this on a named
    // object, as the tests do: rows taken from a temporary EachType would dangle as soon as the
    // statement ends.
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

// Each pass encodes a sample, compares the length with the size calculation, decodes into a fresh
// object and compares the two. The same payload then takes the Header, so serialize must set the
// length anew and not build on what the BaseDataType left there.
TEST(CdrEncoding, RoundTripKeepsEveryValue)
{
    // Longer than the 255 characters the size estimate assumes, bytes of
    // every value but NUL, and doubles whose bits must survive unchanged.
    std::string all_bytes;
    // The counter is an int on purpose: an unsigned char can't reach 256, so the loop would not
    // end. It starts at 1 because a string holding NUL is refused, which
    // StringsHoldingNulAreRefused checks.
    for (int c = 1; c < 256; ++c)
    {
        all_bytes += static_cast<char>(c);
    }
    const std::string long_text(1000, 'x');
    std::vector<int32_t> many_ints(1000);
    for (size_t i = 0; i < many_ints.size(); ++i)
    {
        // The multiplication spreads the values over the whole 32-bit range and the cast keeps the
        // low 32 bits. For i = 1 that gives 2654435761 - 4294967296 = -1640531535, for i = 2 it
        // gives 1013904226, so both signs and all byte positions come into play.
        many_ints[i] = static_cast<int32_t>(i * 2654435761u);
    }
    const std::vector<double> odd_doubles {
        std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity(),
        -0.0, std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max()};
    // The strings cover the edge cases of one sequence: every non-NUL byte, an empty string
    // between two long ones, a length far above 255, and a two-byte UTF-8 character that must pass
    // through as plain bytes.
    const BaseDataType data = make_data(many_ints, odd_doubles, {all_bytes, "", long_text, "\xc3\xa9"});
    // The seconds are the lowest int32 value, and 4000000000 nanoseconds lie above the int32
    // maximum of 2147483647, so mixing up signed and unsigned on the way would show.
    const Header header = make_header(std::numeric_limits<int32_t>::min(), 4000000000u, long_text);

    BaseDataTypePubSubType data_support;
    HeaderPubSubType header_support;
    for (DataRepresentationId_t representation : {XCDR1, XML, XCDR2})
    {
        SCOPED_TRACE(representation);
        SerializedPayload_t payload(1u << 16);
        ASSERT_TRUE(data_support.serialize(&data, payload, representation));
        // The calculated size includes the 4 encapsulation bytes, as payload.length does. Callers
        // may therefore allocate exactly this many bytes.
        EXPECT_EQ(payload.length, data_support.calculate_serialized_size(&data, representation));
        BaseDataType decoded;
        ASSERT_TRUE(data_support.deserialize(payload, &decoded));
        EXPECT_EQ(data.arg_int(), decoded.arg_int());
        EXPECT_EQ(data.arg_string(), decoded.arg_string());
        ASSERT_EQ(odd_doubles.size(), decoded.arg_double().size());
        // The bytes are compared, not the doubles: NaN is unequal to itself, and -0.0 equals 0.0,
        // so a comparison by value would fail on the first and miss a lost sign on the second. The
        // size check above keeps memcmp inside both arrays.
        EXPECT_EQ(0, std::memcmp(odd_doubles.data(), decoded.arg_double().data(), odd_doubles.size() * sizeof(double)));

        // The estimate is no bound for Header: a long frame still encodes.
        ASSERT_TRUE(header_support.serialize(&header, payload, representation));
        // The announced size is 280 and counts 255 characters of frame_id; the 1000 characters
        // used here exceed it on their own.
        EXPECT_GT(payload.length, header_support.max_serialized_type_size);
        EXPECT_EQ(payload.length, header_support.calculate_serialized_size(&header, representation));
        Header header_decoded;
        ASSERT_TRUE(header_support.deserialize(payload, &header_decoded));
        EXPECT_EQ(header, header_decoded);
    }
}

// For each type and encoding, the full encoding gives the exact number of bytes needed. Every
// smaller capacity tried must then fail, and exactly that number must work, so the limit is tested
// from both sides.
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
            // Capacities 0 and 3 can't even hold the 4-byte encapsulation, 4 holds it and nothing
            // more, and the last two run out inside the sample or at its final byte. Time in XCDR2
            // needs 16 bytes, so it is tried with 0, 3, 4, 8 and 15.
            for (uint32_t capacity : {0u, 3u, 4u, needed / 2, needed - 1})
            {
                SerializedPayload_t payload(capacity);
                // Marker values that no encoding here would produce. They tell a field left alone
                // from one that was reset to zero, which a fresh payload could not show.
                payload.length = 0xdead;
                payload.encapsulation = 0x7777;
                EXPECT_FALSE(c.support.serialize(c.sample, payload, representation)) << "capacity " << capacity;
                EXPECT_EQ(0xdeadu, payload.length);
                // Unlike the length, the encapsulation is set even when the call fails: the marker
                // is gone and CDR_LE stands in its place, for both representations. The return
                // value and the length are what tell a failure.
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
    // The NUL sits in the second string, so the numbers and the first string come before it in the
    // sample. The refusal must still leave the length as it was.
    const BaseDataType data_last = make_data({1}, {1.0}, {"ok", with_nul});
    // A string of size one whose only character is NUL is not an empty string. The empty one is
    // legal and travels in RoundTripKeepsEveryValue; this one must be refused.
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
            // The buffer is far larger than any of these samples, so a failure here comes from the
            // NUL and not from lack of room.
            SerializedPayload_t payload(1024);
            payload.length = 77;
            EXPECT_FALSE(c.support.serialize(c.sample, payload, representation));
            EXPECT_EQ(77u, payload.length);
        }
    }
}

TEST(SupportClasses, AnnouncedProperties)
{
    // Each row owns its support object through the base class, so one loop can ask all three types
    // the same questions.
    const struct
    {
        std::unique_ptr<TopicDataType> support;
        const char* name;
        uint32_t max_size;
        bool bounded;
        // The size has to be taken in the row, where the concrete class is known. In the loop the
        // object is seen as a TopicDataType, and sizeof would give the size of that base class.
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
            // Time has a fixed size and is bounded, yet it is not announced as plain either:
            // bounded and plain are separate answers.
            EXPECT_FALSE(support.is_plain(representation));
        }
        // Python modules allocate this many bytes per support object.
        EXPECT_EQ(392u, c.object_size);

        // No sample is built in place, and the memory stays untouched.
        alignas(std::max_align_t) unsigned char memory[256];
        // A known pattern in every byte shows a write even when construct_sample answers false.
        // The array is aligned for any ordinary type, so alignment can't be the reason for the
        // refusal.
        std::memset(memory, 0x5a, sizeof(memory));
        EXPECT_FALSE(support.construct_sample(memory));
        for (unsigned char byte : memory)
        {
            // An assertion that ends the test at the first changed byte, instead of reporting up
            // to 256 failures for one cause.
            ASSERT_EQ(0x5a, byte);
        }
    }
}

// A payload of just the announced size must hold any Time. In XCDR2 the 4 bytes of encapsulation,
// the 4 of DHEADER and the 8 of members fill the 16 bytes completely, so an estimate one byte
// lower would fail here.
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

// A sample from create_data is owned by the caller and goes back to the same kind of support
// object: the pointer is untyped, so only the matching class knows which destructor to run. A new
// sample must equal a value-initialised one.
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

    // The list type is spelled out because the three pointers have different types, from which no
    // common element type can be deduced.
    for (TopicDataType* support : std::initializer_list<TopicDataType*>{&time_support, &header_support, &data_support})
    {
        // Nothing is compared here: the step passes when deleting a null pointer does no harm, for
        // each of the three classes.
        support->delete_data(nullptr);
    }
}

// Both overloads are asked, the one that takes a sample and the one that takes an encoded payload,
// with and without a forced MD5. These types have no key, so each must answer false and leave the
// caller's handle as it was.
TEST(SupportClasses, ComputeKeyAnswersNoAndLeavesHandle)
{
    EachType each("f");
    for (const SampleRow& c : each.rows())
    {
        SCOPED_TRACE(c.name);
        SerializedPayload_t payload(1024);
        // The payload is a valid encoding of the sample, so the false answer further down can't be
        // blamed on unreadable input.
        ASSERT_TRUE(c.support.serialize(c.sample, payload, XCDR2));
        for (bool force_md5 : {false, true})
        {
            InstanceHandle_t handle;
            for (uint8_t i = 0; i < eprosima::fastdds::rtps::RTPS_KEY_HASH_SIZE; ++i)
            {
                // Sixteen different bytes, 0xab up to 0xba, so that even a partial write or a
                // shifted copy changes the comparison with the handle saved before the calls.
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

// -- the delivered types --------------------------------------------------------------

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

// One row of what a support object must announce. The kind supplies the support object and sample;
// the other fields are written out by hand, so that a changed announcement fails instead of being
// compared with itself.
struct Announced
{
    const Kind* kind;
    std::string type_name;
    uint32_t max_size;
    bool bounded;
};

// A structure added to a delivered family gets a kind, and so its place in
// the tables below.
TEST(DeliveredSupport, KindsNameEveryDeliveredStructureOfTheIdl)
{
    // Both sides are collected as sets, so the order in which the IDL and the kinds list their
    // types doesn't matter.
    std::set<std::string> idl(std::begin(idl_structures::kDeliveredNames), std::end(idl_structures::kDeliveredNames));
    std::set<std::string> kinds;
    for (const Kind* k : every_kind)
    {
        kinds.insert(k->support()->get_name());
    }
    EXPECT_EQ(idl, kinds);
    // The sets above hide duplicates. If one kind were listed twice the names would still agree,
    // but every_kind would be longer than the set.
    EXPECT_EQ(idl.size(), every_kind.size());
}

TEST(DeliveredSupport, AnnouncesNameSizeAndShape)
{
    // The sizes follow the estimates above. GripperSensorData: DHEADER 4 + Header 276 + sequence
    // DHEADER 4 + count 4 + sensor_count 4 + encapsulation 4 = 296. PCLData: DHEADER 4 + Header
    // 276 + num_of_points 4 + three counts 12 + encapsulation 4 = 300. Sequence elements are not
    // counted, which is why such a type is unbounded.
    const std::vector<Announced> table {
        {&surface_kind, "zandrel_msgs::msg::TactileSensorSurface", 328, false},
        {&gripper_kind, "zandrel_msgs::msg::GripperSensorData", 296, false},
        {&body_kind, "zandrel_msgs::msg::BodySensorData", 296, false},
        {&pvat7_kind, "zandrel_msgs_pod::msg::PvatData__7", 236, true},
        {&pvat32_kind, "zandrel_msgs_pod::msg::PvatData__32", 1036, true},
        {&pcl_kind, "zandrel_msgs::msg::PCLData", 300, false},
        {&events_kind, "zandrel_msgs::msg::EventsInfo", 16, false},
    };
    // A kind added without a row here stops the test, so no delivered type goes unchecked.
    ASSERT_EQ(every_kind.size(), table.size());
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
        // One marker byte is enough to see a key written into the handle; compute_key must leave
        // it through both calls below.
        handle.value[0] = 0xab;
        EXPECT_FALSE(support->compute_key(sample.get(), handle, true));
        SerializedPayload_t payload(support->calculate_serialized_size(sample.get(), XCDR2));
        ASSERT_TRUE(support->serialize(sample.get(), payload, XCDR2));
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

// For an unbounded type the announced size is an estimate, so a buffer for a given sample has to
// be sized with calculate_serialized_size. A 300-character name goes past the 255 characters the
// estimate counts, and the sample must still encode and decode.
TEST(DeliveredSupport, AnnouncedSizeOfAnUnboundedTypeIsNoLimit)
{
    TactileSensorSurface s = surface_example();
    s.sensor_name(std::string(300, 'n'));
    TactileSensorSurfacePubSubType support;
    for (DataRepresentationId_t representation : {XCDR1, XCDR2})
    {
        const uint32_t size = support.calculate_serialized_size(&s, representation);
        EXPECT_GT(size, support.max_serialized_type_size);
        SerializedPayload_t payload(size);
        ASSERT_TRUE(support.serialize(&s, payload, representation));
        EXPECT_EQ(size, payload.length);
        TactileSensorSurface back;
        ASSERT_TRUE(support.deserialize(payload, &back));
        EXPECT_EQ(s, back);
    }
}

// The NUL is placed at different depths: a direct member, the name of a sensor inside a sequence,
// the frame of a nested header and a text inside an event. The refusal has to travel up from each
// of them.
TEST(DeliveredSupport, RefusesToEncodeAStringHoldingNul)
{
    const std::string nul("a\0b", 3);
    TactileSensorSurface surface = surface_example();
    surface.sensor_name(nul);
    GripperSensorData gripper = gripper_rich();
    // The index is unchecked, so gripper_rich must keep at least two sensors; likewise events_rich
    // must keep at least three events for the line that sets text_3.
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
            // A new payload starts with length 0, so this says that the refused encoding left the
            // length alone.
            EXPECT_EQ(0u, payload.length);
        }
    }
}

// Rich samples of every type survive both encodings, and the XCDR1 and
// XCDR2 payloads decode to the same sample.
TEST(DeliveredSupport, RichSamplesRoundTripInBothEncodings)
{
    const std::vector<std::pair<const Kind*, std::shared_ptr<void>>> table {
        {&surface_kind, keep(surface_other())},
        {&gripper_kind, keep(gripper_rich())},
        {&body_kind, keep(body_rich())},
        {&pvat7_kind, keep(pvat7_rich())},
        {&pvat32_kind, keep(pvat32_rich())},
        {&pcl_kind, keep(pcl_rich())},
        {&events_kind, keep(events_rich())},
    };
    // Keeps the table complete: a new kind without a rich sample fails here instead of being left
    // out of the round trip.
    ASSERT_EQ(every_kind.size(), table.size());
    for (const auto& entry : table)
    {
        for (DataRepresentationId_t representation : {XCDR1, XCDR2})
        {
            SCOPED_TRACE(entry.first->name + " representation " + std::to_string(representation));
            auto support = entry.first->support();
            const uint32_t size = support->calculate_serialized_size(entry.second.get(), representation);
            // The buffer has exactly the calculated size, so a calculation that is too low makes
            // serialize fail, and one that is too high shows in the length below.
            SerializedPayload_t payload(size);
            ASSERT_TRUE(support->serialize(entry.second.get(), payload, representation));
            EXPECT_EQ(size, payload.length);
            // The second byte of the encapsulation identifier names the encoding: 0x0001 is
            // little-endian plain CDR, 0x0009 little-endian delimited CDR2, the form in which an
            // appendable structure starts with a DHEADER.
            EXPECT_EQ(XCDR1 == representation ? 0x01 : 0x09, payload.data[1]);
            void* back = support->create_data();
            // These two checks don't end the test when they fail, so delete_data below still runs
            // and the decoded sample is not leaked.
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
        // The reference bytes come from a complete payload, which starts with 4 bytes of
        // encapsulation. T must be the type the kind stands for: the sample is passed on as an
        // untyped pointer here and cast back from one further down.
        const Bytes alone = encode(kind, &sample, version == CdrVersion::XCDRv1 ? XCDR1 : XCDR2);
        // After 1 or 3 bytes the stream stands off any 4-byte boundary, so padding must come
        // first: a leading uint32 after 1 byte needs 3 bytes of it. After 8 bytes the alignment is
        // the same as at the origin.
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
            // This is both input and output: it starts as the position in the stream and the
            // calculator advances it to the structure's end. The returned size therefore includes
            // any padding needed in front of the structure.
            size_t alignment {offset};
            const size_t size = calculator.calculate_serialized_size(sample, alignment);
            // The extra byte directly behind the structure marks its end. It shows below that the
            // reader stops where the writer did.
            cdr << sample << uint8_t{0x5a};
            const Bytes written(cdr.get_buffer_pointer(), cdr.get_buffer_pointer() + cdr.get_serialized_data_length());
            // Fast CDR counts the alignment of an empty double sequence in XCDR1.
            EXPECT_LE(written.size() - 1 - offset, size);
            EXPECT_EQ(offset + size, alignment);
            if (offset == 8)
            {
                // The first 4 bytes of the payload are encapsulation and the first 8 of the stream
                // are filler, and the marker at the end is dropped; what remains must agree byte
                // for byte.
                EXPECT_EQ(to_hex(Bytes(alone.begin() + 4, alone.end())), to_hex(Bytes(written.begin() + 8,
                        written.end() - 1)));
            }

            // FastBuffer takes a pointer to writable memory, hence the cast. The stream is only
            // read from, so the constant bytes stay unchanged.
            eprosima::fastcdr::FastBuffer input(reinterpret_cast<char*>(const_cast<uint8_t*>(written.data())),
                    written.size());
            Cdr reader(input, Cdr::DEFAULT_ENDIAN, version);
            uint8_t byte {0};
            for (size_t i = 0; i < offset; ++i)
            {
                reader >> byte;
            }
            std::shared_ptr<void> back = kind.dirty();
            reader >> *static_cast<T*>(back.get()) >> byte;
            // A structure that read too few or too many bytes would leave the stream elsewhere,
            // and the marker would not be found.
            EXPECT_EQ(0x5a, byte);
            EXPECT_TRUE(kind.equal(&sample, back.get()));
        }
    }
}

// Five of the seven kinds are run. BodySensorData has the same encoding as GripperSensorData,
// which a later test shows, and PvatData__32 differs from PvatData__7 in the length of its arrays.
TEST(DeliveredSupport, ExportedFunctionsWorkAtTheStreamsPosition)
{
    expect_in_place(surface_kind, surface_example());
    expect_in_place(gripper_kind, gripper_rich());
    expect_in_place(pvat7_kind, pvat7_rich());
    expect_in_place(pcl_kind, pcl_rich());
    expect_in_place(events_kind, events_rich());
}

// Copying the bytes is the defined way to see a double's bits; reading it through an integer
// pointer would break the aliasing rules. The helpers below do the same.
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

template<class To, class From>
To from_bits(
        From bits)
{
    // The copy takes as many bytes as To has, so From must be of the same size: a larger To would
    // read past the argument.
    To value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// NaN payloads and signs go through encoding and decoding bit for bit.
TEST(DeliveredSupport, PreservesNanBits)
{
    // All exponent bits set with a non-zero fraction makes a NaN, and the top fraction bit tells
    // quiet from signalling. It is clear in 0x7ff0000000000001 and 0x7fa00001 and set in the two
    // negative values, whose low bits carry a payload that must also survive.
    const uint64_t signalling = 0x7ff0000000000001ULL;
    const uint64_t negative_quiet = 0xfff8000000abcdefULL;
    const uint32_t float_signalling = 0x7fa00001U;
    const uint32_t float_negative = 0xffc12345U;

    PvatData__7 pvat;
    // The last element of the last member, so its 8 bytes end the payload, where the test looks
    // for them.
    pvat.effort()[6] = from_bits<double>(signalling);
    pvat.position()[0] = from_bits<double>(negative_quiet);
    TactileSensorSurface surface;
    surface.calibration_factor(from_bits<float>(float_signalling));
    surface.threshold_value(from_bits<float>(float_negative));
    surface.double_data().data({from_bits<double>(signalling)});
    PCLData pcl;
    pcl.positions({from_bits<float>(float_negative), -0.0f});

    for (DataRepresentationId_t representation : {XCDR1, XCDR2})
    {
        SCOPED_TRACE(representation);
        PvatData__7PubSubType pvat_support;
        SerializedPayload_t pvat_payload(pvat_support.calculate_serialized_size(&pvat, representation));
        ASSERT_TRUE(pvat_support.serialize(&pvat, pvat_payload, representation));
        uint64_t tail;
        std::memcpy(&tail, pvat_payload.data + pvat_payload.length - 8, 8);
        // The raw bytes are compared as well as the decoded value, so a change made in encoding
        // and undone in decoding would still show. The comparison expects the payload to be in the
        // byte order of the host.
        EXPECT_EQ(signalling, tail);
        PvatData__7 pvat_back;
        ASSERT_TRUE(pvat_support.deserialize(pvat_payload, &pvat_back));
        EXPECT_EQ(signalling, double_bits(pvat_back.effort()[6]));
        EXPECT_EQ(negative_quiet, double_bits(pvat_back.position()[0]));

        TactileSensorSurfacePubSubType surface_support;
        SerializedPayload_t surface_payload(surface_support.calculate_serialized_size(&surface, representation));
        ASSERT_TRUE(surface_support.serialize(&surface, surface_payload, representation));
        uint32_t floats[2];
        // calibration_factor and threshold_value are the last two members, 4 bytes each, so
        // together they are the last 8 bytes of the payload.
        std::memcpy(floats, surface_payload.data + surface_payload.length - 8, 8);
        EXPECT_EQ(float_signalling, floats[0]);
        EXPECT_EQ(float_negative, floats[1]);
        TactileSensorSurface surface_back;
        ASSERT_TRUE(surface_support.deserialize(surface_payload, &surface_back));
        EXPECT_EQ(float_signalling, float_bits(surface_back.calibration_factor()));
        EXPECT_EQ(float_negative, float_bits(surface_back.threshold_value()));
        ASSERT_EQ(1u, surface_back.double_data().data().size());
        EXPECT_EQ(signalling, double_bits(surface_back.double_data().data()[0]));

        PCLDataPubSubType pcl_support;
        SerializedPayload_t pcl_payload(pcl_support.calculate_serialized_size(&pcl, representation));
        ASSERT_TRUE(pcl_support.serialize(&pcl, pcl_payload, representation));
        PCLData pcl_back;
        ASSERT_TRUE(pcl_support.deserialize(pcl_payload, &pcl_back));
        ASSERT_EQ(2u, pcl_back.positions().size());
        EXPECT_EQ(float_negative, float_bits(pcl_back.positions()[0]));
        // Negative zero is the sign bit alone. Comparing it as a float would accept a positive
        // zero.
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
        ASSERT_FALSE(gripper_bytes.empty());
        // The byte comparison needs gripper_rich and body_rich to hold the same values; change one
        // of the builders and the other must follow.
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
    // The encodings are equal, so nothing in the bytes tells the two types apart; their names
    // must.
    EXPECT_NE(std::string(GripperSensorDataPubSubType().get_name()),
            std::string(BodySensorDataPubSubType().get_name()));
}

} // namespace
