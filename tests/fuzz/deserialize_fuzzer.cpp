// Fuzz entry over `deserialize` of every generated structure. Input: the
// four-byte key that selects the type (fuzz_type_list.hpp, generated from the
// IDL), then the payload, encapsulation included.
//
// Besides "no crash, no leak, no huge allocation" (the sanitizers and
// libFuzzer's limits), decoding over a reused sample must give what decoding
// into a fresh one gives; the support class's direct functions must accept
// only payloads that the exported Fast CDR functions accept, decode them to
// the same sample, call malformed only payloads that those refuse, and write
// every sample as those write it (same bytes, same refusals); and every accepted payload must survive a round trip:
// its sample encodes to exactly calculate_serialized_size() bytes (unless
// the encoder refuses it, e.g. a decoded string holding a NUL), and that
// encoding decodes back to a sample that encodes to the same bytes.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include <fastdds/dds/core/policy/QosPolicies.hpp>
#include <fastdds/rtps/common/SerializedPayload.hpp>

#include "fuzz_type_list.hpp"

#include <zandrel_dds_msgs/runtime/support_type.hpp>

namespace {

using eprosima::fastdds::dds::DataRepresentationId_t;
using eprosima::fastdds::rtps::SerializedPayload_t;
using zandrel_dds_msgs::cdr::direct::Outcome;
namespace zs = zandrel_dds_msgs::support;

void fail(
        const char* type,
        const char* what)
{
    std::fprintf(stderr, "zandrel fuzz: %s: %s\n", type, what);
    std::abort();
}

// A payload over a zeroed heap block of exactly its size, so any read or write
// past the end is an AddressSanitizer report. Zeroed: Fast CDR skips padding
// bytes without writing them, and encodings are compared byte for byte.
class ExactPayload
{
public:

    explicit ExactPayload(
            size_t size)
        : bytes_(new uint8_t[size == 0 ? 1 : size]())
    {
        payload_.data = bytes_.get();
        payload_.max_size = static_cast<uint32_t>(size);
        payload_.length = 0;
    }

    ExactPayload(
            const uint8_t* data,
            size_t size)
        : ExactPayload(size)
    {
        if (size > 0)
        {
            std::memcpy(bytes_.get(), data, size);
        }
        payload_.length = static_cast<uint32_t>(size);
    }

    ~ExactPayload()
    {
        payload_.data = nullptr;    // owned by bytes_, not by the payload
    }

    SerializedPayload_t& payload()
    {
        return payload_;
    }

    bool same_bytes(
            const ExactPayload& other) const
    {
        return payload_.length == other.payload_.length &&
               std::memcmp(payload_.data, other.payload_.data, payload_.length) == 0;
    }

private:

    std::unique_ptr<uint8_t[]> bytes_;
    SerializedPayload_t payload_;
};

// The Fast CDR functions' encoding in XCDR2, to compare samples that hold NaNs
// (empty if they refuse the sample).
template<class T>
std::vector<uint8_t> stream_bytes(
        const T& sample)
{
    ExactPayload out(1 << 16);
    if (!zs::serialize_stream(sample, out.payload(), eprosima::fastdds::dds::XCDR2_DATA_REPRESENTATION))
    {
        return {};
    }
    return std::vector<uint8_t>(out.payload().data, out.payload().data + out.payload().length);
}

// Samples decoded by the two paths are the same (NaNs compare by their bytes;
// samples that no path can write, a string holding a NUL, are taken as they are).
template<class T>
bool same_sample(
        const T& a,
        const T& b)
{
    return a == b || stream_bytes(a) == stream_bytes(b);
}

// The direct functions against the Fast CDR functions on one payload: what
// they decode, and how they write it back into the room each is given.
template<class T>
void check_direct(
        const char* name,
        const uint8_t* data,
        size_t size,
        DataRepresentationId_t representation)
{
    ExactPayload for_stream(data, size);
    ExactPayload for_direct(data, size);
    T by_stream;
    T by_direct;
    const bool stream_ok = zs::deserialize_stream(for_stream.payload(), by_stream);
    const Outcome direct = zs::deserialize_direct(for_direct.payload(), by_direct);
    if (direct == Outcome::done && !stream_ok)
    {
        fail(name, "the direct functions accept a payload that the Fast CDR functions refuse");
    }
    if (direct == Outcome::malformed && stream_ok)
    {
        fail(name, "the direct functions call malformed a payload that the Fast CDR functions accept");
    }
    if (direct == Outcome::done && !same_sample(by_direct, by_stream))
    {
        fail(name, "the direct functions decode a payload to another sample");
    }
    if (!stream_ok)
    {
        return;
    }
    ExactPayload probe(zs::calculate_serialized_size<T>(&by_stream, representation));
    const bool writable = zs::serialize_stream(by_stream, probe.payload(), representation);
    const size_t length = writable ? probe.payload().length : 64;
    for (size_t room : {length, length - 1, length / 2})
    {
        ExactPayload by_direct_out(room);
        ExactPayload by_stream_out(room);
        const bool direct_wrote = zs::serialize_direct(by_stream, by_direct_out.payload(), representation);
        const bool stream_wrote = zs::serialize_stream(by_stream, by_stream_out.payload(), representation);
        if (direct_wrote != stream_wrote || (direct_wrote && !by_direct_out.same_bytes(by_stream_out)))
        {
            fail(name, "the direct functions write a sample otherwise than the Fast CDR functions");
        }
    }
}

template<class Support>
void check(
        const char* name,
        const uint8_t* data,
        size_t size)
{
    using T = typename Support::type;
    static Support support;
    // A pool's sample, holding whatever earlier inputs left in it (a refused
    // payload may leave it partly overwritten): decoding over it must give
    // what decoding into a fresh sample gives.
    static T reused;

    ExactPayload input(data, size);
    const bool into_reused = support.deserialize(input.payload(), &reused);
    T sample;
    if (!support.deserialize(input.payload(), &sample))
    {
        if (into_reused)
        {
            fail(name, "a payload is accepted only over a reused sample");
        }
        return;
    }
    if (!into_reused)
    {
        fail(name, "a payload is refused over a reused sample");
    }
    // A pool reuses samples: decoding over a filled one must behave the same.
    if (!support.deserialize(input.payload(), &sample))
    {
        fail(name, "a payload decoded once is refused the second time");
    }

    // Encapsulations 0..3 are the XCDR1 ones; re-encode in the same version.
    const bool xcdr1 = size >= 2 && data[0] == 0 && data[1] <= 3;
    const DataRepresentationId_t representation = xcdr1 ?
            eprosima::fastdds::dds::XCDR_DATA_REPRESENTATION :
            eprosima::fastdds::dds::XCDR2_DATA_REPRESENTATION;
    check_direct<T>(name, data, size, representation);

    const uint32_t announced = support.calculate_serialized_size(&sample, representation);
    ExactPayload encoded(announced);
    if (!support.serialize(&sample, encoded.payload(), representation))
    {
        // Either refused outright, or the announced size was too small.
        ExactPayload roomy(static_cast<size_t>(announced) * 2 + 4096);
        if (support.serialize(&sample, roomy.payload(), representation))
        {
            fail(name, "encoding needs more than calculate_serialized_size() announced");
        }
        return;
    }
    if (encoded.payload().length != announced)
    {
        fail(name, "encoded length differs from calculate_serialized_size()");
    }

    ExactPayload from_reused(announced);
    if (!support.serialize(&reused, from_reused.payload(), representation) || !encoded.same_bytes(from_reused))
    {
        fail(name, "decoding over a reused sample gives another sample");
    }
    T again;
    if (!support.deserialize(encoded.payload(), &again))
    {
        fail(name, "our own encoding of a decoded sample is refused");
    }
    ExactPayload reencoded(announced);
    if (!support.serialize(&again, reencoded.payload(), representation) ||
            !encoded.same_bytes(reencoded))
    {
        fail(name, "decode(encode(sample)) does not encode to the same bytes");
    }
}

using Checker = void (*)(const char*, const uint8_t*, size_t);

template<size_t... I>
constexpr std::array<Checker, sizeof...(I)> make_checkers(
        std::index_sequence<I...>)
{
    return {{&check<typename std::tuple_element<I, zandrel_fuzz::Supports>::type>...}};
}

constexpr auto kCheckers = make_checkers(std::make_index_sequence<zandrel_fuzz::kTypeCount>());

// The type whose key starts the input, or -1.
int type_of(
        const uint8_t* data,
        size_t size)
{
    if (size < 4)
    {
        return -1;
    }
    const uint32_t key = data[0] | data[1] << 8 | data[2] << 16 | static_cast<uint32_t>(data[3]) << 24;
    for (size_t i = 0; i < zandrel_fuzz::kTypeCount; ++i)
    {
        if (zandrel_fuzz::kTypeKeys[i] == key)
        {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// ZANDREL_FUZZ_TYPE=<qualified or unique short name> keeps a run on one type.
int forced_type()
{
    static const int forced = []
            {
                const char* value = std::getenv("ZANDREL_FUZZ_TYPE");
                if (value == nullptr || *value == '\0')
                {
                    return -1;
                }
                int found = -1;
                for (size_t i = 0; i < zandrel_fuzz::kTypeCount; ++i)
                {
                    const char* name = zandrel_fuzz::kTypeNames[i];
                    const char* scope_end = std::strrchr(name, ':');
                    if (std::strcmp(value, name) == 0)
                    {
                        return static_cast<int>(i);
                    }
                    if (std::strcmp(value, scope_end + 1) == 0)
                    {
                        if (found >= 0)
                        {
                            std::fprintf(stderr, "ZANDREL_FUZZ_TYPE: %s names several types\n", value);
                            std::exit(2);
                        }
                        found = static_cast<int>(i);
                    }
                }
                if (found < 0)
                {
                    std::fprintf(stderr, "ZANDREL_FUZZ_TYPE: unknown type %s\n", value);
                    std::exit(2);
                }
                return found;
            }();
    return forced;
}

} // namespace

// -1 for an input that selects no type (libFuzzer keeps it out of the corpus,
// the replay refuses it).
extern "C" int LLVMFuzzerTestOneInput(
        const uint8_t* data,
        size_t size)
{
    const int type = type_of(data, size);
    const int forced = forced_type();
    if (type < 0 || (forced >= 0 && forced != type))
    {
        return -1;    // also keeps other types out of a one-type corpus
    }
    kCheckers[type](zandrel_fuzz::kTypeNames[type], data + 4, size - 4);
    return 0;
}

#ifdef ZANDREL_LIBFUZZER
extern "C" size_t LLVMFuzzerMutate(
        uint8_t* data,
        size_t size,
        size_t max_size);

// The default mutations, with the key pinned on a one-type run.
extern "C" size_t LLVMFuzzerCustomMutator(
        uint8_t* data,
        size_t size,
        size_t max_size,
        unsigned int)
{
    size = LLVMFuzzerMutate(data, size, max_size);
    const int forced = forced_type();
    if (forced >= 0 && max_size >= 4)
    {
        const uint32_t key = zandrel_fuzz::kTypeKeys[forced];
        for (size_t i = 0; i < 4; ++i)
        {
            data[i] = static_cast<uint8_t>(key >> (8 * i));
        }
        size = size < 4 ? 4 : size;
    }
    return size;
}
#endif
