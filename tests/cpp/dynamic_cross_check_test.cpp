// Our support classes against Fast DDS's DynamicPubSubType, its types built
// from the type objects we register: the same bytes and sizes both ways, for
// values Fast DDS generates for every structure and for chosen samples, and
// the appendable rules on older, newer, cut and mislabelled payloads.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <fastdds/dds/xtypes/dynamic_types/DynamicData.hpp>
#include <fastdds/dds/xtypes/dynamic_types/DynamicDataFactory.hpp>
#include <fastdds/dds/xtypes/dynamic_types/DynamicPubSubType.hpp>
#include <fastdds/dds/xtypes/dynamic_types/DynamicType.hpp>
#include <fastdds/dds/xtypes/dynamic_types/DynamicTypeBuilder.hpp>
#include <fastdds/dds/xtypes/dynamic_types/DynamicTypeBuilderFactory.hpp>
#include <fastdds/dds/xtypes/dynamic_types/DynamicTypeMember.hpp>
#include <fastdds/dds/xtypes/dynamic_types/MemberDescriptor.hpp>
#include <fastdds/dds/xtypes/dynamic_types/TypeDescriptor.hpp>

#include <zandrel_dds_msgs/Shapes/ShapesCdrDirect.hpp>
#include <zandrel_dds_msgs/Shapes/ShapesPubSubTypes.hpp>
#include <zandrel_dds_msgs/runtime/support_type.hpp>

#include "algorithm_samples.hpp"
#include "delivered_samples.hpp"
#include "dynamic_values.hpp"
#include "fixture_structures.hpp"
#include "payload_helpers.hpp"
#include "sample_builders.hpp"
#include "structure_types.hpp"
#include "type_registry.hpp"

namespace {

// -- every structure, with values generated from its type object -----------------

using namespace eprosima::fastdds::dds;
using eprosima::fastdds::rtps::SerializedPayload_t;
using namespace test_payloads;
using namespace test_dynamic;
using test_types::test_name;

// One test parameter of DynamicCrossCheck, with the C++ type erased: the functions are bound to
// one generated support class in subject(), so a single fixture can run over structures whose
// classes have nothing in common. Each call of `support` gives a new support object that the
// caller owns.
struct Subject
{
    std::string name;
    std::function<std::unique_ptr<TopicDataType>()> support;
    // What the direct functions alone read from a payload, written again by
    // the Fast CDR functions; empty when they leave the payload to those.
    std::function<Bytes(const Bytes&, DataRepresentationId_t)> direct_read;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of Subject. Without it a failing parameter would be printed as the raw bytes of the struct.
void PrintTo(
        const Subject& subject,
        std::ostream* os)
{
    *os << subject.name;
}

// Decodes with the direct functions and encodes the sample with the stream functions, so that the
// result can be compared as bytes with what another reader made of the same payload. A successful
// result holds at least the encapsulation header, so an empty one can stand for "the direct
// functions did not finish".
template<class T>
Bytes direct_read(
        const Bytes& bytes,
        DataRepresentationId_t representation)
{
    namespace zs = zandrel_dds_msgs::support;
    SerializedPayload_t payload;
    fill(payload, bytes);
    T sample;
    // Any outcome other than `done` ends here with empty bytes. The caller decides whether that is
    // acceptable: ReadsNewerVersionsOfNestedStructures accepts it for nested structures of fixed
    // size, while the other tests compare the result with real bytes and so fail on it.
    if (zs::deserialize_direct(payload, sample) != zandrel_dds_msgs::cdr::direct::Outcome::done)
    {
        return {};
    }
    // The payload gets exactly the calculated size, without the margin that dynamic_encoding adds,
    // so the stream functions have to manage with the size that was calculated for this
    // representation. It need not be the representation the bytes came in: ReadsNewerVersions
    // reads XCDR1 here and writes XCDR2.
    SerializedPayload_t again(zs::calculate_serialized_size<T>(&sample, representation));
    EXPECT_TRUE(zs::serialize_stream(sample, again, representation));
    return bytes_of(again);
}

template<class Support>
Subject subject()
{
    // The values follow the field order of Subject. The name goes into a std::string of the
    // Subject within this statement, before the temporary support object is destroyed.
    return {Support().get_name(), new_support<Support>, direct_read<typename Support::type>};
}

std::vector<Subject> subjects()
{
    std::vector<Subject> out;
    // The visitor passes a tag object whose nested `type` names the support class, so the generic
    // lambda is instantiated once per structure. A structure added to that list gets the tests
    // below without a change here.
    test_types::for_each_structure([&out](auto tag)
            {
                out.push_back(subject<typename decltype(tag)::type>());
            });
    return out;
}

// -- versions of a type -----------------------------------------------------------

// The type with its first `count` members, plus an extra trailing string
// member when `extra` is set; same name, same extensibility.
Type version_of(
        const Type& type,
        uint32_t count,
        bool extra)
{
    // The descriptor brings over the name, kind and extensibility but no members, so the builder
    // starts as an empty structure. With a `count` of 0 and no extra member it stays one, which is
    // the shortest older version that XCDR2 can express.
    TypeDescriptor::_ref_type descriptor = descriptor_of(type);
    DynamicTypeBuilder::_ref_type builder = DynamicTypeBuilderFactory::get_instance()->create_type(descriptor);
    // Members go in by index, in declaration order, because that is the order in which they are
    // encoded. `count` must not exceed the member count of the type; the callers pass at most that
    // count.
    for (uint32_t i = 0; i < count; ++i)
    {
        DynamicTypeMember::_ref_type member;
        type->get_member_by_index(member, i);
        MemberDescriptor::_ref_type md {traits<MemberDescriptor>::make_shared()};
        member->get_descriptor(md);
        EXPECT_EQ(RETCODE_OK, builder->add_member(md));
    }
    if (extra)
    {
        MemberDescriptor::_ref_type md {traits<MemberDescriptor>::make_shared()};
        md->name("added_later");
        // Taken from the full member count and not from `count`, so the id stays clear of
        // sequentially numbered members: a type with three members has ids 0 to 2 and the extra
        // one gets 13.
        md->id(type->get_member_count() + 10);
        md->type(DynamicTypeBuilderFactory::get_instance()->create_string_type(static_cast<uint32_t>(LENGTH_UNLIMITED))->build());
        EXPECT_EQ(RETCODE_OK, builder->add_member(md));
    }
    return builder->build();
}

// The type with the structure member at `index` of a newer version of its
// own type (an extra trailing string member), as a newer writer nests it.
Type with_newer_member(
        const Type& type,
        uint32_t index)
{
    // Rebuilds the outer structure member by member, since a built type cannot be changed. The
    // members other than the one at `index` are added with their descriptors as they were.
    DynamicTypeBuilder::_ref_type builder = DynamicTypeBuilderFactory::get_instance()->create_type(descriptor_of(type));
    for (uint32_t i = 0; i < type->get_member_count(); ++i)
    {
        DynamicTypeMember::_ref_type member;
        type->get_member_by_index(member, i);
        MemberDescriptor::_ref_type md {traits<MemberDescriptor>::make_shared()};
        member->get_descriptor(md);
        if (i == index)
        {
            // version_of walks the members by index, so it is given the resolved type and not the
            // type as the member declares it.
            const Type nested = resolved(md->type());
            // Just the type in the descriptor is replaced. Name, id and position stay the same, so
            // a reader with the current type still finds the member where it expects it, followed
            // by bytes it has to skip.
            md->type(version_of(nested, nested->get_member_count(), true));
        }
        EXPECT_EQ(RETCODE_OK, builder->add_member(md));
    }
    return builder->build();
}

// -- encoding and decoding ----------------------------------------------------------

// Fast DDS's size and encoding of the values generated from `seed`.
struct DynamicEncoding
{
    // What Fast DDS calculates, not the length of `bytes`. It may be larger than what is written,
    // and the tests compare with it as an upper limit.
    uint32_t size;
    Bytes bytes;
};

// Creates dynamic data, fills it from `seed` and encodes it. The tests rely on equal seeds giving
// equal values, and on a type with members cut off or added at the end getting the same values for
// the members it shares with the full type; that is how they can compare prefixes of payloads.
DynamicEncoding dynamic_encoding(
        const Type& type,
        uint64_t seed,
        DataRepresentationId_t representation)
{
    Data data = DynamicDataFactory::get_instance()->create_data(type);
    Values values(seed);
    fill_values(data, type, values);
    DynamicPubSubType support(type);
    const uint32_t size = support.calculate_serialized_size(&data, representation);
    // The margin of 64 bytes keeps the encoding from depending on the calculated size. That size
    // is returned next to the bytes, so the tests can judge the two separately.
    SerializedPayload_t payload(size + 64);
    EXPECT_TRUE(support.serialize(&data, payload, representation));
    DynamicDataFactory::get_instance()->delete_data(data);
    return {size, bytes_of(payload)};
}

// For the tests that need the bytes but not the calculated size.
Bytes dynamic_encode(
        const Type& type,
        uint64_t seed,
        DataRepresentationId_t representation)
{
    return dynamic_encoding(type, seed, representation).bytes;
}

// What Fast DDS reads from `bytes` with the full type, written again in
// XCDR2; empty when it cannot read them. With `defaults`, the members from
// index `kept` on are taken from what Fast DDS reads there instead: the type
// object carries no @default values, so those come from our default sample.
Bytes dynamic_reads(
        const Type& type,
        const Bytes& bytes,
        const Bytes& defaults = {},
        uint32_t kept = 0)
{
    DynamicPubSubType support(type);
    SerializedPayload_t payload;
    fill(payload, bytes);
    Data data = DynamicDataFactory::get_instance()->create_data(type);
    Bytes out;
    // A refused payload skips the whole block and leaves `out` empty. The data object is deleted
    // after the block, so both outcomes pass through the same cleanup.
    if (support.deserialize(payload, &data))
    {
        if (!defaults.empty())
        {
            SerializedPayload_t default_payload;
            fill(default_payload, defaults);
            Data default_data = DynamicDataFactory::get_instance()->create_data(type);
            EXPECT_TRUE(support.deserialize(default_payload, &default_data));
            // With a `kept` of 2 and four members, the members at index 2 and 3 are replaced and
            // those at 0 and 1 keep what was read from the payload. Without this step Fast DDS's
            // zeros would be compared with our @default values.
            for (uint32_t i = kept; i < type->get_member_count(); ++i)
            {
                DynamicTypeMember::_ref_type member;
                type->get_member_by_index(member, i);
                Data value;
                // The same pair of calls moves a member whatever its kind, so a number, a string
                // and a nested structure need no cases of their own.
                EXPECT_EQ(RETCODE_OK, default_data->get_complex_value(value, member->get_id()));
                EXPECT_EQ(RETCODE_OK, data->set_complex_value(member->get_id(), value));
            }
            DynamicDataFactory::get_instance()->delete_data(default_data);
        }
        // The output is XCDR2 even when the input was XCDR1. That gives a common form in which two
        // readers of one payload, or one reader of two representations, can be compared byte by
        // byte.
        SerializedPayload_t again(support.calculate_serialized_size(&data, XCDR2) + 64);
        EXPECT_TRUE(support.serialize(&data, again, XCDR2));
        out = bytes_of(again);
    }
    DynamicDataFactory::get_instance()->delete_data(data);
    return out;
}

// Our support class with a sample that held other values before.
class Ours
{
public:

