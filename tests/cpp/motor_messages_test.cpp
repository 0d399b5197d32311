// Value semantics of the MotorGroupConfig, MotorService and MotorCfgService
// classes and of the service pairs: what copies and moves take and leave,
// the two setters that move, and comparison in declaration order.
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <zandrel_dds_msgs/LoadMap/LoadMap.hpp>
#include <zandrel_dds_msgs/MotorCfgService/MotorCfgService.hpp>
#include <zandrel_dds_msgs/MotorGroupConfig/MotorGroupConfig.hpp>
#include <zandrel_dds_msgs/MotorService/MotorService.hpp>
#include <zandrel_dds_msgs/PolicyService/PolicyService.hpp>
#include <zandrel_dds_msgs/SetMode/SetMode.hpp>

#include "sample_builders.hpp"

using namespace zandrel_msgs::msg;
using namespace zandrel_msgs::srv;
using test_samples::data_a;
using test_samples::long_frame;
using test_samples::make_header;

namespace {

// The name gets long_frame in front and four of the five gain lists get values. pos_kd stays empty
// from the start, so its being empty after a move would show nothing, and the move tests check the
// other four lists.
MotorCfgGroupCmd make_group(
        const std::string& name,
        MotorMode mode)
{
    MotorCfgGroupCmd g;
    g.group_name(long_frame + name);
    g.mode(mode);
    g.pos_kp({1.0, 2.0});
    g.pos_ki({3.0});
    g.pos_kd({});
    g.pd_kp({4.0});
    g.pd_kd({5.0, 6.0});
    return g;
}

// A command with two groups, one ex_data entry and the stamp 3 s, 4 ns. Both stamp numbers are
// non-zero, so a stamp that a move had reset to its default would show.
RobotMotorCfgGroupCmd make_robot()
{
    RobotMotorCfgGroupCmd r;
    r.header(make_header(3, 4, long_frame + "h"));
    // The second group's mode is 7, above PD's 4, so that copying and comparing also meet a value
    // without a literal.
    r.group_cmd({make_group("a", MotorMode::TORQUE), make_group("b", static_cast<MotorMode>(7))});
    r.ex_data({data_a()});
    return r;
}

// Two results differ only if their kp differs, since ki is fixed at -1.0 and kd at 0.5.
PIDParams make_pid(
        double kp)
{
    PIDParams p;
    p.kp(kp);
    p.ki(-1.0);
    p.kd(0.5);
    return p;
}

} // namespace

TEST(MotorMessages, MotorModeIsAScopedInt32WithFiveLiterals)
{
    // The underlying type is fixed, so casting any int32_t to MotorMode is well defined; the casts
    // of 7, -1 and both limits below rely on it.
    static_assert(std::is_same<std::underlying_type<MotorMode>::type, int32_t>::value, "int32 underneath");
    EXPECT_EQ(0, static_cast<int32_t>(MotorMode::DISABLE));
    EXPECT_EQ(4, static_cast<int32_t>(MotorMode::PD));
    MotorCfgGroupCmd g;
    // A new group starts as DISABLE, the zero value, without a call to the setter.
    EXPECT_EQ(MotorMode::DISABLE, g.mode());
    // Any 32-bit value is stored as it is.
    for (int32_t v : {7, -1, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()})
    {
        g.mode(static_cast<MotorMode>(v));
        EXPECT_EQ(v, static_cast<int32_t>(g.mode()));
    }
}

TEST(MotorMessages, GroupMovesTakeTextsAndListsButCopyTheMode)
{
    MotorCfgGroupCmd source = make_group("g", MotorMode::PD);
    // Taken before the move, because the source can no longer serve as the reference once its
    // lists are gone.
    const MotorCfgGroupCmd copy(source);
    MotorCfgGroupCmd target(std::move(source));
    EXPECT_EQ(copy, target);
    // The standard promises no particular content for a moved-from std::string; this test demands
    // an empty one, and so is stricter than the library.
    EXPECT_EQ("", source.group_name());
    EXPECT_TRUE(source.pos_kp().empty() && source.pos_ki().empty() && source.pd_kp().empty());
    EXPECT_TRUE(source.pd_kd().empty());
    // An enum has nothing to hand over, so the source still says PD while its texts and lists are
    // gone.
    EXPECT_EQ(MotorMode::PD, source.mode());

    MotorCfgGroupCmd assigned;
    // Move assignment has to behave as the move constructor did: target, filled a moment ago,
    // loses its lists and keeps PD.
    assigned = std::move(target);
    EXPECT_EQ(copy, assigned);
    EXPECT_EQ(MotorMode::PD, target.mode());
    EXPECT_TRUE(target.pos_kp().empty());
}

