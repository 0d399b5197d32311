// Decoding never trusts its input: malformed and unknown encapsulations,
// DHEADERs and counts that say more (or less) than the payload holds are
// refused, quickly and without allocating for what they announce.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <fastdds/rtps/common/SerializedPayload.hpp>

#include <zandrel_dds_msgs/BaseDataType/BaseDataTypeCdrDirect.hpp>
#include <zandrel_dds_msgs/BaseDataType/BaseDataTypePubSubTypes.hpp>
#include <zandrel_dds_msgs/EventsInfo/EventsInfoCdrDirect.hpp>
#include <zandrel_dds_msgs/GetCurrentAction/GetCurrentActionCdrDirect.hpp>
#include <zandrel_dds_msgs/GetCurrentAction/GetCurrentActionPubSubTypes.hpp>
#include <zandrel_dds_msgs/Header/HeaderCdrDirect.hpp>
#include <zandrel_dds_msgs/Header/HeaderPubSubTypes.hpp>
#include <zandrel_dds_msgs/Time/TimeCdrDirect.hpp>
#include <zandrel_dds_msgs/Time/TimePubSubTypes.hpp>
#include <zandrel_dds_msgs/runtime/support_type.hpp>

#include "delivered_kinds.hpp"
#include "delivered_samples.hpp"
#include "payload_helpers.hpp"
#include "sample_builders.hpp"

using builtin_interfaces::msg::Time;
using builtin_interfaces::msg::TimePubSubType;
using eprosima::fastdds::dds::TopicDataType;
using std_msgs::msg::BaseDataType;
using std_msgs::msg::BaseDataTypePubSubType;
using std_msgs::msg::HeaderPubSubType;
using zandrel_msgs::msg::GripperSensorDataPubSubType;
using zandrel_msgs::msg::PCLDataPubSubType;
using namespace delivered;
using namespace test_payloads;
using namespace test_samples;

// -- allocation probe -------------------------------------------------------
// While armed, records the largest single request and refuses any above
// 64 MiB, so a decoder that trusts a hostile count fails the test instead of
// exhausting the machine.
namespace {

// Feeds broken and hostile payloads to the type supports and checks that each is refused at small
// cost. Replaced global allocation functions all pass through probed_malloc, which records request
// sizes in two shared atomics while a ProbeScope is alive. The tests walk tables of byte strings:
// a row is copied into a payload, decoded into a fresh sample, and the result compared with what
// the row expects. Good payloads stand beside some of the bad ones, to show that a refusal comes
// from the changed field. The last test compares the direct decoder, the Fast CDR decoder and the
// support class on the same bytes.
std::atomic<bool> probe_armed {false};
// Largest request in bytes since a ProbeScope last started. Ending the scope does not clear it, so
// the value stays readable until the next scope sets it to zero.
std::atomic<size_t> probe_largest {0};
// 64 shifted left by 20 is 67108864 bytes. The comparison is strict, so a request of exactly this
// size still goes to malloc.
constexpr size_t probe_refuse_above = size_t{64} << 20;

// The replaced forms of operator new end up here, so allocations of the whole program are seen,
// from any thread, and not just those of the decoder. The size is recorded before the limit is
// applied, so a refused request also shows up in probe_largest.
void* probed_malloc(
        size_t n) noexcept
{
    if (probe_armed.load(std::memory_order_relaxed))
    {
        size_t seen = probe_largest.load();
        // A failed exchange reloads seen with the current maximum, so the loop ends either when n
        // is stored or when another thread has recorded something at least as large. A plain store
        // could overwrite a larger value.
        while (n > seen && !probe_largest.compare_exchange_weak(seen, n))
        {
        }
        if (n > probe_refuse_above)
        {
            return nullptr;
        }
    }
    // malloc(0) may return null, which operator new would report as out of memory, so an empty
    // request asks for one byte.
    return std::malloc(n ? n : 1);
}

// Arms the probe for the lifetime of the object, so it is switched off on exceptions too. Scopes
// must not be nested: an inner one would clear the outer maximum and disarm the probe when it
// ends.
struct ProbeScope
{
    ProbeScope()
    {
        // The maximum is cleared before arming. In the opposite order, a request made by another
        // thread between the two stores would be recorded and then lost.
        probe_largest = 0;
        probe_armed = true;
    }

    ~ProbeScope()
    {
        probe_armed = false;
    }

};

} // namespace

// Replaces the global operator new. It throws on the first null result without consulting a new
// handler, so a request refused by the probe looks to the decoder like ordinary memory exhaustion.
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
    // Forwarding to the scalar form sends an array request through the probe exactly once and
    // gives it the same throwing behaviour.
    return ::operator new(n);
}

