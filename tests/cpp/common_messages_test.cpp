// Value semantics of Time, Header and BaseDataType.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <zandrel_dds_msgs/BaseDataType/BaseDataType.hpp>
#include <zandrel_dds_msgs/Header/Header.hpp>
#include <zandrel_dds_msgs/Time/Time.hpp>

#include "sample_builders.hpp"

using builtin_interfaces::msg::Time;
using std_msgs::msg::BaseDataType;
using std_msgs::msg::Header;
using test_samples::long_frame;
using test_samples::make_time;
using test_samples::move_into_itself;

namespace {

// Built anew on each call, so tests can compare against it after changing or moving their own
// object. The shared builder of the same name is called by its full name because no using
// declaration brings it in.
Header make_header()
{
    return test_samples::make_header(3, 4, long_frame);
}

// No list is empty, which the buffer comparisons in CopiesShareNothing need: two empty vectors may
// both give a null data(). The empty string at the end shows whether a trailing empty entry
// survives.
BaseDataType make_data()
{
    return test_samples::make_data({1, -2, 3}, {0.5, -1.25}, {"a", long_frame, ""});
}

} // namespace

TEST(CommonMessages, DefaultsAreZeroAndEmpty)
{
    const Time t;
    EXPECT_EQ(0, t.sec());
    EXPECT_EQ(0u, t.nanosec());
    EXPECT_EQ(make_time(0, 0), t);

    const Header h;
    EXPECT_EQ(Time(), h.stamp());
    EXPECT_TRUE(h.frame_id().empty());

    const BaseDataType d;
    EXPECT_TRUE(d.arg_int().empty());
    EXPECT_TRUE(d.arg_double().empty());
    EXPECT_TRUE(d.arg_string().empty());
}

TEST(CommonMessages, TimeKeepsEveryValueUnnormalised)
{
    // Nanoseconds of a full second and more, with zero and negative seconds, and the limits of
    // both field types. A setter that normalised would alter the first three rows.
    const struct
    {
        int32_t sec;
        uint32_t nanosec;
    } cases[] = {
        {0, 1000000000u},
        {-1, 1999999999u},
        {std::numeric_limits<int32_t>::min(), std::numeric_limits<uint32_t>::max()},
        {std::numeric_limits<int32_t>::max(), 0},
    };
    for (const auto& c : cases)
    {
        const Time t = make_time(c.sec, c.nanosec);
        EXPECT_EQ(c.sec, t.sec());
        EXPECT_EQ(c.nanosec, t.nanosec());
        EXPECT_EQ(make_time(c.sec, c.nanosec), t);
    }
    // Nothing folds nanoseconds into seconds.
    EXPECT_NE(make_time(1, 0), make_time(0, 1000000000u));
    // Taking the remainder of a full second would turn 1000000000 into 0 and make these two equal.
    EXPECT_NE(make_time(0, 1000000000u), make_time(0, 0));
}

TEST(CommonMessages, CopiesShareNothing)
{
    const Header header_source = make_header();
    Header header_copy(header_source);
    Header header_assigned;
    header_assigned = header_source;
    // Puts the results of copy construction and of copy assignment through the same checks.
    for (Header* h : {&header_copy, &header_assigned})
    {
        EXPECT_EQ(header_source, *h);
        // Two strings never share a character buffer, however short they are, so the addresses
        // must differ.
        EXPECT_NE(header_source.frame_id().data(), h->frame_id().data());
        // Changed only after the comparisons above, which need the copy as it was made. The check
        // after the loop then shows that the source did not follow.
        h->frame_id()[0] = 'x';
        h->stamp().sec(99);
    }
    EXPECT_EQ(make_header(), header_source);

    const BaseDataType data_source = make_data();
    BaseDataType data_copy(data_source);
    BaseDataType data_assigned;
    data_assigned = data_source;
    for (BaseDataType* d : {&data_copy, &data_assigned})
    {
        EXPECT_EQ(data_source, *d);
        EXPECT_NE(data_source.arg_int().data(), d->arg_int().data());
        EXPECT_NE(data_source.arg_double().data(), d->arg_double().data());
        // Looks inside the list: the vectors having separate buffers says nothing about the
        // strings they hold.
        EXPECT_NE(data_source.arg_string()[1].data(), d->arg_string()[1].data());
        d->arg_int()[0] = 42;
        d->arg_double().push_back(7.0);
        d->arg_string()[1][0] = 'x';
    }
    EXPECT_EQ(make_data(), data_source);
}

