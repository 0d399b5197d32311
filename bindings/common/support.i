// The support classes, the loanable sequences and their conversions to the
// Fast DDS types.
//
//  - The sample (and construct_sample's memory) of a support operation is a
//    message of the support class's own type or a live pointer from that
//    class's create_data, checked again when the call resolves its
//    addresses; delete_data frees each sample once.
//  - A sequence made with a count whose samples cannot all be allocated
//    frees those it made.

%import "fastdds_declarations.i"

// Module constants: those of the Fast CDR headers the build uses; the
// module's interface adds its API level with its first classes.
%include <fastcdr/config.h>

%{
#include <fastdds/dds/core/LoanableSequence.hpp>
#include <fastdds/dds/core/policy/QosPolicies.hpp>
#include <fastdds/dds/topic/TopicDataType.hpp>
#include <fastdds/rtps/common/InstanceHandle.hpp>
#include <fastdds/rtps/common/SerializedPayload.hpp>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
%}

// -- conversions to the Fast DDS types ---------------------------------------------
// The Fast DDS classes are not bound here, so SWIG cannot derive the
// conversions from the class declarations; each module adds them to the
// shared type records when it starts, unless a module already has.
%types(eprosima::fastdds::dds::TopicDataType *, eprosima::fastdds::dds::LoanableCollection *);

%{
namespace zandrel_binding {

template<class From, class To>
void* upcast(void* from, int*)
{
    return static_cast<To*>(reinterpret_cast<From*>(from));
}

template<class From, class To>
void add_conversion(const char* from_name, const char* to_name)
{
    static swig_cast_info node = {0, 0, 0, 0};
    swig_type_info* from = SWIG_TypeQuery(from_name);
    swig_type_info* to = SWIG_TypeQuery(to_name);
    if (!from || !to)
    {
        return;
    }
    for (swig_cast_info* c = to->cast; c; c = c->next)
    {
        if (c->type && std::strcmp(c->type->name, from->name) == 0)
        {
            return;
        }
    }
    node.type = from;
    node.converter = &upcast<From, To>;
    node.prev = 0;
    node.next = to->cast;
    if (to->cast)
    {
        to->cast->prev = &node;
    }
    to->cast = &node;
}

// Only sequences ever reach Python as typed collections, and the typed
// collection has no virtual destructor: a deferred delete frees the sequence.
template<class T>
struct Destroy<eprosima::fastdds::dds::LoanableTypedCollection<T, std::false_type>>
{
    static void run(void* p)
    {
        delete static_cast<eprosima::fastdds::dds::LoanableSequence<T, std::false_type>*>(p);
    }
};

// A sequence with room for `max` samples. Fast DDS's own constructor throws
// from its allocation of the samples and never runs its destructor, losing
// those already made; a sequence grown after its construction frees them.
template<class Sequence>
Sequence* new_sequence(typename Sequence::size_type max)
{
    std::unique_ptr<Sequence> sequence(new Sequence());
    if (max > 0)
    {
        sequence->length(max);
        sequence->length(0);
    }
    return sequence.release();
}

// The number of elements a sequence holds now (none for a negative length,
// which a loan may set).
inline size_t sequence_length(const eprosima::fastdds::dds::LoanableCollection& sequence)
{
    return sequence.length() > 0 ? static_cast<size_t>(sequence.length()) : 0;
}

// Element `index` of a sequence now, or null: a loan, its return or a new
// length may free or replace the elements.
inline void* element_of_sequence(const eprosima::fastdds::dds::LoanableCollection& sequence, size_t index)
{
    return index < sequence_length(sequence) ? sequence.buffer()[index] : nullptr;
}

template<class Sequence>
void* sequence_element(void* sequence, size_t index)
{
    return element_of_sequence(*static_cast<const Sequence*>(sequence), index);
}

// How a view finds an element of the sequence `self` again.
template<class Sequence>
void* (*sequence_element_finder(const Sequence*))(void*, size_t)
{
    return &sequence_element<Sequence>;
}

// A copy of `other`; Fast DDS's copy constructor copies in its body and
// loses the samples it made when a copy throws.
template<class Sequence>
Sequence* copy_sequence(const Sequence& other)
{
    std::unique_ptr<Sequence> sequence(new Sequence());
    *sequence = other;
    return sequence.release();
}

} // namespace zandrel_binding
%}