// The nothrow form must report failure as null, so the result of probed_malloc is passed on
// unchanged, whether the refusal came from the limit or from malloc.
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

// Memory handed out above comes from std::malloc, so the delete forms have to release it with
// std::free. Changing the allocator on one side means changing all of these functions together.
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

// The compiler may choose this sized form when it knows the object size. free needs no size, so
// the argument is ignored.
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

// Called when a constructor throws inside a nothrow new expression; it has to free the block just
// like the ordinary form.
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

namespace {

// One table row. The support object is held by reference, so it must outlive the table; the bytes
// are owned by the row.
struct PayloadRow
{
    const char* name;
    TopicDataType& support;
    Bytes bytes;
};

} // namespace

TEST(DecodingGuards, MalformedPayloadsAreRefused)
{
    TimePubSubType time_support;
    HeaderPubSubType header_support;
    BaseDataTypePubSubType data_support;
    PCLDataPubSubType pcl_support;
    // In these rows 00 01 announces little-endian XCDR1 and 00 09 little-endian XCDR2 with
    // DHEADERs. The DHEADER of 6 covers sec and half of nanosec. In the nested row the structure
    // really holds 17 bytes (hex 11), while the inner DHEADER claims 32 (hex 20). The string row
    // announces 5 bytes and supplies 2; the int row announces 3 values and supplies 2.
    const PayloadRow cases[] = {
        {"no data at all", time_support, {}},
        {"encapsulation only", time_support, hex("00 01 00 00")},
        {"unknown encoding identifier", time_support, hex("00 ff 00 00  01 00 00 00  02 00 00 00")},
        {"first encapsulation byte not zero", time_support, hex("01 01 00 00  01 00 00 00  02 00 00 00")},
        {"PCLData, encoding identifier 0c", pcl_support, cat({hex("00 0c 00 00"), zeros(60)})},
        {"PCLData, encoding identifier ff", pcl_support, cat({hex("00 ff 00 00"), zeros(60)})},
        {"PCLData, first encapsulation byte not zero", pcl_support, cat({hex("01 01 00 00"), zeros(60)})},
        {"structure DHEADER ends inside a member", time_support,
         hex("00 09 00 00  06 00 00 00  01 00 00 00  02 00 00 00")},
        {"structure DHEADER beyond the data", header_support,
         hex("00 09 00 00  ff ff ff 7f  08 00 00 00  01 00 00 00  02 00 00 00  01 00 00 00 00")},
        {"nested DHEADER beyond the structure", header_support,
         hex("00 09 00 00  11 00 00 00  20 00 00 00  01 00 00 00  02 00 00 00  01 00 00 00 00")},
        {"string length beyond the data", header_support,
         hex("00 01 00 00  00 00 00 00  00 00 00 00  05 00 00 00 61 62")},
        {"int count beyond the data", data_support,
         hex("00 01 00 00  03 00 00 00  01 00 00 00  02 00 00 00")},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SerializedPayload_t payload;
        fill(payload, c.bytes, 64);
        // The sample is an untyped pointer that only its own support object can destroy, so
        // create_data and delete_data must be paired. The check between them is an EXPECT, which
        // does not return on failure, so the sample is still freed.
        void* sample = c.support.create_data();
        EXPECT_FALSE(c.support.deserialize(payload, sample));
        c.support.delete_data(sample);
    }

    // A payload that owns no memory at all.
    SerializedPayload_t empty;
    Time t;
    // A default-constructed payload has length 0 and a null data pointer, so the length has to be
    // checked before the encapsulation is read.
    EXPECT_FALSE(time_support.deserialize(empty, &t));
}

TEST(DecodingGuards, HostileCountsFailWithoutLargeAllocations)
{
    HeaderPubSubType header_support;
    BaseDataTypePubSubType data_support;
    // If believed, a count of 0x7fffffff would ask for about 8 GiB of ints or 16 GiB of doubles,
    // far above the probe's limit. The structure DHEADERs mostly agree with the bytes, so the
    // count itself is what must be caught: in the double row 12 covers an empty int sequence, the
    // double count and 4 spare bytes.
    const struct
    {
        const char* name;
        TopicDataType& support;
        const char* bytes;
    } cases[] = {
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
        // The payload and the sample are created before the probe is armed, so their own
        // allocations do not count against the decoder.
        void* sample = c.support.create_data();
        bool decoded {true};
        size_t largest {0};
        {
            // The scope encloses little more than the decode call. The EXPECT macros stay outside
            // because they may allocate for their messages.
            ProbeScope probe;
            decoded = c.support.deserialize(payload, sample);
            largest = probe_largest.load();
        }
        EXPECT_FALSE(decoded);
        // The bound applies to the largest single request, not to the sum. It leaves room for
        // small incidental allocations, while anything sized from the announced counts would far
        // exceed it.
        EXPECT_LT(largest, size_t{4096});
        c.support.delete_data(sample);
    }
}