TEST(CommonMessages, SettersCopyEvenFromRvalues)
{
    // There is no setter taking its value by rvalue reference: a temporary
    // handed to a setter is copied and left intact.
    Header h;
    std::string frame = long_frame;
    // std::move is only a cast; whether anything is taken depends on the parameter. `frame` is
    // read again on purpose to show that it kept its text.
    h.frame_id(std::move(frame));
    EXPECT_EQ(long_frame, frame);
    EXPECT_EQ(long_frame, h.frame_id());

    BaseDataType d;
    std::vector<std::string> strings {"a", long_frame};
    std::vector<int32_t> ints {1, 2};
    std::vector<double> doubles {1.5};
    d.arg_string(std::move(strings));
    d.arg_int(std::move(ints));
    d.arg_double(std::move(doubles));
    EXPECT_EQ(2u, strings.size());
    EXPECT_EQ(2u, ints.size());
    EXPECT_EQ(1u, doubles.size());
}

TEST(CommonMessages, TimeMoveLeavesSourceUnchanged)
{
    Time source = make_time(-5, 1500000000u);
    Time constructed(std::move(source));
    EXPECT_EQ(make_time(-5, 1500000000u), constructed);
    EXPECT_EQ(make_time(-5, 1500000000u), source);

    Time assigned;
    // Moves from the same source a second time, which gives the right value only because the first
    // move left it intact.
    assigned = std::move(source);
    EXPECT_EQ(make_time(-5, 1500000000u), assigned);
    EXPECT_EQ(make_time(-5, 1500000000u), source);
}

TEST(CommonMessages, HeaderMoveCopiesStampAndTakesFrame)
{
    Header source = make_header();
    Header constructed(std::move(source));
    EXPECT_EQ(make_header(), constructed);
    EXPECT_EQ(make_time(3, 4), source.stamp());
    EXPECT_TRUE(source.frame_id().empty());

    // Filled again, since the first move took the frame_id.
    source = make_header();
    Header assigned;
    // Gives the target a frame of its own, so the test shows that assignment replaces old contents
    // and does not merely fill an empty header.
    assigned.frame_id("old");
    assigned = std::move(source);
    EXPECT_EQ(make_header(), assigned);
    EXPECT_EQ(make_time(3, 4), source.stamp());
    EXPECT_TRUE(source.frame_id().empty());
}

TEST(CommonMessages, BaseDataTypeMoveEmptiesEveryList)
{
    BaseDataType source = make_data();
    BaseDataType constructed(std::move(source));
    EXPECT_EQ(make_data(), constructed);
    // A default object has three empty lists, so this one comparison covers them all.
    EXPECT_EQ(BaseDataType(), source);

    source = make_data();
    BaseDataType assigned;
    // Old contents again: the 9 has to be gone after the assignment.
    assigned.arg_int({9});
    assigned = std::move(source);
    EXPECT_EQ(make_data(), assigned);
    EXPECT_TRUE(source.arg_int().empty());
    EXPECT_TRUE(source.arg_double().empty());
    EXPECT_TRUE(source.arg_string().empty());
}

TEST(CommonMessages, MoveIntoItselfKeepsEverything)
{
    // A message moved into itself loses nothing and stays usable.
    Time t = make_time(7, 8);
    move_into_itself(t);
    EXPECT_EQ(make_time(7, 8), t);

    Header h = make_header();
    move_into_itself(h);
    EXPECT_EQ(make_header(), h);
    // Writing after the self-move shows that the string still works, not only that it still reads
    // the same.
    h.frame_id("again");
    EXPECT_EQ("again", h.frame_id());

    BaseDataType d = make_data();
    move_into_itself(d);
    EXPECT_EQ(make_data(), d);
    // Appends to the surviving list, which grows from three entries to four.
    d.arg_string().push_back("again");
    EXPECT_EQ(make_data().arg_string().size() + 1, d.arg_string().size());
}

