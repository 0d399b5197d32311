// Value semantics of the PelluxCmd commands and of LocomotionCmd.
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include <zandrel_dds_msgs/LocomotionCmd/LocomotionCmd.hpp>
#include <zandrel_dds_msgs/PelluxCmd/PelluxCmd.hpp>

#include "sample_builders.hpp"

using namespace zandrel_msgs::msg;
using test_samples::long_frame;
using test_samples::make_header;
using test_samples::make_time;
using test_samples::move_into_itself;

namespace {

// The duration is 0.0 because a new VelocityCmd starts at 1.0: a copy or move that skipped the
// field would leave 1.0 and be noticed.
VelocityCmd make_velocity()
{
    VelocityCmd v;
    v.header(make_header(1, 2, long_frame + "v"));
    v.vx(0.3);
    v.vy(-1.5);
    v.yaw(2.25);
    v.duration(0.0);
    return v;
}

// Stamp and frame_id suffix differ from those of make_velocity(), so nested headers that got
// swapped would not compare equal.
RobotStandPoseCmd make_pose()
{
    RobotStandPoseCmd p;
    p.header(make_header(3, 4, long_frame + "p"));
    p.delta_z(0.125);
    p.delta_pitch(-0.5);
    p.delta_yaw(3.0);
    return p;
}

// Three headers, stamped (1, 2), (3, 4) and (5, 6), each with its own frame_id ending, let a test
// tell which of them was moved or changed.
LocomotionCmd make_locomotion()
{
    LocomotionCmd l;
    l.header(make_header(5, 6, long_frame + "h"));
    l.vel(make_velocity());
    l.pose(make_pose());
    return l;
}

} // namespace

TEST(CommandMessages, DefaultsAndTheDurationOfOne)
{
    const VelocityCmd v;
    EXPECT_EQ(0.0, v.vx());
    EXPECT_EQ(0.0, v.vy());
    EXPECT_EQ(0.0, v.yaw());
    EXPECT_EQ(1.0, v.duration());
    EXPECT_EQ(std_msgs::msg::Header(), v.header());
    EXPECT_EQ(0, VelocitySourceCmd().desired_source());
    EXPECT_EQ(0, WholeBodyFsmStateChangeCmd().desired_state());
    EXPECT_EQ(0, UpperBodyFsmStateChangeCmd().desired_state());
    EXPECT_EQ(0.0, RobotStandPoseCmd().delta_yaw());
    // The nested command keeps its own default of 1.0; building the outer message does not zero
    // it.
    EXPECT_EQ(1.0, LocomotionCmd().vel().duration());
    EXPECT_EQ(LocomotionCmd(), LocomotionCmd());
}

TEST(CommandMessages, CopiesKeepEveryValue)
{
    const VelocityCmd v = make_velocity();
    const VelocityCmd copy(v);
    EXPECT_EQ(0.0, copy.duration());
    EXPECT_EQ(v, copy);
    VelocityCmd assigned;
    assigned = v;
    EXPECT_EQ(v, assigned);

    const LocomotionCmd l = make_locomotion();
    LocomotionCmd l_copy(l);
    EXPECT_EQ(l, l_copy);
    EXPECT_EQ(0.0, l_copy.vel().duration());
    // The accessor gives a reference into the copy, so this writes to the nested command in place.
    // The original must still read 0.3.
    l_copy.vel().vx(9.0);
    EXPECT_NE(l, l_copy);
    EXPECT_EQ(0.3, l.vel().vx());
}

TEST(CommandMessages, MovesTakeOnlyTheFrameIds)
{
    LocomotionCmd source = make_locomotion();
    // A copy taken before the move, which also serves to compare all nested values at once.
    const LocomotionCmd expected = source;
    const LocomotionCmd moved(std::move(source));
    EXPECT_EQ(expected, moved);
    // The source keeps every number and stamp and loses its three frame_ids.
    EXPECT_EQ(make_time(5, 6), source.header().stamp());
    EXPECT_EQ(make_time(1, 2), source.vel().header().stamp());
    EXPECT_EQ(make_time(3, 4), source.pose().header().stamp());
    EXPECT_TRUE(source.header().frame_id().empty());
    EXPECT_TRUE(source.vel().header().frame_id().empty());
    EXPECT_TRUE(source.pose().header().frame_id().empty());
    EXPECT_EQ(0.3, source.vel().vx());
    // Still 0.0 and not 1.0: the source is left as it was, not reset to a new command.
    EXPECT_EQ(0.0, source.vel().duration());
    EXPECT_EQ(3.0, source.pose().delta_yaw());

    // The rvalue setters move the nested command the same way.
    LocomotionCmd target;
    VelocityCmd v = make_velocity();
    target.vel(std::move(v));
    EXPECT_EQ(make_velocity(), target.vel());
    EXPECT_TRUE(v.header().frame_id().empty());
    EXPECT_EQ(make_time(1, 2), v.header().stamp());
    EXPECT_EQ(-1.5, v.vy());

    // Into itself: nothing lost.
    RobotStandPoseCmd p = make_pose();
    move_into_itself(p);
    EXPECT_EQ(make_pose(), p);
}

TEST(CommandMessages, EqualityIsIeeeAndReadsEveryHeader)
{
    VelocityCmd a, b;
    // The other command has the default 0.0, which equals -0.0 although the bits differ.
    a.vx(-0.0);
    EXPECT_EQ(a, b);
    a.yaw(std::numeric_limits<double>::quiet_NaN());
    EXPECT_FALSE(a == a);
    EXPECT_TRUE(a != a);

    LocomotionCmd x = make_locomotion(), y = make_locomotion();
    // Changes a header two levels down, so the outer comparison has to go through the pose into
    // its header.
    y.pose().header().frame_id("other");
    EXPECT_NE(x, y);
    // Makes the two equal again, so that only the outer stamp, 6 against 7 nanoseconds, can make
    // the next difference.
    y = x;
    y.header().stamp().nanosec(7);
    EXPECT_NE(x, y);

    WholeBodyFsmStateChangeCmd whole;
    // The largest value of an unsigned byte; a signed one would give it back as -1.
    whole.desired_state(255);
    EXPECT_EQ(255, whole.desired_state());
}
