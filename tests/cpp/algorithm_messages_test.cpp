// Value semantics of the AlgorithmState and AlgorithmCmd families, and their
// encoding through the support classes of their type-support libraries.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <zandrel_dds_msgs/AlgorithmCmd/AlgorithmCmdPubSubTypes.hpp>
#include <zandrel_dds_msgs/AlgorithmState/AlgorithmStatePubSubTypes.hpp>

#include "algorithm_samples.hpp"
#include "payload_helpers.hpp"

using namespace algorithm_samples;
using namespace zandrel_msgs::msg;
using namespace test_payloads;
using std_msgs::msg::BaseDataType;
using std_msgs::msg::Header;
using test_samples::make_data;
using test_samples::make_header;
using test_samples::make_time;
using test_samples::move_into_itself;

namespace {

// Unequal to everything, itself included, so tests that store it cannot expect equality
// afterwards.
const double nan_value = std::numeric_limits<double>::quiet_NaN();

} // namespace

TEST(AlgorithmMessages, DefaultsAreZeroAndEmpty)
{
    const NavigationMapData map;
    EXPECT_EQ(Header(), map.header());
    EXPECT_EQ(0.0, map.resolution());
    // -0.0 == 0.0 holds, so the check above would accept a negative zero; the sign bit tells them
    // apart.
    EXPECT_FALSE(std::signbit(map.resolution()));
    EXPECT_EQ(0u, map.width());
    EXPECT_EQ(0u, map.height());
    EXPECT_TRUE(map.pose().position().empty());
    EXPECT_TRUE(map.pose().orientation().empty());
    EXPECT_TRUE(map.map_data().empty());
    EXPECT_TRUE(map.ex_data().empty());
    EXPECT_EQ(NavigationMapData(), map);

    const AlgorithmState state;
    EXPECT_TRUE(state.name().empty());
    EXPECT_EQ(0, state.group_mask());
    EXPECT_EQ(0, state.stable_level());
    EXPECT_EQ(0, state.running_state());
    EXPECT_TRUE(state.ex_data().empty());
    EXPECT_EQ(AlgorithmState(), state);

    const AlgorithmCmd cmd;
    EXPECT_EQ(0, cmd.cmd_state());
    EXPECT_EQ(0, cmd.group_mask());
    EXPECT_TRUE(cmd.input_args().empty());

    const NavigationPose2DCmd pose;
    EXPECT_EQ(0.0, pose.x());
    EXPECT_FALSE(std::signbit(pose.theta_yaw()));
}

TEST(AlgorithmMessages, CopiesShareNothing)
{
    const NavigationOdometry original = make_odometry();
    NavigationOdometry copy(original);
    EXPECT_EQ(original, copy);
    // The three changes reach different depths: a nested sequence, the header's string, and a
    // string list inside an element of ex_data. A buffer shared at one of these levels would alter
    // the original.
    copy.pose().position().push_back(4.0);
    copy.header().frame_id("other");
    copy.ex_data()[0].arg_string().clear();
    EXPECT_EQ(make_odometry(), original);

    NavigationOdometry assigned;
    assigned = original;
    EXPECT_EQ(original, assigned);

    const AlgorithmState state = make_algorithm_state();
    AlgorithmState state_copy(state);
    // Writes into the existing characters instead of setting a new name, so a shared buffer would
    // show. The sample's name must not be empty, nor start with 'x', or the last check fails.
    state_copy.name()[0] = 'x';
    EXPECT_EQ(make_algorithm_state(), state);
    EXPECT_NE(state, state_copy);
}