namespace {

// Resident sizes from /proc/self/status, in KiB.
long status_kib(
        const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
    {
        // Searching backwards from position 0 can match only at the start of the line, so this is
        // a prefix test. The colon keeps a key from matching a longer one that begins the same
        // way.
        if (line.rfind(key + ":", 0) == 0)
        {
            // For a line such as "VmRSS:    1234 kB" the text after the colon is parsed: stol
            // skips the blanks and stops at the unit, giving 1234. A key that is not found yields
            // -1 below.
            return std::stol(line.substr(key.size() + 1));
        }
    }
    return -1;
}

// Lowers the peak resident size to the current one (Linux 4.0 and later).
bool reset_peak_resident_size()
{
    std::ofstream clear("/proc/self/clear_refs");
    // Writing 5 to this file makes the kernel set VmHWM back to the current VmRSS.
    clear << "5";
    // The write reaches the kernel here, so a refusal is visible in the stream state returned
    // below. Left to the destructor, the error would go unnoticed. A file that could not be opened
    // also yields false.
    clear.flush();
    return static_cast<bool>(clear);
}

// A row for tests that cover several message types. The kind is a borrowed pointer, used to make
// both the support object and the decode target.
struct Hostile
{
    std::string name;
    const Kind* kind;
    Bytes payload;
};

} // namespace

// Counts that announce far more elements than the payload holds. Each
// decode must fail at once, without allocating for the announced count.
TEST(DecodingGuards, HostileCountsFailQuicklyWithoutAllocating)
{
    // Encoded header with a zero stamp and empty frame_id: 4 + 4 bytes of time, length 1, then the
    // NUL and 3 bytes of padding. The 16 bytes leave the next 4-byte member aligned.
    const Bytes default_header_v1 = hex("00 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00");
    // The same header in XCDR2. Its DHEADER is 17 (4 for the inner DHEADER, 8 for the time, 4 for
    // the length, 1 for the NUL); with that DHEADER and 3 bytes of padding it takes 24 bytes, the
    // 24 used in the sums below.
    const Bytes default_header_v2 = hex("11 00 00 00 08 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00");
    // A million surfaces or records would take over 100 MB; each needs far
    // more than the one byte per element that a megabyte of padding offers.
    const uint32_t million = 1000000;
    const Bytes megabyte = zeros(million);
    // Encodes a number as four little-endian bytes, so 1000000 (0x000f4240) becomes 40 42 0f 00.
    const auto word = [](uint32_t value)
            {
                return Bytes{static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                             static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
            };
    // Outer DHEADERs are kept consistent where the row is about an inner field. For example, 0x28
    // is 40: 24 for the header and 16 for what follows. The bytes 80 96 98 00 are 10^7. In the row
    // with 5 positions, 5 is below the 8 bytes left, but five floats need 20, so comparing the
    // count with the byte count alone would let it through.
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
        std::shared_ptr<void> target = h.kind->dirty();
        // The peak is lowered and the baseline read after the payload is filled and the target
        // built, so neither the megabyte of input nor the target is charged to the decoder.
        const bool peak_reset = reset_peak_resident_size();
        const long resident_before = status_kib("VmRSS");
        // The clock starts after the status file has been read, so that work is not timed.
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(support->deserialize(payload, target.get()));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
        // Without a successful reset, VmHWM could still hold the peak of an earlier test, so the
        // memory check is skipped and the time limit alone applies.
        if (peak_reset)
        {
            // Both values are in KiB, so the limit is 32 MiB. Resident size counts pages actually
            // touched, which complements the ProbeScope test, where requested sizes are measured.
            EXPECT_LT(status_kib("VmHWM") - resident_before, 32 * 1024) << "KiB more at the peak";
        }
    }
}

