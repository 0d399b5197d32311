// Stand-in for the Fast DDS Python binding.
//
// A tiny SWIG module that wraps just the handful of Fast DDS types the tests
// need.  It uses the default SWIG 4 Python runtime ("swig_runtime_data4"), so
// objects it creates are recognised by our other SWIG modules, and objects
// created by those modules (e.g. TopicDataType subclasses) are accepted here.
// Built a second time with -DZANDREL_STOCK_RUNTIME, as the test-only module
// "fastdds_stock_standin", it runs on SWIG's own runtime instead of our layer.
//
// Only what SWIG sees below is wrapped.  The real Fast DDS headers are used by
// the C++ compiler only, so that SWIG mangles the binding types as
//   _p_eprosima__fastdds__rtps__SerializedPayload_t
//   _p_eprosima__fastdds__rtps__InstanceHandle_t
//   _p_eprosima__fastdds__dds__DataRepresentationId_t
//   _p_eprosima__fastdds__dds__TopicDataType
//   _p_eprosima__fastdds__dds__LoanableCollection

%module fastdds_standin

%{
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include <fastdds/dds/core/LoanableCollection.hpp>
#include <fastdds/dds/core/policy/QosPolicies.hpp>
#include <fastdds/dds/topic/TopicDataType.hpp>
#include <fastdds/rtps/common/InstanceHandle.hpp>
#include <fastdds/rtps/common/SerializedPayload.hpp>
%}

%include <exception.i>
%include <stdint.i>
%include <std_string.i>

%feature("autodoc", "1");

// The package's one mapping of C++ exceptions to Python's (in both builds:
// it is no part of the runtime).
%include "errors.i"

#ifdef ZANDREL_STOCK_RUNTIME
// Test only: SWIG's own runtime, as the Fast DDS binding has (stock_runtime.i).
%include "stock_runtime.i"
#else
// The package's pointer objects and argument conversions: the same guarded
// look-ups as the modules (a "this" that leads back to its object, circular
// or endless chains are refused), and the object a function works on is held
// for the call. delete_ clears the address it frees, so that neither this
// module nor another ever reads it again.
%include "shared_state.i"
%include "pointer_type.i"
%include "lookup.i"
%include "registration.i"
%include "results.i"
%include "arguments.i"
#endif

// Any bytes-like object (bytes, bytearray, memoryview, ...) as (pointer, size).
// The buffer is held for the duration of the call and released afterwards.
%typemap(in) (const void* bytes_data, size_t bytes_size) (Py_buffer view, int view_ok = 0)
{
    if (PyObject_GetBuffer($input, &view, PyBUF_CONTIG_RO) < 0)
    {
        PyErr_Clear();
        SWIG_exception_fail(SWIG_TypeError,
                "in method '$symname', argument $argnum must be a bytes-like object");
    }
    view_ok = 1;
    $1 = view.buf;
    $2 = static_cast<size_t>(view.len);
}

%typemap(freearg) (const void* bytes_data, size_t bytes_size)
{
    if (view_ok$argnum)
    {
        PyBuffer_Release(&view$argnum);
    }
}

%{
namespace zandrel_standin {

// Number of bytes of the payload buffer that can be read safely.
inline size_t readable_size(
        const eprosima::fastdds::rtps::SerializedPayload_t* payload,
        size_t wanted)
{
    if (nullptr == payload->data)
    {
        return 0;
    }
    return wanted < payload->max_size ? wanted : payload->max_size;
}

inline PyObject* payload_bytes(
        const eprosima::fastdds::rtps::SerializedPayload_t* payload,
        size_t wanted)
{
    const size_t n = readable_size(payload, wanted);
    return PyBytes_FromStringAndSize(
        reinterpret_cast<const char*>(payload->data), static_cast<Py_ssize_t>(n));
}

} // namespace zandrel_standin

// Accessors for the checked 'length' attribute (see %extend below).
static uint32_t eprosima_fastdds_rtps_SerializedPayload_t_length_get(
        eprosima::fastdds::rtps::SerializedPayload_t* self)
{
    return self->length;
}

static void eprosima_fastdds_rtps_SerializedPayload_t_length_set(
        eprosima::fastdds::rtps::SerializedPayload_t* self,
        uint32_t length)
{
    if (length > self->max_size)
    {
        throw std::invalid_argument(
                  "length " + std::to_string(length) + " exceeds max_size " +
                  std::to_string(self->max_size));
    }
    self->length = length;
}
%}