TEST(MotorMessages, RobotCommandMoveKeepsTheStamp)
{
    RobotMotorCfgGroupCmd source = make_robot();
    const RobotMotorCfgGroupCmd copy(source);
    const RobotMotorCfgGroupCmd target(std::move(source));
    EXPECT_EQ(copy, target);
    // The nested header is moved member by member: sec and nanosec are copied and stay at 3 and 4,
    // while frame_id is taken and left empty.
    EXPECT_EQ(3, source.header().stamp().sec());
    EXPECT_EQ(4u, source.header().stamp().nanosec());
    EXPECT_EQ("", source.header().frame_id());
    EXPECT_TRUE(source.group_cmd().empty());
    EXPECT_TRUE(source.ex_data().empty());

    // A copy is deep: changing it leaves its source alone.
    RobotMotorCfgGroupCmd other(copy);
    // make_group gives pos_kp two values. The append makes it three in other, and copy must still
    // count two, which fails if the nested lists share storage.
    other.group_cmd()[0].pos_kp().push_back(9.0);
    other.ex_data().clear();
    EXPECT_EQ(2u, copy.group_cmd()[0].pos_kp().size());
    EXPECT_EQ(1u, copy.ex_data().size());
    EXPECT_NE(copy, other);
}

TEST(MotorMessages, OnlyGroupCmdAndPidParamsMoveTheirArgument)
{
    std::vector<MotorCfgGroupCmd> groups {make_group("a", MotorMode::POSITION)};
    RobotMotorCfgGroupCmd r;
    // Passing a named vector copies it, so groups still holds its one element.
    r.group_cmd(groups);
    EXPECT_EQ(1u, groups.size());
    // The same setter with an rvalue takes the storage. It replaces what the lvalue call stored,
    // so the command ends with one group, not two.
    r.group_cmd(std::move(groups));
    EXPECT_TRUE(groups.empty());
    EXPECT_EQ(1u, r.group_cmd().size());

    std::vector<PIDParams> gains {make_pid(1.0), make_pid(2.0)};
    SetPIDBatch_Request request;
    request.pid_params(gains);
    EXPECT_EQ(2u, gains.size());
    // The same pair of calls for pid_params: the copy left both gains in place, the move empties
    // the vector and the request holds two, not four.
    request.pid_params(std::move(gains));
    EXPECT_TRUE(gains.empty());
    EXPECT_EQ(2u, request.pid_params().size());
}

TEST(MotorMessages, ComparisonFollowsDeclarationOrderAndIeee)
{
    MotorCfgGroupCmd a = make_group("g", MotorMode::VELOCITY);
    MotorCfgGroupCmd b(a);
    b.mode(MotorMode::TORQUE);
    EXPECT_NE(a, b);
    // Going back to a before another change leaves one difference at a time, so an inequality can
    // be put down to one member.
    b = a;
    b.pd_kd().back() = 6.5;
    EXPECT_NE(a, b);
    b = a;
    // The first two values match a's and only the length differs, three against two; comparing the
    // common part alone would call them equal.
    b.pos_kp({1.0, 2.0, 0.0});
    EXPECT_NE(a, b);

    a.pos_kp({std::nan("")});
    // NaN is unequal to itself, so a group that holds one does not equal itself, nor a copy of
    // itself. A shortcut for identical addresses or a byte comparison would break this.
    EXPECT_FALSE(a == a);
    EXPECT_TRUE(a != MotorCfgGroupCmd(a));

    // The two zeros differ in their sign bit but compare equal as doubles.
    EXPECT_EQ(make_pid(0.0), make_pid(-0.0));
    PIDParams nan_gain = make_pid(1.0);
    // kp and ki are equal here, so the comparison has to get as far as kd to find the NaN.
    nan_gain.kd(std::nan(""));
    EXPECT_NE(nan_gain, nan_gain);

    SetMotorModeBatch_Request modes;
    modes.motor_names({"a", "b"});
    modes.modes({MotorMode::PD, static_cast<MotorMode>(9)});
    EXPECT_EQ(modes, SetMotorModeBatch_Request(modes));
    SetMotorModeBatch_Request reordered(modes);
    // The same two names in another order are a different request, since lists are compared
    // position by position.
    reordered.motor_names({"b", "a"});
    EXPECT_NE(modes, reordered);
}

