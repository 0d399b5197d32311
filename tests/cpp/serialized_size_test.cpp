// The size that a support class announces before a write is the length that
// its serialize writes, for every structure type in both representations, and
// the Fast CDR functions (the path of a big-endian host) write as many; the
// generated size functions agree with the generated writers from every
// alignment, as they run for the elements of a sequence. The samples come
// from Fast DDS, filled from the type object alone: every string, sequence,
// nested structure, boolean and enumeration holding data; default samples;
// and samples that mix empty and full strings and sequences, so that empty
// ones stand at every alignment.
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <fastdds/dds/xtypes/dynamic_types/DynamicData.hpp>
#include <fastdds/dds/xtypes/dynamic_types/DynamicDataFactory.hpp>
#include <fastdds/dds/xtypes/dynamic_types/DynamicPubSubType.hpp>
#include <fastdds/dds/xtypes/dynamic_types/DynamicType.hpp>

#include <zandrel_dds_msgs/runtime/support_type.hpp>

#include "dynamic_values.hpp"
#include "payload_helpers.hpp"
#include "structure_types.hpp"
#include "type_registry.hpp"

namespace {

using namespace eprosima::fastdds::dds;
using namespace test_payloads;
using test_dynamic::Data;
using test_dynamic::Type;

struct Subject
{
    std::string name;
    std::function<std::unique_ptr<TopicDataType>()> support;
    // The length that the Fast CDR functions write, or -1 when they fail.
    std::function<int64_t(const void*, DataRepresentationId_t)> stream_length;
    // Where the direct size and the direct writer part, from offsets 0 to 7.
    std::function<std::string(const void*)> direct_mismatches;
};

void PrintTo(
        const Subject& subject,
        std::ostream* os)
{
    *os << subject.name;
}

template<class T>
int64_t stream_length(
        const void* sample,
        DataRepresentationId_t representation)
{
    SerializedPayload_t payload(1u << 20);
    if (!zandrel_dds_msgs::support::serialize_stream(*static_cast<const T*>(sample), payload, representation))
    {
        return -1;
    }
    return payload.length;
}

template<class T>
std::string direct_mismatches(
        const void* sample)
{
    namespace zd = zandrel_dds_msgs::cdr::direct;
    const T& value = *static_cast<const T*>(sample);
    std::vector<char> buffer(1u << 20);
    std::string out;
    for (int version : {1, 2})
    {
        for (size_t offset = 0; offset < 8; ++offset)
        {
            zd::Writer w {buffer.data(), buffer.data() + offset, buffer.data() + buffer.size()};
            const bool written = version == 1 ? zd::Direct<T>::write_xcdr1(w, value) :
                    zd::Direct<T>::write_xcdr2(w, value);
            const size_t end = version == 1 ? zd::Direct<T>::size_xcdr1(offset, value) :
                    zd::Direct<T>::size_xcdr2(offset, value);
            if (!written || end != static_cast<size_t>(w.pos - buffer.data()))
            {
                out += " XCDR" + std::to_string(version) + " from " + std::to_string(offset) + ": size ends at " +
                        std::to_string(end) + ", writing at " + std::to_string(w.pos - buffer.data()) + ";";
            }
        }
    }
    return out;
}

std::vector<Subject> subjects()
{
    std::vector<Subject> out;
    test_types::for_each_structure([&out](auto tag)
            {
                using Support = typename decltype(tag)::type;
                using T = typename Support::type;
                out.push_back({Support().get_name(), new_support<Support>, stream_length<T>, direct_mismatches<T>});
            });
    return out;
}

class SerializedSize : public ::testing::TestWithParam<Subject>
{
protected:

    void SetUp() override
    {
        support_ = GetParam().support();
        type_ = test_registry::dynamic_type_of(*support_);
        ASSERT_TRUE(type_) << GetParam().name;
        sample_ = std::shared_ptr<void>(support_->create_data(), [this](void* p)
                        {
                            support_->delete_data(p);
                        });
    }

    // Our sample takes the values that Fast DDS fills in (strings and
    // sequences at least `minimum` long); `theirs` gets Fast DDS's encoding of
    // them in each representation.
    void take(
            uint64_t seed,
            uint32_t minimum,
            Bytes theirs[2])
    {
        Data data = DynamicDataFactory::get_instance()->create_data(type_);
        test_dynamic::Values values(seed, minimum);
        test_dynamic::fill_values(data, type_, values);
        DynamicPubSubType dynamic(type_);
        const DataRepresentationId_t representations[2] = {XCDR1, XCDR2};
        for (int i = 0; i < 2; ++i)
        {
            theirs[i] = encode(dynamic, &data, representations[i],
                            dynamic.calculate_serialized_size(&data, representations[i]));
            ASSERT_FALSE(theirs[i].empty());
        }
        DynamicDataFactory::get_instance()->delete_data(data);
        SerializedPayload_t payload;
        fill(payload, theirs[1]);
        ASSERT_TRUE(support_->deserialize(payload, sample_.get()));
    }

    // The size is what serialize writes: a payload of exactly that size
    // holds the sample, one byte less does not.
    void expect_exact_size(
            DataRepresentationId_t representation,
            const Bytes& theirs)
    {
        SCOPED_TRACE("representation " + std::to_string(representation));
        const uint32_t size = support_->calculate_serialized_size(sample_.get(), representation);
        EXPECT_EQ(theirs.size(), size);
        EXPECT_EQ(encode(*support_, sample_.get(), representation, size + 64).size(), size);
        EXPECT_EQ(GetParam().stream_length(sample_.get(), representation), size);

        SerializedPayload_t exact(size);
        ASSERT_TRUE(support_->serialize(sample_.get(), exact, representation));
        EXPECT_EQ(size, exact.length);
        SerializedPayload_t short_by_one(size - 1);
        EXPECT_FALSE(support_->serialize(sample_.get(), short_by_one, representation));
    }

    std::unique_ptr<TopicDataType> support_;
    Type type_;
    std::shared_ptr<void> sample_;
};

// Strings of one to six characters and sequences of one to four elements
// (minimum 1), or empty ones among them (minimum 0).
TEST_P(SerializedSize, IsTheLengthWrittenOfGeneratedSamples)
{
    for (uint32_t minimum : {1, 0})
    {
        for (uint64_t seed = 11; seed <= 20; ++seed)
        {
            SCOPED_TRACE("minimum length " + std::to_string(minimum) + ", seed " + std::to_string(seed));
            Bytes theirs[2];
            ASSERT_NO_FATAL_FAILURE(take(seed, minimum, theirs));
            expect_exact_size(XCDR1, theirs[0]);
            expect_exact_size(XCDR2, theirs[1]);
            EXPECT_EQ("", GetParam().direct_mismatches(sample_.get()));
        }
    }
}

// A default sample: empty strings and sequences.
TEST_P(SerializedSize, IsTheLengthWrittenOfADefaultSample)
{
    for (DataRepresentationId_t representation : {XCDR1, XCDR2})
    {
        expect_exact_size(representation, encode(*support_, sample_.get(), representation));
    }
    EXPECT_EQ("", GetParam().direct_mismatches(sample_.get()));
}

INSTANTIATE_TEST_SUITE_P(AllTypes, SerializedSize, ::testing::ValuesIn(subjects()),
        [](const ::testing::TestParamInfo<Subject>& info)
        {
            return test_types::test_name(info.param.name);
        });

} // namespace
