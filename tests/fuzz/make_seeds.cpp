// Writes the seed payloads: for every structure of the generated list, its
// default sample and one whose every field holds data (fill.hpp), each in
// XCDR1 and XCDR2, little- and big-endian, behind the type's key. Every seed
// must decode, through the support class, to the sample it was written from.
// Usage:
//   zandrel_fuzz_seeds <folder>   the folder's earlier seed-* files are removed
//                                 first, so that a renamed type leaves none behind
//   zandrel_fuzz_seeds --types    prints the name of every type, one a line
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include <fastcdr/Cdr.h>
#include <fastcdr/FastBuffer.h>
#include <fastdds/rtps/common/SerializedPayload.hpp>

#include "fuzz_type_list.hpp"

namespace {

using eprosima::fastcdr::Cdr;
using eprosima::fastcdr::CdrVersion;
namespace fs = std::filesystem;

// The Fast CDR functions' encoding, in the given byte order.
template<class T>
std::vector<char> encode(
        const T& sample,
        CdrVersion version,
        Cdr::Endianness endianness)
{
    std::vector<char> bytes(1 << 16);
    eprosima::fastcdr::FastBuffer buffer(bytes.data(), bytes.size());
    Cdr ser(buffer, endianness, version);
    ser.set_encoding_flag(CdrVersion::XCDRv1 == version ?
            eprosima::fastcdr::EncodingAlgorithmFlag::PLAIN_CDR :
            eprosima::fastcdr::EncodingAlgorithmFlag::DELIMIT_CDR2);
    ser.serialize_encapsulation();
    ser << sample;
    ser.set_dds_cdr_options({0, 0});
    bytes.resize(ser.get_serialized_data_length());
    return bytes;
}

template<class Support>
bool decodes_to(
        const std::vector<char>& bytes,
        const typename Support::type& expected)
{
    eprosima::fastdds::rtps::SerializedPayload_t payload(static_cast<uint32_t>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), payload.data);
    payload.length = static_cast<uint32_t>(bytes.size());
    Support support;
    typename Support::type decoded;
    return support.deserialize(payload, &decoded) && decoded == expected;
}

// The seeds of the type at I; false when one cannot be written or read back.
template<size_t I>
bool write_type(
        const fs::path& folder,
        size_t& written)
{
    using Support = typename std::tuple_element<I, zandrel_fuzz::Supports>::type;
    using T = typename Support::type;
    const uint32_t key = zandrel_fuzz::kTypeKeys[I];
    T samples[2];
    zandrel_fuzz::Filler filler(key);
    fill(samples[1], filler);
    const char* sample_names[2] = {"empty", "filled"};
    std::string name = zandrel_fuzz::kTypeNames[I];
    for (size_t colon; (colon = name.find("::")) != std::string::npos;)
    {
        name.replace(colon, 2, ".");
    }
    bool ok = true;
    for (int s = 0; s < 2; ++s)
    {
        for (auto version : {CdrVersion::XCDRv1, CdrVersion::XCDRv2})
        {
            for (auto endianness : {Cdr::LITTLE_ENDIANNESS, Cdr::BIG_ENDIANNESS})
            {
                const std::string file = "seed-" + name + "-" + sample_names[s] +
                        (CdrVersion::XCDRv1 == version ? "-xcdr1" : "-xcdr2") +
                        (Cdr::LITTLE_ENDIANNESS == endianness ? "-le" : "-be");
                const std::vector<char> payload = encode(samples[s], version, endianness);
                if (!decodes_to<Support>(payload, samples[s]))
                {
                    std::fprintf(stderr, "%s: does not decode to its sample\n", file.c_str());
                    ok = false;
                    continue;
                }
                std::ofstream out(folder / file, std::ios::binary);
                for (int byte = 0; byte < 4; ++byte)
                {
                    out.put(static_cast<char>(key >> (8 * byte)));
                }
                out.write(payload.data(), static_cast<std::streamsize>(payload.size()));
                ok = ok && out.good();
                ++written;
            }
        }
    }
    return ok;
}

template<size_t... I>
bool write_all(
        const fs::path& folder,
        size_t& written,
        std::index_sequence<I...>)
{
    return (write_type<I>(folder, written) & ...);
}

} // namespace

int main(
        int argc,
        char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <folder> | --types\n", argv[0]);
        return 2;
    }
    if (std::string(argv[1]) == "--types")
    {
        for (const char* name : zandrel_fuzz::kTypeNames)
        {
            std::printf("%s\n", name);
        }
        return 0;
    }
    const fs::path folder(argv[1]);
    fs::create_directories(folder);
    for (const auto& entry : fs::directory_iterator(folder))
    {
        if (entry.path().filename().string().rfind("seed-", 0) == 0)
        {
            fs::remove(entry.path());
        }
    }
    size_t written = 0;
    const bool ok = write_all(folder, written, std::make_index_sequence<zandrel_fuzz::kTypeCount>());
    std::printf("wrote %zu seeds of %zu types to %s\n", written, zandrel_fuzz::kTypeCount, argv[1]);
    return ok ? 0 : 1;
}
