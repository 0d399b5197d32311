// Samples of the delivered types shared by the C++ suites: a small worked
// example of each type whose bytes are written out by hand, and a rich one
// whose every field holds data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include <zandrel_dds_msgs/EventsInfo/EventsInfo.hpp>
#include <zandrel_dds_msgs/PCLData/PCLData.hpp>
#include <zandrel_dds_msgs/TactileSensor/TactileSensor.hpp>
#include <zandrel_dds_msgs/TypeDefinitions/TypeDefinitions.hpp>

#include "sample_builders.hpp"

namespace delivered {

// The delivered types by their short names.
using zandrel_msgs::msg::BaseEventInfo;
using zandrel_msgs::msg::BodySensorData;
using zandrel_msgs::msg::EventsInfo;
using zandrel_msgs::msg::GripperSensorData;
using zandrel_msgs::msg::PCLData;
using zandrel_msgs::msg::TactileSensorSurface;
using zandrel_msgs_pod::msg::PvatData__32;
using zandrel_msgs_pod::msg::PvatData__7;

// sensor_id 3, "ab", uint8 {1, 2, [1, 2]}, double {1, 1, [1.5]}, bool {0, 0, [true]}, 1.0, 0.5
inline TactileSensorSurface surface_example()
{
    TactileSensorSurface s;
    s.sensor_id(3);
    s.sensor_name("ab");
    s.uint8_data().rows(1);
    s.uint8_data().cols(2);
    s.uint8_data().data({1, 2});
    s.double_data().rows(1);
    s.double_data().cols(1);
    s.double_data().data({1.5});
    s.boolean_data().data({true});
    s.calibration_factor(1.0f);
    s.threshold_value(0.5f);
    return s;
}

// A second surface whose every field differs from the first.
inline TactileSensorSurface surface_other()
{
    TactileSensorSurface s;
    s.sensor_id(0xfffffffe);
    s.sensor_name("palm/left");
    s.uint8_data().rows(2);
    s.uint8_data().cols(3);
    s.uint8_data().data({0, 255, 7, 8, 9});
    s.double_data().rows(3);
    s.double_data().cols(1);
    s.double_data().data({-0.25, 1e300, 3.0});
    s.boolean_data().rows(1);
    s.boolean_data().cols(3);
    s.boolean_data().data({false, true, true});
    s.calibration_factor(-2.5f);
    s.threshold_value(1e-3f);
    return s;
}

// Header {1, 2, "f"}, one default surface, sensor_count 1.
inline GripperSensorData gripper_example()
{
    GripperSensorData g;
    g.header(test_samples::make_header(1, 2, "f"));
    g.tactile_sensors().push_back(TactileSensorSurface());
    g.sensor_count(1);
    return g;
}

// Two surfaces, and a sensor_count that does not match them.
inline GripperSensorData gripper_rich()
{
    GripperSensorData g;
    g.header(test_samples::make_header(-7, 999999999, "gripper_frame"));
    g.tactile_sensors({surface_example(), surface_other()});
    g.sensor_count(5);
    return g;
}

inline BodySensorData body_rich()
{
    const GripperSensorData g = gripper_rich();
    BodySensorData b;
    b.header(g.header());
    b.tactile_sensors(g.tactile_sensors());
    b.sensor_count(g.sensor_count());
    return b;
}

inline PvatData__7 pvat7_rich()
{
    PvatData__7 p;
    for (size_t i = 0; i < 7; ++i)
    {
        p.position()[i] = 0.5 * static_cast<double>(i) - 1.0;
        p.velocity()[i] = 100.0 + static_cast<double>(i);
        p.acceleration()[i] = -1e-9 * static_cast<double>(i + 1);
        p.effort()[i] = 1.0 / static_cast<double>(i + 3);
    }
    return p;
}

inline PvatData__32 pvat32_rich()
{
    PvatData__32 p;
    for (size_t i = 0; i < 32; ++i)
    {
        p.position()[i] = static_cast<double>(i);
        p.velocity()[i] = -static_cast<double>(i) / 8.0;
        p.acceleration()[i] = static_cast<double>(i * i);
        p.effort()[i] = 1e10 - static_cast<double>(i);
    }
    return p;
}

// Header {1, 2, "f"}, 2 points, positions [1, 2, 3], no normals, colours [255, 0, 7].
inline PCLData pcl_example()
{
    PCLData p;
    p.header(test_samples::make_header(1, 2, "f"));
    p.num_of_points(2);
    p.positions({1.0f, 2.0f, 3.0f});
    p.colors({255, 0, 7});
    return p;
}

inline PCLData pcl_rich()
{
    PCLData p = pcl_example();
    p.header(test_samples::make_header(123456, 42, "lidar_top"));
    p.normals({0.0f, -1.0f, 0.5f, 0.25f});
    p.colors({1, 2, 3, 4, 5});
    return p;
}

inline BaseEventInfo event(
        const std::string& a,
        const std::string& b,
        const std::string& c,
        int64_t value)
{
    BaseEventInfo e;
    e.text_1(a);
    e.text_2(b);
    e.text_3(c);
    e.int_value(value);
    return e;
}

inline EventsInfo events_rich()
{
    EventsInfo e;
    e.events({event("motor", "overheat", "joint_3", 85),
              event("", "x", "", std::numeric_limits<int64_t>::min()),
              event("battery low", "", "12%", 12)});
    return e;
}

} // namespace delivered
