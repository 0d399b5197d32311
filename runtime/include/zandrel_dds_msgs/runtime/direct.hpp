// Writing and reading a whole payload's bytes in place, and the size that
// writing takes, for the support classes. The generated code (Direct<T> of
// every structure, in the family's CdrDirect header) lays out each run of
// fixed-size members at offsets known when it is generated, checks the room
// once per run and calls what is here for strings, sequences and arrays; the
// size follows the same steps. Everything is inline: a message and the
// structures nested in it compile into one function without library calls.
//
// The bytes are those of the Fast CDR functions (cdr_members.hpp), on a
// little-endian host, with the padding written as zeros. Writing fails where
// those fail: a string holding a NUL, a length beyond 32 bits, no room.
//
// Reading answers with an Outcome (below): done only for a payload that it has
// decoded exactly as the Fast CDR functions decode it, malformed only for one
// that those refuse too, and not_direct for the rest, which the support class
// then decodes with the Fast CDR functions. So every check here may be
// stricter than theirs, never looser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <array>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include <zandrel_dds_msgs/runtime/cdr_members.hpp>    // booleans to and from std::vector<bool>
#include <zandrel_dds_msgs/runtime/wire.hpp>

// Each library keeps its own copy of what it instantiates: calls stay
// direct (no PLT) and free to be inlined.
#pragma GCC visibility push(hidden)

namespace zandrel_dds_msgs {
namespace cdr {
namespace direct {

// What reading a payload, or a value in it, came to. Anything but done may
// leave the sample partly written.
//   done        decoded, as the Fast CDR functions decode it.
//   malformed   the Fast CDR functions refuse it too: once an item has
//               started, a failure that no version of the type explains (a
//               DHEADER beyond what encloses it, a sequence or array that does
//               not end at its DHEADER, a count or string beyond the bytes
//               left, a boolean byte other than 0 or 1).
//   not_direct  left to the Fast CDR functions, which decide: another
//               encapsulation, a structure shorter than what is known of it
//               (an older version) or a nested one of another fixed size
//               (a newer one), data that ends where an item starts, no
//               memory for what the payload holds.
enum class Outcome : uint8_t
{
    done,
    malformed,
    not_direct,
};

// Generated for every structure T:
//   static bool write_xcdr1(Writer&, const T&), write_xcdr2(...);
//   static Outcome read_xcdr1(Reader&, T&), read_xcdr2(...);
//   static size_t size_xcdr1(size_t offset, const T&), size_xcdr2(...): the
//   offset after the value that writing at `offset` puts there.
template<class T>
struct Direct;

struct Writer
{
    char* base;    // alignment counts from here (the end of the encapsulation)
    char* pos;
    char* end;

    // Padding before an item aligned to `a` (a power of two): lead_at() of
    // the offset, in the form that compiles to one subtraction.
    size_t lead(
            size_t a) const
    {
        return static_cast<size_t>(base - pos) & (a - 1);
    }

    bool room(
            size_t bytes) const
    {
        return bytes <= static_cast<size_t>(end - pos);
    }
};

struct Reader
{
    const char* base;
    const char* pos;
    const char* end;    // the end of the innermost structure or sequence being read

    size_t lead(
            size_t a) const
    {
        return static_cast<size_t>(base - pos) & (a - 1);
    }