// A sequence of structures must end exactly where its DHEADER says.
TEST(DecodingGuards, RefusesXcdr2DelimiterMismatches)
{
    // One surface with an empty name, three empty matrices and two zero floats. Each matrix is a
    // DHEADER of 12 followed by rows, cols and a data count. The total is 16 + 12 + 16 + 16 + 8 =
    // 68 bytes, or hex 44, the correct element DHEADER.
    const Bytes surface = cat({hex("00 00 00 00 01 00 00 00 00 00 00 00 0c 00 00 00"), zeros(12),
                               hex("0c 00 00 00"), zeros(12), hex("0c 00 00 00"), zeros(12), zeros(8)});
    const Bytes header = hex("12 00 00 00 08 00 00 00 01 00 00 00 02 00 00 00 02 00 00 00 66 00 00 00");
    // Assembles a message with one surface from three chosen DHEADERs. The consistent values are
    // element 68 (44), sequence 4 + 4 + 68 = 76 (4c) and structure 24 + 4 + 76 + 4 = 108 (6c). The
    // extra bytes land between the surface and sensor_count.
    const auto gripper = [&](const char* outer, const char* sequence, const char* element, const Bytes& extra)
            {
                return cat({hex("00 09 00 00"), hex(outer), header, hex(sequence), hex("01 00 00 00"),
                            hex(element), surface, extra, hex("01 00 00 00")});
            };
    // The unchanged payload decodes, so each failure below is the mismatch's.
    {
        GripperSensorDataPubSubType support;
        SerializedPayload_t payload;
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
        // The DHEADER 3c is 60: header 24, num_of_points 4, positions 16, empty normals 4, colors
        // with padding 8, and the unknown last member 4.
        const Bytes newer = hex(
            "00 09 00 00 3c 00 00 00 12 00 00 00 08 00 00 00 01 00 00 00 02 00 00 00 02 00 00 00 "
            "66 00 00 00 02 00 00 00 03 00 00 00 00 00 80 3f 00 00 00 40 00 00 40 40 00 00 00 00 "
            "03 00 00 00 ff 00 07 00 2a 00 00 00");
        fill(payload, newer);
        PCLData decoded;
        ASSERT_TRUE(support.deserialize(payload, &decoded));
        EXPECT_EQ(pcl_example(), decoded);
    }
    // Each row breaks one relation. A sequence DHEADER of 72 ends 4 bytes before its element does,
    // and 80 with 4 added zeros leaves bytes no element claims. An element DHEADER of 64 cuts off
    // the last float. In the final row the record is a complete 32 bytes, but the sequence's 36
    // leave 28 after the count and the record's DHEADER.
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

TEST(DecodingGuards, StringSequenceDheaderMustMatchItsElements)
{
    // arg_string ["ab"] in XCDR2: the sequence DHEADER is 11 (count 4,
    // length 4, "ab" and NUL 3). Each row changes it and keeps the
    // structure's DHEADER consistent with the bytes.
    BaseDataTypePubSubType support;
    // The structure DHEADER of 23 (hex 17) is 4 for the empty ints, 4 for the empty doubles, 4 for
    // the sequence DHEADER and the 11 bytes it covers. The row with a trailing byte raises both
    // DHEADERs by one.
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
        // The contents are compared for the accepted row only; nothing is assumed about a sample
        // after a refusal.
        if (c.decodes)
        {
            EXPECT_EQ(make_data({}, {}, {"ab"}), sample);
        }
    }
}

namespace {

using zandrel_dds_msgs::cdr::direct::Outcome;

// One payload through the direct functions alone, the Fast CDR functions
// alone, and the support class.
struct Decodings
{
    // Three possible results: done, malformed, or not_direct, which leaves the decision to the
    // Fast CDR functions. The two fields below are plain success flags.
    Outcome direct;
    bool stream;
    bool support;
};

// Decodes the same bytes by three routes. Each route gets its own payload and its own sample, so
// nothing one decode changes can influence the next.
template<class Support>
Decodings decodings(
        const Bytes& bytes)
{
    namespace zs = zandrel_dds_msgs::support;
    using T = typename Support::type;
    SerializedPayload_t for_direct;
    SerializedPayload_t for_stream;
    SerializedPayload_t for_support;
    fill(for_direct, bytes);
    fill(for_stream, bytes);
    fill(for_support, bytes);
    T direct;
    T stream;
    T support;
    Support type;
    // The values follow the order of the fields in Decodings: direct, stream, support.
    return {zs::deserialize_direct(for_direct, direct), zs::deserialize_stream(for_stream, stream),
            type.deserialize(for_support, &support)};
}

} // namespace

