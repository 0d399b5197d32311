// An independent check of our encoders: Fast DDS builds a dynamic type from
// the type object we registered, encodes the same values with its own
// DynamicPubSubType, and must agree with our bytes both ways.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <fastdds/dds/xtypes/dynamic_types/DynamicData.hpp>
#include <fastdds/dds/xtypes/dynamic_types/DynamicDataFactory.hpp>
#include <fastdds/dds/xtypes/dynamic_types/DynamicPubSubType.hpp>
#include <fastdds/dds/xtypes/dynamic_types/DynamicType.hpp>
#include <fastdds/dds/xtypes/dynamic_types/TypeDescriptor.hpp>

#include <zandrel_dds_msgs/AlgorithmCmd/AlgorithmCmdPubSubTypes.hpp>
#include <zandrel_dds_msgs/AlgorithmState/AlgorithmStatePubSubTypes.hpp>
#include <zandrel_dds_msgs/EventsInfo/EventsInfoPubSubTypes.hpp>
#include <zandrel_dds_msgs/GetCurrentAction/GetCurrentActionPubSubTypes.hpp>
#include <zandrel_dds_msgs/GoalStatus/GoalStatusPubSubTypes.hpp>
#include <zandrel_dds_msgs/LocomotionCmd/LocomotionCmdPubSubTypes.hpp>
#include <zandrel_dds_msgs/PCLData/PCLDataPubSubTypes.hpp>
#include <zandrel_dds_msgs/PelluxCmd/PelluxCmdPubSubTypes.hpp>
#include <zandrel_dds_msgs/TactileSensor/TactileSensorPubSubTypes.hpp>
#include <zandrel_dds_msgs/TypeDefinitions/TypeDefinitionsPubSubTypes.hpp>
#include <zandrel_dds_msgs/UUID/UUIDPubSubTypes.hpp>

#include "algorithm_samples.hpp"
#include "delivered_samples.hpp"
#include "payload_helpers.hpp"
#include "sample_builders.hpp"
#include "type_registry.hpp"