    // The support object must exist before the sample, which it creates and later deletes. The
    // deleter captures `this`, so the object has to stay where it was constructed; the tests hold
    // it as a local variable and do not move it.
    Ours(
            const Subject& subject,
            const Type& type)
        : support_(subject.support())
        , sample_(support_->create_data(), [this](void* p)
                {
                    support_->delete_data(p);
                })
    {
        // Seed 99 is used by none of the tests, so the sample starts with values that differ from
        // both the defaults and the values to come. A member that a later read fails to set or
        // reset then shows up as a difference in the bytes.
        EXPECT_TRUE(read(dynamic_encode(type, 99, XCDR2)));
    }

    // Decodes into the same sample on each call and returns false when the support class refuses
    // the payload. What the sample holds after a refusal is not looked at: the tests write it
    // again only after a successful read.
    bool read(
            const Bytes& bytes)
    {
        SerializedPayload_t payload;
        fill(payload, bytes);
        return support_->deserialize(payload, sample_.get());
    }

    Bytes write(
            DataRepresentationId_t representation)
    {
        // The payload is reserved at exactly the calculated size. A size that is too small would
        // have to show as a failed encoding or in the length check below, and one that is too
        // large in the comparison with size() in ReadsAndWritesFastDdsBytes.
        const uint32_t size = support_->calculate_serialized_size(sample_.get(), representation);
        SerializedPayload_t payload(size);
        EXPECT_TRUE(support_->serialize(sample_.get(), payload, representation));
        EXPECT_LE(payload.length, size);
        return bytes_of(payload);
    }

    uint32_t size(
            DataRepresentationId_t representation)
    {
        return support_->calculate_serialized_size(sample_.get(), representation);
    }

    // A default-constructed sample, in XCDR2.
    Bytes defaults()
    {
        // A separate sample is needed because `sample_` holds generated values from the
        // constructor on. The bytes are taken before the fresh sample is deleted.
        void* fresh = support_->create_data();
        const Bytes out = encode(*support_, fresh, XCDR2);
        support_->delete_data(fresh);
        return out;
    }

    // What we read from `bytes`, written again in XCDR2; empty when we
    // cannot read them.
    Bytes reads(
            const Bytes& bytes)
    {
        // The empty result cannot be mistaken for a successful one, because even a structure
        // without data is written with its 4-byte encapsulation header.
        return read(bytes) ? write(XCDR2) : Bytes();
    }

private:

    // Declared before `sample_` on purpose: members are destroyed in reverse order, so the
    // sample's deleter still finds the support object it calls. Swapping the two would break both
    // construction and destruction.
    std::unique_ptr<TopicDataType> support_;
    std::shared_ptr<void> sample_;
};

// Takes the payload by value and returns the changed copy, so the caller's original can be used
// again. The payload must have at least 8 bytes: 4 of encapsulation header, then the 4 that are
// overwritten here.
Bytes with_dheader(
        Bytes bytes,
        uint32_t dheader)
{
    for (int i = 0; i < 4; ++i)
    {
        // Least significant byte first, as in a little-endian payload: a DHEADER of 258 (0x0102)
        // gives the bytes 02 01 00 00 at offsets 4 to 7.
        bytes[4 + i] = static_cast<uint8_t>(dheader >> (8 * i));
    }
    return bytes;
}

// Holds what the tests share for one structure: its dynamic type, built from the registered type
// object, and its member count. Each test creates its own Ours from them, so no sample survives
// from one test to the next.
class DynamicCrossCheck : public ::testing::TestWithParam<Subject>
{
protected:

    void SetUp() override
    {
        std::unique_ptr<TopicDataType> support = GetParam().support();
        type_ = test_registry::dynamic_type_of(*support);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use
        // `type_` without checking it. The support object above is needed for the lookup alone and
        // goes away at the end of SetUp.
        ASSERT_TRUE(type_) << GetParam().name;
        count_ = type_->get_member_count();
    }