namespace eprosima {
namespace fastdds {
namespace rtps {

%feature("docstring") SerializedPayload_t
"Fast DDS SerializedPayload_t owning a buffer of max_size bytes.

SerializedPayload_t(max_size=0)
  encapsulation  -- encapsulation id (int, read/write)
  length         -- number of valid bytes (int, read/write, <= max_size)
  max_size       -- size of the buffer (int, read only)
  get_data()     -- the first 'length' bytes as bytes
  set_data(b)    -- copy a bytes-like object in and set length
  get_buffer()   -- the whole buffer (max_size bytes) as bytes";

struct SerializedPayload_t
{
    SerializedPayload_t();
    explicit SerializedPayload_t(
            uint32_t max_size);
    ~SerializedPayload_t();

    uint16_t encapsulation;

    %immutable;
    uint32_t max_size;
    %mutable;

    %extend {
        // Checked: setting a length larger than max_size raises ValueError
        // (a value refused, not a size no container holds).
        uint32_t length;

        %feature("autodoc", "get_data(self) -> bytes") get_data;
        PyObject* get_data() const
        {
            return zandrel_standin::payload_bytes($self, $self->length);
        }

        %feature("autodoc", "set_data(self, data: bytes-like) -> None") set_data;
        void set_data(
                const void* bytes_data,
                size_t bytes_size)
        {
            if (bytes_size > $self->max_size)
            {
                throw std::invalid_argument(
                          "data of " + std::to_string(bytes_size) +
                          " bytes does not fit in payload of max_size " +
                          std::to_string($self->max_size));
            }
            if (bytes_size > 0)
            {
                std::memcpy($self->data, bytes_data, bytes_size);
            }
            $self->length = static_cast<uint32_t>(bytes_size);
        }

        %feature("autodoc", "get_buffer(self) -> bytes") get_buffer;
        PyObject* get_buffer() const
        {
            return zandrel_standin::payload_bytes($self, $self->max_size);
        }
    }
};

%feature("docstring") InstanceHandle_t
"Fast DDS InstanceHandle_t.

InstanceHandle_t()
  isDefined()  -- True once the value has been written
  get_value()  -- the 16 value bytes as bytes";

struct InstanceHandle_t
{
    InstanceHandle_t();
    ~InstanceHandle_t();

    bool isDefined() const;

    %extend {
        %feature("autodoc", "get_value(self) -> bytes") get_value;
        PyObject* get_value() const
        {
            // Read through the const value so the 'has been set' flag is untouched.
            const eprosima::fastdds::rtps::InstanceHandleValue_t& value = $self->value;
            const eprosima::fastdds::rtps::octet* bytes = value;
            return PyBytes_FromStringAndSize(
                reinterpret_cast<const char*>(bytes),
                static_cast<Py_ssize_t>(eprosima::fastdds::rtps::RTPS_KEY_HASH_SIZE));
        }
    }
};

} // namespace rtps

namespace dds {

// DataRepresentationId_t is an int16 enum in Fast DDS.  SWIG only sees an
// opaque struct here, so it is wrapped as an owned pointer to a heap value.
%feature("docstring") DataRepresentationId_t
"Fast DDS DataRepresentationId_t (an int16 value held on the heap).

DataRepresentationId_t(value)  -- value: XCDR_DATA_REPRESENTATION (0),
                                  XML_DATA_REPRESENTATION (1),
                                  XCDR2_DATA_REPRESENTATION (2) or any int16
  value / get_value()  -- the int16 value";

struct DataRepresentationId_t
{
    %extend {
        DataRepresentationId_t(
                int16_t value)
        {
            return new eprosima::fastdds::dds::DataRepresentationId_t(
                static_cast<eprosima::fastdds::dds::DataRepresentationId_t>(value));
        }

        ~DataRepresentationId_t()
        {
            delete $self;
        }

        %feature("autodoc", "get_value(self) -> int") get_value;
        int16_t get_value() const
        {
            return static_cast<int16_t>(*$self);
        }

        %pythoncode %{
            value = property(get_value)
        %}
    }
};

// Opaque: only used as argument types; objects come from other modules.
%nodefaultctor TopicDataType;
%nodefaultdtor TopicDataType;
class TopicDataType
{
};

%nodefaultctor LoanableCollection;
%nodefaultdtor LoanableCollection;
class LoanableCollection
{
};

} // namespace dds
} // namespace fastdds
} // namespace eprosima

%constant int16_t XCDR_DATA_REPRESENTATION = eprosima::fastdds::dds::XCDR_DATA_REPRESENTATION;
%constant int16_t XML_DATA_REPRESENTATION = eprosima::fastdds::dds::XML_DATA_REPRESENTATION;
%constant int16_t XCDR2_DATA_REPRESENTATION = eprosima::fastdds::dds::XCDR2_DATA_REPRESENTATION;

