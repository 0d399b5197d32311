// Fills a sample so that every field holds data: numbers from a fixed stream,
// strings and sequences of one to three elements, an enumeration one of its
// literals. The generated list (fuzz_types.hpp.j2) gives each structure and
// enumeration a fill(); this class holds what every type shares.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace zandrel_fuzz {

class Filler
{
public:

    explicit Filler(
            uint64_t seed)
        : state_(seed * 0x9e3779b97f4a7c15ULL + 1)
    {
    }

    size_t pick(
            size_t count)
    {
        return static_cast<size_t>(next() % count);
    }

    void operator ()(
            bool& value)
    {
        value = (next() & 1u) != 0;
    }

    template<class T>
    std::enable_if_t<std::is_integral<T>::value> operator ()(
            T& value)
    {
        value = static_cast<T>(next());
    }

    // Finite values, so that samples compare with ==.
    void operator ()(
            float& value)
    {
        value = static_cast<float>(next() % 4096) / 8.0f - 100.0f;
    }

    void operator ()(
            double& value)
    {
        value = static_cast<double>(next() % 65536) / 16.0 - 1000.0;
    }

    void operator ()(
            std::string& value)
    {
        value.clear();
        for (size_t n = length(); n > 0; --n)
        {
            value += static_cast<char>('a' + next() % 26);
        }
    }

    template<class T>
    void operator ()(
            std::vector<T>& values)
    {
        values.clear();
        for (size_t n = length(); n > 0; --n)
        {
            T value {};    // through a copy: std::vector<bool> has no references
            (*this)(value);
            values.push_back(std::move(value));
        }
    }

    template<class T, size_t N>
    void operator ()(
            std::array<T, N>& values)
    {
        for (T& value : values)
        {
            (*this)(value);
        }
    }

    // Structures and enumerations: their generated fill().
    template<class T>
    std::enable_if_t<std::is_class<T>::value || std::is_enum<T>::value> operator ()(
            T& value)
    {
        fill(value, *this);
    }

private:

    uint64_t next()
    {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return state_ >> 24;
    }

    size_t length()
    {
        return 1 + pick(3);
    }

    uint64_t state_;
};

} // namespace zandrel_fuzz
