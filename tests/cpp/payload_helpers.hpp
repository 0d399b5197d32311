// Payload helpers shared by the C++ suites: expected payloads are written as
// hexadecimal text so that a table row reads like a wire dump, and a type's
// support class, comparison and old-values sample erased for mixed tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <fastdds/dds/core/policy/QosPolicies.hpp>
#include <fastdds/dds/topic/TopicDataType.hpp>
#include <fastdds/rtps/common/SerializedPayload.hpp>

namespace test_payloads {

using Bytes = std::vector<uint8_t>;
using eprosima::fastdds::dds::DataRepresentationId_t;
using eprosima::fastdds::rtps::SerializedPayload_t;

constexpr DataRepresentationId_t XCDR1 = eprosima::fastdds::dds::XCDR_DATA_REPRESENTATION;
constexpr DataRepresentationId_t XML = eprosima::fastdds::dds::XML_DATA_REPRESENTATION;
constexpr DataRepresentationId_t XCDR2 = eprosima::fastdds::dds::XCDR2_DATA_REPRESENTATION;

// "00 01 0a" -> {0x00, 0x01, 0x0a}; blanks are ignored.
inline Bytes hex(
        const std::string& text)
{
    Bytes out;
    std::string digits;
    for (char c : text)
    {
        if (c != ' ' && c != '\n')
        {
            digits += c;
        }
    }
    if (digits.size() % 2 != 0)
    {
        throw std::invalid_argument("odd number of hex digits: " + text);
    }
    for (size_t i = 0; i < digits.size(); i += 2)
    {
        out.push_back(static_cast<uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    }
    return out;
}

inline Bytes zeros(
        size_t n)
{
    return Bytes(n, 0);
}

inline Bytes cat(
        std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
    {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

inline std::string to_hex(
        const Bytes& bytes)
{
    std::string out;
    char cell[4];
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        std::snprintf(cell, sizeof(cell), i ? " %02x" : "%02x", bytes[i]);
        out += cell;
    }
    return out;
}

inline Bytes bytes_of(
        const SerializedPayload_t& payload)
{
    return Bytes(payload.data, payload.data + payload.length);
}

// A payload holding `bytes`, with `spare` unused bytes of capacity behind
// them so that a decoder reading past `length` would find plausible data.
inline void fill(
        SerializedPayload_t& payload,
        const Bytes& bytes,
        uint32_t spare = 0)
{
    payload.reserve(static_cast<uint32_t>(bytes.size()) + spare + 1);
    std::memset(payload.data, 0, payload.max_size);
    if (!bytes.empty())
    {
        std::memcpy(payload.data, bytes.data(), bytes.size());
    }
    payload.length = static_cast<uint32_t>(bytes.size());
}

// Encodes through the support object into a roomy payload; empty on failure.
inline Bytes encode(
        eprosima::fastdds::dds::TopicDataType& support,
        const void* sample,
        DataRepresentationId_t representation,
        uint32_t capacity = 1u << 16)
{
    SerializedPayload_t payload(capacity);
    if (!support.serialize(sample, payload, representation))
    {
        return {};
    }
    return bytes_of(payload);
}

// Type erasure for tables that mix types: a fresh support object of
// `Support`, and the comparison of two samples of `T` behind void pointers
// (how a TopicDataType hands samples out).
template<class Support>
std::unique_ptr<eprosima::fastdds::dds::TopicDataType> new_support()
{
    return std::unique_ptr<eprosima::fastdds::dds::TopicDataType>(new Support());
}

template<class T>
bool same_sample(
        const void* a,
        const void* b)
{
    return *static_cast<const T*>(a) == *static_cast<const T*>(b);
}

template<class T>
std::shared_ptr<void> keep(
        T sample)
{
    return std::make_shared<T>(std::move(sample));
}

// What a table needs of one type, with the type erased.
struct Kind
{
    std::string name;
    std::function<std::unique_ptr<eprosima::fastdds::dds::TopicDataType>()> support;
    std::function<bool(const void*, const void*)> equal;
    // A sample that holds data, to decode over: decoding must replace it all.
    std::function<std::shared_ptr<void>()> dirty;
};

template<class Support>
Kind kind(
        std::string name,
        std::function<typename Support::type()> dirty)
{
    using T = typename Support::type;
    return {std::move(name),
            new_support<Support>,
            same_sample<T>,
            [dirty]()
            {
                return keep(dirty());
            }};
}

// Encodes with the type's support object into a payload of the size it
// calculates; empty on failure.
inline Bytes encode(
        const Kind& k,
        const void* sample,
        DataRepresentationId_t representation)
{
    auto support = k.support();
    return encode(*support, sample, representation, support->calculate_serialized_size(sample, representation));
}

} // namespace test_payloads
