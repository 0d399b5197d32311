// The wire rules of XCDR that both ways of encoding follow (the Fast CDR
// functions, cdr_members.hpp, and the direct functions, direct.hpp) and that
// the generated code builds on: the encapsulation, the 32-bit words, where
// values align, which values XCDR2 delimits with a DHEADER, and the smallest
// encoding of a value. The generator plans with the same rules
// (codegen/wire_layout.py).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include <fastcdr/CdrEncoding.hpp>

namespace zandrel_dds_msgs {
namespace cdr {

using eprosima::fastcdr::CdrVersion;

// -- the payload ------------------------------------------------------------------

// The encapsulation before a payload's body: a two-byte identifier, then two
// bytes of options. Alignment counts from its end.
constexpr size_t encapsulation_size = 4;

// The identifiers of little-endian XCDR1 (CDR_LE) and XCDR2 (D_CDR2_LE): a
// zero byte, then this one.
constexpr char xcdr1_le = 0x01;
constexpr char xcdr2_le = 0x09;

// Length words, sequence counts and DHEADERs: 32 bits, aligned to 4.
constexpr size_t word = 4;

// XCDR 1 or 2, as the direct functions take it.
template<int V>
constexpr CdrVersion version_of = V == 1 ? CdrVersion::XCDRv1 : CdrVersion::XCDRv2;

// -- alignment --------------------------------------------------------------------

// A value of `size` bytes aligns to its size; 8-byte values only to 4 in XCDR2.
constexpr size_t align_of(
        CdrVersion version,
        size_t size)
{
    return size > 4 ? (CdrVersion::XCDRv1 == version ? 8 : 4) : size;
}

// Padding before an item aligned to `a` (a power of two) at `offset`.
constexpr size_t lead_at(
        size_t offset,
        size_t a) noexcept
{
    return (size_t{0} - offset) & (a - 1);
}

// -- kinds of values --------------------------------------------------------------

// Numbers, booleans and enumerations: written without a header of their own.
template<class T>
struct is_scalar : std::integral_constant<bool, std::is_arithmetic<T>::value || std::is_enum<T>::value>
{
};

template<class T>
struct is_array : std::false_type
{
};

template<class T, size_t N>
struct is_array<std::array<T, N>> : std::true_type
{
};

// Nested std::arrays are one multi-dimensional array: its elements are the
// innermost values (`leaf`), `count` of them, with no header between them.
template<class T>
struct array_leaf
{
    using leaf = T;
    static constexpr size_t count = 1;
};

template<class T, size_t N>
struct array_leaf<std::array<T, N>>
{
    using leaf = typename array_leaf<T>::leaf;
    static constexpr size_t count = N * array_leaf<T>::count;
};

// Each innermost value of a multi-dimensional array, in order, up to the
// first for which `f` answers false.
template<class Array, class F>
inline bool each_element(
        Array& array,
        F&& f)
{
    for (auto& element : array)
    {
        if constexpr (is_array<typename std::remove_const<typename std::remove_reference<decltype(element)>::type>::type>::value)
        {
            if (!each_element(element, f))
            {
                return false;
            }
        }
        else if (!f(element))
        {
            return false;
        }
    }
    return true;
}

// Scalars and (multi-dimensional) fixed-size arrays of scalars: one contiguous
// block of elements on the wire, without a DHEADER.
template<class T>
struct is_flat : is_scalar<typename array_leaf<T>::leaf>, array_leaf<T>
{
};

template<class T>
struct is_structure : std::integral_constant<bool, std::is_class<T>::value>
{
};

template<>
struct is_structure<std::string> : std::false_type
{
};

template<class T>
struct is_structure<std::vector<T>> : std::false_type
{
};

template<class T, size_t N>
struct is_structure<std::array<T, N>> : std::false_type
{
};

// Whether XCDR2 puts a DHEADER before a value of T: a structure always, a
// sequence unless of scalars, an array unless flat (one DHEADER for all the
// dimensions of a multi-dimensional array).
template<class T>
struct is_delimited : is_structure<T>
{
};

template<class T>
struct is_delimited<std::vector<T>> : std::integral_constant<bool, !is_scalar<T>::value>
{
};

template<class T, size_t N>
struct is_delimited<std::array<T, N>> : std::integral_constant<bool, !is_flat<T>::value>
{
};

template<class T>
constexpr bool delimited(
        CdrVersion version)
{
    return CdrVersion::XCDRv2 == version && is_delimited<T>::value;
}

// -- smallest encodings -----------------------------------------------------------

// Smallest number of bytes one encoded value of T can take, alignment not
// counted; generated code specialises it for every structure
// (structure_min_size).
template<class T, class Enable = void>
struct WireTraits
{
    static constexpr size_t min_size(
            CdrVersion)
    {
        return sizeof(T);
    }
};

template<>
struct WireTraits<std::string>
{
    static constexpr size_t min_size(
            CdrVersion)
    {
        return word;    // the length word
    }
};

template<class T>
struct WireTraits<std::vector<T>>
{
    static constexpr size_t min_size(
            CdrVersion version)
    {
        return (delimited<std::vector<T>>(version) ? word : 0) + word;    // DHEADER, count
    }
};

template<class T, size_t N>
struct WireTraits<std::array<T, N>>
{
    static constexpr size_t min_size(
            CdrVersion version)
    {
        using Leaf = typename array_leaf<T>::leaf;
        return (delimited<std::array<T, N>>(version) ? word : 0) +
               N * array_leaf<T>::count * WireTraits<Leaf>::min_size(version);
    }
};

// A structure of the given member types. XCDR2: an older version of the type
// may hold no more than its DHEADER. XCDR1: every member is there.
template<class... Members>
constexpr size_t structure_min_size(
        CdrVersion version)
{
    return CdrVersion::XCDRv2 == version ? word : (size_t{0} + ... + WireTraits<Members>::min_size(version));
}

// At least one byte: what bounds a count by the bytes left.
template<class T>
inline size_t min_size(
        CdrVersion version)
{
    const size_t size = WireTraits<T>::min_size(version);
    return size ? size : 1;
}

// -- fixed sizes ------------------------------------------------------------------

// A structure whose values all encode to the same number of bytes (a payload's
// body, from offset 0); generated code specialises this for such types.
template<class T>
struct FixedSize
{
    static constexpr bool available = false;
};

} // namespace cdr
} // namespace zandrel_dds_msgs
