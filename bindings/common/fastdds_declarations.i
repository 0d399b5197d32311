// The Fast DDS types that the modules take and give. The modules name them
// but bind none of their functions: the Fast DDS Python binding does, on the
// same SWIG runtime, so its objects are accepted here and ours there.

namespace eprosima {
namespace fastdds {
namespace rtps {
class SerializedPayload_t;
class InstanceHandle_t;
} // namespace rtps
namespace dds {
class DataRepresentationId_t;
class TopicDataType;

class LoanableCollection
{
public:

    using size_type = int32_t;
    using element_type = void*;
};
} // namespace dds
} // namespace fastdds
} // namespace eprosima
