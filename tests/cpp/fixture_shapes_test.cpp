// Shapes that the package's IDL does not have yet, from the generator's
// fixtures (tests/codegen/fixtures/Shapes.idl): payloads worked out by hand,
// written and read by both of our paths and by Fast DDS's dynamic types built
// from the type objects we register. (dynamic_cross_check_test covers every
// fixture structure with generated values.)
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <fastdds/dds/xtypes/dynamic_types/DynamicTypeMember.hpp>
#include <fastdds/dds/xtypes/dynamic_types/MemberDescriptor.hpp>

#include <zandrel_dds_msgs/Shapes/ShapesCdrDirect.hpp>
#include <zandrel_dds_msgs/Shapes/ShapesPubSubTypes.hpp>
#include <zandrel_dds_msgs/runtime/support_type.hpp>

#include "dynamic_values.hpp"
#include "payload_helpers.hpp"
#include "type_registry.hpp"

namespace {

using namespace eprosima::fastdds::dds;
using eprosima::fastdds::rtps::SerializedPayload_t;
using namespace test_payloads;
using zandrel_dds_msgs::cdr::direct::Outcome;
namespace zs = zandrel_dds_msgs::support;

// -- what each of us makes of a payload ---------------------------------------------

// Fast DDS's dynamic type of our registered type object: what it reads from
// `bytes`, written again in `representation`; empty when it refuses them.
Bytes fast_dds_reads(
        TopicDataType& support,
        const Bytes& bytes,
        DataRepresentationId_t representation)
{
    const DynamicType::_ref_type type = test_registry::dynamic_type_of(support);
    EXPECT_TRUE(type);
    if (!type)
    {
        return {};
    }
    DynamicPubSubType dynamic(type);
    SerializedPayload_t payload;
    fill(payload, bytes);
    DynamicData::_ref_type data = DynamicDataFactory::get_instance()->create_data(type);
    Bytes out;
    if (dynamic.deserialize(payload, &data))
    {
        SerializedPayload_t again(dynamic.calculate_serialized_size(&data, representation) + 64);
        EXPECT_TRUE(dynamic.serialize(&data, again, representation));
        out = bytes_of(again);
    }
    DynamicDataFactory::get_instance()->delete_data(data);
    return out;
}

// What each of our paths alone makes of a row: the Fast CDR functions'
// bytes, and whether each path reads the row's bytes back to its sample.
struct Paths
{
    Bytes streamed;
    Outcome direct;
    bool direct_equal;
    bool stream;
    bool stream_equal;
};

struct Row
{
    std::string name;
    std::function<std::unique_ptr<TopicDataType>()> support;
    std::shared_ptr<void> sample;
    std::function<Paths(const Bytes&, DataRepresentationId_t)> paths;
    DataRepresentationId_t representation;
    Bytes expected;
};

void PrintTo(
        const Row& row,
        std::ostream* os)
{
    *os << row.name;
}

template<class T>
Paths paths_of(
        const T& sample,
        const Bytes& bytes,
        DataRepresentationId_t representation)
{
    Paths out {};
    SerializedPayload_t streamed(zs::calculate_serialized_size<T>(&sample, representation));
    EXPECT_TRUE(zs::serialize_stream(sample, streamed, representation));
    out.streamed = bytes_of(streamed);
    SerializedPayload_t for_direct;
    SerializedPayload_t for_stream;
    fill(for_direct, bytes);
    fill(for_stream, bytes);
    T by_direct;
    T by_stream;
    out.direct = zs::deserialize_direct(for_direct, by_direct);
    out.direct_equal = by_direct == sample;
    out.stream = zs::deserialize_stream(for_stream, by_stream);
    out.stream_equal = by_stream == sample;
    return out;
}

template<class Support>
Row row(
        std::string name,
        typename Support::type sample,
        DataRepresentationId_t representation,
        Bytes expected)
{
    using T = typename Support::type;
    auto kept = std::make_shared<T>(std::move(sample));
    return {std::move(name) + (representation == XCDR_DATA_REPRESENTATION ? "_xcdr1" : "_xcdr2"),
            new_support<Support>, kept,
            [kept](const Bytes& bytes, DataRepresentationId_t representation)
            {
                return paths_of(*kept, bytes, representation);
            },
            representation, std::move(expected)};
}

shapes::Matrix matrix()
{
    shapes::Matrix m;
    m.m({{{1, 2, 3}, {4, 5, 6}}});
    return m;
}

shapes::Rows rows_sample()
{
    shapes::Rows r;
    r.rows({{{1.5}, {}}});
    r.bits()[0][0] = {true};
    r.bits()[1][1] = {false, true};
    r.names()[0] = {"a"};
    shapes::Point p;
    p.x(1.0);
    p.y(2.0);
    r.paths({{{}, {p}}});
    return r;
}

constexpr auto xcdr1 = XCDR_DATA_REPRESENTATION;
constexpr auto xcdr2 = XCDR2_DATA_REPRESENTATION;

std::vector<Row> rows()
{
    using shapes::MatrixPubSubType;
    using shapes::RowsPubSubType;
    return {
        // A two-dimensional array is one array of both bounds: its numbers
        // in one block, without a DHEADER in XCDR2.
        row<MatrixPubSubType>("Matrix", matrix(), xcdr1, hex("00 01 00 00  01 00 02 00 03 00 04 00 05 00 06 00")),
        row<MatrixPubSubType>("Matrix", matrix(), xcdr2,
                hex("00 09 00 00  0c 00 00 00  01 00 02 00 03 00 04 00 05 00 06 00")),
        // Arrays of sequences: in XCDR2 a DHEADER before each array (one for
        // both dimensions of bits), and before each sequence of structures
        // and each structure.
        row<RowsPubSubType>("Rows", rows_sample(), xcdr1, hex(
                    "00 01 00 00"
                    "  01 00 00 00  00 00 00 00  00 00 00 00 00 00 f8 3f  00 00 00 00"     // rows
                    "  01 00 00 00  01 00 00 00  00 00 00 00  00 00 00 00  02 00 00 00 00 01"  // bits
                    "  00 00  01 00 00 00  02 00 00 00 61 00  00 00  00 00 00 00"           // names
                    "  00 00 00 00  01 00 00 00  00 00 00 00"                                // paths
                    "  00 00 00 00 00 00 f0 3f  00 00 00 00 00 00 00 40")),
        row<RowsPubSubType>("Rows", rows_sample(), xcdr2, hex(
                    "00 09 00 00  74 00 00 00"
                    "  10 00 00 00  01 00 00 00  00 00 00 00 00 00 f8 3f  00 00 00 00"     // rows
                    "  16 00 00 00  01 00 00 00  01 00 00 00  00 00 00 00  00 00 00 00"     // bits
                    "  02 00 00 00 00 01"
                    "  00 00  18 00 00 00  0a 00 00 00  01 00 00 00  02 00 00 00 61 00"     // names
                    "  00 00  04 00 00 00  00 00 00 00"
                    "  24 00 00 00  04 00 00 00  00 00 00 00"                                // paths
                    "  18 00 00 00  01 00 00 00  10 00 00 00"
                    "  00 00 00 00 00 00 f0 3f  00 00 00 00 00 00 00 40")),
    };
}

class FixturePayloads : public ::testing::TestWithParam<Row>
{
};

TEST_P(FixturePayloads, BothPathsAndFastDdsAgreeOnTheBytes)
{
    const Row& r = GetParam();
    std::unique_ptr<TopicDataType> support = r.support();
    // Written by the support class (the direct functions) and by the Fast CDR
    // functions, at the size calculated; read back by each.
    EXPECT_EQ(to_hex(r.expected), to_hex(encode(*support, r.sample.get(), r.representation,
            support->calculate_serialized_size(r.sample.get(), r.representation))));
    const Paths ours = r.paths(r.expected, r.representation);
    EXPECT_EQ(to_hex(r.expected), to_hex(ours.streamed));
    EXPECT_EQ(static_cast<int>(Outcome::done), static_cast<int>(ours.direct));
    EXPECT_TRUE(ours.direct_equal);
    EXPECT_TRUE(ours.stream);
    EXPECT_TRUE(ours.stream_equal);
    // Fast DDS reads the payload and writes the same bytes again.
    EXPECT_EQ(to_hex(r.expected), to_hex(fast_dds_reads(*support, r.expected, r.representation)));
}

INSTANTIATE_TEST_SUITE_P(FixtureShapes, FixturePayloads, ::testing::ValuesIn(rows()),
        [](const ::testing::TestParamInfo<Row>& info)
        {
            return info.param.name;
        });

// The type of a member in Fast DDS's dynamic type of our registered type
// object; null when there is none.
DynamicType::_ref_type member_type(
        TopicDataType& support,
        const char* name)
{
    const DynamicType::_ref_type type = test_registry::dynamic_type_of(support);
    DynamicTypeMember::_ref_type member;
    if (!type || RETCODE_OK != type->get_member_by_name(member, name))
    {
        ADD_FAILURE() << support.get_name() << " has no dynamic type with a member " << name;
        return {};
    }
    MemberDescriptor::_ref_type md {traits<MemberDescriptor>::make_shared()};
    member->get_descriptor(md);
    return md->type();
}

// The type object of a two-dimensional array member is one array of both
// bounds, as IDL means it, not an array of arrays.
TEST(FixtureTypeObjects, MultiDimensionalArrayIsOneArrayOfBothBounds)
{
    shapes::MatrixPubSubType support;
    const DynamicType::_ref_type m = member_type(support, "m");
    ASSERT_TRUE(m);
    const TypeDescriptor::_ref_type array = test_dynamic::descriptor_of(m);
    EXPECT_EQ(TK_ARRAY, m->get_kind());
    EXPECT_EQ((BoundSeq{2, 3}), array->bound());
    EXPECT_EQ(TK_INT16, array->element_type()->get_kind());
}

// Collections of types whose names become one once :: is read as _ (a::b_c
// and a_b::c), or once an element's name ends with what reads as a bound
// (a::X_2[3] and a::X[2][3]), each keep their own element and bounds in the
// type objects Fast DDS builds its dynamic types from.
TEST(FixtureTypeObjects, CollectionsKeepTheirOwnElements)
{
    h::SequencesPubSubType sequences;
    h::ArraysPubSubType arrays;
    const struct
    {
        TopicDataType& support;
        const char* member;
        const char* element;
        BoundSeq bounds;        // arrays only
    } cases[] = {
        {sequences, "p", "a::b_c", {}},
        {sequences, "q", "a_b::c", {}},
        {arrays, "r", "a::b_c", {2}},
        {arrays, "s", "a_b::c", {2}},
        {arrays, "u", "a::X_2", {3}},
        {arrays, "v", "a::X", {2, 3}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.member);
        const DynamicType::_ref_type type = member_type(c.support, c.member);
        ASSERT_TRUE(type);
        const TypeDescriptor::_ref_type collection = test_dynamic::descriptor_of(type);
        EXPECT_EQ(c.element, collection->element_type()->get_name().to_string());
        if (!c.bounds.empty())
        {
            EXPECT_EQ(c.bounds, collection->bound());
        }
    }
}

// A structure outside any module is registered under its own name, the
// support class's, and a structure that uses it finds it there.
TEST(FixtureTypeObjects, StructureOutsideAnyModuleUnderItsOwnName)
{
    LoosePubSubType loose;
    const DynamicType::_ref_type type = test_registry::dynamic_type_of(loose);
    ASSERT_TRUE(type);
    EXPECT_EQ("Loose", type->get_name().to_string());
    h::UsesLoosePubSubType uses;
    const DynamicType::_ref_type one = member_type(uses, "one");
    ASSERT_TRUE(one);
    EXPECT_EQ("Loose", one->get_name().to_string());
}

// A boolean byte other than 0 or 1 in a boolean array is refused by the
// direct functions (malformed), by the Fast CDR functions (also for the
// big-endian payloads that only they read) and by Fast DDS; the same payload
// with a 1 there is read by all.
TEST(FixtureBooleanArrays, ByteOtherThanZeroOrOneRefusedEverywhere)
{
    // Switches: uint8 head; boolean flags[3]; boolean grid[2][2].
    const struct
    {
        const char* name;
        const char* encapsulation;
        const char* body;
        bool direct;    // little-endian: read by the direct functions
    } cases[] = {
        {"flags, XCDR1", "00 01 00 00", "07 02 00 01 01 00 01 00", true},
        {"flags, XCDR2", "00 09 00 00 08 00 00 00", "07 02 00 01 01 00 01 00", true},
        {"grid, XCDR1", "00 01 00 00", "07 01 00 01 01 00 ff 00", true},
        {"grid, XCDR2", "00 09 00 00 08 00 00 00", "07 01 00 01 01 00 ff 00", true},
        {"flags, big-endian XCDR1", "00 00 00 00", "07 02 00 01 01 00 01 00", false},
        {"flags, big-endian XCDR2", "00 08 00 00 00 00 00 08", "07 02 00 01 01 00 01 00", false},
        {"grid, big-endian XCDR2", "00 08 00 00 00 00 00 08", "07 01 00 01 01 00 80 00", false},
    };
    shapes::SwitchesPubSubType support;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string good_body = c.body;
        for (const char* bad : {"02", "ff", "80"})
        {
            const size_t at = good_body.find(bad);
            if (at != std::string::npos)
            {
                good_body.replace(at, 2, "01");
            }
        }
        for (const bool good : {false, true})
        {
            SCOPED_TRACE(good ? "with 1" : "as given");
            const Bytes bytes = hex(std::string(c.encapsulation) + (good ? good_body : c.body));
            shapes::Switches direct;
            shapes::Switches stream;
            shapes::Switches sample;
            SerializedPayload_t for_direct;
            SerializedPayload_t for_stream;
            SerializedPayload_t for_support;
            fill(for_direct, bytes);
            fill(for_stream, bytes);
            fill(for_support, bytes);
            EXPECT_EQ(static_cast<int>(!c.direct ? Outcome::not_direct : good ? Outcome::done : Outcome::malformed),
                    static_cast<int>(zs::deserialize_direct(for_direct, direct)));
            EXPECT_EQ(good, zs::deserialize_stream(for_stream, stream));
            EXPECT_EQ(good, support.deserialize(for_support, &sample));
            EXPECT_EQ(good, !fast_dds_reads(support, bytes, XCDR2_DATA_REPRESENTATION).empty());
            if (good)
            {
                EXPECT_EQ(7, sample.head());
                EXPECT_EQ((std::array<bool, 3>{true, false, true}), sample.flags());
                EXPECT_EQ((std::array<std::array<bool, 2>, 2>{{{true, false}, {true, false}}}), sample.grid());
                EXPECT_EQ(sample, stream);
            }
        }
    }
}

} // namespace
