// The message classes of the UUID, GoalStatus and GetCurrentAction families:
// what a move takes and what it leaves, which setters move, and equality.
#include <array>
#include <cstdint>
#include <utility>

#include <gtest/gtest.h>

#include <zandrel_dds_msgs/GetCurrentAction/GetCurrentAction.hpp>

#include "sample_builders.hpp"

namespace {

using action_msgs::msg::GoalInfo;
using action_msgs::msg::GoalStatus;
using action_msgs::msg::GoalStatusArray;
using unique_identifier_msgs::msg::UUID;
using zandrel_msgs::srv::GetCurrentAction_Request;
using zandrel_msgs::srv::GetCurrentAction_Response;

// The sixteen id bytes count up from `first`, so status_of(3, -128) holds 3 to 18 and two samples
// with different `first` differ in each id byte. The stamp is the same in all of them.
GoalStatus status_of(
        uint8_t first,
        int8_t code)
{
    GoalStatus s;
    for (size_t i = 0; i < 16; ++i)
    {
        // The cast keeps the low eight bits, so a `first` of 250 runs to 255 and goes on from 0.
        s.goal_info().goal_id().uuid()[i] = static_cast<uint8_t>(first + i);
    }
    s.goal_info().stamp(test_samples::make_time(7, 8));
    s.status(code);
    return s;
}

// Builds a new object on each call, so tests can compare a moved or changed reply with an
// untouched one. No field holds its default, so a value lost on the way shows up.
GetCurrentAction_Response reply()
{
    GetCurrentAction_Response r;
    r.success(true);
    r.action_name("walk");
    r.goal_status(status_of(3, -128));
    r.status_description("running");
    return r;
}

TEST(ActionQueryMessages, Defaults)
{
    const GetCurrentAction_Response r;
    EXPECT_FALSE(r.success());
    EXPECT_TRUE(r.action_name().empty());
    EXPECT_TRUE(r.status_description().empty());
    for (uint8_t b : r.goal_status().goal_info().goal_id().uuid())
    {
        EXPECT_EQ(0, b);
    }
    EXPECT_EQ(0, r.goal_status().goal_info().stamp().sec());
    EXPECT_EQ(0u, r.goal_status().goal_info().stamp().nanosec());
    EXPECT_EQ(0, r.goal_status().status());
    EXPECT_FALSE(GetCurrentAction_Request().dummy());
    EXPECT_TRUE(GoalStatusArray().status_list().empty());
}

TEST(ActionQueryMessages, MovedReplyKeepsNumbersAndNestedValuesAndLosesStrings)
{
    GetCurrentAction_Response source = reply();
    // The standard leaves a moved-from string valid but unspecified; that both strings end up
    // empty is what this test pins for the message.
    const GetCurrentAction_Response moved(std::move(source));
    EXPECT_EQ(reply(), moved);
    EXPECT_TRUE(source.success());
    EXPECT_EQ(reply().goal_status(), source.goal_status());
    EXPECT_TRUE(source.action_name().empty());
    EXPECT_TRUE(source.status_description().empty());

    GetCurrentAction_Response self = reply();
    // The reference hides the self-move from compilers that warn about a plain self =
    // std::move(self).
    GetCurrentAction_Response& alias = self;
    self = std::move(alias);
    EXPECT_EQ(reply(), self);
}

TEST(ActionQueryMessages, OnlyTheListMoveTakesItsArgument)
{
    UUID u;
    std::array<uint8_t, 16> bytes {};
    bytes[15] = 1;
    u.uuid(std::move(bytes));
    EXPECT_EQ(1, u.uuid()[15]);
    // A std::array holds its bytes in place and has no storage to hand over, so they stay readable
    // here.
    EXPECT_EQ(1, bytes[15]);
    // The argument is the field itself, so source and destination are one object.
    u.uuid(std::move(u.uuid()));
    EXPECT_EQ(1, u.uuid()[15]);

    GoalStatus s;
    GoalInfo info = status_of(9, 0).goal_info();
    s.goal_info(std::move(info));
    EXPECT_EQ(status_of(9, 0).goal_info(), info);
    EXPECT_EQ(info, s.goal_info());

    GoalStatusArray a;
    std::vector<GoalStatus> list {status_of(1, 1), status_of(2, 2)};
    a.status_list(std::move(list));
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(2u, a.status_list().size());
    // A copy, so that `a` still has its two entries for the move at the end.
    GoalStatusArray b(a);
    b.status_list(std::move(b.status_list()));
    EXPECT_EQ(2u, b.status_list().size());
    const GoalStatusArray moved(std::move(a));
    EXPECT_TRUE(a.status_list().empty());
    EXPECT_EQ(2u, moved.status_list().size());
}

TEST(ActionQueryMessages, EveryFieldTakesPartInComparison)
{
    const GetCurrentAction_Response base = reply();
    // Goes back to `base` before each change, so each inequality comes from one field.
    GetCurrentAction_Response r = base;
    r.success(false);
    EXPECT_NE(base, r);
    r = base;
    r.action_name("walK");
    EXPECT_NE(base, r);
    r = base;
    // Flips the lowest bit of the last id byte, 18 to 19, so the comparison has to reach the end
    // of the array.
    r.goal_status().goal_info().goal_id().uuid()[15] ^= 1;
    EXPECT_NE(base, r);
    r = base;
    r.goal_status().goal_info().stamp().nanosec(9);
    EXPECT_NE(base, r);
    r = base;
    r.goal_status().status(127);
    EXPECT_NE(base, r);
    r = base;
    r.status_description("");
    EXPECT_NE(base, r);
    r = base;
    EXPECT_EQ(base, r);
    EXPECT_FALSE(base != r);

    GoalStatusArray ab;
    // The same two entries in both orders: the list compares as a sequence, not as a set.
    ab.status_list({status_of(1, 1), status_of(2, 2)});
    GoalStatusArray ba;
    ba.status_list({status_of(2, 2), status_of(1, 1)});
    EXPECT_NE(ab, ba);
    EXPECT_NE(GoalStatusArray(), ab);
    GetCurrentAction_Request q;
    q.dummy(true);
    EXPECT_NE(GetCurrentAction_Request(), q);
}

} // namespace