TEST(MotorMessages, ResponsesKeepTheirNumbersWhenMovedFrom)
{
    MotorService_Response response;
    response.success(200);
    response.message(long_frame);
    MotorService_Response target(std::move(response));
    EXPECT_EQ(200, response.success());
    EXPECT_EQ("", response.message());
    EXPECT_EQ(long_frame, target.message());

    SetPIDBatch_Request request;
    // Five names against two gains: the request stores lists of different lengths as they are, and
    // the move keeps all five names.
    request.motor_names({"j1", "j2", "j3", "j4", "j5"});
    request.pid_params({make_pid(1.0), make_pid(2.0)});
    SetPIDBatch_Request moved;
    moved = std::move(request);
    EXPECT_TRUE(request.motor_names().empty());
    EXPECT_TRUE(request.pid_params().empty());
    EXPECT_EQ(5u, moved.motor_names().size());
}

TEST(MotorMessages, CfgRequestMovesItsCommandAsAWhole)
{
    MotorCfgGroupRequest request;
    // Two new requests are equal, so the default values of the nested command are definite ones.
    EXPECT_EQ(MotorCfgGroupRequest(), request);
    request.motor_cfgs(make_robot());
    const MotorCfgGroupRequest copy(request);
    // Moving the request moves the nested command by that class's own rules, so the stamp stays
    // readable in the source and the lists and frame_id do not.
    MotorCfgGroupRequest target(std::move(request));
    EXPECT_EQ(copy, target);
    EXPECT_EQ(3, request.motor_cfgs().header().stamp().sec());
    EXPECT_EQ("", request.motor_cfgs().header().frame_id());
    EXPECT_TRUE(request.motor_cfgs().group_cmd().empty());
    EXPECT_TRUE(request.motor_cfgs().ex_data().empty());

    MotorCfgGroupReply a, b;
    a.err_msg("x");
    EXPECT_NE(a, b);
    b.err_msg("x");
    // The texts are equal again by now, so the inequality below comes from result alone: 3 in b,
    // the default in a.
    b.result(3);
    EXPECT_NE(a, b);
}

TEST(ServiceMessages, MovesCopyNumbersAndTakeTexts)
{
    PolicyChange_Request policy;
    policy.header(make_header(1, 2, long_frame));
    policy.whole_body_policy(255);
    policy.upper_body_policy(1);
    PolicyChange_Request policy_target(std::move(policy));
    EXPECT_EQ(255, policy.whole_body_policy());
    EXPECT_EQ(1, policy.header().stamp().sec());
    EXPECT_EQ("", policy.header().frame_id());

    LoadMap_Request load;
    load.map_path(long_frame);
    load.x(1.0);
    load.yaw(-2.0);
    LoadMap_Request load_target(std::move(load));
    EXPECT_EQ("", load.map_path());
    EXPECT_EQ(1.0, load.x());
    EXPECT_EQ(-2.0, load.yaw());
    // Set after the move, so it touches the target only; one NaN is enough to make the request
    // unequal to itself.
    load_target.yaw(std::nan(""));
    EXPECT_NE(load_target, load_target);

    SetMode_Response mode;
    // The default is false, so the true found after the move below is the value that was set and
    // not a reset one.
    EXPECT_FALSE(mode.success());
    mode.success(true);
    mode.result(std::numeric_limits<uint32_t>::max());
    mode.message(long_frame);
    SetMode_Response mode_target(std::move(mode));
    EXPECT_TRUE(mode.success());
    EXPECT_EQ(std::numeric_limits<uint32_t>::max(), mode.result());
    EXPECT_EQ("", mode.message());
    EXPECT_EQ(long_frame, mode_target.message());
}