// The sources are read after their moves on purpose: the checks fix which fields a move empties
// and which it leaves. The results are compared with newly built samples, as the sources can no
// longer serve for that.
TEST(AlgorithmMessages, MoveTakesStringsAndSequencesAndKeepsNumbersAndStamp)
{
    NavigationOdometry odom = make_odometry();
    NavigationOdometry moved(std::move(odom));
    EXPECT_EQ(make_odometry(), moved);
    EXPECT_EQ(make_time(3, 4), odom.header().stamp());
    EXPECT_TRUE(odom.header().frame_id().empty());
    EXPECT_TRUE(odom.pose().position().empty());
    EXPECT_TRUE(odom.pose().orientation().empty());
    EXPECT_TRUE(odom.twist().linear().empty());
    EXPECT_TRUE(odom.twist().angular().empty());
    EXPECT_TRUE(odom.covariance().empty());
    EXPECT_TRUE(odom.ex_data().empty());

    NavigationMapData map = make_map();
    NavigationMapData target;
    // Goes through move assignment into an existing object; the odometry above and the command
    // below go through the move constructor.
    target = std::move(map);
    EXPECT_EQ(make_map(), target);
    // Exact comparison works because the double is carried over, not computed. The literal must
    // follow the one in make_map().
    EXPECT_EQ(0.05, map.resolution());
    EXPECT_EQ(2u, map.width());
    EXPECT_EQ(2u, map.height());
    EXPECT_TRUE(map.map_data().empty());
    EXPECT_TRUE(map.pose().position().empty());

    AlgorithmCmd cmd = make_algorithm_cmd();
    AlgorithmCmd cmd_moved(std::move(cmd));
    EXPECT_EQ(make_algorithm_cmd(), cmd_moved);
    EXPECT_EQ(make_time(7, 8), cmd.header().stamp());
    EXPECT_EQ(3, cmd.cmd_state());
    // 0xaa is 170; a signed byte would give it back as -86.
    EXPECT_EQ(0xaa, cmd.group_mask());
    EXPECT_TRUE(cmd.header().frame_id().empty());
    EXPECT_TRUE(cmd.name().empty());
    EXPECT_TRUE(cmd.input_args().empty());
}

// Each sample is compared with a newly built one after the self-move. An assignment that cleared
// its target before taking the contents, or its source afterwards, would lose them here, because
// both are the same object.
TEST(AlgorithmMessages, MessageMovedIntoItselfStaysAsItWas)
{
    NavigationPose3DState pose = make_pose3d({1.0, 2.0, 3.0}, {1.0});
    move_into_itself(pose);
    EXPECT_EQ(make_pose3d({1.0, 2.0, 3.0}, {1.0}), pose);

    NavigationOdometry odom = make_odometry();
    move_into_itself(odom);
    EXPECT_EQ(make_odometry(), odom);

    NavigationMapData map = make_map();
    move_into_itself(map);
    EXPECT_EQ(make_map(), map);

    AlgorithmState state = make_algorithm_state();
    move_into_itself(state);
    EXPECT_EQ(make_algorithm_state(), state);

    AlgorithmCmd cmd = make_algorithm_cmd();
    move_into_itself(cmd);
    EXPECT_EQ(make_algorithm_cmd(), cmd);

    // A field set from itself by its rvalue setter keeps its contents too.
    Navigation2DPath path = make_path();
    // A std::vector assigned from itself by move may end up empty, so a setter that merely passed
    // the assignment on could lose the poses.
    path.poses(std::move(path.poses()));
    EXPECT_EQ(make_path(), path);
    // `odom` and `map` have already been through a self-move above, so these checks also depend on
    // that part having kept their contents.
    odom.pose(std::move(odom.pose()));
    odom.twist(std::move(odom.twist()));
    map.pose(std::move(map.pose()));
    EXPECT_EQ(make_odometry(), odom);
    EXPECT_EQ(make_map(), map);
}