%inline %{

/** Name of a TopicDataType (TopicDataType::get_name()). */
std::string topic_data_type_get_name(
        eprosima::fastdds::dds::TopicDataType* type)
{
    if (nullptr == type)
    {
        throw std::invalid_argument("type must not be None");
    }
    return type->get_name();
}

/** TopicDataType::max_serialized_type_size. */
uint32_t topic_data_type_max_serialized_type_size(
        eprosima::fastdds::dds::TopicDataType* type)
{
    if (nullptr == type)
    {
        throw std::invalid_argument("type must not be None");
    }
    return type->max_serialized_type_size;
}

/** LoanableCollection::length(). */
int32_t loanable_collection_length(
        eprosima::fastdds::dds::LoanableCollection* collection)
{
    if (nullptr == collection)
    {
        throw std::invalid_argument("collection must not be None");
    }
    return collection->length();
}

/** LoanableCollection::maximum(). */
int32_t loanable_collection_maximum(
        eprosima::fastdds::dds::LoanableCollection* collection)
{
    if (nullptr == collection)
    {
        throw std::invalid_argument("collection must not be None");
    }
    return collection->maximum();
}

/** LoanableCollection::length(n): Fast DDS sets the length when it fills a
 *  sequence; this lets a test do the same. Growing allocates elements. */
bool loanable_collection_set_length(
        eprosima::fastdds::dds::LoanableCollection* collection,
        int32_t length)
{
    if (nullptr == collection)
    {
        throw std::invalid_argument("collection must not be None");
    }
    return collection->length(length);
}

/** What a DataReader's take does with an empty collection (maximum 0): it
 *  lends it `count` samples of its own, made by the type's create_data. */
bool loanable_collection_loan_samples(
        eprosima::fastdds::dds::LoanableCollection* collection,
        eprosima::fastdds::dds::TopicDataType* type,
        int32_t count)
{
    if (nullptr == collection || nullptr == type)
    {
        throw std::invalid_argument("collection and type must not be None");
    }
    if (count < 1 || collection->maximum() != 0)
    {
        return false;
    }
    void** samples = new void*[static_cast<size_t>(count)]();
    for (int32_t i = 0; i < count; ++i)
    {
        samples[i] = type->create_data();
    }
    if (!collection->loan(samples, count, count))
    {
        for (int32_t i = 0; i < count; ++i)
        {
            type->delete_data(samples[i]);
        }
        delete[] samples;
        return false;
    }
    return true;
}

/** DataReader::return_loan: takes the lent samples back and frees them, as
 *  the reader does when it is deleted. */
bool loanable_collection_return_loan(
        eprosima::fastdds::dds::LoanableCollection* collection,
        eprosima::fastdds::dds::TopicDataType* type)
{
    if (nullptr == collection || nullptr == type)
    {
        throw std::invalid_argument("collection and type must not be None");
    }
    eprosima::fastdds::dds::LoanableCollection::size_type maximum = 0;
    eprosima::fastdds::dds::LoanableCollection::size_type length = 0;
    void** samples = collection->unloan(maximum, length);
    if (nullptr == samples)
    {
        return false;
    }
    for (int32_t i = 0; i < maximum; ++i)
    {
        type->delete_data(samples[i]);
    }
    delete[] samples;
    return true;
}

/** The binding's TopicDataType methods, which Fast DDS's writers and
 *  readers call in the same way: the sample is any wrapped object taken as
 *  void*, passed on as it is, null included (None, or an object that keeps
 *  no address). */
bool topic_data_type_serialize(
        eprosima::fastdds::dds::TopicDataType* type,
        void* data,
        eprosima::fastdds::rtps::SerializedPayload_t* payload,
        int16_t representation)
{
    if (nullptr == type || nullptr == payload)
    {
        throw std::invalid_argument("type and payload must not be None");
    }
    return type->serialize(data, *payload,
                   static_cast<eprosima::fastdds::dds::DataRepresentationId_t>(representation));
}

bool topic_data_type_deserialize(
        eprosima::fastdds::dds::TopicDataType* type,
        eprosima::fastdds::rtps::SerializedPayload_t* payload,
        void* data)
{
    if (nullptr == type || nullptr == payload)
    {
        throw std::invalid_argument("type and payload must not be None");
    }
    return type->deserialize(*payload, data);
}

uint32_t topic_data_type_calculate_serialized_size(
        eprosima::fastdds::dds::TopicDataType* type,
        void* data,
        int16_t representation)
{
    if (nullptr == type)
    {
        throw std::invalid_argument("type must not be None");
    }
    return type->calculate_serialized_size(data,
                   static_cast<eprosima::fastdds::dds::DataRepresentationId_t>(representation));
}

bool topic_data_type_compute_key(
        eprosima::fastdds::dds::TopicDataType* type,
        void* data,
        eprosima::fastdds::rtps::InstanceHandle_t* handle,
        bool force_md5)
{
    if (nullptr == type || nullptr == handle)
    {
        throw std::invalid_argument("type and handle must not be None");
    }
    return type->compute_key(data, *handle, force_md5);
}

%}
