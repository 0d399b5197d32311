// Member-level reading and writing shared by every generated CDR function.
//
// Fast CDR is used as it is, with two guards of our own:
//  - a string that holds a NUL character cannot be carried by a CDR string
//    (Fast CDR would silently cut it), so writing one fails;
//  - a sequence of non-primitive elements is read only when the payload can
//    hold as many elements as its count announces, so no payload makes the
//    decoder allocate more than the payload itself could describe.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include <fastcdr/Cdr.h>
#include <fastcdr/CdrSizeCalculator.hpp>
#include <fastcdr/exceptions/BadParamException.h>
#include <fastcdr/exceptions/NotEnoughMemoryException.h>

namespace zandrel_dds_msgs {
namespace cdr {

// Smallest number of bytes one encoded value of T can take, alignment not
// counted; generated code specialises it for every structure.
template<class T, class Enable = void>
struct WireTraits
{
    static constexpr size_t min_size(eprosima::fastcdr::CdrVersion)
    {
        return sizeof(T);
    }
};

template<>
struct WireTraits<std::string>
{
    static constexpr size_t min_size(eprosima::fastcdr::CdrVersion)
    {
        return 4;    // the length word
    }
};

template<class T>
struct WireTraits<std::vector<T>>
{
    static constexpr size_t min_size(eprosima::fastcdr::CdrVersion version)
    {
        return eprosima::fastcdr::CdrVersion::XCDRv2 == version &&
               !std::is_arithmetic<T>::value && !std::is_enum<T>::value ? 8 : 4;
    }
};

template<class T, size_t N>
struct WireTraits<std::array<T, N>>
{
    static constexpr size_t min_size(eprosima::fastcdr::CdrVersion version)
    {
        return N * WireTraits<T>::min_size(version);
    }
};

// Encoding of an appendable structure in the stream's version.
inline eprosima::fastcdr::EncodingAlgorithmFlag appendable_encoding(
        eprosima::fastcdr::CdrVersion version)
{
    return eprosima::fastcdr::CdrVersion::XCDRv2 == version ?
           eprosima::fastcdr::EncodingAlgorithmFlag::DELIMIT_CDR2 :
           eprosima::fastcdr::EncodingAlgorithmFlag::PLAIN_CDR;
}

inline void refuse_nul(
        const std::string& value)
{
    if (value.find('\0') != std::string::npos)
    {
        throw eprosima::fastcdr::exception::BadParamException(
                  "a string holding a NUL character cannot be encoded");
    }
}

template<class T>
inline void refuse_nul(
        const T&)
{
}

template<class T>
inline void refuse_nul(
        const std::vector<T>& values)
{
    if (std::is_same<T, std::string>::value || !std::is_arithmetic<T>::value)
    {
        for (const auto& v : values)
        {
            refuse_nul(v);
        }
    }
}

template<class T, size_t N>
inline void refuse_nul(
        const std::array<T, N>& values)
{
    for (const auto& v : values)
    {
        refuse_nul(v);
    }
}

// Whether `bytes` more bytes can be read at the current position.
inline bool can_read(
        eprosima::fastcdr::Cdr& cdr,
        uint64_t bytes)
{
    eprosima::fastcdr::Cdr::state before(cdr);
    bool ok = bytes <= SIZE_MAX && cdr.jump(static_cast<size_t>(bytes));
    cdr.set_state(before);
    return ok;
}

inline void not_enough_data()
{
    throw eprosima::fastcdr::exception::NotEnoughMemoryException(
              eprosima::fastcdr::exception::NotEnoughMemoryException::NOT_ENOUGH_MEMORY_MESSAGE_DEFAULT);
}

template<class T>
inline void read(
        eprosima::fastcdr::Cdr& cdr,
        T& value)
{
    cdr >> value;
}

// Reads an appendable structure whose members are read by `read_member`
// (false for an id the type does not have). Fast CDR alone stops quietly
// where an XCDR1 buffer ends, and in XCDR2 trusts the DHEADER only as far as
// the members it reads; so a payload cut at a member boundary would decode
// with the rest of the sample left as it was. Here every member must be
// present and, in XCDR2, the members must end exactly where the DHEADER
// says (trailing members of a newer type are still skipped by Fast CDR).
template<class ReadMember>
inline void read_appendable(
        eprosima::fastcdr::Cdr& cdr,
        uint32_t member_count,
        ReadMember&& read_member)
{
    const auto version = cdr.get_cdr_version();
    uint32_t dheader {0};
    const char* body {nullptr};
    if (eprosima::fastcdr::CdrVersion::XCDRv2 == version)
    {
        eprosima::fastcdr::Cdr::state before(cdr);
        cdr >> dheader;
        body = cdr.get_current_position();
        cdr.set_state(before);
    }
    uint32_t members_read {0};
    cdr.deserialize_type(appendable_encoding(version),
            [&](eprosima::fastcdr::Cdr& dcdr, const eprosima::fastcdr::MemberId& mid) -> bool
            {
                if (!read_member(dcdr, mid))
                {
                    return false;
                }
                ++members_read;
                return true;
            });
    if (members_read < member_count)
    {
        not_enough_data();
    }
    if (nullptr != body && static_cast<size_t>(cdr.get_current_position() - body) != dheader)
    {
        throw eprosima::fastcdr::exception::BadParamException(
                  "Member size differs from the size specified by DHEADER");
    }
}

// Sequences of strings or structures: Fast CDR would resize to any count.
template<class T, typename std::enable_if<!std::is_arithmetic<T>::value &&
        !std::is_enum<T>::value>::type* = nullptr>
inline void read(
        eprosima::fastcdr::Cdr& cdr,
        std::vector<T>& value)
{
    const auto version = cdr.get_cdr_version();
    const uint64_t element = WireTraits<T>::min_size(version) ? WireTraits<T>::min_size(version) : 1;
    uint32_t count {0};
    if (eprosima::fastcdr::CdrVersion::XCDRv2 == version)
    {
        uint32_t dheader {0};
        cdr >> dheader;
        if (!can_read(cdr, dheader))
        {
            not_enough_data();
        }
        const char* start = cdr.get_current_position();
        cdr >> count;
        if (dheader < 4 || static_cast<uint64_t>(count) * element > dheader - 4u)
        {
            not_enough_data();
        }
        std::vector<T> items(count);
        for (auto& item : items)
        {
            cdr >> item;
        }
        if (static_cast<size_t>(cdr.get_current_position() - start) != dheader)
        {
            throw eprosima::fastcdr::exception::BadParamException(
                      "Member size differs from the size specified by DHEADER");
        }
        value.swap(items);
    }
    else
    {
        cdr >> count;
        if (!can_read(cdr, static_cast<uint64_t>(count) * element))
        {
            not_enough_data();
        }
        std::vector<T> items(count);
        for (auto& item : items)
        {
            cdr >> item;
        }
        value.swap(items);
    }
}

} // namespace cdr
} // namespace zandrel_dds_msgs
