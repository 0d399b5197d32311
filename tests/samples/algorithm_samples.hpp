// Samples of the AlgorithmState and AlgorithmCmd families shared by the C++
// suites: every field holds data, with doubles behind odd-sized members so
// that alignment shows in both encodings.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <zandrel_dds_msgs/AlgorithmCmd/AlgorithmCmd.hpp>
#include <zandrel_dds_msgs/AlgorithmState/AlgorithmState.hpp>

#include "sample_builders.hpp"

namespace algorithm_samples {

using namespace zandrel_msgs::msg;
using test_samples::make_data;
using test_samples::make_header;

// Long enough to live outside the small-string buffer.
const std::string long_text(40, 'n');

// The vectors go in at whatever length the caller gives, with no check for three coordinates or
// four orientation values; make_map relies on this by passing a one-element orientation.
inline NavigationPose3DState make_pose3d(
        std::vector<double> position,
        std::vector<double> orientation)
{
    NavigationPose3DState p;
    p.position(position);
    p.orientation(orientation);
    return p;
}

inline NavigationTwist3DState make_twist3d(
        std::vector<double> linear,
        std::vector<double> angular)
{
    NavigationTwist3DState t;
    t.linear(linear);
    t.angular(angular);
    return t;
}

// Each pose carries the 40-character text in its header and two ex_data entries, so a path of two
// poses nests variable-length data inside a sequence of structures.
inline NavigationPose2DState make_pose2d(
        double x,
        double y,
        double yaw)
{
    NavigationPose2DState p;
    p.header(make_header(5, 6, long_text));
    p.x(x);
    p.y(y);
    p.theta_yaw(yaw);
    p.ex_data({test_samples::data_a(), test_samples::data_b()});
    return p;
}

inline Navigation2DPath make_path()
{
    Navigation2DPath path;
    path.header(make_header(-1, 999999999u, "map"));
    // The second yaw is -0.0, which compares equal to 0.0 with ==, so only a byte comparison can
    // show a lost sign.
    path.poses({make_pose2d(1.0, 2.0, 0.5), make_pose2d(-3.0, 0.25, -0.0)});
    path.ex_data({make_data({1}, {}, {"path"})});
    return path;
}

inline NavigationOdometry make_odometry()
{
    NavigationOdometry odom;
    odom.header(make_header(3, 4, long_text));
    odom.pose(make_pose3d({1.0, 2.0, 3.0}, {0.0, 0.0, 0.0, 1.0}));
    // Lengths one and two differ, so swapping linear and angular cannot go unnoticed.
    odom.twist(make_twist3d({0.5}, {-0.5, 0.125}));
    // Keep the parentheses: they give 36 elements of 0.01, while braces would give the two
    // elements 36 and 0.01.
    odom.covariance(std::vector<double>(36, 0.01));
    odom.ex_data({test_samples::data_a()});
    return odom;
}

inline NavigationMapData make_map()
{
    NavigationMapData map;
    map.header(make_header(9, 10, "grid"));
    map.resolution(0.05);
    map.width(2);
    map.height(2);
    map.pose(make_pose3d({-1.0, -1.0, 0.0}, {1.0}));
    // Three cells for a 2 x 2 map: nothing ties the two together.
    map.map_data({-128, 0, 127});
    map.ex_data({test_samples::data_b()});
    return map;
}

inline AlgorithmState make_algorithm_state()
{
    AlgorithmState s;
    s.header(make_header(7, 8, "base_link"));
    s.name(long_text);
    s.group_mask(255);
    s.stable_level(1);
    s.running_state(2);
    // In CDR "x" takes a four-byte length, the letter and a NUL, six bytes in all, so two padding
    // bytes precede the length of the empty string after it.
    s.ex_data({test_samples::data_a(), make_data({}, {}, {"x", ""})});
    return s;
}

inline AlgorithmCmd make_algorithm_cmd()
{
    AlgorithmCmd c;
    c.header(make_header(7, 8, "base_link"));
    c.name(long_text);
    c.cmd_state(3);
    // 0xaa is 10101010 in binary, so set and clear bits alternate, unlike the 255 in
    // make_algorithm_state.
    c.group_mask(0xaa);
    c.input_args({test_samples::data_b()});
    return c;
}

inline NavigationPose2DCmd make_pose2d_cmd()
{
    NavigationPose2DCmd p;
    p.header(make_header(1, 2, "odom"));
    p.x(1.5);
    p.y(-2.5);
    p.theta_yaw(3.0);
    p.ex_data({test_samples::data_a()});
    return p;
}

// Only position is set; the other fields stay as the constructor leaves them.
inline NavigationPose3DCmd make_pose3d_cmd()
{
    NavigationPose3DCmd p;
    p.position({1.0, 2.0, 3.0});
    return p;
}

inline NavigationTwist3DCmd make_twist3d_cmd()
{
    NavigationTwist3DCmd t;
    // 1e300 is far beyond the range of float, about 3.4e38, so the value survives only if it stays
    // a double throughout.
    t.angular({-0.0, 1e300});
    return t;
}

} // namespace algorithm_samples
