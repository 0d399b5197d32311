// Samples of Time, Header and BaseDataType shared by the C++ suites, built
// from their field values in one call, and helpers of the value-semantics tests.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <zandrel_dds_msgs/BaseDataType/BaseDataType.hpp>
#include <zandrel_dds_msgs/Header/Header.hpp>
#include <zandrel_dds_msgs/Time/Time.hpp>

namespace test_samples {

// Long enough to live outside the small-string buffer, so a shared or
// stolen heap block would show.
inline const std::string long_frame(64, 'f');

// Moving into itself through a reference keeps the compiler's self-move
// warning quiet while doing exactly `x = std::move(x)`.
template<class T>
void move_into_itself(
        T& x)
{
    T& alias = x;
    x = std::move(alias);
}

inline builtin_interfaces::msg::Time make_time(
        int32_t sec,
        uint32_t nanosec)
{
    builtin_interfaces::msg::Time t;
    t.sec(sec);
    t.nanosec(nanosec);
    return t;
}

inline std_msgs::msg::Header make_header(
        int32_t sec,
        uint32_t nanosec,
        const std::string& frame)
{
    std_msgs::msg::Header h;
    h.stamp(make_time(sec, nanosec));
    h.frame_id(frame);
    return h;
}

inline std_msgs::msg::BaseDataType make_data(
        std::vector<int32_t> ints,
        std::vector<double> doubles,
        std::vector<std::string> strings)
{
    std_msgs::msg::BaseDataType d;
    d.arg_int(ints);
    d.arg_double(doubles);
    d.arg_string(strings);
    return d;
}

// In XCDR1 the single int leaves the double count at offset 8, so the
// doubles need 4 bytes of padding; in XCDR2 the DHEADER shifts them to 16.
inline std_msgs::msg::BaseDataType data_a()
{
    return make_data({7}, {1.5, -2.0}, {"ab", ""});
}

// Two ints put the doubles at 16 in XCDR1 and at 20 in XCDR2, where only
// the 4-byte alignment of XCDR2 keeps them unpadded.
inline std_msgs::msg::BaseDataType data_b()
{
    return make_data({7, 8}, {0.5}, {});
}

} // namespace test_samples