TEST(AlgorithmMessages, RvalueSettersTakeTheirArgument)
{
    NavigationMapData map;
    NavigationPose3DState pose = make_pose3d({1.0}, {2.0});
    // An lvalue leaves the argument whole. The same object is then passed as an rvalue, which
    // empties its sequences, so the two calls show the difference between the overloads.
    map.pose(pose);
    EXPECT_EQ(make_pose3d({1.0}, {2.0}), pose);
    map.pose(std::move(pose));
    EXPECT_EQ(make_pose3d({1.0}, {2.0}), map.pose());
    EXPECT_TRUE(pose.position().empty());
    EXPECT_TRUE(pose.orientation().empty());

    NavigationOdometry odom;
    NavigationTwist3DState twist = make_twist3d({1.0}, {2.0});
    odom.twist(std::move(twist));
    EXPECT_TRUE(twist.linear().empty());
    EXPECT_EQ(make_twist3d({1.0}, {2.0}), odom.twist());

    Navigation2DPath path;
    std::vector<NavigationPose2DState> poses {make_pose2d(1.0, 2.0, 3.0)};
    // Notes the buffer's address while `poses` still owns it; after the move the vector is empty
    // and can no longer tell.
    const NavigationPose2DState* storage = poses.data();
    path.poses(std::move(poses));
    EXPECT_TRUE(poses.empty());
    ASSERT_EQ(1u, path.poses().size());
    EXPECT_EQ(storage, path.poses().data());    // taken over, not copied
}

TEST(AlgorithmMessages, DoublesCompareByIeeeEquality)
{
    NavigationPose2DState pose = make_pose2d(1.0, 2.0, nan_value);
    // An equality that first compared addresses and answered true for the same object would fail
    // here. Both operators are called directly, since != has to stay the opposite of == even for
    // an object unequal to itself.
    EXPECT_FALSE(pose == pose);
    EXPECT_TRUE(pose != pose);
    // The copy carries the same NaN, which does not make it equal either.
    EXPECT_NE(NavigationPose2DState(pose), pose);

    NavigationPose2DState zero = make_pose2d(0.0, 2.0, 3.0);
    NavigationPose2DState negative_zero = make_pose2d(-0.0, 2.0, 3.0);
    // The two zeros differ in their sign bit, so comparing the bytes of the messages would call
    // them different.
    EXPECT_EQ(zero, negative_zero);

    NavigationPose2DCmd cmd = make_pose2d_cmd();
    cmd.theta_yaw(nan_value);
    EXPECT_FALSE(cmd == cmd);
    NavigationPose2DCmd cmd_zero = make_pose2d_cmd();
    NavigationPose2DCmd cmd_negative_zero = make_pose2d_cmd();
    cmd_zero.x(0.0);
    cmd_negative_zero.x(-0.0);
    EXPECT_EQ(cmd_zero, cmd_negative_zero);

    // A NaN deep inside: a covariance cell, a nested pose, a BaseDataType.
    NavigationOdometry odom = make_odometry();
    // operator[] does not check its index: make_odometry() has to supply at least 36 covariance
    // values.
    odom.covariance()[35] = nan_value;
    EXPECT_FALSE(odom == odom);
    odom = make_odometry();
    // Needs an orientation of at least four values. The sample is built anew just before, so the
    // covariance NaN is gone and this one alone decides.
    odom.pose().orientation()[3] = nan_value;
    EXPECT_FALSE(odom == odom);
    AlgorithmState state = make_algorithm_state();
    // Needs at least two entries in the sample's ex_data. The NaN is appended, so the values in
    // front of it still match.
    state.ex_data()[1].arg_double().push_back(nan_value);
    EXPECT_FALSE(state == state);
    NavigationMapData map = make_map();
    map.resolution(nan_value);
    EXPECT_FALSE(map == map);
}