    Type type_;
    // The number of top-level members in the current version. As an argument of version_of it
    // means the complete type; smaller values mean older versions.
    uint32_t count_ {0};
};

TEST_P(DynamicCrossCheck, ReadsAndWritesFastDdsBytes)
{
    // One sample serves all twelve rounds, six seeds in two representations. Sequences and strings
    // therefore shrink and grow between reads, and leftovers of the previous round would show in
    // the bytes written.
    Ours ours(GetParam(), type_);
    for (uint64_t seed : {1, 2, 3, 4, 5, 6})
    {
        for (DataRepresentationId_t representation : {XCDR1, XCDR2})
        {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", representation " + std::to_string(representation));
            const Bytes theirs = dynamic_encode(type_, seed, representation);
            // Fatal, because the checks after it write the sample again and would otherwise
            // compare values left from an earlier round.
            ASSERT_TRUE(ours.read(theirs));
            EXPECT_EQ(to_hex(theirs), to_hex(ours.write(representation)));
            // The direct functions have to handle these payloads themselves. If they left one to
            // the Fast CDR functions, direct_read would return empty bytes and the comparison
            // would fail.
            EXPECT_EQ(to_hex(theirs), to_hex(GetParam().direct_read(theirs, representation)));
            // Fast DDS's size may exceed what it writes (it counts the alignment
            // of an empty sequence of doubles in XCDR1); ours is what is written.
            EXPECT_EQ(theirs.size(), ours.size(representation));
            // Together with the check before it this puts our size between the two of Fast DDS:
            // equal to the bytes written and at most the size it calculates.
            EXPECT_LE(ours.size(representation), dynamic_encoding(type_, seed, representation).size);
            EXPECT_EQ(to_hex(dynamic_reads(type_, theirs)), to_hex(ours.write(XCDR2)));
        }
    }
}

// An older version's payload: its members decode, the rest take their
// defaults (also over a sample that held values); Fast DDS agrees.
TEST_P(DynamicCrossCheck, ReadsOlderVersions)
{
    Ours ours(GetParam(), type_);
    // Taken once, before the loops. These bytes supply the expected values of the members that the
    // older payloads lack.
    const Bytes defaults = ours.defaults();
    for (DataRepresentationId_t representation : {XCDR1, XCDR2})
    {
        // XCDR1 has no delimiter: at least the first member is there.
        for (uint32_t kept = representation == XCDR1 ? 1 : 0; kept < count_; ++kept)
        {
            SCOPED_TRACE(std::to_string(kept) + " members, representation " + std::to_string(representation));
            // For a type with three members this gives five payloads: versions with 1 and 2
            // members in XCDR1, and with 0, 1 and 2 members in XCDR2. A type with a single member
            // has no older version to test in XCDR1.
            const Bytes older = dynamic_encode(version_of(type_, kept, false), 7, representation);
            const Bytes expected = dynamic_reads(type_, older, defaults, kept);
            // Fatal, since an empty expectation would say nothing about our reader: it would mean
            // that the reference could not decode the payload.
            ASSERT_FALSE(expected.empty()) << "Fast DDS reads the older version";
            ASSERT_TRUE(ours.read(older));
            EXPECT_EQ(to_hex(expected), to_hex(ours.write(XCDR2)));
            ASSERT_TRUE(ours.read(dynamic_encode(type_, 8, representation)));    // values again
        }
    }
}

// A newer version's extra trailing member is skipped.
TEST_P(DynamicCrossCheck, ReadsNewerVersions)
{
    Ours ours(GetParam(), type_);
    for (DataRepresentationId_t representation : {XCDR1, XCDR2})
    {
        SCOPED_TRACE(representation);
        const Bytes newer = dynamic_encode(version_of(type_, count_, true), 11, representation);
        // The expectation is built without reading anything. The extra member comes last, so seed
        // 11 gives the members before it the same values in the full type, and a correct reader
        // must arrive at exactly these bytes.
        const Bytes expected = dynamic_encode(type_, 11, XCDR2);
        // Checks the reference first: if Fast DDS did not skip the extra member itself, the
        // agreement asked for below would prove little.
        EXPECT_EQ(to_hex(expected), to_hex(dynamic_reads(type_, newer)));
        ASSERT_TRUE(ours.read(newer));
        EXPECT_EQ(to_hex(expected), to_hex(ours.write(XCDR2)));
        // In XCDR2 the DHEADER tells how far to skip, while in XCDR1 the surplus simply lies after
        // the last known member. The direct functions have to accept both, and their result is
        // written in XCDR2 to match the expectation.
        EXPECT_EQ(to_hex(expected), to_hex(GetParam().direct_read(newer, XCDR2)));
    }
}

// Whether every value of the type has the same size.
bool fixed_size(
        const Type& declared)
{
    const Type type = resolved(declared);
    // Kinds without a case count as fixed, which suits numbers, booleans and the like. A kind with
    // a variable length has to be listed with strings and sequences when a structure starts to use
    // it.
    switch (type->get_kind())
    {
        case TK_STRING8:
        case TK_SEQUENCE:
            return false;
        case TK_ARRAY:
            // The number of elements of an array belongs to its type, so the answer depends on the
            // element alone: an array of 7 doubles has a fixed size, an array of strings has not.
            return fixed_size(descriptor_of(type)->element_type());
        case TK_STRUCTURE:
            // A single variable member at any depth makes the structure variable, and the search
            // stops at the first one. A structure without members is fixed.
            for (uint32_t i = 0; i < type->get_member_count(); ++i)
            {
                DynamicTypeMember::_ref_type member;
                type->get_member_by_index(member, i);
                MemberDescriptor::_ref_type md {traits<MemberDescriptor>::make_shared()};
                member->get_descriptor(md);
                if (!fixed_size(md->type()))
                {
                    return false;
                }
            }
            return true;
        default:
            return true;
    }
}

// A nested structure of a newer version (XCDR2): its extra member, whatever
// its length, is skipped, and the members after it are read where they
// start. The direct functions read these payloads too, except where the
// nested structure has a fixed size: they expect its DHEADER to say that size
// and leave a newer one to the Fast CDR functions.
TEST_P(DynamicCrossCheck, ReadsNewerVersionsOfNestedStructures)
{
    Ours ours(GetParam(), type_);
    for (uint32_t index = 0; index < count_; ++index)
    {
        DynamicTypeMember::_ref_type member;
        type_->get_member_by_index(member, index);
        MemberDescriptor::_ref_type md {traits<MemberDescriptor>::make_shared()};
        member->get_descriptor(md);
        // Structures held directly as members are covered here; sequences and arrays of structures
        // are passed over. For a type without such a member the test passes without comparing
        // anything.
        if (resolved(md->type())->get_kind() != TK_STRUCTURE)
        {
            continue;
        }
        const Type newer_type = with_newer_member(type_, index);
        for (uint64_t seed : {21, 22, 23, 24, 25})
        {
            SCOPED_TRACE(std::string(md->name().c_str()) + ", seed " + std::to_string(seed));
            const Bytes newer = dynamic_encode(newer_type, seed, XCDR2);
            // The expectation comes from the payload itself and not from a second encoding with
            // the same seed. The extra string sits in the middle of the data, so the values
            // generated after it need not be those that the current type would get.
            const Bytes expected = dynamic_reads(type_, newer);
            ASSERT_FALSE(expected.empty()) << "Fast DDS reads the newer nested version";
            ASSERT_TRUE(ours.read(newer));
            EXPECT_EQ(to_hex(expected), to_hex(ours.write(XCDR2)));
            const Bytes direct = GetParam().direct_read(newer, XCDR2);
            // An empty result is tolerated for a nested structure of fixed size and for no other.
            // When the direct functions do return something, it has to be right in both cases.
            if (!direct.empty() || !fixed_size(md->type()))
            {
                EXPECT_EQ(to_hex(expected), to_hex(direct));
            }
        }
    }
}

// XCDR1 data cut short: at the end of a top-level member it is an older
// version; whatever we read, Fast DDS reads too, and it is exactly the bytes
// that are there. (We refuse more: data that ends inside a sequence, and a
// payload without even the first member.)
TEST_P(DynamicCrossCheck, Xcdr1TruncationsDecodeOnlyWhereFastDdsDoes)
{
    Ours ours(GetParam(), type_);
    std::set<size_t> boundaries;
    // Starts at 1, as a cut before the first member is no older version in XCDR1, and goes up to
    // the full count, so the uncut payload is among the lengths that must be readable.
    for (uint32_t kept = 1; kept <= count_; ++kept)
    {
        // Each prefix of the members, encoded with the seed of the full payload, gives the length
        // at which that prefix ends there. This works because the shorter version holds the same
        // leading values.
        boundaries.insert(dynamic_encode(version_of(type_, kept, false), 3, XCDR1).size());
    }
    const Bytes full = dynamic_encode(type_, 3, XCDR1);
    // Tries every length, from no bytes at all, through cuts inside the encapsulation header, to
    // the complete payload. Lengths that are no boundary may be accepted or refused; if accepted,
    // they must pass the checks under `read`.
    for (size_t length = 0; length <= full.size(); ++length)
    {
        SCOPED_TRACE("length " + std::to_string(length));
        const Bytes cut(full.begin(), full.begin() + length);
        const bool read = ours.read(cut);
        if (boundaries.count(length))
        {
            EXPECT_TRUE(read) << "an older version ends here";
        }
        if (read)
        {
            // What is there was read (the rest holds defaults, some of them
            // @default values that Fast DDS does not know).
            EXPECT_FALSE(dynamic_reads(type_, cut).empty());
            const Bytes again = ours.write(XCDR1);
            // Fatal because the next line takes `length` bytes from `again`; a shorter result
            // would put the end of that range outside the vector.
            ASSERT_GE(again.size(), length);
            // Compares the bytes that were present, header included. What follows them in `again`
            // comes from defaults and is not compared, so a member that was cut off cannot cause a
            // mismatch.
            EXPECT_EQ(to_hex(cut), to_hex(Bytes(again.begin(), again.begin() + length)));
        }
    }
}

// XCDR2 with the structure's DHEADER changed: it may end at a member boundary
// (an older version, the data cut there too), or run past the members with
// more data behind (a newer version); anything else fails.
TEST_P(DynamicCrossCheck, Xcdr2DheaderMustEndAtAMember)
{
    Ours ours(GetParam(), type_);
    std::set<uint32_t> boundaries;
    for (uint32_t kept = 0; kept <= count_; ++kept)
    {
        // The 8 bytes taken off are the encapsulation header and the DHEADER, 4 each, leaving the
        // length that a DHEADER states. The version without members gives 0, so an empty body
        // counts as a boundary.
        boundaries.insert(static_cast<uint32_t>(dynamic_encode(version_of(type_, kept, false), 5, XCDR2).size() - 8));
    }
    const Bytes full = dynamic_encode(type_, 5, XCDR2);
    const uint32_t actual = static_cast<uint32_t>(full.size() - 8);
    // Runs in steps of one byte to 12 past the real length. With 20 bytes of members it tries 0 to
    // 32, so it meets the boundaries, the positions inside members, and longer bodies whose
    // surplus is no multiple of 4.
    for (uint32_t dheader = 0; dheader <= actual + 12; ++dheader)
    {
        SCOPED_TRACE("DHEADER " + std::to_string(dheader) + " of " + std::to_string(actual));
        // The data ends with the DHEADER, or the payload keeps all of it (and
        // zeros after it for a longer DHEADER).
        Bytes cut = with_dheader(full, dheader);
        // Makes the payload end where the DHEADER says: a smaller DHEADER cuts data off, a larger
        // one gets zeros appended.
        cut.resize(8 + dheader, 0);
        Bytes kept = with_dheader(full, dheader);
        // Here the length can grow but not shrink. With a smaller DHEADER the old data stays
        // behind the stated end, and the reader must not take it for members.
        kept.resize(std::max<size_t>(kept.size(), 8 + dheader), 0);
        for (const Bytes& payload : {cut, kept})
        {
            const Bytes read = ours.reads(payload);
            // From `actual` on, the members are complete and the surplus is skipped like that of a
            // newer version. Below it, the DHEADER has to match the end of one of the older
            // versions.
            const bool valid = boundaries.count(dheader) || dheader >= actual;
            EXPECT_EQ(valid, !read.empty());
            if (!read.empty())
            {
                EXPECT_FALSE(dynamic_reads(type_, payload).empty());
                // Limits the comparison to bytes that were inside the stated body and belong to
                // real members. For 20 bytes of members, a DHEADER of 12 compares 12 bytes and one
                // of 32 compares 20. The first 8 bytes are left out, since writing the sample
                // again produces a new DHEADER.
                const size_t body = std::min(dheader, actual);
                ASSERT_GE(read.size(), 8 + body);
                EXPECT_EQ(to_hex(Bytes(full.begin() + 8, full.begin() + 8 + body)),
                        to_hex(Bytes(read.begin() + 8, read.begin() + 8 + body)));
            }
        }
        // Beyond the payload: refused.
        Bytes beyond = with_dheader(full, dheader);
        // Leaves the payload at least one byte short of what the DHEADER claims. With 20 bytes of
        // members (28 in total), a DHEADER of 12 gives min(28, 20) - 1 = 19 bytes, and one of 32
        // gives min(28, 40) - 1 = 27. A DHEADER of 0 claims no data, so nothing can be missing and
        // the check is skipped.
        beyond.resize(std::min<size_t>(beyond.size(), 8 + dheader) - (dheader ? 1 : 0));
        if (dheader > 0)
        {
            EXPECT_TRUE(ours.reads(beyond).empty());
        }
    }
}

// Runs the tests above once per structure. The name function is needed because GoogleTest accepts
// only letters, digits and underscores in a parameter name, and wants the names within one
// instantiation to be unique.
INSTANTIATE_TEST_SUITE_P(AllTypes, DynamicCrossCheck, ::testing::ValuesIn(subjects()),
        [](const ::testing::TestParamInfo<Subject>& info)
        {
            return test_name(info.param.name);
        });

// Every structure of the generator's fixture shapes
// (tests/codegen/fixtures/Shapes.idl), shapes that the package's IDL does not
// have yet among them.
std::vector<Subject> fixture_subjects()
{
    std::vector<Subject> out;
    auto add = [&out](auto tag)
            {
                out.push_back(subject<typename decltype(tag)::type>());
            };
    // Walks a compile-time list of support classes and passes `add` a tag for each, in the same
    // way as for_each_structure does in subjects().
    test_types::ForEach<fixture_structures::Every>::call(add);
    return out;
}

// A second instantiation of the same test bodies. Its prefix keeps the test names apart from those
// of AllTypes, even where both lists contain a structure of the same name.
INSTANTIATE_TEST_SUITE_P(FixtureShapes, DynamicCrossCheck, ::testing::ValuesIn(fixture_subjects()),
        [](const ::testing::TestParamInfo<Subject>& info)
        {
            return test_name(info.param.name);
        });

// -- chosen samples, filled into Fast DDS's dynamic data member by member --------

using namespace delivered;
using namespace test_registry;

MemberId id_of(
        const DynamicData::_ref_type& data,
        const std::string& member)
{
    const MemberId id = data->get_member_id_by_name(member);
    // EXPECT and not ASSERT, because the fatal macros can be used only in functions that return
    // void. The member's name in the message tells which lookup failed, as the callers' own checks
    // show no more than a return code.
    EXPECT_NE(MEMBER_ID_INVALID, id) << member;
    return id;
}

// Fills a nested member in place through a loan.
void nested(
        const DynamicData::_ref_type& data,
        const std::string& member,
        const std::function<void(const DynamicData::_ref_type&)>& fill)
{
    // While the loan is out, `fill` writes into the parent's own member, so nothing has to be
    // copied back. It must be returned before the parent is used as a whole; the fill functions
    // therefore finish one nested member before they start the next.
    DynamicData::_ref_type loan = data->loan_value(id_of(data, member));
    // A fatal failure leaves this helper but not its caller, which goes on with the next member.
    // The test is still reported as failed.
    ASSERT_TRUE(loan) << member;
    fill(loan);
    ASSERT_EQ(RETCODE_OK, data->return_loaned_value(loan));
}

// Appends one element per item to a sequence of structures.
template<class T>
void structures(
        const DynamicData::_ref_type& data,
        const std::string& member,
        const std::vector<T>& items,
        const std::function<void(const DynamicData::_ref_type&, const T&)>& fill)
{
    nested(data, member, [&](const DynamicData::_ref_type& sequence)
            {
                TypeDescriptor::_ref_type descriptor {traits<TypeDescriptor>::make_shared()};
                // The element type is read from the sequence itself, so the caller has to name the
                // member and supply a fill function, but no dynamic type.
                ASSERT_EQ(RETCODE_OK, sequence->type()->get_descriptor(descriptor));
                for (size_t i = 0; i < items.size(); ++i)
                {
                    DynamicData::_ref_type element =
                    DynamicDataFactory::get_instance()->create_data(descriptor->element_type());
                    fill(element, items[i]);
                    // The index serves as the member id of a sequence element. Elements are set in
                    // ascending order from 0, so each one lands directly behind the last.
                    ASSERT_EQ(RETCODE_OK, sequence->set_complex_value(static_cast<MemberId>(i), element));
                }
                // Holds only if the sequence was empty before, as it is in newly created data. It
                // also catches an element that replaced another one instead of extending the
                // sequence.
                EXPECT_EQ(items.size(), sequence->get_item_count());
            });
}

// Like the other fill functions, this copies a sample into dynamic data through the member names
// of the type object. The values thus reach Fast DDS without passing through our encoder, which is
// what makes the later comparison of bytes independent.
void fill_time(
        const DynamicData::_ref_type& data,
        const builtin_interfaces::msg::Time& t)
{
    EXPECT_EQ(RETCODE_OK, data->set_int32_value(id_of(data, "sec"), t.sec()));
    EXPECT_EQ(RETCODE_OK, data->set_uint32_value(id_of(data, "nanosec"), t.nanosec()));
}

// A Time member named "stamp".
void fill_stamp(
        const DynamicData::_ref_type& data,
        const builtin_interfaces::msg::Time& t)
{
    nested(data, "stamp", [&](const DynamicData::_ref_type& stamp)
            {
                fill_time(stamp, t);
            });
}

// Expects `data` to be the header itself, which the Header cases pass directly. Messages that
// contain a header go through fill_header_member, which takes the loan first.
void fill_header(
        const DynamicData::_ref_type& data,
        const std_msgs::msg::Header& header)
{
    fill_stamp(data, header.stamp());
    EXPECT_EQ(RETCODE_OK, data->set_string_value(id_of(data, "frame_id"), header.frame_id()));
}

// A Header member named "header".
void fill_header_member(
        const DynamicData::_ref_type& data,
        const std_msgs::msg::Header& header)
{
    nested(data, "header", [&](const DynamicData::_ref_type& h)
            {
                fill_header(h, header);
            });
}

// The three matrix types differ only in their element type, so the caller passes the one typed
// call as `set_data`. Its return code is checked here together with those of the dimensions.
template<class Matrix, class Setter>
void fill_matrix(
        const DynamicData::_ref_type& data,
        const std::string& member,
        const Matrix& matrix,
        Setter set_data)
{
    nested(data, member, [&](const DynamicData::_ref_type& m)
            {
                EXPECT_EQ(RETCODE_OK, m->set_uint32_value(id_of(m, "rows"), matrix.rows()));
                EXPECT_EQ(RETCODE_OK, m->set_uint32_value(id_of(m, "cols"), matrix.cols()));
                EXPECT_EQ(RETCODE_OK, set_data(m, id_of(m, "data")));
            });
}

// Puts one-byte elements, doubles and booleans one after another, each block behind its own
// dimensions, so that the alignment of a block depends on the length of the data before it.
void fill_surface(
        const DynamicData::_ref_type& data,
        const TactileSensorSurface& s)
{
    EXPECT_EQ(RETCODE_OK, data->set_uint32_value(id_of(data, "sensor_id"), s.sensor_id()));
    EXPECT_EQ(RETCODE_OK, data->set_string_value(id_of(data, "sensor_name"), s.sensor_name()));
    fill_matrix(data, "uint8_data", s.uint8_data(), [&](const DynamicData::_ref_type& m, MemberId id)
            {
                return m->set_uint8_values(id, s.uint8_data().data());
            });
    fill_matrix(data, "double_data", s.double_data(), [&](const DynamicData::_ref_type& m, MemberId id)
            {
                return m->set_float64_values(id, s.double_data().data());
            });
    fill_matrix(data, "boolean_data", s.boolean_data(), [&](const DynamicData::_ref_type& m, MemberId id)
            {
                return m->set_boolean_values(id, s.boolean_data().data());
            });
    EXPECT_EQ(RETCODE_OK, data->set_float32_value(id_of(data, "calibration_factor"), s.calibration_factor()));
    EXPECT_EQ(RETCODE_OK, data->set_float32_value(id_of(data, "threshold_value"), s.threshold_value()));
}

template<class SensorData>
void fill_sensor_data(
        const DynamicData::_ref_type& data,
        const SensorData& g)
{
    fill_header_member(data, g.header());
    // The template argument is written out because `fill` is a std::function parameter: T cannot
    // be deduced from a plain function passed there.
    structures<TactileSensorSurface>(data, "tactile_sensors", g.tactile_sensors(), fill_surface);
    EXPECT_EQ(RETCODE_OK, data->set_uint32_value(id_of(data, "sensor_count"), g.sensor_count()));
}

template<class Pvat>
void fill_pvat(
        const DynamicData::_ref_type& data,
        const Pvat& p)
{
    const auto set = [&](const char* member, const auto& values)
            {
                // The arrays of the message are copied into a vector, as the dynamic setter takes
                // nothing else. The length comes from the array, so the same code fills the
                // structures with 7 and with 32 values.
                EXPECT_EQ(RETCODE_OK, data->set_float64_values(id_of(data, member),
                        std::vector<double>(values.begin(), values.end()))) << member;
            };
    set("position", p.position());
    set("velocity", p.velocity());
    set("acceleration", p.acceleration());
    set("effort", p.effort());
}

void fill_pcl(
        const DynamicData::_ref_type& data,
        const PCLData& p)
{
    fill_header_member(data, p.header());
    EXPECT_EQ(RETCODE_OK, data->set_uint32_value(id_of(data, "num_of_points"), p.num_of_points()));
    EXPECT_EQ(RETCODE_OK, data->set_float32_values(id_of(data, "positions"), p.positions()));
    EXPECT_EQ(RETCODE_OK, data->set_float32_values(id_of(data, "normals"), p.normals()));
    EXPECT_EQ(RETCODE_OK, data->set_uint8_values(id_of(data, "colors"), p.colors()));
}

void fill_events(
        const DynamicData::_ref_type& data,
        const EventsInfo& e)
{
    structures<zandrel_msgs::msg::BaseEventInfo>(data, "events", e.events(),
            [](const DynamicData::_ref_type& record, const zandrel_msgs::msg::BaseEventInfo& event)
            {
                EXPECT_EQ(RETCODE_OK, record->set_string_value(id_of(record, "text_1"), event.text_1()));
                EXPECT_EQ(RETCODE_OK, record->set_string_value(id_of(record, "text_2"), event.text_2()));
                EXPECT_EQ(RETCODE_OK, record->set_string_value(id_of(record, "text_3"), event.text_3()));
                EXPECT_EQ(RETCODE_OK, record->set_int64_value(id_of(record, "int_value"), event.int_value()));
            });
}

// Sets several double members by name. A failure names the member, which the line number alone
// would not tell, since one statement serves them all.
void set_doubles(
        const DynamicData::_ref_type& data,
        const std::vector<std::pair<const char*, double>>& members)
{
    for (const auto& m : members)
    {
        EXPECT_EQ(RETCODE_OK, data->set_float64_value(id_of(data, m.first), m.second)) << m.first;
    }
}

void fill_velocity(
        const DynamicData::_ref_type& data,
        const zandrel_msgs::msg::VelocityCmd& v)
{
    fill_header_member(data, v.header());
    set_doubles(data, {{"vx", v.vx()}, {"vy", v.vy()}, {"yaw", v.yaw()}, {"duration", v.duration()}});
}

void fill_pose(
        const DynamicData::_ref_type& data,
        const zandrel_msgs::msg::RobotStandPoseCmd& p)
{
    fill_header_member(data, p.header());
    set_doubles(data, {{"delta_z", p.delta_z()}, {"delta_pitch", p.delta_pitch()}, {"delta_yaw", p.delta_yaw()}});
}

void fill_source(
        const DynamicData::_ref_type& data,
        const zandrel_msgs::msg::VelocitySourceCmd& c)
{
    fill_header_member(data, c.header());
    EXPECT_EQ(RETCODE_OK, data->set_uint8_value(id_of(data, "desired_source"), c.desired_source()));
}

// Shared by the whole-body and upper-body commands, whose classes are unrelated but have the same
// accessors.
template<class StateChange>
void fill_state_change(
        const DynamicData::_ref_type& data,
        const StateChange& c)
{
    fill_header_member(data, c.header());
    EXPECT_EQ(RETCODE_OK, data->set_uint8_value(id_of(data, "desired_state"), c.desired_state()));
}

// Both nested commands carry a header of their own, so together with the outer one three headers
// of different lengths shift the alignment of the doubles that follow.
void fill_locomotion(
        const DynamicData::_ref_type& data,
        const zandrel_msgs::msg::LocomotionCmd& l)
{
    fill_header_member(data, l.header());
    nested(data, "vel", [&](const DynamicData::_ref_type& vel)
            {
                fill_velocity(vel, l.vel());
            });
    nested(data, "pose", [&](const DynamicData::_ref_type& pose)
            {
                fill_pose(pose, l.pose());
            });
}

// Commands whose doubles follow a 15-byte header: they are padded to 8 in
// XCDR1 and to 4 in XCDR2.
zandrel_msgs::msg::VelocityCmd velocity_example()
{
    zandrel_msgs::msg::VelocityCmd v;
    // In XCDR1 this header takes 4 + 4 bytes for the time, 4 for the string length and 3 for "ab"
    // with its terminating zero. That is 15, so one byte of padding precedes the first double.
    v.header(test_samples::make_header(1, 2, "ab"));
    v.vx(0.5);
    v.vy(-1.25);
    // Too small for a 32-bit float, where it would become zero. A conversion through float
    // anywhere on the way would therefore change the bytes.
    v.yaw(3.0e-300);
    v.duration(0.0);
    return v;
}

zandrel_msgs::msg::RobotStandPoseCmd pose_example()
{
    zandrel_msgs::msg::RobotStandPoseCmd p;
    // One letter more than in velocity_example: the header takes 16 bytes in XCDR1 and the first
    // double follows without padding.
    p.header(test_samples::make_header(-7, 8, "abc"));
    // Negative zero compares equal to zero, so a lost sign would escape a comparison of values.
    // The comparison of bytes sees it.
    p.delta_z(-0.0);
    p.delta_pitch(1e10);
    p.delta_yaw(-2.5);
    return p;
}

// The accessor names are overloaded for reading and writing; the parameter type `void
// (Command::*)(uint8_t)` selects the setter and lets Command be deduced from it.
template<class Command>
Command code_example(
        void (Command::* set)(uint8_t),
        uint8_t value)
{
    Command c;
    c.header(test_samples::make_header(3, 4, "base_link"));
    (c.*set)(value);
    return c;
}

zandrel_msgs::msg::LocomotionCmd locomotion_example()
{
    zandrel_msgs::msg::LocomotionCmd l;
    // One non-ASCII letter in UTF-8. CDR string lengths count bytes, so the string has a length of
    // 3 with its terminating zero and not 2.
    l.header(test_samples::make_header(5, 6, "\xc3\xbc"));
    l.vel(velocity_example());
    l.pose(pose_example());
    return l;
}

void fill_uuid(
        const DynamicData::_ref_type& data,
        const unique_identifier_msgs::msg::UUID& u)
{
    // The identifier is an array of fixed length in the message, copied to a vector because the
    // dynamic setter asks for one.
    EXPECT_EQ(RETCODE_OK, data->set_uint8_values(id_of(data, "uuid"),
            std::vector<uint8_t>(u.uuid().begin(), u.uuid().end())));
}

void fill_goal_info(
        const DynamicData::_ref_type& data,
        const action_msgs::msg::GoalInfo& g)
{
    nested(data, "goal_id", [&](const DynamicData::_ref_type& id)
            {
                fill_uuid(id, g.goal_id());
            });
    fill_stamp(data, g.stamp());
}

// Goes down one structure at a time: the status loans its goal_info, which loans its goal_id and
// then its stamp. The same function fills a top-level status, the elements of a status list and
// the status inside a response.
void fill_goal_status(
        const DynamicData::_ref_type& data,
        const action_msgs::msg::GoalStatus& s)
{
    nested(data, "goal_info", [&](const DynamicData::_ref_type& info)
            {
                fill_goal_info(info, s.goal_info());
            });
    EXPECT_EQ(RETCODE_OK, data->set_int8_value(id_of(data, "status"), s.status()));
}

void fill_goal_status_array(
        const DynamicData::_ref_type& data,
        const action_msgs::msg::GoalStatusArray& a)
{
    structures<action_msgs::msg::GoalStatus>(data, "status_list", a.status_list(), fill_goal_status);
}

void fill_action_request(
        const DynamicData::_ref_type& data,
        const zandrel_msgs::srv::GetCurrentAction_Request& q)
{
    EXPECT_EQ(RETCODE_OK, data->set_boolean_value(id_of(data, "dummy"), q.dummy()));
}

void fill_action_response(
        const DynamicData::_ref_type& data,
        const zandrel_msgs::srv::GetCurrentAction_Response& r)
{
    EXPECT_EQ(RETCODE_OK, data->set_boolean_value(id_of(data, "success"), r.success()));
    EXPECT_EQ(RETCODE_OK, data->set_string_value(id_of(data, "action_name"), r.action_name()));
    nested(data, "goal_status", [&](const DynamicData::_ref_type& status)
            {
                fill_goal_status(status, r.goal_status());
            });
    EXPECT_EQ(RETCODE_OK, data->set_string_value(id_of(data, "status_description"), r.status_description()));
}

// A goal status whose identifier counts up from `first`; the int8 status
// and the 16 bytes sit between 4-byte members, so padding shows.
action_msgs::msg::GoalStatus goal_status_example(
        uint8_t first,
        int8_t status)
{
    action_msgs::msg::GoalStatus s;
    for (size_t i = 0; i < 16; ++i)
    {
        // The cast wraps at 256, so any `first` is allowed: 240 gives 240 to 255, and 250 gives
        // 250 to 255 followed by 0 to 9.
        s.goal_info().goal_id().uuid()[i] = static_cast<uint8_t>(first + i);
    }
    // A time before the epoch with the largest nanosecond count below a full second, so the sign
    // of the seconds and all the bytes of the nanoseconds matter.
    s.goal_info().stamp(test_samples::make_time(-3, 999999999));
    s.status(status);
    return s;
}

action_msgs::msg::GoalStatusArray goal_status_array_example()
{
    action_msgs::msg::GoalStatusArray a;
    // The lowest and highest int8 status, then zero. Three elements are needed to show padding
    // between them: in XCDR1 the first takes bytes 4 to 28, so the second identifier starts at 29,
    // ends at 45, and the stamp behind it has to move to 48.
    a.status_list({goal_status_example(0, -128), goal_status_example(240, 127), goal_status_example(7, 0)});
    return a;
}

zandrel_msgs::srv::GetCurrentAction_Request action_request_example()
{
    zandrel_msgs::srv::GetCurrentAction_Request q;
    q.dummy(true);
    return q;
}

zandrel_msgs::srv::GetCurrentAction_Response action_response_example()
{
    zandrel_msgs::srv::GetCurrentAction_Response r;
    r.success(true);
    // Four letters in five bytes of UTF-8. The escape ends at "l" because that is no hexadecimal
    // digit; a letter from a to f in its place would be read as part of it.
    r.action_name("w\xc3\xa4lk");
    r.goal_status(goal_status_example(100, 4));
    r.status_description("x");
    return r;
}

// The three sequences hold plain values, so each is set in one call. Sequences of structures need
// the element-by-element way of structures().
void fill_base_data(
        const DynamicData::_ref_type& data,
        const std_msgs::msg::BaseDataType& d)
{
    EXPECT_EQ(RETCODE_OK, data->set_int32_values(id_of(data, "arg_int"), d.arg_int()));
    EXPECT_EQ(RETCODE_OK, data->set_float64_values(id_of(data, "arg_double"), d.arg_double()));
    EXPECT_EQ(RETCODE_OK, data->set_string_values(id_of(data, "arg_string"), d.arg_string()));
}

// Takes the member name because the same element type appears under two names, "ex_data" in the
// states and "input_args" in fill_algorithm_cmd.
void fill_extra(
        const DynamicData::_ref_type& data,
        const char* member,
        const std::vector<std_msgs::msg::BaseDataType>& items)
{
    structures<std_msgs::msg::BaseDataType>(data, member, items, fill_base_data);
}

// The 3-D poses and twists of both families: two double sequences.
void fill_two_sequences(
        const DynamicData::_ref_type& data,
        const char* first,
        const std::vector<double>& first_values,
        const char* second,
        const std::vector<double>& second_values)
{
    EXPECT_EQ(RETCODE_OK, data->set_float64_values(id_of(data, first), first_values));
    EXPECT_EQ(RETCODE_OK, data->set_float64_values(id_of(data, second), second_values));
}

template<class Pose>
void fill_pose3d(
        const DynamicData::_ref_type& data,
        const Pose& p)
{
    fill_two_sequences(data, "position", p.position(), "orientation", p.orientation());
}

template<class Twist>
void fill_twist3d(
        const DynamicData::_ref_type& data,
        const Twist& t)
{
    fill_two_sequences(data, "linear", t.linear(), "angular", t.angular());
}

// Used for the state and the command alike, and also per element in fill_path, where each pose
// brings its own header and its own extra data.
template<class Pose>
void fill_pose2d(
        const DynamicData::_ref_type& data,
        const Pose& p)
{
    fill_header_member(data, p.header());
    set_doubles(data, {{"x", p.x()}, {"y", p.y()}, {"theta_yaw", p.theta_yaw()}});
    fill_extra(data, "ex_data", p.ex_data());
}

void fill_path(
        const DynamicData::_ref_type& data,
        const zandrel_msgs::msg::Navigation2DPath& p)
{
    fill_header_member(data, p.header());
    // The template arguments are written out on both sides: for `structures` because a function
    // cannot be deduced through std::function, and for fill_pose2d to pick the instantiation that
    // matches the elements.
    structures<zandrel_msgs::msg::NavigationPose2DState>(data, "poses", p.poses(),
            fill_pose2d<zandrel_msgs::msg::NavigationPose2DState>);
    fill_extra(data, "ex_data", p.ex_data());
}

void fill_odometry(
        const DynamicData::_ref_type& data,
        const zandrel_msgs::msg::NavigationOdometry& o)
{
    fill_header_member(data, o.header());
    nested(data, "pose", [&](const DynamicData::_ref_type& pose)
            {
                fill_pose3d(pose, o.pose());
            });
    nested(data, "twist", [&](const DynamicData::_ref_type& twist)
            {
                fill_twist3d(twist, o.twist());
            });
    EXPECT_EQ(RETCODE_OK, data->set_float64_values(id_of(data, "covariance"), o.covariance()));
    fill_extra(data, "ex_data", o.ex_data());
}

// The one filler with a sequence of int8. It stands between the doubles of the pose and the extra
// data, so its length decides the padding of what comes after it.
void fill_map(
        const DynamicData::_ref_type& data,
        const zandrel_msgs::msg::NavigationMapData& m)
{
    fill_header_member(data, m.header());
    EXPECT_EQ(RETCODE_OK, data->set_float64_value(id_of(data, "resolution"), m.resolution()));
    EXPECT_EQ(RETCODE_OK, data->set_uint32_value(id_of(data, "width"), m.width()));
    EXPECT_EQ(RETCODE_OK, data->set_uint32_value(id_of(data, "height"), m.height()));
    nested(data, "pose", [&](const DynamicData::_ref_type& pose)
            {
                fill_pose3d(pose, m.pose());
            });
    EXPECT_EQ(RETCODE_OK, data->set_int8_values(id_of(data, "map_data"), m.map_data()));
    fill_extra(data, "ex_data", m.ex_data());
}

void fill_algorithm_state(
        const DynamicData::_ref_type& data,
        const zandrel_msgs::msg::AlgorithmState& a)
{
    fill_header_member(data, a.header());
    EXPECT_EQ(RETCODE_OK, data->set_string_value(id_of(data, "name"), a.name()));
    EXPECT_EQ(RETCODE_OK, data->set_uint8_value(id_of(data, "group_mask"), a.group_mask()));
    EXPECT_EQ(RETCODE_OK, data->set_uint8_value(id_of(data, "stable_level"), a.stable_level()));
    EXPECT_EQ(RETCODE_OK, data->set_uint8_value(id_of(data, "running_state"), a.running_state()));
    fill_extra(data, "ex_data", a.ex_data());
}

void fill_algorithm_cmd(
        const DynamicData::_ref_type& data,
        const zandrel_msgs::msg::AlgorithmCmd& c)
{
    fill_header_member(data, c.header());
    EXPECT_EQ(RETCODE_OK, data->set_string_value(id_of(data, "name"), c.name()));
    EXPECT_EQ(RETCODE_OK, data->set_uint8_value(id_of(data, "cmd_state"), c.cmd_state()));
    EXPECT_EQ(RETCODE_OK, data->set_uint8_value(id_of(data, "group_mask"), c.group_mask()));
    fill_extra(data, "input_args", c.input_args());
}

// One parameter of ChosenSampleCrossCheck, with the C++ type erased. `sample`, `fill` and `equal`
// belong to the same type and must be set together, which make_case ensures; the void pointers
// given to `equal` have to point to that type.
struct Case
{
    std::string label;
    std::string name;
    std::function<std::unique_ptr<TopicDataType>()> support;
    std::shared_ptr<void> sample;
    std::function<void(const DynamicData::_ref_type&)> fill;
    std::function<bool(const void*, const void*)> equal;
};

void PrintTo(
        const Case& c,
        std::ostream* os)
{
    *os << c.name << " " << c.label;
}

// Support has to be named by the caller, since the other parameters depend on its nested `type`
// and offer nothing to deduce it from. In return the compiler checks that the sample and the fill
// function fit that support class.
template<class Support>
Case make_case(
        const std::string& label,
        typename Support::type sample,
        void (* fill)(const DynamicData::_ref_type&, const typename Support::type&))
{
    using T = typename Support::type;
    // The same object becomes the `sample` that our support class encodes and the source that
    // `fill` copies from, so both encoders work from one set of values. Shared ownership keeps it
    // alive for as long as a copy of the Case exists.
    auto kept = std::make_shared<T>(std::move(sample));
    return {label,
            Support().get_name(),
            new_support<Support>,
            kept,
            [kept, fill](const DynamicData::_ref_type& data)
            {
                fill(data, *kept);
            },
            same_sample<T>};
}

std::vector<Case> cases()
{
    using namespace zandrel_msgs::msg;
    using namespace zandrel_msgs_pod::msg;
    using builtin_interfaces::msg::Time;
    using builtin_interfaces::msg::TimePubSubType;
    using std_msgs::msg::BaseDataType;
    using std_msgs::msg::BaseDataTypePubSubType;
    using std_msgs::msg::Header;
    using std_msgs::msg::HeaderPubSubType;
    using test_samples::make_data;
    using test_samples::make_header;
    using test_samples::make_time;
    // The samples aim at alignment and extremes. For example, the empty doubles after {7} start
    // their count at byte 8 of the XCDR1 body and end at 12; no double follows, so the string
    // count comes at 12, without padding to 16. A label may repeat, but not for the same type,
    // because type and label together form the test's name.
    return {
        make_case<TimePubSubType>("extremes", make_time(INT32_MIN, UINT32_MAX), fill_time),
        make_case<TimePubSubType>("a billion nanoseconds", make_time(-2, 1000000000u), fill_time),
        make_case<HeaderPubSubType>("one letter", make_header(1, 2, "f"), fill_header),
        make_case<HeaderPubSubType>("three letters, no padding", make_header(1, 2, "abc"), fill_header),
        make_case<HeaderPubSubType>("long frame", make_header(-7, 999999999u, std::string(300, 'q')), fill_header),
        make_case<BaseDataTypePubSubType>("padded doubles", test_samples::data_a(), fill_base_data),
        make_case<BaseDataTypePubSubType>("doubles aligned 4 in XCDR2", test_samples::data_b(), fill_base_data),
        make_case<BaseDataTypePubSubType>("empty doubles after an odd count", make_data({7}, {}, {"x"}),
                fill_base_data),
        make_case<BaseDataTypePubSubType>("strings only", make_data({}, {}, {"", "a", "ab", "abc", "abcd"}),
                fill_base_data),
        make_case<TactileSensorSurfacePubSubType>("other", delivered::surface_other(), fill_surface),
        make_case<TactileSensorSurfacePubSubType>("example", delivered::surface_example(), fill_surface),
        make_case<GripperSensorDataPubSubType>("rich", delivered::gripper_rich(),
                fill_sensor_data<GripperSensorData>),
        make_case<BodySensorDataPubSubType>("rich", delivered::body_rich(), fill_sensor_data<BodySensorData>),
        make_case<PvatData__7PubSubType>("rich", delivered::pvat7_rich(), fill_pvat<PvatData__7>),
        make_case<PvatData__32PubSubType>("rich", delivered::pvat32_rich(), fill_pvat<PvatData__32>),
        make_case<PCLDataPubSubType>("rich", delivered::pcl_rich(), fill_pcl),
        make_case<EventsInfoPubSubType>("rich", delivered::events_rich(), fill_events),
        make_case<VelocitySourceCmdPubSubType>("example", code_example(&VelocitySourceCmd::desired_source, 255),
                fill_source),
        make_case<VelocityCmdPubSubType>("example", velocity_example(), fill_velocity),
        make_case<RobotStandPoseCmdPubSubType>("example", pose_example(), fill_pose),
        make_case<WholeBodyFsmStateChangeCmdPubSubType>("example",
            code_example(&WholeBodyFsmStateChangeCmd::desired_state, 7), fill_state_change<WholeBodyFsmStateChangeCmd>),
        make_case<UpperBodyFsmStateChangeCmdPubSubType>("example",
            code_example(&UpperBodyFsmStateChangeCmd::desired_state, 9), fill_state_change<UpperBodyFsmStateChangeCmd>),
        make_case<LocomotionCmdPubSubType>("example", locomotion_example(), fill_locomotion),
        make_case<unique_identifier_msgs::msg::UUIDPubSubType>("example",
                goal_status_example(250, 0).goal_info().goal_id(), fill_uuid),
        make_case<action_msgs::msg::GoalInfoPubSubType>("example", goal_status_example(1, 2).goal_info(),
                fill_goal_info),
        make_case<action_msgs::msg::GoalStatusPubSubType>("example", goal_status_example(200, -1), fill_goal_status),
        make_case<action_msgs::msg::GoalStatusArrayPubSubType>("example", goal_status_array_example(),
                fill_goal_status_array),
        make_case<zandrel_msgs::srv::GetCurrentAction_RequestPubSubType>("example", action_request_example(),
                fill_action_request),
        make_case<zandrel_msgs::srv::GetCurrentAction_ResponsePubSubType>("example", action_response_example(),
                fill_action_response),
        make_case<NavigationPose3DStatePubSubType>("example", algorithm_samples::make_pose3d({1.0, 2.0, 3.0}, {0.5}),
                fill_pose3d<NavigationPose3DState>),
        make_case<NavigationTwist3DStatePubSubType>("example", algorithm_samples::make_twist3d({}, {-0.25, 4.0}),
                fill_twist3d<NavigationTwist3DState>),
        make_case<NavigationPose2DStatePubSubType>("example", algorithm_samples::make_pose2d(1.5, -2.0, 1e-300),
                fill_pose2d<NavigationPose2DState>),
        make_case<Navigation2DPathPubSubType>("example", algorithm_samples::make_path(), fill_path),
        make_case<NavigationOdometryPubSubType>("example", algorithm_samples::make_odometry(), fill_odometry),
        make_case<NavigationMapDataPubSubType>("example", algorithm_samples::make_map(), fill_map),
        make_case<AlgorithmStatePubSubType>("example", algorithm_samples::make_algorithm_state(),
                fill_algorithm_state),
        make_case<AlgorithmCmdPubSubType>("example", algorithm_samples::make_algorithm_cmd(), fill_algorithm_cmd),
        make_case<NavigationPose3DCmdPubSubType>("example", algorithm_samples::make_pose3d_cmd(),
                fill_pose3d<NavigationPose3DCmd>),
        make_case<NavigationTwist3DCmdPubSubType>("example", algorithm_samples::make_twist3d_cmd(),
                fill_twist3d<NavigationTwist3DCmd>),
        make_case<NavigationPose2DCmdPubSubType>("example", algorithm_samples::make_pose2d_cmd(),
                fill_pose2d<NavigationPose2DCmd>),
        // Defaults: zeros, empty strings and empty sequences only.
        make_case<TimePubSubType>("default", Time(), fill_time),
        make_case<HeaderPubSubType>("default", Header(), fill_header),
        make_case<BaseDataTypePubSubType>("default", BaseDataType(), fill_base_data),
        make_case<TactileSensorSurfacePubSubType>("default", TactileSensorSurface(), fill_surface),
        make_case<GripperSensorDataPubSubType>("default", GripperSensorData(), fill_sensor_data<GripperSensorData>),
        make_case<PvatData__7PubSubType>("default", PvatData__7(), fill_pvat<PvatData__7>),
        make_case<PCLDataPubSubType>("default", PCLData(), fill_pcl),
        make_case<EventsInfoPubSubType>("default", EventsInfo(), fill_events),
        make_case<VelocityCmdPubSubType>("default", VelocityCmd(), fill_velocity),
        make_case<LocomotionCmdPubSubType>("default", LocomotionCmd(), fill_locomotion),
        make_case<action_msgs::msg::GoalStatusArrayPubSubType>("default", action_msgs::msg::GoalStatusArray(),
                fill_goal_status_array),
        make_case<zandrel_msgs::srv::GetCurrentAction_ResponsePubSubType>("default",
            zandrel_msgs::srv::GetCurrentAction_Response(), fill_action_response),
        make_case<NavigationOdometryPubSubType>("default", NavigationOdometry(), fill_odometry),
        make_case<NavigationMapDataPubSubType>("default", NavigationMapData(), fill_map),
        make_case<AlgorithmStatePubSubType>("default", AlgorithmState(), fill_algorithm_state),
        make_case<AlgorithmCmdPubSubType>("default", AlgorithmCmd(), fill_algorithm_cmd),
        make_case<NavigationPose2DCmdPubSubType>("default", NavigationPose2DCmd(), fill_pose2d<NavigationPose2DCmd>),
    };
}

// Encodes into a payload of the size the support object calculates, with a
// margin; the encoding must succeed.
Bytes encode_in_calculated_size(
        TopicDataType& support,
        const void* sample,
        DataRepresentationId_t representation)
{
    // The spare 16 bytes let an encoding that is longer than calculated still succeed, so the test
    // can report the difference between the two sizes instead of a bare failure.
    SerializedPayload_t payload(support.calculate_serialized_size(sample, representation) + 16);
    EXPECT_TRUE(support.serialize(sample, payload, representation)) << support.get_name();
    return bytes_of(payload);
}

// Needs no set-up of its own: a Case brings along its sample and the functions for it, and the
// test builds the dynamic type and data itself.
class ChosenSampleCrossCheck : public ::testing::TestWithParam<Case>
{
};

// Fast DDS encodes the same values to the same bytes as we do, reads
// our payload back to its values, and we read its payload back to our sample.
TEST_P(ChosenSampleCrossCheck, FastDdsEncodesAndDecodesLikeUs)
{
    const Case& c = GetParam();
    auto support = c.support();
    DynamicType::_ref_type type = dynamic_type_of(*support);
    ASSERT_TRUE(type);
    // The type object must carry the same name as the support class, or the comparison below would
    // be made against another structure.
    EXPECT_EQ(c.name, type->get_name().to_string());
    // DynamicPubSubType samples are references to DynamicData.
    DynamicData::_ref_type data = DynamicDataFactory::get_instance()->create_data(type);
    // Filled once for both representations. The decoding steps in the loop write to other objects,
    // so the second round starts from the same values as the first.
    c.fill(data);
    DynamicPubSubType dynamic_support(type);

    for (DataRepresentationId_t representation : {XCDR1, XCDR2})
    {
        SCOPED_TRACE(representation);
        const Bytes ours = encode_in_calculated_size(*support, c.sample.get(), representation);
        const Bytes theirs = encode_in_calculated_size(dynamic_support, &data, representation);
        // Fatal, because two empty encodings would compare equal and let the remaining checks pass
        // without data.
        ASSERT_FALSE(ours.empty());
        EXPECT_EQ(to_hex(theirs), to_hex(ours));
        // Ours is what is written; Fast DDS's may count more.
        EXPECT_EQ(ours.size(), support->calculate_serialized_size(c.sample.get(), representation));
        EXPECT_LE(support->calculate_serialized_size(c.sample.get(), representation),
                dynamic_support.calculate_serialized_size(&data, representation));

        // A fatal failure inside the helper would end the helper alone. The wrapper turns it into
        // a fatal failure of this test and stops it there.
        ASSERT_NO_FATAL_FAILURE(expect_fast_dds_decodes(dynamic_support, type, ours, data));

        SerializedPayload_t their_payload;
        fill(their_payload, theirs);
        void* back = support->create_data();
        // Not fatal, so that the sample is deleted below even when decoding fails.
        EXPECT_TRUE(support->deserialize(their_payload, back));
        // Compares the values of the samples, where the checks before it compared bytes. A value
        // that our encoder and decoder treat wrongly in the same way would have shown earlier, in
        // the bytes.
        EXPECT_TRUE(c.equal(c.sample.get(), back));
        support->delete_data(back);
    }
    DynamicDataFactory::get_instance()->delete_data(data);
}

INSTANTIATE_TEST_SUITE_P(Samples, ChosenSampleCrossCheck, ::testing::ValuesIn(cases()),
        [](const ::testing::TestParamInfo<Case>& info)
        {
            // The labels contain spaces and commas, as in "three letters, no padding", which
            // GoogleTest does not accept in a name; test_name converts them.
            return test_name(info.param.name + " " + info.param.label);
        });

} // namespace
