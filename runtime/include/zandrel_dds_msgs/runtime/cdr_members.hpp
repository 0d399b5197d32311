// Member-level writing, reading and sizing shared by every generated CDR
// function. The generated functions work on a Fast CDR stream at its current
// position, write every member directly with the stream's primitive
// operations (appendable structures carry no member ids on the wire) and
// handle the DHEADER of a structure once.
//
// Guards of our own, on top of Fast CDR's:
//  - a string that holds a NUL character cannot be carried by a CDR string
//    (Fast CDR would silently cut it), so writing one fails;
//  - a length that does not fit the wire's 32 bits (string, sequence count,
//    DHEADER) fails instead of being cut;
//  - a sequence is resized only when the payload can hold as many elements as
//    its count announces, so no payload makes the decoder allocate more than
//    the payload itself could describe;
//  - every DHEADER must end exactly where what it delimits ends;
//  - a boolean in an array must be 0 or 1 (Fast CDR checks only one alone).
//
// Appendable evolution: a structure written by an older version of its type
// ends before its last members (in XCDR2 at its DHEADER, in XCDR1 at the end of
// the data); those members are reset to their defaults. A newer version's
// extra trailing members are skipped (XCDR2).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include <fastcdr/Cdr.h>
#include <fastcdr/CdrSizeCalculator.hpp>
#include <fastcdr/exceptions/BadParamException.h>
#include <fastcdr/exceptions/NotEnoughMemoryException.h>

#include <zandrel_dds_msgs/runtime/wire.hpp>

namespace zandrel_dds_msgs {
namespace cdr {

using eprosima::fastcdr::Cdr;
using eprosima::fastcdr::CdrSizeCalculator;
using eprosima::fastcdr::CdrVersion;

// -- failures -------------------------------------------------------------------

[[noreturn]] inline void not_enough_data()
{
    throw eprosima::fastcdr::exception::NotEnoughMemoryException(
              eprosima::fastcdr::exception::NotEnoughMemoryException::NOT_ENOUGH_MEMORY_MESSAGE_DEFAULT);
}

[[noreturn]] inline void delimiter_mismatch()
{
    throw eprosima::fastcdr::exception::BadParamException(
              "Member size differs from the size specified by DHEADER");
}

// A length as the wire's 32-bit word; a longer one cannot be encoded.
inline uint32_t wire_length(
        uint64_t length)
{
    if (length > UINT32_MAX)
    {
        throw eprosima::fastcdr::exception::BadParamException(
                  "a length of 2^32 or more does not fit the 32-bit length of the wire");
    }
    return static_cast<uint32_t>(length);
}

inline void refuse_nul(
        const std::string& value)
{
    if (nullptr != std::memchr(value.data(), '\0', value.size()))
    {
        throw eprosima::fastcdr::exception::BadParamException(
                  "a string holding a NUL character cannot be encoded");
    }
}

// Whether `bytes` more bytes can be read at the current position.
inline bool can_read(
        Cdr& cdr,
        uint64_t bytes)
{
    Cdr::state before(cdr);
    const bool ok = bytes <= SIZE_MAX && cdr.jump(static_cast<size_t>(bytes));
    cdr.set_state(before);
    return ok;
}

// Growing a container to `count` elements needs the payload to hold at least
// `count * element` bytes; shrinking or refilling what is held needs nothing
// (reading the elements then fails where the data ends, as it would anyway).
template<class Container>
inline void resize_bounded(
        Cdr& cdr,
        Container& value,
        uint32_t count,
        uint64_t element)
{
    if (count > value.capacity() && !can_read(cdr, static_cast<uint64_t>(count) * element))
    {
        not_enough_data();
    }
    value.resize(count);
}

// -- writing --------------------------------------------------------------------

// A DHEADER (XCDR2 only): reserved where the delimited item starts, filled
// with the item's length when it ends. Offsets, not pointers: a growing
// buffer may move.
class Delimiter
{
public:

    explicit Delimiter(
            Cdr& cdr)
        : cdr_(cdr)
        , used_(CdrVersion::XCDRv2 == cdr.get_cdr_version())
    {
        if (used_)
        {
            cdr.serialize(uint32_t{0});
            body_ = offset();
        }
    }

    void close()
    {
        if (used_)
        {
            uint32_t length = wire_length(offset() - body_);
            if (cdr_.endianness() != Cdr::DEFAULT_ENDIAN)
            {
                length = __builtin_bswap32(length);
            }
            std::memcpy(cdr_.get_buffer_pointer() + body_ - word, &length, word);
        }
    }

private:

    size_t offset()
    {
        return static_cast<size_t>(cdr_.get_current_position() - cdr_.get_buffer_pointer());
    }

    Cdr& cdr_;
    bool used_;
    size_t body_ {0};
};

template<class T, typename std::enable_if<std::is_arithmetic<T>::value>::type* = nullptr>
inline void write(
        Cdr& cdr,
        const T& value)
{
    cdr.serialize(value);
}

template<class T, typename std::enable_if<std::is_enum<T>::value>::type* = nullptr>
inline void write(
        Cdr& cdr,
        const T& value)
{
    cdr.serialize(static_cast<typename std::underlying_type<T>::type>(value));
}

template<class T, typename std::enable_if<is_structure<T>::value>::type* = nullptr>
inline void write(
        Cdr& cdr,
        const T& value)
{
    eprosima::fastcdr::serialize(cdr, value);
}

inline void write(
        Cdr& cdr,
        const std::string& value)
{
    const uint32_t length = wire_length(static_cast<uint64_t>(value.size()) + 1);
    refuse_nul(value);
    cdr.serialize(length);
    cdr.serialize_array(value.c_str(), length);    // the characters and the NUL
}

// The containers' overloads call one another (an array of sequences): each
// is declared before any is defined.
template<class T, size_t N>
inline void write(
        Cdr& cdr,
        const std::array<T, N>& value);

template<class T>
inline void write(
        Cdr& cdr,
        const std::vector<T>& value);

inline void write(
        Cdr& cdr,
        const std::vector<bool>& value);

template<class T, size_t N>
inline void read(
        Cdr& cdr,
        std::array<T, N>& value);

template<class T>
inline void read(
        Cdr& cdr,
        std::vector<T>& value);

inline void read(
        Cdr& cdr,
        std::vector<bool>& value);

// A block of scalars. Numbers go as one array; enumerations and booleans are
// converted in small batches so that each batch is one array write.
template<class T, typename std::enable_if<std::is_arithmetic<T>::value>::type* = nullptr>
inline void write_block(
        Cdr& cdr,
        const T* values,
        size_t count)
{
    if (count > 0)
    {
        cdr.serialize_array(values, count);
    }
}

template<class T, typename std::enable_if<std::is_enum<T>::value>::type* = nullptr>
inline void write_block(
        Cdr& cdr,
        const T* values,
        size_t count)
{
    using U = typename std::underlying_type<T>::type;
    U batch[64];
    for (size_t done = 0; done < count;)
    {
        const size_t n = std::min<size_t>(64, count - done);
        for (size_t i = 0; i < n; ++i)
        {
            batch[i] = static_cast<U>(values[done + i]);
        }
        cdr.serialize_array(batch, n);
        done += n;
    }
}

template<class T, size_t N>
inline void write(
        Cdr& cdr,
        const std::array<T, N>& value)
{
    if constexpr (is_flat<T>::value)
    {
        using Leaf = typename is_flat<T>::leaf;
        static_assert(sizeof(value) == N * is_flat<T>::count * sizeof(Leaf), "nested arrays are contiguous");
        write_block(cdr, reinterpret_cast<const Leaf*>(value.data()), N * is_flat<T>::count);
    }
    else
    {
        Delimiter delimiter(cdr);
        each_element(value, [&cdr](const auto& element)
                {
                    write(cdr, element);
                    return true;
                });
        delimiter.close();
    }
}

template<class T>
inline void write(
        Cdr& cdr,
        const std::vector<T>& value)
{
    const uint32_t count = wire_length(value.size());
    if constexpr (is_scalar<T>::value)
    {
        cdr.serialize(count);
        write_block(cdr, value.data(), value.size());
    }
    else
    {
        Delimiter delimiter(cdr);
        cdr.serialize(count);
        for (const T& element : value)
        {
            write(cdr, element);
        }
        delimiter.close();
    }
}

// Booleans travel one byte each; std::vector<bool> holds bits. With
// libstdc++ the bits are reached a word at a time. `first` is always a
// multiple of the word size.
#if defined(__GLIBCXX__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr size_t bool_word_bits = sizeof(std::_Bit_type) * 8;

// Eight bits to eight bytes of 0 or 1, by table.
struct BitBytes
{
    uint64_t bytes[256] {};

