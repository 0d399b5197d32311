// Flat arrays that follow one another on the wire are written and read as one
// block where they also follow one another in memory, one by one where the
// layout of the class puts padding between them; blocks above 256 bytes go to
// the C library's memcpy. The bytes are the same either way.
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include <zandrel_dds_msgs/runtime/direct.hpp>

namespace {

namespace zd = zandrel_dds_msgs::cdr::direct;

// Padding between the two in memory, none on the wire of XCDR2.
struct Apart
{
    std::array<int32_t, 3> a;
    std::array<double, 2> b;
};

// One after the other in memory: 16 + 320 bytes, copied out of line.
struct Together
{
    std::array<double, 2> a;
    std::array<double, 40> b;
};

template<class S>
std::vector<char> concatenated(
        const S& s)
{
    std::vector<char> out(sizeof(s.a) + sizeof(s.b));
    std::memcpy(out.data(), s.a.data(), sizeof(s.a));
    std::memcpy(out.data() + sizeof(s.a), s.b.data(), sizeof(s.b));
    return out;
}

template<class S>
void expect_round_trip(
        const S& s)
{
    std::vector<char> written(sizeof(s.a) + sizeof(s.b) + 8, '\x5a');
    zd::put_flats(written.data(), s.a, s.b);
    EXPECT_EQ(concatenated(s), std::vector<char>(written.begin(), written.end() - 8));
    EXPECT_EQ(std::vector<char>(8, '\x5a'), std::vector<char>(written.end() - 8, written.end()));

    S read {};
    zd::get_flats(written.data(), read.a, read.b);
    EXPECT_EQ(s.a, read.a);
    EXPECT_EQ(s.b, read.b);
}

TEST(FlatSpans, ApartInMemoryCopiedOneByOne)
{
    Apart s {{1, -2, 3}, {0.5, -7.25}};
    ASSERT_FALSE(zd::adjacent(s.a, s.b));
    expect_round_trip(s);
}

TEST(FlatSpans, AdjacentInMemoryCopiedAtOnce)
{
    Together s {};
    for (size_t i = 0; i < s.b.size(); ++i)
    {
        s.b[i] = static_cast<double>(i) * 1.5;
    }
    s.a = {-1.0, 2.0};
    ASSERT_TRUE(zd::adjacent(s.a, s.b));
    expect_round_trip(s);
}

} // namespace
