// Writes the seed corpus: for every delivered type, an empty and a small
// sample, each in XCDR1 and XCDR2, little- and big-endian. Usage:
//   zandrel_fuzz_seeds <folder>
#include <cstdio>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include <fastcdr/Cdr.h>
#include <fastcdr/FastBuffer.h>

#include <zandrel_dds_msgs/EventsInfo/EventsInfoCdrAux.hpp>
#include <zandrel_dds_msgs/PCLData/PCLDataCdrAux.hpp>
#include <zandrel_dds_msgs/TactileSensor/TactileSensorCdrAux.hpp>
#include <zandrel_dds_msgs/TypeDefinitions/TypeDefinitionsCdrAux.hpp>

#include "fuzz_types.hpp"
#include "sized_samples.hpp"

namespace {

namespace zs = zandrel_samples;
using eprosima::fastcdr::Cdr;
using eprosima::fastcdr::CdrVersion;

void small(zandrel_msgs::msg::TactileSensorSurface& s)
{
    zs::fill(s, 2);
}

void small(zandrel_msgs::msg::GripperSensorData& s)
{
    zs::fill_sensors(s, 2, 2);
}

void small(zandrel_msgs::msg::BodySensorData& s)
{
    zs::fill_sensors(s, 1, 3);
}

void small(zandrel_msgs_pod::msg::PvatData__7& s)
{
    zs::fill_pvat(s);
}

void small(zandrel_msgs_pod::msg::PvatData__32& s)
{
    zs::fill_pvat(s);
}

void small(zandrel_msgs::msg::PCLData& s)
{
    zs::fill(s, 2);
}

void small(zandrel_msgs::msg::EventsInfo& s)
{
    zs::fill(s, 3);
}

// The support class's encoding, in the given byte order.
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

template<size_t I>
void write_type(
        const std::string& folder,
        size_t& written)
{
    using Support = typename std::tuple_element<I, zandrel_fuzz::Supports>::type;
    using T = typename Support::type;
    T samples[2];
    small(samples[1]);
    const char* sample_names[2] = {"empty", "small"};
    for (int s = 0; s < 2; ++s)
    {
        for (auto version : {CdrVersion::XCDRv1, CdrVersion::XCDRv2})
        {
            for (auto endianness : {Cdr::LITTLE_ENDIANNESS, Cdr::BIG_ENDIANNESS})
            {
                const std::string path = folder + "/seed-" + zandrel_fuzz::kTypeNames[I] + "-" +
                        sample_names[s] + (CdrVersion::XCDRv1 == version ? "-xcdr1" : "-xcdr2") +
                        (Cdr::LITTLE_ENDIANNESS == endianness ? "-le" : "-be");
                const std::vector<char> payload = encode(samples[s], version, endianness);
                std::ofstream out(path, std::ios::binary);
                out.put(static_cast<char>(I));
                out.write(payload.data(), static_cast<std::streamsize>(payload.size()));
                written += out.good() ? 1 : 0;
            }
        }
    }
}

template<size_t... I>
void write_all(
        const std::string& folder,
        size_t& written,
        std::index_sequence<I...>)
{
    (write_type<I>(folder, written), ...);
}

} // namespace

int main(
        int argc,
        char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    size_t written = 0;
    write_all(argv[1], written, std::make_index_sequence<zandrel_fuzz::kTypeCount>());
    std::printf("wrote %zu seeds to %s\n", written, argv[1]);
    return written == zandrel_fuzz::kTypeCount * 8 ? 0 : 1;
}