TEST(CommonMessages, EveryFieldTakesPartInComparison)
{
    const Header base = make_header();
    // Lambdas without captures convert to the plain function pointers of this table. The appended
    // zero byte would escape a C string comparison, and the added 1000000000 nanoseconds one that
    // looked at the remainder of a second. The 'g' is a change only while long_frame ends in
    // another character.
    const struct
    {
        const char* what;
        void (* change)(Header&);
    } header_changes[] = {
        {"stamp.sec", [](Header& h) { h.stamp().sec(h.stamp().sec() + 1); }},
        {"stamp.nanosec", [](Header& h) { h.stamp().nanosec(h.stamp().nanosec() + 1000000000u); }},
        {"frame_id last byte", [](Header& h) { h.frame_id().back() = 'g'; }},
        {"frame_id longer", [](Header& h) { h.frame_id() += '\0'; }},
        {"frame_id empty", [](Header& h) { h.frame_id().clear(); }},
    };
    for (const auto& c : header_changes)
    {
        // A new copy for each row, so the changes do not add up.
        Header changed = base;
        c.change(changed);
        EXPECT_FALSE(base == changed) << c.what;
        EXPECT_TRUE(base != changed) << c.what;
        // Asked the other way round too: an equality that walked only the left operand's length
        // could miss a longer right one in one direction and catch it in the other.
        EXPECT_FALSE(changed == base) << c.what;
    }
    // The counterpart to the loop: operators that always reported a difference would pass
    // everything above and fail here.
    EXPECT_TRUE(base == make_header());
    EXPECT_FALSE(base != make_header());

    const BaseDataType data = make_data();
    // For each list, one change keeps the length and alters an element, the other alters the
    // length and keeps the remaining elements. The added 0 and "" are default values, so only the
    // size gives them away.
    const struct
    {
        const char* what;
        void (* change)(BaseDataType&);
    } data_changes[] = {
        {"arg_int element", [](BaseDataType& d) { d.arg_int()[2] = 4; }},
        {"arg_int length", [](BaseDataType& d) { d.arg_int().push_back(0); }},
        {"arg_double element", [](BaseDataType& d) { d.arg_double()[1] = -1.5; }},
        {"arg_double length", [](BaseDataType& d) { d.arg_double().pop_back(); }},
        {"arg_string element", [](BaseDataType& d) { d.arg_string()[0] = "b"; }},
        {"arg_string length", [](BaseDataType& d) { d.arg_string().push_back(""); }},
    };
    for (const auto& c : data_changes)
    {
        BaseDataType changed = data;
        c.change(changed);
        EXPECT_FALSE(data == changed) << c.what;
        EXPECT_TRUE(data != changed) << c.what;
    }
}

TEST(CommonMessages, DoublesCompareByPlainEquality)
{
    // A NaN is never equal, not even to itself or to its copy.
    BaseDataType with_nan;
    // The NaN comes after an equal 1.0, so the comparison has to go on past the first element to
    // meet it.
    with_nan.arg_double({1.0, std::nan("")});
    const BaseDataType copy = with_nan;
    EXPECT_FALSE(with_nan == with_nan);
    EXPECT_TRUE(with_nan != with_nan);
    EXPECT_FALSE(with_nan == copy);
    EXPECT_TRUE(copy != with_nan);

    // Plain equality, not a byte compare: -0.0 equals 0.0.
    BaseDataType zero;
    zero.arg_double({0.0});
    BaseDataType negative_zero;
    // Inside a vector the sign of zero must not count either, although the stored bytes differ.
    negative_zero.arg_double({-0.0});
    EXPECT_TRUE(zero == negative_zero);
    EXPECT_FALSE(zero != negative_zero);
}
