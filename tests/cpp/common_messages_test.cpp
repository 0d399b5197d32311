#include <cmath>
#include <utility>

#include <gtest/gtest.h>

#include <zandrel_dds_msgs/BaseDataType/BaseDataType.hpp>
#include <zandrel_dds_msgs/Header/Header.hpp>

using builtin_interfaces::msg::Time;
using std_msgs::msg::BaseDataType;
using std_msgs::msg::Header;

TEST(CommonMessages, HeaderMoveKeepsStampAndTakesFrame)
{
    Header source;
    source.stamp().sec(3);
    source.frame_id("base_link");
    Header moved(std::move(source));
    EXPECT_EQ(3, moved.stamp().sec());
    EXPECT_EQ("base_link", moved.frame_id());
    EXPECT_EQ(3, source.stamp().sec());
    EXPECT_TRUE(source.frame_id().empty());
}

TEST(CommonMessages, NanNeverComparesEqual)
{
    BaseDataType a;
    a.arg_double().push_back(std::nan(""));
    EXPECT_FALSE(a == a);
    EXPECT_TRUE(a != a);
}