%define ZANDREL_CONVERSION(FROM, TO)
%init %{
  zandrel_binding::add_conversion< FROM, TO >(#FROM " *", #TO " *");
%}
%enddef

// -- loanable sequences -------------------------------------------------------------
%feature("action") eprosima::fastdds::dds::LoanableSequence::LoanableSequence(size_type max) {
  result = zandrel_binding::new_sequence< std::remove_pointer< decltype(result) >::type >(arg1);
}
%feature("action") eprosima::fastdds::dds::LoanableSequence::LoanableSequence(const LoanableSequence& other) {
  result = zandrel_binding::copy_sequence(*arg1);
}

namespace eprosima {
namespace fastdds {
namespace dds {

%nodefaultctor LoanableTypedCollection;
template<typename T, typename _NonConstEnabler = std::true_type>
class LoanableTypedCollection
{
};

template<typename T, typename _NonConstEnabler = std::true_type>
class LoanableSequence : public LoanableTypedCollection<T, _NonConstEnabler>
{
public:

    using size_type = LoanableCollection::size_type;
    using element_type = LoanableCollection::element_type;

    LoanableSequence();
    LoanableSequence(
            size_type max);
    ~LoanableSequence();
    LoanableSequence(
            const LoanableSequence& other);
};

} // namespace dds
} // namespace fastdds
} // namespace eprosima

%extend eprosima::fastdds::dds::LoanableTypedCollection {
    // Only sequences ever reach Python as typed collections, and the typed
    // collection has no virtual destructor: destroy the sequence it is.
    ~LoanableTypedCollection()
    {
        delete static_cast<eprosima::fastdds::dds::LoanableSequence<T, std::false_type>*>($self);
    }
}

%extend eprosima::fastdds::dds::LoanableSequence {
    size_t __len__() const
    {
        return zandrel_binding::sequence_length(*$self);
    }

    // An element is a view that finds its element again through the
    // sequence, by index, at every use (arg2 is the index as SWIG names it).
    %typemap(out, noblock=1) T& __getitem__ {
      $result = zandrel_binding::view_result(ZANDREL_SELF_HELD, ZANDREL_SELF_ARGUMENT, %as_voidptr($1), $descriptor,
          zandrel_binding::sequence_element_finder(ZANDREL_SELF), arg2);
      if (!$result) ZANDREL_RESULT_FAIL
    }

    // Declared const, as the sequence is only read; the element it returns
    // is still writable (the typed collection has only const access for
    // std::false_type).
    T& __getitem__(size_t i) const
    {
        void* element = zandrel_binding::element_of_sequence(*$self, i);
        if (!element)
        {
            throw std::out_of_range("index out of range");
        }
        return *static_cast<T*>(element);
    }
}

// ZANDREL_SEQUENCE(Type, qualified type): the sequence block of a structure.
%define ZANDREL_SEQUENCE(NAME, TYPE...)
%template(_ ## NAME ## Seq) eprosima::fastdds::dds::LoanableTypedCollection<TYPE, std::false_type>;
%template(NAME ## Seq) eprosima::fastdds::dds::LoanableSequence<TYPE, std::false_type>;
%init %{
  zandrel_binding::add_conversion< eprosima::fastdds::dds::LoanableSequence< TYPE, std::false_type >,
      eprosima::fastdds::dds::LoanableCollection >(
      "eprosima::fastdds::dds::LoanableSequence< " #TYPE ",std::false_type > *",
      "eprosima::fastdds::dds::LoanableCollection *");
  zandrel_binding::add_conversion< eprosima::fastdds::dds::LoanableTypedCollection< TYPE, std::false_type >,
      eprosima::fastdds::dds::LoanableCollection >(
      "eprosima::fastdds::dds::LoanableTypedCollection< " #TYPE ",std::false_type > *",
      "eprosima::fastdds::dds::LoanableCollection *");
%}
%enddef

// -- support classes ------------------------------------------------------------------
%{
namespace zandrel_binding {

// A sample argument: a wrapped message of the support class's type, or a
// pointer that the class's create_data made and delete_data has not freed.
// The second is held as its pointer object and checked again when the call
// resolves its addresses: a later argument's conversion may free it.
struct Sample
{
    Held held;
    bool from_create_data = false;

    int convert(PyObject* obj, swig_type_info* message_type, swig_type_info* void_type)
    {
        if (obj == Py_None)
        {
            return SWIG_OK;
        }
        Ref pobj = pointer_of(obj);
        Match found;
        if (pobj.get() && match(pobj.get(), message_type, found))
        {
            held.hold(found);
            return SWIG_OK;
        }
        if (pobj.get() && match(pobj.get(), void_type, found) && is_live_sample(current_address(found.object), message_type))
        {
            held.hold(found);
            from_create_data = true;
            return SWIG_OK;
        }
        return SWIG_TypeError;
    }

    // Null for None and a deleted message; SWIG_TypeError in `res` for a
    // sample freed meanwhile.
    void* resolve(swig_type_info* message_type, int& res)
    {
        void* p = held.resolve();
        res = !from_create_data || is_live_sample(p, message_type) ? SWIG_OK : SWIG_TypeError;
        return p;
    }
};

// The sample that delete_data is about to free leaves the table, and the
// pointer object given for it keeps no address, as after a delete_: another
// runtime, which reads that field directly, then gets a null sample.
inline void forget_freed_sample(Held& held, void* sample)
{
    forget_sample(sample);
    SwigPyObject* sobj = reinterpret_cast<SwigPyObject*>(held.object);
    if (sobj && sobj->ptr == sample)
    {
        sobj->own = 0;
        sobj->ptr = nullptr;
    }
}

// Records a sample that create_data made, or frees it when it cannot be
// recorded. No sample is None, as the library gives it (an exception that
// create_data raises is MemoryError).
template<class Support>
PyObject* new_sample(Support* support, void* sample, swig_type_info* message_type, swig_type_info* void_type)
{
    if (!sample)
    {
        Py_RETURN_NONE;
    }
    {
        try
        {
            record_sample(sample, message_type);
        }
        catch (const std::bad_alloc&)
        {
            support->delete_data(sample);
            return PyErr_NoMemory();
        }
    }
    return new_pointer_object(sample, void_type, 0);
}

} // namespace zandrel_binding
%}

// Typemaps of the support operations of one structure; they hold until the
// next structure's support class.
%define ZANDREL_SUPPORT_TYPEMAPS(TYPE...)
// The memory of construct_sample is held to the same rule as a sample: a
// plain type would construct its message in it.
%typemap(in, noblock=1) const void *const data (zandrel_binding::Sample sample, int res = 0),
                        void *data (zandrel_binding::Sample sample, int res = 0),
                        void *memory (zandrel_binding::Sample sample, int res = 0) {
  res = sample.convert($input, $descriptor(TYPE *), $descriptor(void *));
  if (!SWIG_IsOK(res)) {
    %argument_fail(res, "$type", $symname, $argnum);
  }
}
%typemap(check, noblock=1, match="in") const void *const data, void *data, void *memory {
  $1 = %reinterpret_cast(sample$argnum.resolve($descriptor(TYPE *), res$argnum), $ltype);
  if (!SWIG_IsOK(res$argnum)) {
    %argument_fail(res$argnum, "$type", $symname, $argnum);
  }
  if (!$1) {
    /* None, or a message whose object delete_ has destroyed. */
    %argument_nullref("$type", $symname, $argnum);
  }
}
%typemap(typecheck, precedence=SWIG_TYPECHECK_POINTER, noblock=1) const void *const data {
  {
    zandrel_binding::Sample candidate;
    int res = 0;
    $1 = SWIG_IsOK(candidate.convert($input, $descriptor(TYPE *), $descriptor(void *)))
        && candidate.resolve($descriptor(TYPE *), res) && SWIG_IsOK(res);
  }
}
%typemap(out, noblock=1) void *create_data {
  $result = zandrel_binding::new_sample(ZANDREL_SELF, $1, $descriptor(TYPE *), $descriptor(void *));
  if (!$result) ZANDREL_RESULT_FAIL
}
// delete_data frees only samples from create_data, each once.
%typemap(in, noblock=1) void *sample_to_free (zandrel_binding::Held held, int res = 0) {
  if ($input == Py_None) {
    Py_RETURN_NONE;
  }
  res = zandrel_binding::convert_held($input, $descriptor(void *), held);
  if (!SWIG_IsOK(res)) {
    %argument_fail(SWIG_TypeError, "$type", $symname, $argnum);
  }
}
%typemap(check, noblock=1, match="in") void *sample_to_free {
  $1 = held$argnum.resolve();
  if (!zandrel_binding::is_live_sample($1, $descriptor(TYPE *))) {
    %argument_fail(SWIG_TypeError, "$type", $symname, $argnum);
  }
  zandrel_binding::forget_freed_sample(held$argnum, $1);
}
%enddef

// The support object converts to the TopicDataType that Fast DDS takes.
%define ZANDREL_SUPPORT_CONVERSION(SUPPORT...)
ZANDREL_CONVERSION(SUPPORT, eprosima::fastdds::dds::TopicDataType)
%enddef

// -- enumerations as vector elements --------------------------------------------
// SWIG gives an enumeration element the traits of a wrapped pointer, so a
// Python sequence of ints never converts to a vector of it. Its values are
// plain ints (SWIG's own enum conversion, which refuses what is outside the
// underlying int range); declared before the vector's %template.
%define ZANDREL_ENUM_ELEMENT(TYPE...)
%fragment(SWIG_Traits_frag(TYPE), "header", fragment=SWIG_AsVal_frag(int), fragment=SWIG_From_frag(int),
          fragment="StdTraits") {
namespace swig {
template <> struct traits< TYPE > {
  typedef value_category category;
  static const char* type_name() { return #TYPE; }
};
template <> struct traits_asval< TYPE > {
  static int asval(PyObject* obj, TYPE* val) {
    return SWIG_AsVal(int)(obj, reinterpret_cast<int*>(val));
  }
};
template <> struct traits_from< TYPE > {
  static PyObject* from(const TYPE& val) {
    return SWIG_From(int)(static_cast<int>(val));
  }
};
}
}
%enddef