    bool room(
            size_t bytes) const
    {
        return bytes <= static_cast<size_t>(end - pos);
    }
};

template<class T>
inline void put(
        char* at,
        T value) noexcept
{
    static_assert(std::is_trivially_copyable<T>::value, "a plain value");
    std::memcpy(at, &value, sizeof(T));
}

template<class T>
inline T get(
        const char* at) noexcept
{
    static_assert(std::is_trivially_copyable<T>::value, "a plain value");
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}

// A copy of a size known when compiling. The compiler copies up to 256 bytes
// inline, 16 bytes at a time (what every x86-64 has); more it copies with
// `rep movs`, slow on some processors. Such blocks go to the C library's
// memcpy, which uses the widest moves the processor has, through a function
// that the compiler neither inlines nor specialises for the size.
#if defined(__clang__)
__attribute__((noinline))
#else
__attribute__((noipa))
#endif
inline void copy_out_of_line(
        void* to,
        const void* from,
        size_t bytes) noexcept
{
    std::memcpy(to, from, bytes);
}

template<size_t Bytes>
inline void copy_block(
        void* to,
        const void* from) noexcept
{
    if constexpr (Bytes > 256)
    {
        copy_out_of_line(to, from, Bytes);
    }
    else
    {
        std::memcpy(to, from, Bytes);
    }
}

// A fixed-size array of numbers, booleans or enumerations (nested arrays
// included) as its host image.
template<class T, size_t N>
inline void put_flat(
        char* at,
        const std::array<T, N>& value) noexcept
{
    static_assert(sizeof(value) == N * is_flat<T>::count * sizeof(typename is_flat<T>::leaf), "contiguous");
    copy_block<sizeof(value)>(at, value.data());
}

template<class T, size_t N>
inline void get_flat(
        const char* at,
        std::array<T, N>& value) noexcept
{
    static_assert(sizeof(value) == N * is_flat<T>::count * sizeof(typename is_flat<T>::leaf), "contiguous");
    copy_block<sizeof(value)>(value.data(), at);
}

// Whether arrays lie one right after another in memory. For members of one
// sample the compiler knows the answer.
template<class... Arrays>
inline bool adjacent(
        const Arrays&... arrays) noexcept
{
    const char* next {nullptr};
    bool ok {true};
    ((ok = ok && (next == nullptr || next == reinterpret_cast<const char*>(arrays.data())),
      next = reinterpret_cast<const char*>(arrays.data()) + sizeof(Arrays)), ...);
    return ok;
}

template<class First, class... Rest>
inline auto* first_data(
        First& first,
        Rest&...) noexcept
{
    return first.data();
}

// Flat arrays that follow one another in a run (a span): one copy where they
// also follow one another in memory, else one copy each.
template<class... Arrays>
inline void put_flats(
        char* at,
        const Arrays&... arrays) noexcept
{
    if (adjacent(arrays...))
    {
        copy_block<(sizeof(Arrays) + ...)>(at, first_data(arrays...));
    }
    else
    {
        size_t off {0};
        ((put_flat(at + off, arrays), off += sizeof(Arrays)), ...);
    }
}

template<class... Arrays>
inline void get_flats(
        const char* at,
        Arrays&... arrays) noexcept
{
    if (adjacent(arrays...))
    {
        copy_block<(sizeof(Arrays) + ...)>(first_data(arrays...), at);
    }
    else
    {
        size_t off {0};
        ((get_flat(at + off, arrays), off += sizeof(Arrays)), ...);
    }
}

// Zeros over the padding before an item aligned to A: A bytes at once, which
// the item (at least A bytes, within the room checked) then partly overwrites.
template<size_t A>
inline void zero_lead(
        char* at) noexcept
{
    std::memset(at, 0, A);
}

// Whether every byte is 0 or 1, eight at a time; the bits other than each
// byte's lowest are gathered.
inline uint64_t non_bool_bits(
        const char* bytes,
        size_t count) noexcept
{
    uint64_t any {0};
    size_t i = 0;
    for (; i + 32 <= count; i += 32)
    {
        any |= get<uint64_t>(bytes + i) | get<uint64_t>(bytes + i + 8) |
                get<uint64_t>(bytes + i + 16) | get<uint64_t>(bytes + i + 24);
    }
    for (; i + 8 <= count; i += 8)
    {
        any |= get<uint64_t>(bytes + i);
    }
    for (; i < count; ++i)
    {
        any |= static_cast<uint8_t>(bytes[i]);
    }
    return any & ~uint64_t{0x0101010101010101};
}

// -- writing --------------------------------------------------------------------

template<int V, class T>
bool put_item(
        Writer& w,
        const T& value);

template<int V, class T>
bool put_container(
        Writer& w,
        const std::vector<T>& value);

template<int V, class T, size_t N>
bool put_container(
        Writer& w,
        const std::array<T, N>& value);

// The characters and NUL of a string whose length word is written.
inline bool put_chars(
        Writer& w,
        const std::string& value)
{
    const size_t size = value.size();
    // The room check also keeps the length within 32 bits: no payload is longer.
    if (!w.room(size + 1) || nullptr != std::memchr(value.data(), '\0', size))
    {
        return false;
    }
    std::memcpy(w.pos, value.c_str(), size + 1);
    w.pos += size + 1;
    return true;
}

// A block of numbers or enumerations, as its host image; nothing at all (not
// even padding) when empty.
template<int V, class T>
inline bool put_block(
        Writer& w,
        const T* values,
        size_t count)
{
    if (count == 0)
    {
        return true;
    }
    constexpr size_t a = align_of(version_of<V>, sizeof(T));
    const size_t lead = w.lead(a);
    if (!w.room(lead + count * sizeof(T)))
    {
        return false;
    }
    zero_lead<a>(w.pos);
    std::memcpy(w.pos + lead, values, count * sizeof(T));
    w.pos += lead + count * sizeof(T);
    return true;
}

// The elements of a sequence whose count (and DHEADER) is written.
template<int V, class T>
inline bool put_elements(
        Writer& w,
        const std::vector<T>& value)
{
    if (value.size() > UINT32_MAX)
    {
        return false;
    }
    if constexpr (std::is_same<T, bool>::value)
    {
        if (!w.room(value.size()))
        {
            return false;
        }
        bits_to_bytes(value, 0, value.size(), reinterpret_cast<uint8_t*>(w.pos));
        w.pos += value.size();
        return true;
    }
    else if constexpr (is_scalar<T>::value)
    {
        return put_block<V>(w, value.data(), value.size());
    }
    else
    {
        for (const T& element : value)
        {
            if (!put_item<V>(w, element))
            {
                return false;
            }
        }
        return true;
    }
}

// The elements of an array of strings, sequences or structures, after its
// DHEADER; those of every dimension in turn.
template<int V, class T, size_t N>
inline bool put_array_elements(
        Writer& w,
        const std::array<T, N>& value)
{
    return each_element(value, [&w](const auto& element)
            {
                return put_item<V>(w, element);
            });
}

// A DHEADER (XCDR2) reserved where the delimited item starts; `close` gives it
// the item's length.
inline bool open_delimiter(
        Writer& w,
        char*& dheader)
{
    const size_t lead = w.lead(word);
    if (!w.room(lead + word))
    {
        return false;
    }
    zero_lead<word>(w.pos);
    dheader = w.pos + lead;
    w.pos = dheader + word;
    return true;
}

inline void close_delimiter(
        Writer& w,
        char* dheader)
{
    put(dheader, static_cast<uint32_t>(w.pos - dheader - word));
}

inline bool put_word(
        Writer& w,
        uint32_t word)
{
    const size_t lead = w.lead(cdr::word);
    if (!w.room(lead + cdr::word))
    {
        return false;
    }
    zero_lead<cdr::word>(w.pos);
    put(w.pos + lead, word);
    w.pos += lead + cdr::word;
    return true;
}

// One value of any member type: an element of a sequence or array.
template<int V, class T>
bool put_item(
        Writer& w,
        const T& value)
{
    if constexpr (std::is_same<T, bool>::value)
    {
        if (!w.room(1))
        {
            return false;
        }
        *w.pos++ = value ? 1 : 0;
        return true;
    }
    else if constexpr (is_scalar<T>::value)
    {
        return put_block<V>(w, &value, 1);
    }
    else if constexpr (std::is_same<T, std::string>::value)
    {
        return value.size() < UINT32_MAX && put_word(w, static_cast<uint32_t>(value.size() + 1)) &&
               put_chars(w, value);
    }
    else if constexpr (is_structure<T>::value)
    {
        return V == 1 ? Direct<T>::write_xcdr1(w, value) : Direct<T>::write_xcdr2(w, value);
    }
    else
    {
        return put_container<V>(w, value);
    }
}

template<int V, class T>
bool put_container(
        Writer& w,
        const std::vector<T>& value)
{
    if (value.size() > UINT32_MAX)
    {
        return false;
    }
    if constexpr (delimited<std::vector<T>>(version_of<V>))
    {
        char* dheader {nullptr};
        if (!open_delimiter(w, dheader) || !put_word(w, static_cast<uint32_t>(value.size())) ||
                !put_elements<V>(w, value))
        {
            return false;
        }
        close_delimiter(w, dheader);
        return true;
    }
    else
    {
        return put_word(w, static_cast<uint32_t>(value.size())) && put_elements<V>(w, value);
    }
}

template<int V, class T, size_t N>
bool put_container(
        Writer& w,
        const std::array<T, N>& value)
{
    if constexpr (is_flat<T>::value)
    {
        using Leaf = typename is_flat<T>::leaf;
        if constexpr (std::is_same<Leaf, bool>::value)
        {
            if (!w.room(sizeof(value)))
            {
                return false;
            }
            const bool* bools = reinterpret_cast<const bool*>(value.data());
            for (size_t i = 0; i < sizeof(value); ++i)
            {
                w.pos[i] = bools[i] ? 1 : 0;
            }
            w.pos += sizeof(value);
            return true;
        }
        else
        {
            return put_block<V>(w, reinterpret_cast<const Leaf*>(value.data()), N * is_flat<T>::count);
        }
    }
    else if constexpr (delimited<std::array<T, N>>(version_of<V>))
    {
        char* dheader {nullptr};
        if (!open_delimiter(w, dheader) || !put_array_elements<V>(w, value))
        {
            return false;
        }
        close_delimiter(w, dheader);
        return true;
    }
    else
    {
        return put_array_elements<V>(w, value);
    }
}

// -- sizing ---------------------------------------------------------------------
// What writing takes, as offsets from the base: the steps of writing without
// the bytes. A count beyond 32 bits makes the offset `unencodable`, which no
// payload holds; a string needs no check of its own, since characters that
// its length word cannot count take more than a payload holds.

constexpr size_t unencodable = size_t{1} << 62;

template<int V, class T>
size_t size_item(
        size_t offset,
        const T& value) noexcept;

template<int V, class T>
size_t size_container(
        size_t offset,
        const std::vector<T>& value) noexcept;

template<int V, class T, size_t N>
size_t size_container(
        size_t offset,
        const std::array<T, N>& value) noexcept;

// A block of numbers or enumerations: no padding when empty.
template<int V, class T>
inline size_t size_block(
        size_t offset,
        size_t count) noexcept
{
    return count == 0 ? offset : offset + lead_at(offset, align_of(version_of<V>, sizeof(T))) + count * sizeof(T);
}

// The elements of a sequence (put_elements).
template<int V, class T>
inline size_t size_elements(
        size_t offset,
        const std::vector<T>& value) noexcept
{
    if constexpr (std::is_same<T, bool>::value)
    {
        return offset + value.size();
    }
    else if constexpr (is_scalar<T>::value)
    {
        return size_block<V, T>(offset, value.size());
    }
    else
    {
        if (value.size() > UINT32_MAX)
        {
            return unencodable;
        }
        for (const T& element : value)
        {
            offset = size_item<V>(offset, element);
        }
        return offset;
    }
}

// The elements of an array of strings, sequences or structures
// (put_array_elements).
template<int V, class T, size_t N>
inline size_t size_array_elements(
        size_t offset,
        const std::array<T, N>& value) noexcept
{
    each_element(value, [&offset](const auto& element)
            {
                offset = size_item<V>(offset, element);
                return true;
            });
    return offset;
}

// A length word, count or DHEADER.
inline size_t size_word(
        size_t offset) noexcept
{
    return offset + lead_at(offset, word) + word;
}

// put_item.
template<int V, class T>
size_t size_item(
        size_t offset,
        const T& value) noexcept
{
    if constexpr (std::is_same<T, bool>::value)
    {
        return offset + 1;
    }
    else if constexpr (is_scalar<T>::value)
    {
        return size_block<V, T>(offset, 1);
    }
    else if constexpr (std::is_same<T, std::string>::value)
    {
        return size_word(offset) + value.size() + 1;
    }
    else if constexpr (is_structure<T>::value)
    {
        return V == 1 ? Direct<T>::size_xcdr1(offset, value) : Direct<T>::size_xcdr2(offset, value);
    }
    else
    {
        return size_container<V>(offset, value);
    }
}

// put_container.
template<int V, class T>
size_t size_container(
        size_t offset,
        const std::vector<T>& value) noexcept
{
    if constexpr (delimited<std::vector<T>>(version_of<V>))
    {
        offset = size_word(offset);    // the DHEADER
    }
    return size_elements<V>(size_word(offset), value);
}

template<int V, class T, size_t N>
size_t size_container(
        size_t offset,
        const std::array<T, N>& value) noexcept
{
    if constexpr (is_flat<T>::value)
    {
        using Leaf = typename is_flat<T>::leaf;
        if constexpr (std::is_same<Leaf, bool>::value)
        {
            return offset + sizeof(value);
        }
        else
        {
            return size_block<V, Leaf>(offset, N * is_flat<T>::count);
        }
    }
    else
    {
        return size_array_elements<V>(delimited<std::array<T, N>>(version_of<V>) ? size_word(offset) : offset, value);
    }
}

// -- reading --------------------------------------------------------------------

template<int V, class T>
Outcome get_item(
        Reader& r,
        T& value);

template<int V, class T>
Outcome get_container(
        Reader& r,
        std::vector<T>& value);

template<int V, class T, size_t N>
Outcome get_container(
        Reader& r,
        std::array<T, N>& value);

// The characters of a string whose length word has been read: Fast CDR drops
// a final NUL and keeps anything else.
inline Outcome get_chars(
        Reader& r,
        std::string& value,
        uint32_t length)
{
    if (length == 0)
    {
        value.clear();
        return Outcome::done;
    }
    if (!r.room(length))
    {
        return Outcome::malformed;
    }
    value.assign(r.pos, length - (r.pos[length - 1] == '\0' ? 1 : 0));
    r.pos += length;
    return Outcome::done;
}

// `count` values copied from the payload into a vector. What the vector holds
// is overwritten in place; a longer vector is grown without zero-filling what
// is then copied over, where the payload is aligned for the element.
template<class T>
inline void assign_block(
        std::vector<T>& value,
        const char* from,
        size_t count)
{
    if (count <= value.size() ||
            (sizeof(T) > 1 && reinterpret_cast<uintptr_t>(from) % alignof(T) != 0))
    {
        value.resize(count);
        std::memcpy(value.data(), from, count * sizeof(T));
    }
    else
    {
        const T* first = reinterpret_cast<const T*>(from);
        value.assign(first, first + count);
    }
}

// Numbers where an item starts.
template<int V, class T>
inline Outcome get_block(
        Reader& r,
        T* values,
        size_t count)
{
    constexpr size_t a = align_of(version_of<V>, sizeof(T));
    const size_t lead = r.lead(a);
    if (!r.room(lead + count * sizeof(T)))
    {
        return Outcome::not_direct;
    }
    std::memcpy(values, r.pos + lead, count * sizeof(T));
    r.pos += lead + count * sizeof(T);
    return Outcome::done;
}

// The elements of a sequence whose count (and DHEADER) has been read. No
// element is made before the payload is known to hold them all.
template<int V, class T>
inline Outcome get_elements(
        Reader& r,
        std::vector<T>& value,
        uint32_t count)
{
    if (count == 0)
    {
        value.clear();
        return Outcome::done;
    }
    if constexpr (std::is_same<T, bool>::value)
    {
        if (!r.room(count) || non_bool_bits(r.pos, count) != 0)
        {
            return Outcome::malformed;
        }
        value.resize(count);
        bytes_to_bits(reinterpret_cast<const uint8_t*>(r.pos), count, value, 0);
        r.pos += count;
        return Outcome::done;
    }
    else if constexpr (is_scalar<T>::value)
    {
        constexpr size_t a = align_of(version_of<V>, sizeof(T));
        const size_t lead = r.lead(a);
        if (!r.room(lead + static_cast<size_t>(count) * sizeof(T)))
        {
            return Outcome::malformed;
        }
        assign_block(value, r.pos + lead, count);
        r.pos += lead + static_cast<size_t>(count) * sizeof(T);
        return Outcome::done;
    }
    else
    {
        if (!r.room(static_cast<uint64_t>(count) * min_size<T>(version_of<V>)))
        {
            return Outcome::malformed;
        }
        value.resize(count);    // elements already held are decoded in place
        for (T& element : value)
        {
            if (const Outcome outcome = get_item<V>(r, element); outcome != Outcome::done)
            {
                return outcome;
            }
        }
        return Outcome::done;
    }
}

template<int V, class T, size_t N>
inline Outcome get_array_elements(
        Reader& r,
        std::array<T, N>& value)
{
    Outcome outcome {Outcome::done};
    each_element(value, [&r, &outcome](auto& element)
            {
                outcome = get_item<V>(r, element);
                return outcome == Outcome::done;
            });
    return outcome;
}

// A length word, count or DHEADER, where an item starts.
inline Outcome get_word(
        Reader& r,
        uint32_t& word)
{
    const size_t lead = r.lead(cdr::word);
    if (!r.room(lead + cdr::word))
    {
        return Outcome::not_direct;
    }
    word = get<uint32_t>(r.pos + lead);
    r.pos += lead + cdr::word;
    return Outcome::done;
}

// A DHEADER that must fit what encloses it; reading is then bounded by it.
// `outer` keeps the enclosing end for `close`.
inline Outcome open_delimited(
        Reader& r,
        const char*& outer)
{
    uint32_t length {0};
    if (const Outcome outcome = get_word(r, length); outcome != Outcome::done)
    {
        return outcome;
    }
    if (!r.room(length))
    {
        return Outcome::malformed;
    }
    outer = r.end;
    r.end = r.pos + length;
    return Outcome::done;
}

// The delimited item must end exactly where its DHEADER says.
inline Outcome close_delimited(
        Reader& r,
        const char* outer)
{
    if (r.pos != r.end)
    {
        return Outcome::malformed;
    }
    r.end = outer;
    return Outcome::done;
}

// Each step in turn, up to the first that is not done.
template<class... Steps>
inline Outcome in_turn(
        Steps&&... steps)
{
    Outcome outcome {Outcome::done};
    static_cast<void>((((outcome = steps()) == Outcome::done) && ...));
    return outcome;
}

template<int V, class T>
Outcome get_item(
        Reader& r,
        T& value)
{
    if constexpr (std::is_same<T, bool>::value)
    {
        if (!r.room(1))
        {
            return Outcome::not_direct;
        }
        if (static_cast<uint8_t>(*r.pos) > 1)
        {
            return Outcome::malformed;
        }
        value = *r.pos++ != 0;
        return Outcome::done;
    }
    else if constexpr (is_scalar<T>::value)
    {
        return get_block<V>(r, &value, 1);
    }
    else if constexpr (std::is_same<T, std::string>::value)
    {
        uint32_t length {0};
        return in_turn([&] { return get_word(r, length); }, [&] { return get_chars(r, value, length); });
    }
    else if constexpr (is_structure<T>::value)
    {
        return V == 1 ? Direct<T>::read_xcdr1(r, value) : Direct<T>::read_xcdr2(r, value);
    }
    else
    {
        return get_container<V>(r, value);
    }
}

template<int V, class T>
Outcome get_container(
        Reader& r,
        std::vector<T>& value)
{
    uint32_t count {0};
    if constexpr (delimited<std::vector<T>>(version_of<V>))
    {
        const char* outer {nullptr};
        return in_turn([&] { return open_delimited(r, outer); }, [&] { return get_word(r, count); },
                       [&] { return get_elements<V>(r, value, count); },
                       [&] { return close_delimited(r, outer); });
    }
    else
    {
        return in_turn([&] { return get_word(r, count); }, [&] { return get_elements<V>(r, value, count); });
    }
}

template<int V, class T, size_t N>
Outcome get_container(
        Reader& r,
        std::array<T, N>& value)
{
    if constexpr (is_flat<T>::value)
    {
        using Leaf = typename is_flat<T>::leaf;
        if constexpr (std::is_same<Leaf, bool>::value)
        {
            if (!r.room(sizeof(value)))
            {
                return Outcome::not_direct;
            }
            if (non_bool_bits(r.pos, sizeof(value)) != 0)
            {
                return Outcome::malformed;
            }
            bool* bools = reinterpret_cast<bool*>(value.data());
            for (size_t i = 0; i < sizeof(value); ++i)
            {
                bools[i] = r.pos[i] != 0;
            }
            r.pos += sizeof(value);
            return Outcome::done;
        }
        else
        {
            return get_block<V>(r, reinterpret_cast<Leaf*>(value.data()), N * is_flat<T>::count);
        }
    }
    else if constexpr (delimited<std::array<T, N>>(version_of<V>))
    {
        const char* outer {nullptr};
        return in_turn([&] { return open_delimited(r, outer); }, [&] { return get_array_elements<V>(r, value); },
                       [&] { return close_delimited(r, outer); });
    }
    else
    {
        return get_array_elements<V>(r, value);
    }
}

} // namespace direct
} // namespace cdr
} // namespace zandrel_dds_msgs

#pragma GCC visibility pop