TEST(AlgorithmMessages, EveryFieldTakesPartInComparison)
{
    using Change = std::function<void(NavigationOdometry&)>;
    // Each entry changes one part of the message. The loop applies it to a new sample, so no
    // change can hide behind an earlier one.
    for (const Change& change : std::vector<Change> {
        [](NavigationOdometry& o)
        {
            // The sample's stamp is (3, 4), so this moves the nanoseconds by one.
            o.header().stamp().nanosec(5);
        },
        [](NavigationOdometry& o)
        {
            o.pose().orientation().pop_back();
        },
        [](NavigationOdometry& o)
        {
            // Counts as a change only while the sample's second angular value is not zero.
            o.twist().angular()[1] = 0.0;
        },
        [](NavigationOdometry& o)
        {
            // The added value is the default one, so it is the length that has to make the
            // difference.
            o.covariance().push_back(0.0);
        },
        [](NavigationOdometry& o)
        {
            o.ex_data().clear();
        },
    })
    {
        NavigationOdometry changed = make_odometry();
        change(changed);
        EXPECT_NE(make_odometry(), changed);
    }

    NavigationOdometry empty_covariance;
    NavigationOdometry zero_covariance;
    // One zero is not the same as no value, although both could be read as no covariance given.
    zero_covariance.covariance({0.0});
    EXPECT_NE(empty_covariance, zero_covariance);

    AlgorithmState a;
    AlgorithmState b;
    // The length of 4 keeps the bytes after the embedded zero; built from the literal alone, the
    // string would end at "ab". The two names differ in the last byte, which a C string comparison
    // would never reach.
    a.name(std::string("ab\0c", 4));
    b.name(std::string("ab\0d", 4));
    EXPECT_NE(a, b);

    AlgorithmCmd c1 = make_algorithm_cmd();
    AlgorithmCmd c2 = make_algorithm_cmd();
    // The sample's state is 3, so this is a real change.
    c2.cmd_state(4);
    EXPECT_NE(c1, c2);

    NavigationPose3DCmd p1;
    NavigationPose3DCmd p2;
    p1.position({1.0, 2.0, 3.0});
    // The shorter list is a prefix of this one; a comparison that stopped after three values would
    // find them equal.
    p2.position({1.0, 2.0, 3.0, 0.0});
    EXPECT_NE(p1, p2);
}

// -- support classes ---------------------------------------------------------
namespace {

// One case of the round-trip test with its message type erased, so that a single loop can run over
// all the types. The sample travels as a void pointer, and the two functions beside it are what
// still know the type.
struct Example
{
    const char* name;
    // A factory rather than an object: the loop makes a support object of its own for the case,
    // and the unique_ptr frees it.
    std::function<std::unique_ptr<eprosima::fastdds::dds::TopicDataType>()> support;
    // A shared_ptr<void> made from a shared_ptr<T> keeps T's deleter, so the sample is destroyed
    // as its real type.
    std::shared_ptr<void> sample;
    // Has to be built for the type that `sample` holds, since void pointers leave the compiler
    // nothing to check.
    bool (* equal)(const void*, const void*);
};

// Support is named by the caller and T is deduced from the sample. Nothing checks that the two
// belong together, so a wrong pair would compile and hand the support class an object of another
// type.
template<class Support, class T>
Example example(
        const char* name,
        T sample)
{
    // One T serves both the stored sample and its comparison, which keeps those two in step.
    return {name, &new_support<Support>, std::make_shared<T>(std::move(sample)), &same_sample<T>};
}

// A new message type of these families joins the round-trip and truncation checks through an entry
// here. The name must be the one its support class reports, as the test compares them.
std::vector<Example> examples()
{
    NavigationPose2DCmd pose2d_cmd = make_pose2d_cmd();
    // Infinity equals itself, so the round trip can still be judged with ==. A NaN would fail that
    // comparison even when decoded correctly.
    pose2d_cmd.y(std::numeric_limits<double>::infinity());
    return {
        example<NavigationPose3DStatePubSubType>("zandrel_msgs::msg::NavigationPose3DState",
                make_pose3d({1.0, 2.0, 3.0}, {0.0, 0.0, 0.0, 1.0})),
        example<NavigationTwist3DStatePubSubType>("zandrel_msgs::msg::NavigationTwist3DState",
                make_twist3d({}, {0.25})),
        example<NavigationPose2DStatePubSubType>("zandrel_msgs::msg::NavigationPose2DState",
                make_pose2d(1.0, -2.0, 0.5)),
        example<Navigation2DPathPubSubType>("zandrel_msgs::msg::Navigation2DPath", make_path()),
        example<NavigationOdometryPubSubType>("zandrel_msgs::msg::NavigationOdometry", make_odometry()),
        example<NavigationMapDataPubSubType>("zandrel_msgs::msg::NavigationMapData", make_map()),
        example<AlgorithmStatePubSubType>("zandrel_msgs::msg::AlgorithmState", make_algorithm_state()),
        example<AlgorithmCmdPubSubType>("zandrel_msgs::msg::AlgorithmCmd", make_algorithm_cmd()),
        example<NavigationPose3DCmdPubSubType>("zandrel_msgs::msg::NavigationPose3DCmd", make_pose3d_cmd()),
        example<NavigationTwist3DCmdPubSubType>("zandrel_msgs::msg::NavigationTwist3DCmd", make_twist3d_cmd()),
        example<NavigationPose2DCmdPubSubType>("zandrel_msgs::msg::NavigationPose2DCmd", pose2d_cmd),
    };
}

} // namespace