// What the direct functions make of a payload: malformed only where the Fast
// CDR functions refuse it too (the support class then refuses it at once),
// not_direct where those decide.
TEST(DecodingGuards, DirectOutcomesNameWhoDecides)
{
    using Time = builtin_interfaces::msg::TimePubSubType;
    using Header = std_msgs::msg::HeaderPubSubType;
    using Data = std_msgs::msg::BaseDataTypePubSubType;
    using Events = zandrel_msgs::msg::EventsInfoPubSubType;
    using Request = zandrel_msgs::srv::GetCurrentAction_RequestPubSubType;
    // The not_direct rows are mostly valid data in a layout other than today's. The newer Time has
    // an inner DHEADER of 12, which covers sec, nanosec and an unknown value 7. The older records
    // are three DHEADERs of 0, so with the count the sequence takes 4 + 12 = 16 bytes. A CDR
    // boolean may be 0 or 1, so the byte 2 is malformed.
    const struct
    {
        const char* name;
        // Points to a decodings instantiation, which is how rows for different message types fit
        // in one table.
        Decodings (* decode)(const Bytes&);
        Bytes bytes;
        Outcome direct;
        bool stream;
    } cases[] = {
        {"Header as written", decodings<Header>,
         hex("00 09 00 00 12 00 00 00 08 00 00 00 01 00 00 00 02 00 00 00 02 00 00 00 66 00"), Outcome::done, true},
        {"no encapsulation", decodings<Time>, hex("00 01"), Outcome::not_direct, false},
        {"big-endian", decodings<Time>, hex("00 00 00 00 00 00 00 01 00 00 00 02"), Outcome::not_direct, true},
        {"older Time, XCDR1", decodings<Time>, hex("00 01 00 00 01 00 00 00"), Outcome::not_direct, true},
        {"older Time, XCDR2", decodings<Time>, hex("00 09 00 00 04 00 00 00 01 00 00 00"), Outcome::not_direct,
         true},
        {"Header holding a newer Time", decodings<Header>,
         hex("00 09 00 00 16 00 00 00 0c 00 00 00 01 00 00 00 02 00 00 00 07 00 00 00 02 00 00 00 66 00"),
         Outcome::not_direct, true},
        {"EventsInfo of older records", decodings<Events>,
         hex("00 09 00 00 14 00 00 00 10 00 00 00 03 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"),
         Outcome::not_direct, true},
        {"structure DHEADER beyond the data", decodings<Header>,
         hex("00 09 00 00 ff ff ff 7f 08 00 00 00 01 00 00 00 02 00 00 00 01 00 00 00 00"), Outcome::malformed,
         false},
        {"string length beyond the data", decodings<Header>,
         hex("00 01 00 00 00 00 00 00 00 00 00 00 05 00 00 00 61 62"), Outcome::malformed, false},
        {"int count beyond the data", decodings<Data>, hex("00 01 00 00 03 00 00 00 01 00 00 00 02 00 00 00"),
         Outcome::malformed, false},
        {"string sequence one byte longer than its elements", decodings<Data>,
         hex("00 09 00 00 18 00 00 00 00 00 00 00 00 00 00 00 0c 00 00 00 01 00 00 00 03 00 00 00 61 62 00 00"),
         Outcome::malformed, false},
        {"EventsInfo count 1 in a DHEADER of 4", decodings<Events>,
         cat({hex("00 09 00 00 2c 00 00 00 04 00 00 00 01 00 00 00"), zeros(36)}), Outcome::malformed, false},
        {"EventsInfo record longer than the sequence", decodings<Events>, hex(
             "00 09 00 00 2c 00 00 00 24 00 00 00 01 00 00 00 20 00 00 00 02 00 00 00 61 00 00 00 "
             "01 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 ff ff ff ff ff ff ff ff"), Outcome::malformed, false},
        {"boolean byte 2, XCDR1", decodings<Request>, hex("00 01 00 00 02"), Outcome::malformed, false},
        {"boolean byte 2, XCDR2", decodings<Request>, hex("00 09 00 00 01 00 00 00 02"), Outcome::malformed, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Decodings got = c.decode(c.bytes);
        // Cast to int so that a mismatch is reported as two numbers.
        EXPECT_EQ(static_cast<int>(c.direct), static_cast<int>(got.direct));
        EXPECT_EQ(c.stream, got.stream);
        // The support result is derived instead of listed: done means success, malformed means
        // refusal, and not_direct follows the stream result. An older Time gives not_direct and
        // true, so the support class must accept it; a two-byte payload gives not_direct and
        // false, so it must refuse.
        EXPECT_EQ(got.direct == Outcome::done || (got.direct == Outcome::not_direct && got.stream), got.support);
    }
}