    constexpr BitBytes()
    {
        for (unsigned value = 0; value < 256; ++value)
        {
            for (unsigned bit = 0; bit < 8; ++bit)
            {
                if (value >> bit & 1u)
                {
                    bytes[value] |= uint64_t{1} << (8 * bit);
                }
            }
        }
    }
};

inline constexpr BitBytes bit_bytes {};

inline void bits_to_bytes(
        const std::vector<bool>& bits,
        size_t first,
        size_t count,
        uint8_t* bytes)
{
    const std::_Bit_type* words = bits.begin()._M_p + first / bool_word_bits;
    size_t done = 0;
    for (; done + 8 <= count; done += 8)
    {
        const size_t bit = done;
        const unsigned octet = static_cast<unsigned>(words[bit / bool_word_bits] >> (bit % bool_word_bits)) & 0xffu;
        std::memcpy(bytes + done, &bit_bytes.bytes[octet], 8);
    }
    for (; done < count; ++done)
    {
        bytes[done] = static_cast<uint8_t>((words[done / bool_word_bits] >> (done % bool_word_bits)) & 1u);
    }
}

// Eight bytes of 0 or 1 to eight bits: each byte's low bit is gathered into
// the top byte of the product.
inline void bytes_to_bits(
        const uint8_t* bytes,
        size_t count,
        std::vector<bool>& bits,
        size_t first)
{
    std::_Bit_type* words = bits.begin()._M_p + first / bool_word_bits;
    for (size_t done = 0; done < count; done += bool_word_bits)
    {
        const size_t n = std::min(bool_word_bits, count - done);
        std::_Bit_type word {0};
        size_t i = 0;
        for (; i + 8 <= n; i += 8)
        {
            uint64_t octets {0};
            std::memcpy(&octets, bytes + done + i, 8);
            word |= static_cast<std::_Bit_type>((octets * 0x0102040810204080ULL) >> 56) << i;
        }
        for (; i < n; ++i)
        {
            word |= static_cast<std::_Bit_type>(bytes[done + i]) << i;
        }
        words[done / bool_word_bits] = word;
    }
}
#else
inline void bits_to_bytes(
        const std::vector<bool>& bits,
        size_t first,
        size_t count,
        uint8_t* bytes)
{
    for (size_t i = 0; i < count; ++i)
    {
        bytes[i] = bits[first + i] ? 1 : 0;
    }
}

inline void bytes_to_bits(
        const uint8_t* bytes,
        size_t count,
        std::vector<bool>& bits,
        size_t first)
{
    for (size_t i = 0; i < count; ++i)
    {
        bits[first + i] = bytes[i] != 0;
    }
}
#endif

inline void write(
        Cdr& cdr,
        const std::vector<bool>& value)
{
    cdr.serialize(wire_length(value.size()));
    uint8_t batch[512];
    for (size_t done = 0; done < value.size();)
    {
        const size_t n = std::min<size_t>(sizeof(batch), value.size() - done);
        bits_to_bytes(value, done, n, batch);
        cdr.serialize_array(batch, n);
        done += n;
    }
}

// -- reading --------------------------------------------------------------------

template<class T, typename std::enable_if<std::is_arithmetic<T>::value>::type* = nullptr>
inline void read(
        Cdr& cdr,
        T& value)
{
    cdr.deserialize(value);
}

template<class T, typename std::enable_if<std::is_enum<T>::value>::type* = nullptr>
inline void read(
        Cdr& cdr,
        T& value)
{
    typename std::underlying_type<T>::type raw {};
    cdr.deserialize(raw);
    value = static_cast<T>(raw);
}

template<class T, typename std::enable_if<is_structure<T>::value>::type* = nullptr>
inline void read(
        Cdr& cdr,
        T& value)
{
    eprosima::fastcdr::deserialize(cdr, value);
}

inline void read(
        Cdr& cdr,
        std::string& value)
{
    cdr.deserialize(value);    // assigns in place
}

template<class T, typename std::enable_if<std::is_arithmetic<T>::value>::type* = nullptr>
inline void read_block(
        Cdr& cdr,
        T* values,
        size_t count)
{
    if (count > 0)
    {
        cdr.deserialize_array(values, count);
    }
}

template<class T, typename std::enable_if<std::is_enum<T>::value>::type* = nullptr>
inline void read_block(
        Cdr& cdr,
        T* values,
        size_t count)
{
    using U = typename std::underlying_type<T>::type;
    U batch[64];
    for (size_t done = 0; done < count;)
    {
        const size_t n = std::min<size_t>(64, count - done);
        cdr.deserialize_array(batch, n);
        for (size_t i = 0; i < n; ++i)
        {
            values[done + i] = static_cast<T>(batch[i]);
        }
        done += n;
    }
}

// A boolean travels as a byte that must be 0 or 1, as Fast CDR's
// deserialize(bool&) checks.
inline void refuse_non_bool(
        const uint8_t* bytes,
        size_t count)
{
    uint8_t any {0};
    for (size_t i = 0; i < count; ++i)
    {
        any |= bytes[i];
    }
    if (any > 1)
    {
        throw eprosima::fastcdr::exception::BadParamException(
                  "Unexpected byte value in Cdr::deserialize(bool), expected 0 or 1");
    }
}

// Fast CDR's deserialize_array(bool*) does not check the bytes: they are read
// as bytes here.
inline void read_block(
        Cdr& cdr,
        bool* values,
        size_t count)
{
    uint8_t batch[512];
    for (size_t done = 0; done < count;)
    {
        const size_t n = std::min<size_t>(sizeof(batch), count - done);
        cdr.deserialize_array(batch, n);
        refuse_non_bool(batch, n);
        for (size_t i = 0; i < n; ++i)
        {
            values[done + i] = batch[i] != 0;
        }
        done += n;
    }
}

// The end of a delimited item (XCDR2), as a position in the buffer.
class Delimited
{
public:

    explicit Delimited(
            Cdr& cdr)
    {
        uint32_t length {0};
        cdr.deserialize(length);
        length_ = length;
        end_ = cdr.get_current_position() + length;
    }

    uint32_t length() const
    {
        return length_;
    }

    // The item must end exactly where its DHEADER says.
    void expect_end(
            Cdr& cdr) const
    {
        if (cdr.get_current_position() != end_)
        {
            delimiter_mismatch();
        }
    }

private:

    uint32_t length_ {0};
    const char* end_ {nullptr};
};

template<class T, size_t N>
inline void read(
        Cdr& cdr,
        std::array<T, N>& value)
{
    if constexpr (is_flat<T>::value)
    {
        using Leaf = typename is_flat<T>::leaf;
        read_block(cdr, reinterpret_cast<Leaf*>(value.data()), N * is_flat<T>::count);
    }
    else
    {
        const auto read_element = [&cdr](auto& element)
                {
                    read(cdr, element);
                    return true;
                };
        if (CdrVersion::XCDRv2 == cdr.get_cdr_version())
        {
            const Delimited delimited(cdr);
            each_element(value, read_element);
            delimited.expect_end(cdr);
        }
        else
        {
            each_element(value, read_element);
        }
    }
}

template<class T>
inline void read(
        Cdr& cdr,
        std::vector<T>& value)
{
    const auto version = cdr.get_cdr_version();
    if constexpr (is_scalar<T>::value)
    {
        uint32_t count {0};
        cdr.deserialize(count);
        resize_bounded(cdr, value, count, sizeof(T));
        read_block(cdr, value.data(), count);
    }
    else if (CdrVersion::XCDRv2 == version)
    {
        const Delimited delimited(cdr);
        uint32_t count {0};
        cdr.deserialize(count);
        // The count must fit the DHEADER, and the DHEADER the payload, before
        // anything is allocated for it.
        if (delimited.length() < word ||
                static_cast<uint64_t>(count) * min_size<T>(version) > delimited.length() - word ||
                (count > value.capacity() && !can_read(cdr, delimited.length() - word)))
        {
            not_enough_data();
        }
        value.resize(count);    // elements already held are decoded in place
        for (T& element : value)
        {
            read(cdr, element);
        }
        delimited.expect_end(cdr);
    }
    else
    {
        // Checked whatever the sample holds: the bound is stricter than the
        // reading (an element cut at the end of the data is refused), and a
        // payload must not decode differently into a reused sample.
        uint32_t count {0};
        cdr.deserialize(count);
        if (count > 0 && !can_read(cdr, static_cast<uint64_t>(count) * min_size<T>(version)))
        {
            not_enough_data();
        }
        value.resize(count);
        for (T& element : value)
        {
            read(cdr, element);
        }
    }
}

inline void read(
        Cdr& cdr,
        std::vector<bool>& value)
{
    uint32_t count {0};
    cdr.deserialize(count);
    if (count > value.size() && !can_read(cdr, count))
    {
        not_enough_data();
    }
    value.resize(count);
    uint8_t batch[512];
    for (size_t done = 0; done < count;)
    {
        const size_t n = std::min<size_t>(sizeof(batch), count - done);
        cdr.deserialize_array(batch, n);
        refuse_non_bool(batch, n);
        bytes_to_bits(batch, n, value, done);
        done += n;
    }
}

// The members of one appendable structure being read. `read` answers false,
// and reads nothing, once the structure has ended: in XCDR2 at its DHEADER, in
// XCDR1 at the end of the data (the first member is always required there, so
// an empty payload is no structure).
class Members
{
public:

    explicit Members(
            Cdr& cdr)
        : delimited_(CdrVersion::XCDRv2 == cdr.get_cdr_version())
    {
        if (delimited_)
        {
            uint32_t length {0};
            cdr.deserialize(length);
            end_ = cdr.get_current_position() + length;
        }
    }

    template<class T>
    bool read(
            Cdr& cdr,
            T& member)
    {
        if (ended_)
        {
            return false;
        }
        if (delimited_)
        {
            const char* at = cdr.get_current_position();
            if (at >= end_)
            {
                if (at > end_)
                {
                    delimiter_mismatch();    // the previous member ran past the DHEADER
                }
                ended_ = true;
                return false;
            }
            cdr::read(cdr, member);
        }
        else if (first_)
        {
            first_ = false;
            cdr::read(cdr, member);
        }
        else
        {
            const char* at = cdr.get_current_position();
            try
            {
                cdr::read(cdr, member);
            }
            catch (eprosima::fastcdr::exception::NotEnoughMemoryException&)
            {
                // Nothing left at all: an older version ends here. Data that
                // ends inside the member is an error.
                if (cdr.get_current_position() != at || can_read(cdr, 1))
                {
                    throw;
                }
                ended_ = true;
                return false;
            }
        }
        return true;
    }

    // After the last known member: a newer version's members are skipped; a
    // member that ran past the DHEADER is an error.
    void finish(
            Cdr& cdr)
    {
        if (delimited_)
        {
            const char* at = cdr.get_current_position();
            if (at > end_)
            {
                delimiter_mismatch();
            }
            if (at < end_ && !cdr.jump(static_cast<size_t>(end_ - at)))
            {
                not_enough_data();
            }
        }
    }

private:

    bool delimited_;
    bool first_ {true};
    bool ended_ {false};
    const char* end_ {nullptr};
};

// A member that an older version left out takes its default value.
template<class T>
inline void reset(
        T& member)
{
    member = T{};
}

// -- sizes ----------------------------------------------------------------------
// The numbers Fast CDR's own size calculator gives (an empty sequence of
// 8-byte numbers counts its alignment in XCDR1), without its member-id
// machinery; lengths that cannot be encoded fail as they do in `write`.

class Sizer
{
public:

    explicit Sizer(
            CdrSizeCalculator& calculator)
        : calculator_(calculator)
        , version_(calculator.get_cdr_version())
    {
    }

    static void align(
            size_t& offset,
            size_t a)
    {
        offset += lead_at(offset, a);
    }

    // A length word, count or DHEADER.
    static void add_word(
            size_t& offset)
    {
        align(offset, word);
        offset += word;
    }

    // DHEADER of a delimited item (XCDR2 only).
    void delimiter(
            size_t& offset) const
    {
        if (CdrVersion::XCDRv2 == version_)
        {
            add_word(offset);
        }
    }

    template<class T>
    void block(
            size_t& offset,
            size_t count) const
    {
        if (std::is_enum<T>::value && count == 0)
        {
            return;    // Fast CDR counts enumerations one by one
        }
        align(offset, align_of(version_, sizeof(T)));
        offset += count * sizeof(T);
    }

    template<class T, typename std::enable_if<is_scalar<T>::value>::type* = nullptr>
    void add(
            const T&,
            size_t& offset) const
    {
        block<T>(offset, 1);
    }

    template<class T, typename std::enable_if<is_structure<T>::value>::type* = nullptr>
    void add(
            const T& value,
            size_t& offset) const
    {
        eprosima::fastcdr::calculate_serialized_size(calculator_, value, offset);
    }

    void add(
            const std::string& value,
            size_t& offset) const
    {
        wire_length(static_cast<uint64_t>(value.size()) + 1);
        add_word(offset);
        offset += value.size() + 1;
    }

    template<class T, size_t N>
    void add(
            const std::array<T, N>& value,
            size_t& offset) const
    {
        if constexpr (is_flat<T>::value)
        {
            block<typename is_flat<T>::leaf>(offset, N * is_flat<T>::count);
        }
        else
        {
            delimiter(offset);
            each_element(value, [this, &offset](const auto& element)
                    {
                        add(element, offset);
                        return true;
                    });
        }
    }

    template<class T>
    void add(
            const std::vector<T>& value,
            size_t& offset) const
    {
        wire_length(value.size());
        if constexpr (is_scalar<T>::value)
        {
            add_word(offset);
            block<T>(offset, value.size());
        }
        else
        {
            delimiter(offset);
            add_word(offset);
            for (const T& element : value)
            {
                add(element, offset);
            }
        }
    }

    void add(
            const std::vector<bool>& value,
            size_t& offset) const
    {
        wire_length(value.size());
        add_word(offset);
        offset += value.size();
    }

private:

    CdrSizeCalculator& calculator_;
    CdrVersion version_;
};

} // namespace cdr
} // namespace zandrel_dds_msgs
