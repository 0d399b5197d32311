// Exact payloads of the support classes, worked out by hand: one table of
// type, sample, representation and expected bytes, each row encoded, sized,
// decoded over old values, cut short and squeezed into too small a buffer;
// and big-endian payloads, which we only read, decoded to their samples.
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <fastdds/dds/core/policy/QosPolicies.hpp>
#include <fastdds/rtps/common/SerializedPayload.hpp>

#include <zandrel_dds_msgs/AlgorithmCmd/AlgorithmCmdPubSubTypes.hpp>
#include <zandrel_dds_msgs/AlgorithmState/AlgorithmStatePubSubTypes.hpp>
#include <zandrel_dds_msgs/BaseDataType/BaseDataTypePubSubTypes.hpp>
#include <zandrel_dds_msgs/Header/HeaderPubSubTypes.hpp>
#include <zandrel_dds_msgs/Time/TimePubSubTypes.hpp>

#include "algorithm_samples.hpp"
#include "delivered_kinds.hpp"
#include "delivered_samples.hpp"
#include "payload_helpers.hpp"
#include "sample_builders.hpp"

namespace {

using namespace delivered;
using namespace test_payloads;
using test_samples::data_a;
using test_samples::data_b;
using test_samples::make_data;
using test_samples::make_header;
using test_samples::make_time;

// The function given to kind makes the sample that a decode has to overwrite. No Time row uses 99,
// so a field left untouched shows up in the comparison.
const Kind time_kind = kind<builtin_interfaces::msg::TimePubSubType>("Time", []
        {
            return make_time(99, 99);
        });
const Kind header_kind = kind<std_msgs::msg::HeaderPubSubType>("Header", []
        {
            // The old frame_id is longer than those in the Header rows (one letter or none), so
            // decoding has to shorten it and leave no tail behind.
            return make_header(99, 99, "stale frame that is longer than the small buffer");
        });
const Kind data_kind = kind<std_msgs::msg::BaseDataTypePubSubType>("BaseDataType", []
        {
            // Three integers, one double and four strings: against the rows, a decode must shrink
            // the integer and string lists, and must empty, keep or grow the list of doubles
            // (none, one or two).
            return make_data({9, 9, 9}, {9.0}, {"stale", "stale", "stale", "stale"});
        });
// For the three algorithm types an existing sample maker supplies the old values, passed as a
// function so that a fresh object can be built for each decode.
const Kind state_kind =
        kind<zandrel_msgs::msg::AlgorithmStatePubSubType>("AlgorithmState", algorithm_samples::make_algorithm_state);
const Kind cmd_kind =
        kind<zandrel_msgs::msg::AlgorithmCmdPubSubType>("AlgorithmCmd", algorithm_samples::make_algorithm_cmd);
const Kind map_kind = kind<zandrel_msgs::msg::NavigationMapDataPubSubType>("NavigationMapData",
                algorithm_samples::make_map);

// One case of the tables. The sample is kept without its type, so kind and sample must belong
// together: the support class and the comparison of kind both read the sample through a void
// pointer.
struct Row
{
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must be unique within its table.
    std::string name;
    // Not owned. It points to a constant such as time_kind, which outlives the rows.
    const Kind* kind;
    // Copies of a row share this one object, and the shared_ptr still destroys it as its real
    // type. The tests only read it, so one test cannot disturb another.
    std::shared_ptr<void> sample;
    DataRepresentationId_t representation;
    // The whole payload with its four encapsulation bytes, so its size compares directly with the
    // payload's length and the calculated size.
    Bytes expected;
};

// GoogleTest calls this to describe a parameter; without it a failing row would be printed as raw
// bytes of the structure.
void PrintTo(
        const Row& row,
        std::ostream* os)
{
    *os << row.name;
}

// One non-zero double among zeros shows exactly where the first value lands: right after the
// encapsulation in XCDR1, after the DHEADER in XCDR2.
PvatData__7 pvat7_position_one()
{
    PvatData__7 p;
    p.position()[0] = 1.0;
    return p;
}

// The empty strings still take a length word of 1 and their NUL. The -1 gives eight ff bytes,
// which stand out from the zero padding: with XCDR1, the third string ends at body offset 25 and
// seven zeros lead up to 32.
EventsInfo events_one()
{
    EventsInfo e;
    e.events().push_back(event("a", "", "", -1));
    return e;
}

// The two families order their one-byte codes differently.
zandrel_msgs::msg::AlgorithmState state_codes()
{
    // Three different codes, so a swap shows in the bytes. The name "n" ends at body offset 22, so
    // the codes lie at 22 to 24 without alignment, and three padding bytes follow before the next
    // count at 28.
    zandrel_msgs::msg::AlgorithmState state;
    state.header(make_header(1, 2, ""));
    state.name("n");
    state.group_mask(0xaa);
    state.stable_level(0x01);
    state.running_state(0x02);
    return state;
}

// cmd_state travels before group_mask here, giving 03 aa. The two bytes fill offsets 22 and 23, so
// the count after them starts at 24 without padding.
zandrel_msgs::msg::AlgorithmCmd cmd_codes()
{
    zandrel_msgs::msg::AlgorithmCmd cmd;
    cmd.header(make_header(1, 2, ""));
    cmd.name("n");
    cmd.cmd_state(0x03);
    cmd.group_mask(0xaa);
    return cmd;
}

// The two ends of the signed byte range and the values beside the sign change: 80 ff 00 7f on the
// wire. A conversion or clamping on the way would alter at least one of them.
zandrel_msgs::msg::NavigationMapData signed_cells()
{
    zandrel_msgs::msg::NavigationMapData map;
    map.map_data({-128, -1, 0, 127});
    return map;
}

// The encoding rules behind the expected bytes: encapsulation 00 01 00 00
// (XCDR1) or 00 09 00 00 (XCDR2), alignment counted from the first byte
// after it, doubles aligned 8 in XCDR1 and 4 in XCDR2, a DHEADER before every
// appendable structure and before every sequence of strings or structures
// in XCDR2.
std::vector<Row> rows()
{
    // The empty string is the length 1, its NUL and three padding bytes. The 36 zeros are three
    // blocks of 12 that have no DHEADER in XCDR1, which makes 56 bytes. The Gripper row reuses
    // this body at offset 20, which works because its double sequence is empty there and adds no
    // padding.
    const Bytes default_surface_v1_body = cat({hex("00 00 00 00  01 00 00 00 00 00 00 00"), zeros(36), zeros(8)});
    // The same content with a DHEADER of 12 (0c) before each of the three blocks: 12 + 3 * 16 + 8
    // = 68 bytes, the 44 hex that stands before this body where it is used.
    const Bytes default_surface_v2_body = cat({
        hex("00 00 00 00  01 00 00 00 00 00 00 00"),
        hex("0c 00 00 00"), zeros(12), hex("0c 00 00 00"), zeros(12), hex("0c 00 00 00"), zeros(12),
        zeros(8)});
    // A DHEADER counts the bytes after itself, inner DHEADERs and padding included.
    // HeaderOneLetterV2: 4 + 8 for the stamp, 4 for the length and 2 for "f" and its NUL make 18,
    // hex 12. GripperSensorDataExampleV2: the sequence of one surface takes 4 for the count, 4 for
    // the element's DHEADER and 68 for its body, 76 or hex 4c. The padding after the frame_id lies
    // outside the header's own count.
    return {
        {"TimeBillionNanosecondsV1", &time_kind, keep(make_time(-2, 1000000000u)), XCDR1,
         hex("00 01 00 00  fe ff ff ff  00 ca 9a 3b")},
        {"TimeBillionNanosecondsV2", &time_kind, keep(make_time(-2, 1000000000u)), XCDR2,
         hex("00 09 00 00  08 00 00 00  fe ff ff ff  00 ca 9a 3b")},
        {"TimeDefaultV1", &time_kind, keep(builtin_interfaces::msg::Time()), XCDR1,
         hex("00 01 00 00  00 00 00 00  00 00 00 00")},
        {"HeaderOneLetterV1", &header_kind, keep(make_header(1, 2, "f")), XCDR1,
         hex("00 01 00 00  01 00 00 00  02 00 00 00  02 00 00 00 66 00")},
        {"HeaderOneLetterV2", &header_kind, keep(make_header(1, 2, "f")), XCDR2,
         hex("00 09 00 00  12 00 00 00  08 00 00 00  01 00 00 00  02 00 00 00  02 00 00 00 66 00")},
        {"HeaderDefaultV1", &header_kind, keep(std_msgs::msg::Header()), XCDR1,
         hex("00 01 00 00  00 00 00 00  00 00 00 00  01 00 00 00 00")},
        {"HeaderDefaultV2", &header_kind, keep(std_msgs::msg::Header()), XCDR2,
         hex("00 09 00 00  11 00 00 00  08 00 00 00  00 00 00 00  00 00 00 00  01 00 00 00 00")},
        {"BaseDataTypePaddedDoublesV1", &data_kind, keep(data_a()), XCDR1, hex(
             "00 01 00 00"
             " 01 00 00 00  07 00 00 00"                             // arg_int
             " 02 00 00 00  00 00 00 00"                             // count, padding to 8
             " 00 00 00 00 00 00 f8 3f  00 00 00 00 00 00 00 c0"     // 1.5, -2.0
             " 02 00 00 00  03 00 00 00 61 62 00  00  01 00 00 00 00")},  // "ab", pad, ""
        {"BaseDataTypePaddedDoublesV2", &data_kind, keep(data_a()), XCDR2, hex(
             "00 09 00 00  31 00 00 00"                              // DHEADER 49
             " 01 00 00 00  07 00 00 00"
             " 02 00 00 00  00 00 00 00 00 00 f8 3f  00 00 00 00 00 00 00 c0"
             " 11 00 00 00  02 00 00 00"                             // sequence DHEADER 17, count
             " 03 00 00 00 61 62 00  00  01 00 00 00 00")},
        {"BaseDataTypeUnpaddedDoublesV1", &data_kind, keep(data_b()), XCDR1, hex(
             "00 01 00 00  02 00 00 00  07 00 00 00  08 00 00 00"
             " 01 00 00 00  00 00 00 00 00 00 e0 3f  00 00 00 00")},
        {"BaseDataTypeDoublesAligned4V2", &data_kind, keep(data_b()), XCDR2, hex(
             "00 09 00 00  20 00 00 00  02 00 00 00  07 00 00 00  08 00 00 00"
             " 01 00 00 00  00 00 00 00 00 00 e0 3f"                 // double at offset 20
             " 04 00 00 00  00 00 00 00")},                          // empty string sequence
        {"BaseDataTypeDefaultV1", &data_kind, keep(std_msgs::msg::BaseDataType()), XCDR1,
         hex("00 01 00 00  00 00 00 00  00 00 00 00  00 00 00 00")},
        {"BaseDataTypeDefaultV2", &data_kind, keep(std_msgs::msg::BaseDataType()), XCDR2,
         hex("00 09 00 00  10 00 00 00  00 00 00 00  00 00 00 00  04 00 00 00  00 00 00 00")},
        // The empty double sequence's count ends at offset 12: nothing aligns
        // it to 16 (Fast CDR's size calculator counts that padding, the size
        // is what is written). XCDR2 aligns doubles to 4 and has no gap.
        {"BaseDataTypeEmptyDoublesV1", &data_kind, keep(make_data({7}, {}, {"x"})), XCDR1,
         hex("00 01 00 00  01 00 00 00  07 00 00 00  00 00 00 00  01 00 00 00  02 00 00 00 78 00")},
        {"BaseDataTypeEmptyDoublesV2", &data_kind, keep(make_data({7}, {}, {"x"})), XCDR2,
         hex("00 09 00 00  1a 00 00 00  01 00 00 00  07 00 00 00  00 00 00 00"
             " 0a 00 00 00  01 00 00 00  02 00 00 00 78 00")},      // sequence DHEADER 10
        {"TactileSensorSurfaceDefaultV1", &surface_kind, keep(TactileSensorSurface()), XCDR1,
         cat({hex("00 01 00 00"), default_surface_v1_body})},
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
        {"AlgorithmStateCodesV1", &state_kind, keep(state_codes()), XCDR1, hex(
             "00 01 00 00"
             " 01 00 00 00 02 00 00 00 01 00 00 00 00 00 00 00"     // stamp, empty frame_id
             " 02 00 00 00 6e 00"                                   // name
             " aa 01 02 00 00 00"                                   // group_mask, stable_level, running_state
             " 00 00 00 00")},                                      // ex_data
        {"AlgorithmCmdCodesV1", &cmd_kind, keep(cmd_codes()), XCDR1, hex(
             "00 01 00 00"
             " 01 00 00 00 02 00 00 00 01 00 00 00 00 00 00 00"
             " 02 00 00 00 6e 00"
             " 03 aa"                                               // cmd_state, group_mask
             " 00 00 00 00")},                                      // input_args
        // Map cells are signed bytes, written as they are after their count.
        {"NavigationMapDataSignedCellsV1", &map_kind, keep(signed_cells()), XCDR1, hex(
             "00 01 00 00"
             " 00 00 00 00  00 00 00 00  01 00 00 00 00  00 00 00"  // header, padding to 8
             " 00 00 00 00 00 00 00 00  00 00 00 00  00 00 00 00"   // resolution, width, height
             " 00 00 00 00  00 00 00 00"                            // pose: two empty sequences
             " 04 00 00 00  80 ff 00 7f"                            // map_data
             " 00 00 00 00")},                                      // ex_data
        {"NavigationMapDataSignedCellsV2", &map_kind, keep(signed_cells()), XCDR2, hex(
             "00 09 00 00  44 00 00 00"
             " 11 00 00 00  08 00 00 00  00 00 00 00  00 00 00 00  01 00 00 00 00  00 00 00"
             " 00 00 00 00 00 00 00 00  00 00 00 00  00 00 00 00"   // resolution aligned 4
             " 08 00 00 00  00 00 00 00  00 00 00 00"               // pose
             " 04 00 00 00  80 ff 00 7f"
             " 04 00 00 00  00 00 00 00")},                         // ex_data: DHEADER, count
    };
}

// Holds no state; it ties the tests below to the rows, and each test runs once for every row.
class PayloadBytes : public ::testing::TestWithParam<Row>
{
};

TEST_P(PayloadBytes, EncodesToTheExactBytesAndSize)
{
    const Row& r = GetParam();
    auto support = r.kind->support();
    // The 64 spare bytes let an encoding that is too long finish, so it fails in the comparison,
    // where both byte strings are printed, and not as a bare refusal.
    SerializedPayload_t payload(static_cast<uint32_t>(r.expected.size() + 64));
    // Stops here on failure, since the bytes and the length would mean nothing after it.
    ASSERT_TRUE(support->serialize(r.sample.get(), payload, r.representation));
    EXPECT_EQ(to_hex(r.expected), to_hex(bytes_of(payload)));
    EXPECT_EQ(CDR_LE, payload.encapsulation);
    // The calculated size has to equal the written length, not merely be an upper bound, because
    // callers may allocate exactly that much.
    EXPECT_EQ(r.expected.size(), support->calculate_serialized_size(r.sample.get(), r.representation));
}

// Padding is written, not skipped: a payload buffer of exactly the length,
// that held other bytes, gets the same encoding.
TEST_P(PayloadBytes, EncodesExactlyIntoAPayloadOfItsOwnLengthOverOldBytes)
{
    const Row& r = GetParam();
    auto support = r.kind->support();
    // No spare byte: a serializer that asks for more room than it finally uses would refuse this
    // buffer.
    SerializedPayload_t payload(static_cast<uint32_t>(r.expected.size()));
    // The fill value is not zero, so a padding byte that was skipped stays a5 and shows, for
    // instance, in the three bytes after the NUL of an empty string.
    std::memset(payload.data, 0xa5, payload.max_size);
    ASSERT_TRUE(support->serialize(r.sample.get(), payload, r.representation));
    EXPECT_EQ(r.expected.size(), payload.length);
    EXPECT_EQ(to_hex(r.expected), to_hex(bytes_of(payload)));
}

TEST_P(PayloadBytes, DecodesOverASampleThatHeldOtherData)
{
    const Row& r = GetParam();
    auto support = r.kind->support();
    SerializedPayload_t payload;
    fill(payload, r.expected, 16);
    // Set to the opposite of what the payload's bytes say, so the check at the end proves that
    // decoding has set the field.
    payload.encapsulation = CDR_BE;
    // A sample full of other values: a member that decoding forgets, or a list that it appends to,
    // makes the comparison fail.
    std::shared_ptr<void> target = r.kind->dirty();
    ASSERT_TRUE(support->deserialize(payload, target.get()));
    EXPECT_TRUE(r.kind->equal(r.sample.get(), target.get()));
    EXPECT_EQ(CDR_LE, payload.encapsulation);
}

// An XCDR2 payload cut anywhere is refused, with the rest of its bytes still
// in the buffer: its DHEADER says more than is there. XCDR1 data cut at the
// end of a member is an older version of the type (its later members take
// their defaults, dynamic_cross_check_test); whatever decodes must then be
// exactly the bytes that are there.
TEST_P(PayloadBytes, RefusesTruncationsInsideMembers)
{
    const Row& r = GetParam();
    auto support = r.kind->support();
    // Starts at an empty payload and stops one byte short of the full one, which is the case of
    // the test above.
    for (size_t length = 0; length < r.expected.size(); ++length)
    {
        SCOPED_TRACE("length " + std::to_string(length));
        SerializedPayload_t payload;
        fill(payload, r.expected);
        // Only the length is cut and the true bytes stay behind it, so a reader that looks past
        // the length would find valid data and succeed where it must refuse.
        payload.length = static_cast<uint32_t>(length);
        std::shared_ptr<void> target = r.kind->dirty();
        const bool decoded = support->deserialize(payload, target.get());
        // Up to four bytes there is at most the encapsulation and no body, which is refused in
        // XCDR1 as well.
        if (r.representation != XCDR1 || length <= 4)
        {
            EXPECT_FALSE(decoded);
        }
        else if (decoded)
        {
            // Writing the decoded sample again shows what was really read.
            // TimeBillionNanosecondsV1 cut to 8 bytes, if accepted, holds sec -2 and the default
            // nanosec; written again it has 12 bytes, of which the first 8 must match the row.
            const Bytes again = encode(*r.kind, target.get(), XCDR1);
            // Has to hold before the next check, which takes an iterator at begin() + length and
            // would otherwise run past the end.
            ASSERT_GE(again.size(), length);
            EXPECT_EQ(to_hex(Bytes(r.expected.begin(), r.expected.begin() + length)),
                    to_hex(Bytes(again.begin(), again.begin() + length)));
        }
    }
}

TEST_P(PayloadBytes, RefusesEveryPayloadTooSmall)
{
    const Row& r = GetParam();
    auto support = r.kind->support();
    for (size_t max_size = 0; max_size < r.expected.size(); ++max_size)
    {
        // The memory behind the payload has the full size, and only max_size is lowered, from 0 up
        // to one byte too few. The serializer therefore has to go by max_size.
        SerializedPayload_t payload(static_cast<uint32_t>(r.expected.size()));
        payload.max_size = static_cast<uint32_t>(max_size);
        // A marker: a refused serialize must leave the length as it was, so that the caller does
        // not take a partly written buffer for a payload.
        payload.length = 3;
        // Unlike the length, this field does change on failure: it is CDR_LE afterwards, even with
        // a max_size of 0.
        payload.encapsulation = CDR_BE;
        EXPECT_FALSE(support->serialize(r.sample.get(), payload, r.representation)) << "max_size " << max_size;
        EXPECT_EQ(3u, payload.length);
        EXPECT_EQ(CDR_LE, payload.encapsulation);
    }
}

// Shared by the three instantiations; without it GoogleTest would number the rows, and a failure
// would not tell which sample it was.
std::string row_name(
        const ::testing::TestParamInfo<Row>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Rows, PayloadBytes, ::testing::ValuesIn(rows()), row_name);

// A suite of its own, since its test is meant for the XCDR2 rows and a parameterized test runs for
// every row of its suite.
class Xcdr2PayloadBytes : public ::testing::TestWithParam<Row>
{
};

// Every representation but 0 (XML included) is XCDR2, compared as 16 bits.
TEST_P(Xcdr2PayloadBytes, EveryRepresentationButZeroEncodesAsXcdr2)
{
    const Row& r = GetParam();
    // 0x100 has a zero low byte, so a comparison cut to 8 bits would take it for XCDR1. -1 covers
    // the negative values and 7 one without a name here.
    for (DataRepresentationId_t representation :
            {XML, static_cast<DataRepresentationId_t>(7), static_cast<DataRepresentationId_t>(0x100),
             static_cast<DataRepresentationId_t>(-1)})
    {
        // The expected bytes are those of the row's XCDR2 encoding, its encapsulation 00 09
        // included, whatever number was asked for.
        EXPECT_EQ(to_hex(r.expected), to_hex(encode(*r.kind, r.sample.get(), representation)))
            << "representation " << representation;
    }
}

// Picked out of rows(), so an XCDR2 row added there is tested here too.
std::vector<Row> xcdr2_rows()
{
    std::vector<Row> out;
    for (const Row& r : rows())
    {
        if (XCDR2 == r.representation)
        {
            // Copies the row but shares its sample.
            out.push_back(r);
        }
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Rows, Xcdr2PayloadBytes, ::testing::ValuesIn(xcdr2_rows()), row_name);

// Big-endian payloads (encapsulation 00 00 or 00 08), written by hand: we
// never write them, but read them.
std::vector<Row> big_endian_rows()
{
    // Only the first and the last double are set. The 208 zero bytes between them are 26 doubles,
    // 28 in all, so a decode that loses its place misses the -2.0 at the end.
    PvatData__7 pvat;
    pvat.position()[0] = 1.0;
    pvat.effort()[6] = -2.0;
    // Numbers are reversed within their own width, while text and single bytes keep their order:
    // -2 is ff ff ff fe, 1000000000 is 3b 9a ca 00, and "f" stays 66 00. Padding and DHEADER
    // values are the same as in little-endian. The names may repeat those in rows(), because the
    // rows belong to another suite.
    return {
        {"TimeBillionNanosecondsV1", &time_kind, keep(make_time(-2, 1000000000u)), XCDR1,
         hex("00 00 00 00  ff ff ff fe  3b 9a ca 00")},
        {"HeaderOneLetterV2", &header_kind, keep(make_header(1, 2, "f")), XCDR2,
         hex("00 08 00 00  00 00 00 12  00 00 00 08  00 00 00 01  00 00 00 02  00 00 00 02 66 00")},
        {"BaseDataTypePaddedDoublesV1", &data_kind, keep(data_a()), XCDR1, hex(
             "00 00 00 00  00 00 00 01  00 00 00 07  00 00 00 02  00 00 00 00"
             " 3f f8 00 00 00 00 00 00  c0 00 00 00 00 00 00 00"
             " 00 00 00 02  00 00 00 03 61 62 00  00  00 00 00 01 00")},
        {"BaseDataTypePaddedDoublesV2", &data_kind, keep(data_a()), XCDR2, hex(
             "00 08 00 00  00 00 00 31  00 00 00 01  00 00 00 07  00 00 00 02"
             " 3f f8 00 00 00 00 00 00  c0 00 00 00 00 00 00 00"
             " 00 00 00 11  00 00 00 02  00 00 00 03 61 62 00  00  00 00 00 01 00")},
        {"PvatData7FirstAndLastV1", &pvat7_kind, keep(pvat), XCDR1, cat({
             hex("00 00 00 00 3f f0 00 00 00 00 00 00"), zeros(208), hex("c0 00 00 00 00 00 00 00")})},
        {"PvatData7FirstAndLastV2", &pvat7_kind, keep(pvat), XCDR2, cat({
             hex("00 08 00 00 00 00 00 e0 3f f0 00 00 00 00 00 00"), zeros(208), hex("c0 00 00 00 00 00 00 00")})},
        {"PCLDataExampleV1", &pcl_kind, keep(pcl_example()), XCDR1, hex(
             "00 00 00 00 00 00 00 01 00 00 00 02 00 00 00 02 66 00 00 00 00 00 00 02 00 00 00 03 "
             "3f 80 00 00 40 00 00 00 40 40 00 00 00 00 00 00 00 00 00 03 ff 00 07")},
        {"PCLDataExampleV2", &pcl_kind, keep(pcl_example()), XCDR2, hex(
             "00 08 00 00 00 00 00 37 00 00 00 12 00 00 00 08 00 00 00 01 00 00 00 02 00 00 00 02 "
             "66 00 00 00 00 00 00 02 00 00 00 03 3f 80 00 00 40 00 00 00 40 40 00 00 00 00 00 00 "
             "00 00 00 03 ff 00 07")},
        {"EventsInfoOneRecordV2", &events_kind, keep(events_one()), XCDR2, hex(
             "00 08 00 00 00 00 00 2c 00 00 00 28 00 00 00 01 00 00 00 20 00 00 00 02 61 00 00 00 "
             "00 00 00 01 00 00 00 00 00 00 00 01 00 00 00 00 ff ff ff ff ff ff ff ff")},
    };
}

// Apart from the other suites because these rows are decoded and not encoded; the support classes
// write little-endian, so the encoding tests could not match them.
class BigEndianPayloadBytes : public ::testing::TestWithParam<Row>
{
};

TEST_P(BigEndianPayloadBytes, DecodeOverASampleThatHeldOtherData)
{
    const Row& r = GetParam();
    auto support = r.kind->support();
    SerializedPayload_t payload;
    fill(payload, r.expected);
    // The field claims the other byte order on purpose: the order has to come from the
    // encapsulation bytes in the buffer, and the field is corrected to CDR_BE.
    payload.encapsulation = CDR_LE;
    std::shared_ptr<void> target = r.kind->dirty();
    ASSERT_TRUE(support->deserialize(payload, target.get()));
    // The values are compared after the bytes have been swapped, so a member read without swapping
    // shows, as does one that kept its old value.
    EXPECT_TRUE(r.kind->equal(r.sample.get(), target.get()));
    EXPECT_EQ(CDR_BE, payload.encapsulation);
}

INSTANTIATE_TEST_SUITE_P(Rows, BigEndianPayloadBytes, ::testing::ValuesIn(big_endian_rows()), row_name);

// A sequence of structures that an older version of the element type wrote
// (XCDR2): an element may be no more than its DHEADER, so its count is
// bounded by four bytes an element, not by what the newer type's members
// take. The members each element leaves out take their defaults.
TEST(OlderElementPayloads, SequenceOfOlderStructuresDecodes)
{
    // Each element is a DHEADER of 0. The sequence takes 4 for the count and 3 * 4 for the
    // elements, 16 or hex 10, and the outer structure 4 more, 20 or hex 14. A bound based on the
    // present members' sizes would refuse a count of 3 in so few bytes.
    EventsInfo three_empty;
    three_empty.events({event("", "", "", 0), event("", "", "", 0), event("", "", "", 0)});
    EventsInfo first_text_only;
    // Each element carries 6 bytes: the length 2, a letter and its NUL. The first ends off a
    // multiple of 4, so two padding bytes precede the next DHEADER and belong to neither element.
    // The sequence is 4 + 10 + 2 + 10 = 26 bytes, hex 1a.
    first_text_only.events({event("a", "", "", 0), event("b", "", "", 0)});
    const Row rows[] = {
        {"ThreeElementsWithoutMembers", &events_kind, keep(three_empty), XCDR2, hex(
             "00 09 00 00  14 00 00 00  10 00 00 00  03 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00")},
        {"TwoElementsWithTheFirstString", &events_kind, keep(first_text_only), XCDR2, hex(
             "00 09 00 00  1e 00 00 00  1a 00 00 00  02 00 00 00"
             "  06 00 00 00  02 00 00 00  61 00  00 00"
             "  06 00 00 00  02 00 00 00  62 00")},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        auto support = r.kind->support();
        SerializedPayload_t payload;
        fill(payload, r.expected);
        // The old values matter most here: members that the payload leaves out have to be set to
        // their defaults, not left as they were in the target.
        std::shared_ptr<void> target = r.kind->dirty();
        ASSERT_TRUE(support->deserialize(payload, target.get()));
        // The expected samples spell out the defaults, empty texts and 0, for the members that are
        // not on the wire.
        EXPECT_TRUE(r.kind->equal(r.sample.get(), target.get()));
    }
}

} // namespace