namespace {

using namespace delivered;
using namespace eprosima::fastdds::dds;
using eprosima::fastdds::rtps::SerializedPayload_t;
using namespace test_payloads;
using namespace test_registry;

// Checks the generated encoders against Fast DDS's dynamic types, which work from the registered
// type object instead of the generated code. For each case a dynamic object is created and filled
// member by member, by name, from a typed sample. The fill functions build on each other: id_of
// finds a member, nested lends out a structure, structures appends to a sequence, and the message
// fillers combine these. Case hides the message type so that a single test can loop over them all.
// That test encodes both objects in XCDR1 and XCDR2, compares the bytes and lets each side decode
// the other's payload.
MemberId id_of(
        const DynamicData::_ref_type& data,
        const std::string& member)
{
    const MemberId id = data->get_member_id_by_name(member);
    // A misspelt or missing member is reported by name, but the invalid id is still returned, so
    // the caller carries on and its own check of the set call runs too.
    EXPECT_NE(MEMBER_ID_INVALID, id) << member;
    return id;
}

// Fills a nested member in place through a loan.
void nested(
        const DynamicData::_ref_type& data,
        const std::string& member,
        const std::function<void(const DynamicData::_ref_type&)>& fill)
{
    DynamicData::_ref_type loan = data->loan_value(id_of(data, member));
    // A fatal assertion leaves this function only, not the test. Without a loan the fill callback
    // is skipped, since it would dereference an empty reference.
    ASSERT_TRUE(loan) << member;
    fill(loan);
    // The loan goes back before the caller moves to its next member, so two members of the same
    // object are never on loan together here. Deeper levels take their loans from the lent object
    // itself.
    ASSERT_EQ(RETCODE_OK, data->return_loaned_value(loan));
}

// Appends one element per item to a sequence of structures.
template<class T>
void structures(
        const DynamicData::_ref_type& data,
        const std::string& member,
        const std::vector<T>& items,
        const std::function<void(const DynamicData::_ref_type&, const T&)>& fill)
{
    nested(data, member, [&](const DynamicData::_ref_type& sequence)
            {
                TypeDescriptor::_ref_type descriptor {traits<TypeDescriptor>::make_shared()};
                // The element type is read from the sequence's own descriptor, so callers give
                // just the member name. A fatal failure here leaves the lambda, and nested still
                // returns the loan.
                ASSERT_EQ(RETCODE_OK, sequence->type()->get_descriptor(descriptor));
                for (size_t i = 0; i < items.size(); ++i)
                {
                    DynamicData::_ref_type element =
                    DynamicDataFactory::get_instance()->create_data(descriptor->element_type());
                    fill(element, items[i]);
                    // In a sequence the member id is the index. Elements are filled first and
                    // stored in the order 0, 1, 2, so each index equals the current length and the
                    // sequence grows by one.
                    ASSERT_EQ(RETCODE_OK, sequence->set_complex_value(static_cast<MemberId>(i), element));
                }
                // Also covers empty input: the loop does not run and the sequence has to report 0
                // elements.
                EXPECT_EQ(items.size(), sequence->get_item_count());
            });
}

// Works on any dynamic object with a member called header. The stamp is lent from the lent header,
// and that inner loan ends before frame_id is set.
void fill_header(
        const DynamicData::_ref_type& data,
        const std_msgs::msg::Header& header)
{
    nested(data, "header", [&](const DynamicData::_ref_type& h)
            {
                nested(h, "stamp", [&](const DynamicData::_ref_type& stamp)
                {
                    EXPECT_EQ(RETCODE_OK, stamp->set_int32_value(id_of(stamp, "sec"), header.stamp().sec()));
                    EXPECT_EQ(RETCODE_OK, stamp->set_uint32_value(id_of(stamp, "nanosec"), header.stamp().nanosec()));
                });
                EXPECT_EQ(RETCODE_OK, h->set_string_value(id_of(h, "frame_id"), header.frame_id()));
            });
}

// Sets the dimensions, which are alike for all matrices, and leaves the data member to the
// callback because each element type needs a different dynamic setter. rows and cols are copied as
// they stand and not compared with the length of the data.
template<class Matrix, class Setter>
void fill_matrix(
        const DynamicData::_ref_type& data,
        const std::string& member,
        const Matrix& matrix,
        Setter set_data)
{
    nested(data, member, [&](const DynamicData::_ref_type& m)
            {
                EXPECT_EQ(RETCODE_OK, m->set_uint32_value(id_of(m, "rows"), matrix.rows()));
                EXPECT_EQ(RETCODE_OK, m->set_uint32_value(id_of(m, "cols"), matrix.cols()));
                EXPECT_EQ(RETCODE_OK, set_data(m, id_of(m, "data")));
            });
}

void fill_surface(
        const DynamicData::_ref_type& data,
        const TactileSensorSurface& s)
{
    EXPECT_EQ(RETCODE_OK, data->set_uint32_value(id_of(data, "sensor_id"), s.sensor_id()));
    EXPECT_EQ(RETCODE_OK, data->set_string_value(id_of(data, "sensor_name"), s.sensor_name()));
    // The callback must write to m, the lent matrix, and not to data, which is the surface around
    // it. The id it receives was looked up in m and has no meaning for another object.
    fill_matrix(data, "uint8_data", s.uint8_data(), [&](const DynamicData::_ref_type& m, MemberId id)
            {
                return m->set_uint8_values(id, s.uint8_data().data());
            });
    fill_matrix(data, "double_data", s.double_data(), [&](const DynamicData::_ref_type& m, MemberId id)
            {
                return m->set_float64_values(id, s.double_data().data());
            });
    fill_matrix(data, "boolean_data", s.boolean_data(), [&](const DynamicData::_ref_type& m, MemberId id)
            {
                return m->set_boolean_values(id, s.boolean_data().data());
            });
    EXPECT_EQ(RETCODE_OK, data->set_float32_value(id_of(data, "calibration_factor"), s.calibration_factor()));
    EXPECT_EQ(RETCODE_OK, data->set_float32_value(id_of(data, "threshold_value"), s.threshold_value()));
}

// Shared by the gripper and body messages, whose members have the same names.
template<class SensorData>
void fill_sensor_data(
        const DynamicData::_ref_type& data,
        const SensorData& g)
{
    fill_header(data, g.header());
    // The element type is given explicitly because it cannot be deduced: fill_surface is a plain
    // function that first has to be converted to std::function.
    structures<TactileSensorSurface>(data, "tactile_sensors", g.tactile_sensors(), fill_surface);
    EXPECT_EQ(RETCODE_OK, data->set_uint32_value(id_of(data, "sensor_count"), g.sensor_count()));
}

// Serves the 7 and the 32 variant alike, since all it asks of a member is begin and end.
template<class Pvat>
void fill_pvat(
        const DynamicData::_ref_type& data,
        const Pvat& p)
{
    const auto set = [&](const char* member, const auto& values)
            {
                // The dynamic setter takes a vector of doubles, so the values are copied into one
                // whatever container the sample uses. The member name is added to the failure
                // message.
                EXPECT_EQ(RETCODE_OK, data->set_float64_values(id_of(data, member),
                        std::vector<double>(values.begin(), values.end()))) << member;
            };
    set("position", p.position());
    set("velocity", p.velocity());
    set("acceleration", p.acceleration());
    set("effort", p.effort());
}

void fill_pcl(
        const DynamicData::_ref_type& data,
        const PCLData& p)
{
    fill_header(data, p.header());
    // Taken from the sample and not computed from the positions, so a sample in which the two
    // disagree is encoded just as it is.
    EXPECT_EQ(RETCODE_OK, data->set_uint32_value(id_of(data, "num_of_points"), p.num_of_points()));
    EXPECT_EQ(RETCODE_OK, data->set_float32_values(id_of(data, "positions"), p.positions()));
    EXPECT_EQ(RETCODE_OK, data->set_float32_values(id_of(data, "normals"), p.normals()));
    EXPECT_EQ(RETCODE_OK, data->set_uint8_values(id_of(data, "colors"), p.colors()));
}

void fill_events(
        const DynamicData::_ref_type& data,
        const EventsInfo& e)
{
    // Each record is created by structures and handed to this lambda, which sets its members by
    // name. The explicit template argument is needed because a lambda gives nothing to deduce the
    // element type from.
    structures<zandrel_msgs::msg::BaseEventInfo>(data, "events", e.events(),
            [](const DynamicData::_ref_type& record, const zandrel_msgs::msg::BaseEventInfo& event)
            {
                EXPECT_EQ(RETCODE_OK, record->set_string_value(id_of(record, "text_1"), event.text_1()));
                EXPECT_EQ(RETCODE_OK, record->set_string_value(id_of(record, "text_2"), event.text_2()));
                EXPECT_EQ(RETCODE_OK, record->set_string_value(id_of(record, "text_3"), event.text_3()));
                EXPECT_EQ(RETCODE_OK, record->set_int64_value(id_of(record, "int_value"), event.int_value()));
            });
}

// Takes name and value pairs, so a message with several doubles needs one line in its filler. A
// failure names the member concerned.
void set_doubles(
        const DynamicData::_ref_type& data,
        const std::vector<std::pair<const char*, double>>& members)
{
    for (const auto& m : members)
    {
        EXPECT_EQ(RETCODE_OK, data->set_float64_value(id_of(data, m.first), m.second)) << m.first;
    }
}

// Called for a whole message and also by fill_locomotion for the lent vel member, so it must not
// assume that data is the top-level object.
void fill_velocity(
        const DynamicData::_ref_type& data,
        const zandrel_msgs::msg::VelocityCmd& v)
{
    fill_header(data, v.header());
    set_doubles(data, {{"vx", v.vx()}, {"vy", v.vy()}, {"yaw", v.yaw()}, {"duration", v.duration()}});
}

void fill_pose(
        const DynamicData::_ref_type& data,
        const zandrel_msgs::msg::RobotStandPoseCmd& p)
{
    fill_header(data, p.header());
    set_doubles(data, {{"delta_z", p.delta_z()}, {"delta_pitch", p.delta_pitch()}, {"delta_yaw", p.delta_yaw()}});
}

void fill_source(
        const DynamicData::_ref_type& data,
        const zandrel_msgs::msg::VelocitySourceCmd& c)
{
    fill_header(data, c.header());
    EXPECT_EQ(RETCODE_OK, data->set_uint8_value(id_of(data, "desired_source"), c.desired_source()));
}

// One template for the whole-body and upper-body commands, which differ in type but share the
// members header and desired_state.
template<class StateChange>
void fill_state_change(
        const DynamicData::_ref_type& data,
        const StateChange& c)
{
    fill_header(data, c.header());
    EXPECT_EQ(RETCODE_OK, data->set_uint8_value(id_of(data, "desired_state"), c.desired_state()));
}

// The message carries three separate headers: its own, one inside vel and one inside pose. Each
// comes from its own part of the sample, so mixing them up changes the bytes.
void fill_locomotion(
        const DynamicData::_ref_type& data,
        const zandrel_msgs::msg::LocomotionCmd& l)
{
    fill_header(data, l.header());
    nested(data, "vel", [&](const DynamicData::_ref_type& vel)
            {
                fill_velocity(vel, l.vel());
            });
    nested(data, "pose", [&](const DynamicData::_ref_type& pose)
            {
                fill_pose(pose, l.pose());
            });
}

// Commands whose doubles follow a 15-byte header: they are padded to 8 in
// XCDR1 and to 4 in XCDR2.
zandrel_msgs::msg::VelocityCmd velocity_example()
{
    zandrel_msgs::msg::VelocityCmd v;
    // In XCDR1 the header takes 4 + 4 for the time, 4 for the length and 3 for "ab" with its NUL,
    // which is 15, so one byte of padding puts vx at offset 16.
    v.header(test_samples::make_header(1, 2, "ab"));
    v.vx(0.5);
    v.vy(-1.25);
    // A value this small cannot survive a detour through float, so the byte comparison would
    // expose such a conversion.
    v.yaw(3.0e-300);
    v.duration(0.0);
    return v;
}

// Here "abc" with its NUL makes the header 16 bytes in XCDR1, so the doubles follow without
// padding, in contrast to the velocity sample.
zandrel_msgs::msg::RobotStandPoseCmd pose_example()
{
    zandrel_msgs::msg::RobotStandPoseCmd p;
    p.header(test_samples::make_header(-7, 8, "abc"));
    // Negative zero compares equal to zero but differs in the sign bit, so the comparison of
    // encoded bytes is what shows whether the sign is kept.
    p.delta_z(-0.0);
    p.delta_pitch(1e10);
    p.delta_yaw(-2.5);
    return p;
}

// The setter is passed as a member pointer, so one template builds all commands that consist of a
// header and a one-byte code. The parameter type picks the setter from the overloads that share
// the getter's name.
template<class Command>
Command code_example(
        void (Command::* set)(uint8_t),
        uint8_t value)
{
    Command c;
    c.header(test_samples::make_header(3, 4, "base_link"));
    (c.*set)(value);
    return c;
}

zandrel_msgs::msg::LocomotionCmd locomotion_example()
{
    zandrel_msgs::msg::LocomotionCmd l;
    // One two-byte UTF-8 character. The encoded length counts bytes and the NUL, so it is 3, not
    // 2.
    l.header(test_samples::make_header(5, 6, "\xc3\xbc"));
    l.vel(velocity_example());
    l.pose(pose_example());
    return l;
}

// The identifier is copied into a vector because the dynamic setter takes a sequence, even though
// the member holds a fixed 16 bytes.
void fill_uuid(
        const DynamicData::_ref_type& data,
        const unique_identifier_msgs::msg::UUID& u)
{
    EXPECT_EQ(RETCODE_OK, data->set_uint8_values(id_of(data, "uuid"),
            std::vector<uint8_t>(u.uuid().begin(), u.uuid().end())));
}

// Fills two nested structures in turn, and the first loan is returned before the second is taken.
// fill_goal_status calls it with a lent goal_info.
void fill_goal_info(
        const DynamicData::_ref_type& data,
        const action_msgs::msg::GoalInfo& g)
{
    nested(data, "goal_id", [&](const DynamicData::_ref_type& id)
            {
                fill_uuid(id, g.goal_id());
            });
    nested(data, "stamp", [&](const DynamicData::_ref_type& stamp)
            {
                EXPECT_EQ(RETCODE_OK, stamp->set_int32_value(id_of(stamp, "sec"), g.stamp().sec()));
                EXPECT_EQ(RETCODE_OK, stamp->set_uint32_value(id_of(stamp, "nanosec"), g.stamp().nanosec()));
            });
}

void fill_goal_status(
        const DynamicData::_ref_type& data,
        const action_msgs::msg::GoalStatus& s)
{
    nested(data, "goal_info", [&](const DynamicData::_ref_type& info)
            {
                fill_goal_info(info, s.goal_info());
            });
    EXPECT_EQ(RETCODE_OK, data->set_int8_value(id_of(data, "status"), s.status()));
}

// Elements are written by fill_goal_status, so every entry repeats the full descent through
// goal_info to goal_id and stamp.
void fill_goal_status_array(
        const DynamicData::_ref_type& data,
        const action_msgs::msg::GoalStatusArray& a)
{
    structures<action_msgs::msg::GoalStatus>(data, "status_list", a.status_list(), fill_goal_status);
}

void fill_action_request(
        const DynamicData::_ref_type& data,
        const zandrel_msgs::srv::GetCurrentAction_Request& q)
{
    EXPECT_EQ(RETCODE_OK, data->set_boolean_value(id_of(data, "dummy"), q.dummy()));
}

// The nested status sits between two strings, so its alignment depends on the length of
// action_name. Filling it goes three loans deep: goal_status, goal_info and goal_id.
void fill_action_response(
        const DynamicData::_ref_type& data,
        const zandrel_msgs::srv::GetCurrentAction_Response& r)
{
    EXPECT_EQ(RETCODE_OK, data->set_boolean_value(id_of(data, "success"), r.success()));
    EXPECT_EQ(RETCODE_OK, data->set_string_value(id_of(data, "action_name"), r.action_name()));
    nested(data, "goal_status", [&](const DynamicData::_ref_type& status)
            {
                fill_goal_status(status, r.goal_status());
            });
    EXPECT_EQ(RETCODE_OK, data->set_string_value(id_of(data, "status_description"), r.status_description()));
}

// A goal status whose identifier counts up from `first`; the int8 status
// and the 16 bytes sit between 4-byte members, so padding shows.
action_msgs::msg::GoalStatus goal_status_example(
        uint8_t first,
        int8_t status)
{
    action_msgs::msg::GoalStatus s;
    for (size_t i = 0; i < 16; ++i)
    {
        // The sum is cut to 8 bits and wraps around: starting at 250 gives 250 to 255 and then 0
        // to 9, while 240 ends exactly at 255.
        s.goal_info().goal_id().uuid()[i] = static_cast<uint8_t>(first + i);
    }
    // A negative second tests the signed member, and 999999999 is the largest nanosecond value
    // below a full second.
    s.goal_info().stamp(test_samples::make_time(-3, 999999999));
    s.status(status);
    return s;
}

action_msgs::msg::GoalStatusArray goal_status_array_example()
{
    action_msgs::msg::GoalStatusArray a;
    // The statuses -128 and 127 are the limits of int8. With three entries, the padding between
    // one element and the next is encoded as well.
    a.status_list({goal_status_example(0, -128), goal_status_example(240, 127), goal_status_example(7, 0)});
    return a;
}

zandrel_msgs::srv::GetCurrentAction_Request action_request_example()
{
    zandrel_msgs::srv::GetCurrentAction_Request q;
    // Set to true so that the single encoded byte is not zero.
    q.dummy(true);
    return q;
}

zandrel_msgs::srv::GetCurrentAction_Response action_response_example()
{
    zandrel_msgs::srv::GetCurrentAction_Response r;
    r.success(true);
    // The umlaut takes two bytes in UTF-8, so the name has 5 bytes and an encoded length of 6. The
    // hex escape ends before the l because that is not a hex digit; a letter from a to f in its
    // place would be absorbed into the escape.
    r.action_name("w\xc3\xa4lk");
    r.goal_status(goal_status_example(100, 4));
    r.status_description("x");
    return r;
}

// The three sequences have elements of 4 bytes, 8 bytes and variable length, so the alignment of
// each depends on the one before it.
void fill_base_data(
        const DynamicData::_ref_type& data,
        const std_msgs::msg::BaseDataType& d)
{
    EXPECT_EQ(RETCODE_OK, data->set_int32_values(id_of(data, "arg_int"), d.arg_int()));
    EXPECT_EQ(RETCODE_OK, data->set_float64_values(id_of(data, "arg_double"), d.arg_double()));
    EXPECT_EQ(RETCODE_OK, data->set_string_values(id_of(data, "arg_string"), d.arg_string()));
}

// Several messages carry a list of BaseDataType under different names, so the member name is a
// parameter: ex_data in most of them, input_args in AlgorithmCmd.
void fill_extra(
        const DynamicData::_ref_type& data,
        const char* member,
        const std::vector<std_msgs::msg::BaseDataType>& items)
{
    structures<std_msgs::msg::BaseDataType>(data, member, items, fill_base_data);
}

// The 3-D poses and twists of both families: two double sequences.
void fill_two_sequences(
        const DynamicData::_ref_type& data,
        const char* first,
        const std::vector<double>& first_values,
        const char* second,
        const std::vector<double>& second_values)
{
    // Each name has to stay next to its own values. Both members are double sequences, so swapping
    // them would compile and show up only as different bytes.
    EXPECT_EQ(RETCODE_OK, data->set_float64_values(id_of(data, first), first_values));
    EXPECT_EQ(RETCODE_OK, data->set_float64_values(id_of(data, second), second_values));
}

// Used for the state and the command type, and also for the lent pose inside odometry and map
// messages.
template<class Pose>
void fill_pose3d(
        const DynamicData::_ref_type& data,
        const Pose& p)
{
    fill_two_sequences(data, "position", p.position(), "orientation", p.orientation());
}

template<class Twist>
void fill_twist3d(
        const DynamicData::_ref_type& data,
        const Twist& t)
{
    fill_two_sequences(data, "linear", t.linear(), "angular", t.angular());
}

// Fills a complete message or one element of a path, so in a path each pose brings its own header
// and its own list of extra data.
template<class Pose>
void fill_pose2d(
        const DynamicData::_ref_type& data,
        const Pose& p)
{
    fill_header(data, p.header());
    set_doubles(data, {{"x", p.x()}, {"y", p.y()}, {"theta_yaw", p.theta_yaw()}});
    fill_extra(data, "ex_data", p.ex_data());
}

void fill_path(
        const DynamicData::_ref_type& data,
        const zandrel_msgs::msg::Navigation2DPath& p)
{
    fill_header(data, p.header());
    // The instantiation is written out because a template name alone could not be converted to the
    // std::function that structures expects.
    structures<zandrel_msgs::msg::NavigationPose2DState>(data, "poses", p.poses(),
            fill_pose2d<zandrel_msgs::msg::NavigationPose2DState>);
    fill_extra(data, "ex_data", p.ex_data());
}

// Combines fillers that are also tested alone, so if this case fails while those for pose and
// twist pass, the fault lies in how the parts are joined.
void fill_odometry(
        const DynamicData::_ref_type& data,
        const zandrel_msgs::msg::NavigationOdometry& o)
{
    fill_header(data, o.header());
    nested(data, "pose", [&](const DynamicData::_ref_type& pose)
            {
                fill_pose3d(pose, o.pose());
            });
    nested(data, "twist", [&](const DynamicData::_ref_type& twist)
            {
                fill_twist3d(twist, o.twist());
            });
    EXPECT_EQ(RETCODE_OK, data->set_float64_values(id_of(data, "covariance"), o.covariance()));
    fill_extra(data, "ex_data", o.ex_data());
}

// width, height and map_data are copied independently; the number of cells is not checked against
// the dimensions.
void fill_map(
        const DynamicData::_ref_type& data,
        const zandrel_msgs::msg::NavigationMapData& m)
{
    fill_header(data, m.header());
    EXPECT_EQ(RETCODE_OK, data->set_float64_value(id_of(data, "resolution"), m.resolution()));
    EXPECT_EQ(RETCODE_OK, data->set_uint32_value(id_of(data, "width"), m.width()));
    EXPECT_EQ(RETCODE_OK, data->set_uint32_value(id_of(data, "height"), m.height()));
    nested(data, "pose", [&](const DynamicData::_ref_type& pose)
            {
                fill_pose3d(pose, m.pose());
            });
    EXPECT_EQ(RETCODE_OK, data->set_int8_values(id_of(data, "map_data"), m.map_data()));
    fill_extra(data, "ex_data", m.ex_data());
}

void fill_algorithm_state(
        const DynamicData::_ref_type& data,
        const zandrel_msgs::msg::AlgorithmState& a)
{
    fill_header(data, a.header());
    EXPECT_EQ(RETCODE_OK, data->set_string_value(id_of(data, "name"), a.name()));
    EXPECT_EQ(RETCODE_OK, data->set_uint8_value(id_of(data, "group_mask"), a.group_mask()));
    EXPECT_EQ(RETCODE_OK, data->set_uint8_value(id_of(data, "stable_level"), a.stable_level()));
    EXPECT_EQ(RETCODE_OK, data->set_uint8_value(id_of(data, "running_state"), a.running_state()));
    fill_extra(data, "ex_data", a.ex_data());
}

// Resembles fill_algorithm_state, but here cmd_state comes before group_mask and the nested list
// is called input_args.
void fill_algorithm_cmd(
        const DynamicData::_ref_type& data,
        const zandrel_msgs::msg::AlgorithmCmd& c)
{
    fill_header(data, c.header());
    EXPECT_EQ(RETCODE_OK, data->set_string_value(id_of(data, "name"), c.name()));
    EXPECT_EQ(RETCODE_OK, data->set_uint8_value(id_of(data, "cmd_state"), c.cmd_state()));
    EXPECT_EQ(RETCODE_OK, data->set_uint8_value(id_of(data, "group_mask"), c.group_mask()));
    fill_extra(data, "input_args", c.input_args());
}

// One message with its concrete type hidden. support, sample, fill and equal must all belong to
// the same type, because the sample travels as a void pointer; make_case guarantees this by
// deriving them from a single Support parameter.
struct Case
{
    std::string name;
    std::function<std::unique_ptr<TopicDataType>()> support;
    // A shared_ptr<void> made from a typed one remembers how to destroy the original object, so
    // the sample is released correctly without its type being known here.
    std::shared_ptr<void> sample;
    std::function<void(const DynamicData::_ref_type&)> fill;
    std::function<bool(const void*, const void*)> equal;
};

// Support has to be named by the caller, since it cannot be deduced from Support::type. That in
// turn fixes the exact signature of the filler, so passing one for another message does not
// compile.
template<class Support>
Case make_case(
        typename Support::type sample,
        void (* fill)(const DynamicData::_ref_type&, const typename Support::type&))
{
    using T = typename Support::type;
    // The sample moves into shared storage that both the Case and the fill closure hold. The typed
    // encoder and the dynamic object therefore work from the same values, even after the Case has
    // been copied.
    auto kept = std::make_shared<T>(std::move(sample));
    return {Support().get_name(),
            new_support<Support>,
            kept,
            [kept, fill](const DynamicData::_ref_type& data)
            {
                fill(data, *kept);
            },
            same_sample<T>};
}

std::vector<Case> cases()
{
    using namespace zandrel_msgs::msg;
    using namespace zandrel_msgs_pod::msg;
    // The first group has chosen values, such as 255 for a one-byte code; the second has default
    // objects, where empty strings and sequences leave little more than lengths, counts and
    // padding. A new message needs a filler above and a line here, and preferably one in each
    // group.
    return {
        make_case<TactileSensorSurfacePubSubType>(delivered::surface_other(), fill_surface),
        make_case<TactileSensorSurfacePubSubType>(delivered::surface_example(), fill_surface),
        make_case<GripperSensorDataPubSubType>(delivered::gripper_rich(), fill_sensor_data<GripperSensorData>),
        make_case<BodySensorDataPubSubType>(delivered::body_rich(), fill_sensor_data<BodySensorData>),
        make_case<PvatData__7PubSubType>(delivered::pvat7_rich(), fill_pvat<PvatData__7>),
        make_case<PvatData__32PubSubType>(delivered::pvat32_rich(), fill_pvat<PvatData__32>),
        make_case<PCLDataPubSubType>(delivered::pcl_rich(), fill_pcl),
        make_case<EventsInfoPubSubType>(delivered::events_rich(), fill_events),
        make_case<VelocitySourceCmdPubSubType>(code_example(&VelocitySourceCmd::desired_source, 255), fill_source),
        make_case<VelocityCmdPubSubType>(velocity_example(), fill_velocity),
        make_case<RobotStandPoseCmdPubSubType>(pose_example(), fill_pose),
        make_case<WholeBodyFsmStateChangeCmdPubSubType>(
            code_example(&WholeBodyFsmStateChangeCmd::desired_state, 7), fill_state_change<WholeBodyFsmStateChangeCmd>),
        make_case<UpperBodyFsmStateChangeCmdPubSubType>(
            code_example(&UpperBodyFsmStateChangeCmd::desired_state, 9), fill_state_change<UpperBodyFsmStateChangeCmd>),
        make_case<LocomotionCmdPubSubType>(locomotion_example(), fill_locomotion),
        make_case<unique_identifier_msgs::msg::UUIDPubSubType>(goal_status_example(250, 0).goal_info().goal_id(),
                fill_uuid),
        make_case<action_msgs::msg::GoalInfoPubSubType>(goal_status_example(1, 2).goal_info(), fill_goal_info),
        make_case<action_msgs::msg::GoalStatusPubSubType>(goal_status_example(200, -1), fill_goal_status),
        make_case<action_msgs::msg::GoalStatusArrayPubSubType>(goal_status_array_example(), fill_goal_status_array),
        make_case<zandrel_msgs::srv::GetCurrentAction_RequestPubSubType>(action_request_example(),
                fill_action_request),
        make_case<zandrel_msgs::srv::GetCurrentAction_ResponsePubSubType>(action_response_example(),
                fill_action_response),
        make_case<NavigationPose3DStatePubSubType>(algorithm_samples::make_pose3d({1.0, 2.0, 3.0}, {0.5}),
                fill_pose3d<NavigationPose3DState>),
        make_case<NavigationTwist3DStatePubSubType>(algorithm_samples::make_twist3d({}, {-0.25, 4.0}),
                fill_twist3d<NavigationTwist3DState>),
        make_case<NavigationPose2DStatePubSubType>(algorithm_samples::make_pose2d(1.5, -2.0, 1e-300),
                fill_pose2d<NavigationPose2DState>),
        make_case<Navigation2DPathPubSubType>(algorithm_samples::make_path(), fill_path),
        make_case<NavigationOdometryPubSubType>(algorithm_samples::make_odometry(), fill_odometry),
        make_case<NavigationMapDataPubSubType>(algorithm_samples::make_map(), fill_map),
        make_case<AlgorithmStatePubSubType>(algorithm_samples::make_algorithm_state(), fill_algorithm_state),
        make_case<AlgorithmCmdPubSubType>(algorithm_samples::make_algorithm_cmd(), fill_algorithm_cmd),
        make_case<NavigationPose3DCmdPubSubType>(algorithm_samples::make_pose3d_cmd(),
                fill_pose3d<NavigationPose3DCmd>),
        make_case<NavigationTwist3DCmdPubSubType>(algorithm_samples::make_twist3d_cmd(),
                fill_twist3d<NavigationTwist3DCmd>),
        make_case<NavigationPose2DCmdPubSubType>(algorithm_samples::make_pose2d_cmd(),
                fill_pose2d<NavigationPose2DCmd>),
        // Defaults: empty strings and sequences only.
        make_case<TactileSensorSurfacePubSubType>(TactileSensorSurface(), fill_surface),
        make_case<GripperSensorDataPubSubType>(GripperSensorData(), fill_sensor_data<GripperSensorData>),
        make_case<PvatData__7PubSubType>(PvatData__7(), fill_pvat<PvatData__7>),
        make_case<PCLDataPubSubType>(PCLData(), fill_pcl),
        make_case<EventsInfoPubSubType>(EventsInfo(), fill_events),
        make_case<VelocityCmdPubSubType>(VelocityCmd(), fill_velocity),
        make_case<LocomotionCmdPubSubType>(LocomotionCmd(), fill_locomotion),
        make_case<action_msgs::msg::GoalStatusArrayPubSubType>(action_msgs::msg::GoalStatusArray(),
                fill_goal_status_array),
        make_case<zandrel_msgs::srv::GetCurrentAction_ResponsePubSubType>(
            zandrel_msgs::srv::GetCurrentAction_Response(), fill_action_response),
        make_case<NavigationOdometryPubSubType>(NavigationOdometry(), fill_odometry),
        make_case<NavigationMapDataPubSubType>(NavigationMapData(), fill_map),
        make_case<AlgorithmStatePubSubType>(AlgorithmState(), fill_algorithm_state),
        make_case<AlgorithmCmdPubSubType>(AlgorithmCmd(), fill_algorithm_cmd),
        make_case<NavigationPose2DCmdPubSubType>(NavigationPose2DCmd(), fill_pose2d<NavigationPose2DCmd>),
    };
}

// Encodes into a payload of the size the support object calculates, with a
// margin; the encoding must succeed.
Bytes encode_in_calculated_size(
        TopicDataType& support,
        const void* sample,
        DataRepresentationId_t representation)
{
    // The size is asked for per representation because the two differ: XCDR1 aligns doubles to 8
    // bytes, while XCDR2 aligns them to 4 and adds DHEADERs.
    SerializedPayload_t payload(support.calculate_serialized_size(sample, representation) + 16);
    EXPECT_TRUE(support.serialize(sample, payload, representation)) << support.get_name();
    return bytes_of(payload);
}

TEST(DeliveredDynamicCrossCheck, FastDdsEncodesAndDecodesLikeUs)
{
    for (const Case& c : cases())
    {
        SCOPED_TRACE(c.name);
        auto support = c.support();
        DynamicType::_ref_type type = dynamic_type_of(*support);
        // Stops the whole test, not just this case, because nothing further can be done without a
        // dynamic type.
        ASSERT_TRUE(type);
        // The name in the type object has to agree with the one the support class reports, not
        // just the layout.
        EXPECT_EQ(c.name, type->get_name().to_string());
        DynamicData::_ref_type data = DynamicDataFactory::get_instance()->create_data(type);
        // Filled once and used for both representations, so encoding and decoding must leave data
        // unchanged.
        c.fill(data);
        DynamicPubSubType dynamic_support(type);

        for (DataRepresentationId_t representation : {XCDR_DATA_REPRESENTATION, XCDR2_DATA_REPRESENTATION})
        {
            SCOPED_TRACE(representation);
            const Bytes ours = encode_in_calculated_size(*support, c.sample.get(), representation);
            // The two supports expect different things behind the void pointer: the generated one
            // takes the sample itself, the dynamic one the address of the reference to the data.
            const Bytes theirs = encode_in_calculated_size(dynamic_support, &data, representation);
            // Without this check, two encodings that both came out empty would compare as equal.
            ASSERT_FALSE(ours.empty());
            // Compared as hex text so that a failure prints readable bytes in which the differing
            // offset can be found.
            EXPECT_EQ(to_hex(theirs), to_hex(ours));

            // Fast DDS reads our payload back to the values we filled in.
            ASSERT_NO_FATAL_FAILURE(expect_fast_dds_decodes(dynamic_support, type, ours, data));

            // And we read Fast DDS's payload back to our sample.
            SerializedPayload_t their_payload;
            fill(their_payload, theirs);
            // Owned here and released by delete_data below. The two checks in between are EXPECTs,
            // so the object is freed even when decoding fails.
            void* back = support->create_data();
            EXPECT_TRUE(support->deserialize(their_payload, back));
            // Compares typed values, not bytes, and so confirms that the decoder put each value
            // into the right member.
            EXPECT_TRUE(c.equal(c.sample.get(), back));
            support->delete_data(back);
        }
        DynamicDataFactory::get_instance()->delete_data(data);
    }
}

} // namespace
