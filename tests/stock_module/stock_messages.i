// Test only: a module of another message package, as stock SWIG 4.0 makes
// it, with none of this package's binding layer. It binds the vectors, the
// Time, Header and BaseDataType classes and the vector of BaseDataType that
// our modules bind too, over our headers and type-support libraries, so the
// tests can mix its objects with ours in one process on SWIG's own runtime.

%module stock_messages

%{
#include <zandrel_dds_msgs/Time/TimePubSubTypes.hpp>
#include <zandrel_dds_msgs/Header/HeaderPubSubTypes.hpp>
#include <zandrel_dds_msgs/BaseDataType/BaseDataTypePubSubTypes.hpp>
%}

%include <stdint.i>
%include <std_string.i>
%include <std_vector.i>

%template(double_vector) std::vector<double>;
%template(string_vector) std::vector<std::string>;
%template(int32_t_vector) std::vector<int32_t>;
%template(uint8_t_vector) std::vector<uint8_t>;
%template(bool_vector) std::vector<bool>;

// The Fast DDS types are only named, as a module that imports the Fast DDS
// binding names them; the binding (here its stand-in) makes the objects.
namespace eprosima {
namespace fastdds {
namespace rtps {
class SerializedPayload_t;
class InstanceHandle_t;
}
namespace dds {
class DataRepresentationId_t;
%nodefaultctor TopicDataType;
%nodefaultdtor TopicDataType;
class TopicDataType
{
};
}
}
}

// The support classes declare every override; SWIG needs only one of each.
%define STOCK_SUPPORT_CLASS(NAME)
class NAME : public eprosima::fastdds::dds::TopicDataType
{
public:
    NAME();
    ~NAME();
    bool serialize(const void* const data, eprosima::fastdds::rtps::SerializedPayload_t& payload,
            eprosima::fastdds::dds::DataRepresentationId_t data_representation);
    bool deserialize(eprosima::fastdds::rtps::SerializedPayload_t& payload, void* data);
    uint32_t calculate_serialized_size(const void* const data,
            eprosima::fastdds::dds::DataRepresentationId_t data_representation);
    void* create_data();
    void delete_data(void* data);
};
%enddef

namespace builtin_interfaces {
namespace msg {
class Time
{
public:
    Time();
    Time(const Time& x);
    ~Time();
    bool operator ==(const Time& x) const;
    bool operator !=(const Time& x) const;
    void sec(int32_t _sec);
    int32_t sec() const;
    void nanosec(uint32_t _nanosec);
    uint32_t nanosec() const;
};
STOCK_SUPPORT_CLASS(TimePubSubType)
}
}

namespace std_msgs {
namespace msg {
class Header
{
public:
    Header();
    Header(const Header& x);
    ~Header();
    bool operator ==(const Header& x) const;
    bool operator !=(const Header& x) const;
    void stamp(const builtin_interfaces::msg::Time& _stamp);
    builtin_interfaces::msg::Time& stamp();
    void frame_id(const std::string& _frame_id);
    const std::string& frame_id() const;
};
STOCK_SUPPORT_CLASS(HeaderPubSubType)
}
}

// Its vector fields' getters return references, as a package's own would:
// SWIG wraps the vector inside the message, unowned.
namespace std_msgs {
namespace msg {
class BaseDataType
{
public:
    BaseDataType();
    BaseDataType(const BaseDataType& x);
    ~BaseDataType();
    bool operator ==(const BaseDataType& x) const;
    bool operator !=(const BaseDataType& x) const;
    void arg_int(const std::vector<int32_t>& _arg_int);
    std::vector<int32_t>& arg_int();
    void arg_double(const std::vector<double>& _arg_double);
    std::vector<double>& arg_double();
    void arg_string(const std::vector<std::string>& _arg_string);
    std::vector<std::string>& arg_string();
};
STOCK_SUPPORT_CLASS(BaseDataTypePubSubType)
}
}

%template(BaseDataType_vector) std::vector<std_msgs::msg::BaseDataType>;
