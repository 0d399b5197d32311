// The operations every generated support class (<Type>PubSubType) performs,
// written once for all structure types.
#pragma once

#include <cstdint>
#include <exception>
#include <new>

#include <fastcdr/Cdr.h>
#include <fastcdr/CdrSizeCalculator.hpp>
#include <fastcdr/FastBuffer.h>
#include <fastcdr/exceptions/Exception.h>
#include <fastdds/dds/core/policy/QosPolicies.hpp>
#include <fastdds/rtps/common/InstanceHandle.hpp>
#include <fastdds/rtps/common/SerializedPayload.hpp>
#include <fastdds/utils/md5.hpp>

#include <zandrel_dds_msgs/runtime/cdr_members.hpp>

#include <algorithm>
#include <cstring>

namespace zandrel_dds_msgs {
namespace support {

using eprosima::fastdds::dds::DataRepresentationId_t;
using eprosima::fastdds::rtps::SerializedPayload_t;

// Representation 0 (XCDR) is version 1; every other value is version 2.
inline eprosima::fastcdr::CdrVersion cdr_version(
        DataRepresentationId_t representation)
{
    return static_cast<int16_t>(representation) == 0 ?
           eprosima::fastcdr::CdrVersion::XCDRv1 :
           eprosima::fastcdr::CdrVersion::XCDRv2;
}

// Announced maximum: the type's estimate padded to 4, plus the encapsulation.
inline uint32_t announced_size(
        uint32_t estimate)
{
    return static_cast<uint32_t>(estimate + eprosima::fastcdr::Cdr::alignment(estimate, 4) + 4u);
}

// The plain image of a fixed-size all-number type, written and read without
// an encoder on a little-endian host; anything else (a big-endian payload,
// another version of the type) takes the encoder's path.
constexpr bool little_endian_host = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

template<class T>
bool serialize_plain(
        const T& sample,
        SerializedPayload_t& payload,
        DataRepresentationId_t representation)
{
    using Image = cdr::PlainImage<T>;
    const bool xcdr1 = eprosima::fastcdr::CdrVersion::XCDRv1 == cdr_version(representation);
    const uint32_t length = 4u + (xcdr1 ? Image::xcdr1_size : Image::xcdr2_size);
    payload.encapsulation = CDR_LE;
    if (payload.max_size < length)
    {
        return false;
    }
    char* out = reinterpret_cast<char*>(payload.data);
    // Encapsulation: CDR_LE (plain XCDR1) or D_CDR2_LE (delimited XCDR2), no options.
    const char encapsulation[4] = {0x00, static_cast<char>(xcdr1 ? 0x01 : 0x09), 0x00, 0x00};
    std::memcpy(out, encapsulation, 4);
    if (xcdr1)
    {
        Image::write_xcdr1(out + 4, sample);
    }
    else
    {
        Image::write_xcdr2(out + 4, sample);
    }
    payload.length = length;
    return true;
}

// True when the payload was the plain image of a T and has been read.
template<class T>
bool deserialize_plain(
        const SerializedPayload_t& payload,
        T& sample)
{
    using Image = cdr::PlainImage<T>;
    const unsigned char* in = payload.data;
    if (payload.length < 4 || in[0] != 0x00)
    {
        return false;
    }
    if (in[1] == 0x01 && payload.length == 4u + Image::xcdr1_size)
    {
        Image::read_xcdr1(reinterpret_cast<const char*>(in) + 4, sample);
        return true;
    }
    uint32_t dheader {0};
    if (in[1] == 0x09 && payload.length == 4u + Image::xcdr2_size &&
            (std::memcpy(&dheader, in + 4, 4), dheader == Image::xcdr2_size - 4u))
    {
        Image::read_xcdr2(reinterpret_cast<const char*>(in) + 4, sample);
        return true;
    }
    return false;
}

template<class T>
bool serialize(
        const void* const data,
        SerializedPayload_t& payload,
        DataRepresentationId_t representation)
{
    const T* sample = static_cast<const T*>(data);
    if constexpr (cdr::PlainImage<T>::available && little_endian_host)
    {
        return serialize_plain(*sample, payload, representation);
    }
    eprosima::fastcdr::FastBuffer buffer(reinterpret_cast<char*>(payload.data), payload.max_size);
    const auto version = cdr_version(representation);
    eprosima::fastcdr::Cdr ser(buffer, eprosima::fastcdr::Cdr::DEFAULT_ENDIAN, version);
    payload.encapsulation = ser.endianness() == eprosima::fastcdr::Cdr::BIG_ENDIANNESS ? CDR_BE : CDR_LE;
    ser.set_encoding_flag(eprosima::fastcdr::CdrVersion::XCDRv1 == version ?
            eprosima::fastcdr::EncodingAlgorithmFlag::PLAIN_CDR :
            eprosima::fastcdr::EncodingAlgorithmFlag::DELIMIT_CDR2);
    try
    {
        ser.serialize_encapsulation();
        ser << *sample;
        ser.set_dds_cdr_options({0, 0});
    }
    catch (eprosima::fastcdr::exception::Exception&)
    {
        return false;
    }
    payload.length = static_cast<uint32_t>(ser.get_serialized_data_length());
    return true;
}

template<class T>
bool deserialize(
        SerializedPayload_t& payload,
        void* data)
{
    if constexpr (cdr::PlainImage<T>::available && little_endian_host)
    {
        if (deserialize_plain(payload, *static_cast<T*>(data)))
        {
            payload.encapsulation = CDR_LE;
            return true;
        }
    }
    try
    {
        T* sample = static_cast<T*>(data);
        eprosima::fastcdr::FastBuffer buffer(reinterpret_cast<char*>(payload.data), payload.length);
        eprosima::fastcdr::Cdr deser(buffer, eprosima::fastcdr::Cdr::DEFAULT_ENDIAN,
                eprosima::fastcdr::CdrVersion::XCDRv2);
        deser.read_encapsulation();
        payload.encapsulation = deser.endianness() == eprosima::fastcdr::Cdr::BIG_ENDIANNESS ? CDR_BE : CDR_LE;
        deser >> *sample;
    }
    catch (eprosima::fastcdr::exception::Exception&)
    {
        return false;
    }
    catch (std::exception&)
    {
        // A length that cannot be allocated (std::bad_alloc, std::length_error).
        return false;
    }
    return true;
}

template<class T>
uint32_t calculate_serialized_size(
        const void* const data,
        DataRepresentationId_t representation)
{
    if constexpr (cdr::PlainImage<T>::available)
    {
        static_cast<void>(data);
        return 4u + (eprosima::fastcdr::CdrVersion::XCDRv1 == cdr_version(representation) ?
               cdr::PlainImage<T>::xcdr1_size : cdr::PlainImage<T>::xcdr2_size);
    }
    try
    {
        eprosima::fastcdr::CdrSizeCalculator calculator(cdr_version(representation));
        size_t current_alignment {0};
        const size_t size = calculator.calculate_serialized_size(*static_cast<const T*>(data), current_alignment);
        // No payload can hold more than 2^32 - 1 bytes: no size to give.
        return size <= UINT32_MAX - 4u ? static_cast<uint32_t>(size) + 4u : 0u;
    }
    catch (eprosima::fastcdr::exception::Exception&)
    {
        return 0;
    }
}

// The key buffer holds at least the 16 bytes of an instance handle.
inline unsigned char* new_key_buffer(
        uint32_t max_key_size)
{
    const size_t length = std::max<size_t>(max_key_size, 16);
    unsigned char* buffer = new unsigned char[length];
    std::memset(buffer, 0, length);
    return buffer;
}

inline void delete_key_buffer(
        unsigned char* buffer)
{
    delete[] buffer;
}

// Key of a sample: its key members, big-endian, hashed when longer than a handle.
template<class T>
bool compute_key(
        const void* const data,
        eprosima::fastdds::rtps::InstanceHandle_t& handle,
        bool force_md5,
        eprosima::fastdds::MD5& md5,
        unsigned char* key_buffer,
        uint32_t max_key_size)
{
    const size_t length = std::max<size_t>(max_key_size, 16);
    eprosima::fastcdr::FastBuffer buffer(reinterpret_cast<char*>(key_buffer), length);
    eprosima::fastcdr::Cdr ser(buffer, eprosima::fastcdr::Cdr::BIG_ENDIANNESS, eprosima::fastcdr::CdrVersion::XCDRv2);
    ser.set_encoding_flag(eprosima::fastcdr::EncodingAlgorithmFlag::PLAIN_CDR2);
    try
    {
        eprosima::fastcdr::serialize_key(ser, *static_cast<const T*>(data));
    }
    catch (eprosima::fastcdr::exception::Exception&)
    {
        return false;
    }
    if (force_md5 || max_key_size > 16)
    {
        md5.init();
        md5.update(key_buffer, static_cast<unsigned int>(ser.get_serialized_data_length()));
        md5.finalize();
        std::memcpy(handle.value, md5.digest, 16);
    }
    else
    {
        std::memcpy(handle.value, key_buffer, 16);
    }
    return true;
}

template<class T>
void* create_data()
{
    return new (std::nothrow) T();
}

template<class T>
void delete_data(
        void* data)
{
    delete static_cast<T*>(data);
}

} // namespace support
} // namespace zandrel_dds_msgs
