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
#include <zandrel_dds_msgs/runtime/direct.hpp>
#include <zandrel_dds_msgs/runtime/wire.hpp>

#include <algorithm>
#include <cstring>

// Instantiated in each type-support library for its own types; calls stay
// inside it (no PLT).
#pragma GCC visibility push(hidden)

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
    return static_cast<uint32_t>(estimate + cdr::lead_at(estimate, cdr::word) + cdr::encapsulation_size);
}

// The generated direct functions write and read the bytes on a
// little-endian host.
constexpr bool little_endian_host = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

// The whole payload written by the generated direct functions: the
// encapsulation (CDR_LE or D_CDR2_LE, no options), then the sample.
template<class T>
inline __attribute__((always_inline)) bool serialize_direct(
        const T& sample,
        SerializedPayload_t& payload,
        DataRepresentationId_t representation)
{
    const bool xcdr1 = eprosima::fastcdr::CdrVersion::XCDRv1 == cdr_version(representation);
    payload.encapsulation = CDR_LE;
    if (payload.max_size < cdr::encapsulation_size)
    {
        return false;
    }
    char* const data = reinterpret_cast<char*>(payload.data);
    const char encapsulation[cdr::encapsulation_size] = {0x00, xcdr1 ? cdr::xcdr1_le : cdr::xcdr2_le, 0x00, 0x00};
    std::memcpy(data, encapsulation, cdr::encapsulation_size);
    char* const body = data + cdr::encapsulation_size;
    cdr::direct::Writer w {body, body, data + payload.max_size};
    if (!(xcdr1 ? cdr::direct::Direct<T>::write_xcdr1(w, sample) : cdr::direct::Direct<T>::write_xcdr2(w, sample)))
    {
        return false;
    }
    payload.length = static_cast<uint32_t>(w.pos - data);
    return true;
}

// The payload decoded by the generated direct functions (cdr::direct::Outcome).
// They take little-endian CDR_LE and D_CDR2_LE payloads (the options are not
// looked at, as Fast CDR does not) and leave anything else to the Fast CDR
// functions.
template<class T>
inline __attribute__((always_inline)) cdr::direct::Outcome deserialize_direct(
        SerializedPayload_t& payload,
        T& sample)
{
    using cdr::direct::Outcome;
    const char* const data = reinterpret_cast<const char*>(payload.data);
    if (payload.length < cdr::encapsulation_size || data[0] != 0x00 ||
            (data[1] != cdr::xcdr1_le && data[1] != cdr::xcdr2_le))
    {
        return Outcome::not_direct;
    }
    const char* const body = data + cdr::encapsulation_size;
    cdr::direct::Reader r {body, body, data + payload.length};
    Outcome outcome {Outcome::not_direct};
    try
    {
        outcome = data[1] == cdr::xcdr1_le ? cdr::direct::Direct<T>::read_xcdr1(r, sample) :
                cdr::direct::Direct<T>::read_xcdr2(r, sample);
    }
    catch (std::exception&)
    {
        return Outcome::not_direct;    // no memory for what the payload holds: the other path decides
    }
    if (outcome == Outcome::done)
    {
        payload.encapsulation = CDR_LE;
    }
    return outcome;
}

// The Fast CDR functions over the whole payload: the path of a big-endian
// host, and the decoder of everything the direct functions leave.
template<class T>
bool serialize_stream(
        const T& sample,
        SerializedPayload_t& payload,
        DataRepresentationId_t representation)
{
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
        ser << sample;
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
bool deserialize_stream(
        SerializedPayload_t& payload,
        T& sample)
{
    try
    {
        eprosima::fastcdr::FastBuffer buffer(reinterpret_cast<char*>(payload.data), payload.length);
        eprosima::fastcdr::Cdr deser(buffer, eprosima::fastcdr::Cdr::DEFAULT_ENDIAN,
                eprosima::fastcdr::CdrVersion::XCDRv2);
        deser.read_encapsulation();
        payload.encapsulation = deser.endianness() == eprosima::fastcdr::Cdr::BIG_ENDIANNESS ? CDR_BE : CDR_LE;
        deser >> sample;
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
bool serialize(
        const void* const data,
        SerializedPayload_t& payload,
        DataRepresentationId_t representation)
{
    if (!data)
    {
        return false;    // a null sample, which another binding may pass on
    }
    const T& sample = *static_cast<const T*>(data);
    if constexpr (little_endian_host)
    {
        return serialize_direct(sample, payload, representation);
    }
    else
    {
        return serialize_stream(sample, payload, representation);
    }
}

template<class T>
bool deserialize(
        SerializedPayload_t& payload,
        void* data)
{
    if (!data)
    {
        return false;
    }
    T& sample = *static_cast<T*>(data);
    if constexpr (little_endian_host)
    {
        switch (deserialize_direct(payload, sample))
        {
            case cdr::direct::Outcome::done:
                return true;
            case cdr::direct::Outcome::malformed:
                return false;    // the Fast CDR functions refuse it too
            case cdr::direct::Outcome::not_direct:
                break;
        }
    }
    return deserialize_stream(payload, sample);
}

template<class T>
uint32_t calculate_serialized_size(
        const void* const data,
        DataRepresentationId_t representation)
{
    if (!data)
    {
        return 0;    // no sample, no size
    }
    const bool xcdr1 = eprosima::fastcdr::CdrVersion::XCDRv1 == cdr_version(representation);
    if constexpr (cdr::FixedSize<T>::available)
    {
        return static_cast<uint32_t>(cdr::encapsulation_size) + (xcdr1 ? cdr::FixedSize<T>::xcdr1 : cdr::FixedSize<T>::xcdr2);
    }
    else
    {
        // The bytes that the direct functions write (the Fast CDR functions
        // write as many): the encapsulation, then the sample.
        const T& sample = *static_cast<const T*>(data);
        const size_t size = xcdr1 ? cdr::direct::Direct<T>::size_xcdr1(0, sample) :
                cdr::direct::Direct<T>::size_xcdr2(0, sample);
        // No payload can hold more than 2^32 - 1 bytes: no size to give.
        return size <= UINT32_MAX - cdr::encapsulation_size ?
               static_cast<uint32_t>(size + cdr::encapsulation_size) : 0u;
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
    if (!data)
    {
        return false;
    }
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

#pragma GCC visibility pop