// Each sample is encoded in both representations, decoded whole, and then decoded again from each
// shorter prefix of its bytes that still has the encapsulation.
TEST(AlgorithmSupport, EveryTypeRoundTripsInBothEncodings)
{
    for (const Example& e : examples())
    {
        SCOPED_TRACE(e.name);
        auto support = e.support();
        EXPECT_EQ(e.name, support->get_name());
        for (DataRepresentationId_t representation : {XCDR1, XCDR2})
        {
            SCOPED_TRACE(representation);
            const Bytes bytes = encode(*support, e.sample.get(), representation);
            // Ends the test if encoding gave nothing, because bytes[1] below would then read past
            // the end.
            ASSERT_FALSE(bytes.empty());
            EXPECT_EQ(representation == XCDR1 ? 0x01 : 0x09, bytes[1]);    // little-endian, plain or delimited
            // XCDR1 sizes count the alignment of an empty double sequence
            // that the encoder does not write.
            EXPECT_LE(bytes.size(), support->calculate_serialized_size(e.sample.get(), representation));

            SerializedPayload_t payload;
            fill(payload, bytes);
            // The test owns this object until delete_data. The checks in between are EXPECTs,
            // which let the test run on to that call even when they fail; an ASSERT would return
            // and leak it.
            void* back = support->create_data();
            EXPECT_TRUE(support->deserialize(payload, back));
            EXPECT_TRUE(e.equal(e.sample.get(), back));
            support->delete_data(back);

            // Every shorter payload is refused, except XCDR1 data that ends
            // where a member ends: an older version of the type, whose
            // decoded members are then exactly the bytes that are there.
            for (size_t cut = 4; cut < bytes.size(); ++cut)
            {
                // The shortest part is the four bytes of encapsulation without a body, the longest
                // lacks one byte of the full payload.
                const Bytes part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
                SerializedPayload_t truncated;
                fill(truncated, part);
                void* sample = support->create_data();
                const bool decoded = support->deserialize(truncated, sample);
                // An XCDR2 structure starts with a DHEADER giving the length of what follows, so a
                // shortened body contradicts it wherever the cut falls. With a cut of 4 there is
                // no member at all, which XCDR1 has to refuse too.
                if (representation == XCDR2 || cut == 4)
                {
                    EXPECT_FALSE(decoded) << cut;
                }
                else if (decoded)
                {
                    // The sample is encoded whole again, including members the part did not hold,
                    // so only the first `cut` bytes can be compared. std::min keeps the end
                    // iterator within `again` if that came out shorter; the hex strings then
                    // differ and the check fails.
                    const Bytes again = encode(*support, sample, XCDR1);
                    EXPECT_EQ(to_hex(part), to_hex(Bytes(again.begin(), again.begin() + std::min(cut, again.size()))))
                        << cut;
                }
                // Runs for refused payloads too, since the object was created before decoding.
                support->delete_data(sample);
            }
        }
    }
}
