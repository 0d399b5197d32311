// Deterministic samples of the delivered types, sized by one number, for the
// benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <zandrel_dds_msgs/EventsInfo/EventsInfo.hpp>
#include <zandrel_dds_msgs/PCLData/PCLData.hpp>
#include <zandrel_dds_msgs/TactileSensor/TactileSensor.hpp>
#include <zandrel_dds_msgs/TypeDefinitions/TypeDefinitions.hpp>

namespace zandrel_samples {

// Fills message samples with values computed from a size and an element index, so equal arguments
// on fresh objects give equal contents. The sensor and point cloud fillers first stamp the header
// through this overload, and the sensor filler then builds its surfaces one by one. Sequences are
// appended to, not cleared, so pass newly constructed objects: a second fill would lengthen the
// data while the stored dimensions and counts stay put.
inline void fill(
        std_msgs::msg::Header& header,
        size_t n)
{
    header.stamp().sec(static_cast<int32_t>(1700000000 + n));
    header.stamp().nanosec(static_cast<uint32_t>(123456789u - n));
    header.frame_id("frame_" + std::to_string(n));
}

inline void fill(
        zandrel_msgs::msg::TactileSensorSurface& surface,
        size_t n,
        uint32_t id = 7)
{
    const uint32_t side = static_cast<uint32_t>(n);
    surface.sensor_id(id);
    surface.sensor_name("fingertip_" + std::to_string(id));
    surface.uint8_data().rows(side);
    surface.uint8_data().cols(side);
    surface.double_data().rows(side);
    surface.double_data().cols(side);
    surface.boolean_data().rows(side);
    surface.boolean_data().cols(side);
    for (size_t i = 0; i < n * n; ++i)
    {
        // The cast keeps the low byte: with id 7, i = 7 gives 266, stored as 10.
        surface.uint8_data().data().push_back(static_cast<uint8_t>(i * 37 + id));
        surface.double_data().data().push_back(0.125 * static_cast<double>(i) - 1.5 + id);
        surface.boolean_data().data().push_back((i + id) % 3 == 0);
    }
    surface.calibration_factor(1.25f + static_cast<float>(id));
    surface.threshold_value(0.5f);
}

// Gripper and body data: `sensors` surfaces of side n.
template<class T>
inline void fill_sensors(
        T& data,
        size_t sensors,
        size_t n)
{
    // The fill overloads used here must stay declared above this template, since
    // argument-dependent lookup does not search this namespace for them.
    fill(data.header(), n);
    for (size_t s = 0; s < sensors; ++s)
    {
        zandrel_msgs::msg::TactileSensorSurface surface;
        // Ids start at 1, so neighbouring surfaces differ in name and data.
        fill(surface, n, static_cast<uint32_t>(s + 1));
        data.tactile_sensors().push_back(surface);
    }
    data.sensor_count(static_cast<uint32_t>(sensors));
}

template<class T>
inline void fill_pvat(
        T& data)
{
    // The length of position bounds the writes to all four arrays, so the others must be at least
    // as long.
    for (size_t i = 0; i < data.position().size(); ++i)
    {
        const double x = static_cast<double>(i);
        data.position()[i] = 0.1 * x - 1.0;
        data.velocity()[i] = -0.01 * x;
        data.acceleration()[i] = 1e-3 * x * x;
        data.effort()[i] = 2.5 + x;
    }
}

// n points: three floats of position, three of normal, three color bytes each.
inline void fill(
        zandrel_msgs::msg::PCLData& cloud,
        size_t n)
{
    fill(cloud.header(), n);
    cloud.num_of_points(static_cast<uint32_t>(n));
    for (size_t i = 0; i < n; ++i)
    {
        const float x = static_cast<float>(i);
        cloud.positions().insert(cloud.positions().end(), {0.01f * x, -0.02f * x, 1.0f + x});
        // Unit length: 0.36 + 0.64 = 1.
        cloud.normals().insert(cloud.normals().end(), {0.0f, 0.6f, 0.8f});
        // At i = 300 the bytes are 44, 211 and 128.
        cloud.colors().insert(cloud.colors().end(),
                {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i % 256), 128});
    }
}

inline void fill(
        zandrel_msgs::msg::EventsInfo& info,
        size_t n)
{
    for (size_t i = 0; i < n; ++i)
    {
        zandrel_msgs::msg::BaseEventInfo event;
        event.text_1("event_" + std::to_string(i));
        // Even indices leave this text empty, mixing empty and long strings.
        event.text_2(i % 2 ? "joint limit reached on axis " + std::to_string(i) : "");
        event.text_3("source/motor_" + std::to_string(i % 4));
        // Casting before multiplying keeps the arithmetic signed: i = 2 gives -2000006.
        event.int_value(static_cast<int64_t>(i) * -1000003);
        info.events().push_back(event);
    }
}

} // namespace zandrel_samples
