// The binding layer that every module of this package includes first.
//
// SWIG gives the method tables, prototypes and error texts; this file adds
// what stock SWIG gets wrong for our types:
//  - None, or a deleted object, as the object a function works on is refused
//    (ValueError, or no overload fits) instead of being dereferenced;
//  - a delete_ function frees only what its wrapper owns, once;
//  - the sample (and construct_sample's memory) of a support operation is a
//    message of the support class's own type or a live pointer from that
//    class's create_data;
//  - a view (a nested message, a vector field, a sequence element) keeps
//    its owner alive;
//  - front and back of an empty vector raise IndexError;
//  - no string reaches Python as a pointer into its owner;
//  - no C++ exception leaves a wrapper.

// Move constructors are declared for the prototypes; SWIG never picks them.
#pragma SWIG nowarn=509

%include <stdint.i>

// Every std::string that reaches Python (field getters, vector elements,
// iterators) is decoded here. Stock SWIG hands out a bare char pointer into
// the string when it is longer than INT_MAX; that pointer dangles as soon as
// the string changes, so refuse instead. Defined before std_string.i, whose
// definition of the same fragment is then ignored.
%fragment(SWIG_From_frag(std::string), "header") {
SWIGINTERN PyObject* SWIG_From_std_string(const std::string& value)
{
    if (value.size() > static_cast<size_t>(INT_MAX))
    {
        PyErr_SetString(PyExc_OverflowError, "string too long to convert");
        return NULL;
    }
    return PyUnicode_DecodeUTF8(value.data(), static_cast<Py_ssize_t>(value.size()), "surrogateescape");
}
}

// -- exceptions -------------------------------------------------------------
%exception {
    try
    {
        $action
    }
    catch (const std::bad_alloc&)
    {
        SWIG_exception_fail(SWIG_MemoryError, "out of memory");
    }
    catch (const std::length_error&)
    {
        SWIG_exception_fail(SWIG_MemoryError, "out of memory");
    }
    catch (const std::out_of_range& e)
    {
        SWIG_exception_fail(SWIG_IndexError, e.what());
    }
    catch (const std::exception& e)
    {
        SWIG_exception_fail(SWIG_RuntimeError, e.what());
    }
}

// front, back and pop_back of an empty container are undefined in C++.
%define ZANDREL_NONEMPTY_ACCESS(method)
%exception method {
    if (arg1->empty())
    {
        SWIG_exception_fail(SWIG_IndexError, "index out of range");
    }
    $action
}
%enddef
ZANDREL_NONEMPTY_ACCESS(front)
ZANDREL_NONEMPTY_ACCESS(back)
ZANDREL_NONEMPTY_ACCESS(pop_back)

// -- indexes and slices of the vector and array classes -----------------------
%{
#include <cstddef>
#include <stdexcept>

namespace swig {

// Python's index rule. Preferred to SWIG's template for the containers'
// difference_type, it never negates the most negative index.
inline size_t check_index(std::ptrdiff_t i, size_t size, bool insert = false)
{
    if (i < 0)
    {
        const size_t from_end = static_cast<size_t>(-(i + 1)) + 1;
        if (from_end <= size)
        {
            return size - from_end;
        }
    }
    else if (static_cast<size_t>(i) < size || (insert && static_cast<size_t>(i) == size))
    {
        return static_cast<size_t>(i);
    }
    throw std::out_of_range("index out of range");
}

} // namespace swig
%}

// -- the object a function works on -----------------------------------------
%fragment("zandrel_forget", "header") {
// A deleted object keeps its wrapper; clearing the address makes every later
// use of the wrapper a null reference instead of a use after free.
SWIGINTERN void zandrel_forget(PyObject* wrapper)
{
    SwigPyObject* sobj = SWIG_Python_GetSwigThis(wrapper);
    if (sobj)
    {
        sobj->ptr = 0;
    }
}
}

%typemap(in, noblock=1, fragment="zandrel_forget") SWIGTYPE *self (void *argp = 0, int res = 0, int own = 0),
                                                   SWIGTYPE const *self (void *argp = 0, int res = 0, int own = 0) {
  res = SWIG_ConvertPtrAndOwn($input, &argp, $descriptor, ($disown) | %convertptr_flags, &own);
  if (!SWIG_IsOK(res)) {
    %argument_fail(res, "$type", $symname, $argnum);
  }
  if ((($disown) & SWIG_POINTER_DISOWN) != 0) {
    if (!argp || !(own & SWIG_POINTER_OWN)) {
      /* None, a view or an object already deleted: nothing of ours to free. */
      Py_RETURN_NONE;
    }
    zandrel_forget($input);
  } else if (!argp) {
    %argument_nullref("$type", $symname, $argnum);
  }
  $1 = %reinterpret_cast(argp, $ltype);
}

%typemap(typecheck, precedence=SWIG_TYPECHECK_POINTER, noblock=1) SWIGTYPE *self, SWIGTYPE const *self {
  {
    void *vptr = 0;
    int res = SWIG_ConvertPtr($input, &vptr, $descriptor, SWIG_POINTER_NO_NULL);
    $1 = SWIG_CheckState(res) && vptr != 0;
  }
}

%include <std_string.i>
%include <std_vector.i>
%include <std_array.i>

// SWIG's slice code assigns from its source while it writes the target, and
// its count of the elements a step reaches overflows for steps near the
// largest index. These overloads, more specialised than SWIG's templates,
// copy the source first (as Python's list does) and bound the step by the
// length, which reaches the same elements.
%fragment("StdArrayTraits");
%{
namespace zandrel_binding {

// The copy of a slice's source; a type of its own, so that SWIG's
// templates take it and not these overloads again.
template<class Sequence>
struct SliceSource : Sequence
{
    explicit SliceSource(const Sequence& source)
        : Sequence(source)
    {
    }
};

inline Py_ssize_t bounded_step(Py_ssize_t step, size_t size)
{
    const Py_ssize_t bound = size < static_cast<size_t>(PY_SSIZE_T_MAX) ? static_cast<Py_ssize_t>(size) + 1
                                                                        : PY_SSIZE_T_MAX;
    return step > bound ? bound : (step < -bound ? -bound : step);
}

} // namespace zandrel_binding

namespace swig {

template<class T, class A, class Difference>
inline std::vector<T, A>* getslice(const std::vector<T, A>* self, Difference i, Difference j, Py_ssize_t step)
{
    return swig::getslice<std::vector<T, A>, Difference>(self, i, j,
            zandrel_binding::bounded_step(step, self->size()));
}

template<class T, class A, class Difference>
inline void delslice(std::vector<T, A>* self, Difference i, Difference j, Py_ssize_t step)
{
    swig::delslice<std::vector<T, A>, Difference>(self, i, j, zandrel_binding::bounded_step(step, self->size()));
}

template<class T, class A, class Difference>
inline void setslice(std::vector<T, A>* self, Difference i, Difference j, Py_ssize_t step,
        const std::vector<T, A>& source)
{
    const zandrel_binding::SliceSource<std::vector<T, A>> copy(source);
    swig::setslice(self, i, j, zandrel_binding::bounded_step(step, self->size()), copy);
}

template<class T, size_t N, class Difference>
inline void setslice(std::array<T, N>* self, Difference i, Difference j, Py_ssize_t step,
        const std::array<T, N>& source)
{
    const zandrel_binding::SliceSource<std::array<T, N>> copy(source);
    swig::setslice(self, i, j, step, copy);
}

} // namespace swig
%}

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
#include <new>
#include <stdexcept>
#include <unordered_map>
%}

// -- views keep their owner alive -------------------------------------------
%fragment("zandrel_keep_owner", "header") {
// A view refers to memory inside its owner: the proxy of the view holds the
// owner, under the attribute SWIG's containers use for their elements.
SWIGINTERN void zandrel_keep_owner(PyObject* view, PyObject* owner)
{
    static PyObject* attribute = SWIG_Python_str_FromChar("__swig_container");
    SwigPyObject* sobj = view ? SWIG_Python_GetSwigThis(view) : 0;
    if (sobj && !(sobj->own & SWIG_POINTER_OWN) && view != reinterpret_cast<PyObject*>(sobj))
    {
        if (PyObject_SetAttr(view, attribute, owner) != 0)
        {
            PyErr_Clear();
        }
    }
}
}

%typemap(ret, noblock=1, fragment="zandrel_keep_owner") SWIGTYPE &, SWIGTYPE const & {
  zandrel_keep_owner($result, swig_obj[0]);
}

// -- strings ------------------------------------------------------------------
// The getters fail cleanly when the string cannot be converted.
%typemap(out, noblock=1, fragment=SWIG_From_frag(std::string)) std::string {
  $result = SWIG_From_std_string($1);
  if (!$result) SWIG_fail;
}
%typemap(out, noblock=1, fragment=SWIG_From_frag(std::string)) std::string const & {
  $result = SWIG_From_std_string(*$1);
  if (!$result) SWIG_fail;
}
// A str is a copy, not a view: nothing to keep alive.
%typemap(ret) std::string const & ""

// -- conversions to the Fast DDS types ---------------------------------------
// The Fast DDS classes are not bound here, so SWIG cannot derive the
// conversions from the class declarations; each module adds them to the
// shared type records when it starts, unless a module already has.
%types(eprosima::fastdds::dds::TopicDataType *, eprosima::fastdds::dds::LoanableCollection *);

%{
#include <cstring>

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

} // namespace zandrel_binding
%}

%define ZANDREL_CONVERSION(FROM, TO)
%init %{
  zandrel_binding::add_conversion< FROM, TO >(#FROM " *", #TO " *");
%}
%enddef

// -- loanable sequences -------------------------------------------------------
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
        return static_cast<size_t>($self->length());
    }

    // Declared const, as the sequence is only read; the element it returns
    // is still writable (the typed collection has only const access for
    // std::false_type).
    T& __getitem__(size_t i) const
    {
        if (i >= static_cast<size_t>($self->length()))
        {
            throw std::out_of_range("index out of range");
        }
        return const_cast<T&>((*$self)[static_cast<eprosima::fastdds::dds::LoanableCollection::size_type>(i)]);
    }
}

%exception __getitem__ {
    try
    {
        $action
    }
    catch (const std::out_of_range&)
    {
        SWIG_exception_fail(SWIG_IndexError, "index out of range");
    }
    catch (const std::invalid_argument&)
    {
        SWIG_exception_fail(SWIG_TypeError, "invalid argument");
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

// -- support classes ------------------------------------------------------------
%{
namespace zandrel_binding {

// Samples made by create_data and not yet freed, with their message type.
// The table is one for the process, kept beside SWIG's own runtime data, so a
// sample made by one module is accepted by every module that binds its type.
// It is never freed: every module keeps its address, and a finaliser may free
// a sample while the interpreter shuts down, after the runtime module is gone.
using SampleTable = std::unordered_map<void*, swig_type_info*>;

constexpr const char* sample_table_capsule = "swig_runtime_data4.zandrel_live_samples";

inline SampleTable& live_samples()
{
    static SampleTable* samples = nullptr;
    if (samples)
    {
        return *samples;
    }
    PyObject* runtime = PyImport_AddModule("swig_runtime_data4");
    PyObject* capsule = runtime ? PyObject_GetAttrString(runtime, "zandrel_live_samples") : nullptr;
    if (capsule)
    {
        samples = static_cast<SampleTable*>(PyCapsule_GetPointer(capsule, sample_table_capsule));
        Py_DECREF(capsule);
    }
    if (!samples)
    {
        PyErr_Clear();
        samples = new SampleTable();
        capsule = PyCapsule_New(samples, sample_table_capsule, nullptr);
        if (!runtime || !capsule || PyObject_SetAttrString(runtime, "zandrel_live_samples", capsule) != 0)
        {
            // Without the runtime module the table stays this module's own.
            PyErr_Clear();
        }
        Py_XDECREF(capsule);
    }
    return *samples;
}

// A sample argument: a wrapped message of `message_type`, or a live pointer
// from create_data of the same type. Returns a SWIG result code.
inline int convert_sample(PyObject* obj, void** out, swig_type_info* message_type)
{
    void* p = 0;
    int res = SWIG_ConvertPtr(obj, &p, message_type, 0);
    if (SWIG_IsOK(res))
    {
        *out = p;
        return res;
    }
    if (SWIG_IsOK(SWIG_ConvertPtr(obj, &p, SWIGTYPE_p_void, 0)) && p)
    {
        auto it = live_samples().find(p);
        if (it != live_samples().end() && it->second == message_type)
        {
            *out = p;
            return SWIG_OK;
        }
    }
    return SWIG_TypeError;
}

} // namespace zandrel_binding
%}

// Typemaps of the support operations of one structure; they hold until the
// next structure's support class.
%define ZANDREL_SUPPORT_TYPEMAPS(TYPE...)
// The memory of construct_sample is held to the same rule as a sample: a
// plain type would construct its message in it.
%typemap(in, noblock=1) const void *const data (void *argp = 0, int res = 0), void *data (void *argp = 0, int res = 0),
                        void *memory (void *argp = 0, int res = 0) {
  res = zandrel_binding::convert_sample($input, &argp, $descriptor(TYPE *));
  if (!SWIG_IsOK(res)) {
    %argument_fail(res, "$type", $symname, $argnum);
  }
  if (!argp) {
    /* None, or a message whose object delete_ has destroyed. */
    %argument_nullref("$type", $symname, $argnum);
  }
  $1 = %reinterpret_cast(argp, $ltype);
}
%typemap(typecheck, precedence=SWIG_TYPECHECK_POINTER, noblock=1) const void *const data {
  {
    void *vptr = 0;
    $1 = SWIG_IsOK(zandrel_binding::convert_sample($input, &vptr, $descriptor(TYPE *))) && vptr != 0;
  }
}
%typemap(out, noblock=1) void *create_data {
  if ($1) {
    zandrel_binding::live_samples()[$1] = $descriptor(TYPE *);
  }
  $result = SWIG_NewPointerObj($1, $descriptor(void *), 0);
}
// delete_data frees only samples from create_data, each once.
%typemap(in, noblock=1) void *sample_to_free (void *argp = 0) {
  if ($input == Py_None) {
    Py_RETURN_NONE;
  }
  {
    auto it = zandrel_binding::live_samples().end();
    if (SWIG_IsOK(SWIG_ConvertPtr($input, &argp, $descriptor(void *), 0)) && argp) {
      it = zandrel_binding::live_samples().find(argp);
    }
    if (it == zandrel_binding::live_samples().end() || it->second != $descriptor(TYPE *)) {
      %argument_fail(SWIG_TypeError, "$type", $symname, $argnum);
    }
    zandrel_binding::live_samples().erase(it);
  }
  $1 = argp;
}
%enddef

// The support object converts to the TopicDataType that Fast DDS takes.
%define ZANDREL_SUPPORT_CONVERSION(SUPPORT...)
ZANDREL_CONVERSION(SUPPORT, eprosima::fastdds::dds::TopicDataType)
%enddef

// -- vectors and arrays converted from Python sequences ------------------------
// SWIG builds the new container and then fills it; when an element does not
// convert (None among messages) or an array gets a sequence of another
// length, the fill throws and SWIG's conversion loses the container. These
// specialisations of its conversion keep the container until it is filled.
%fragment("StdSequenceTraits");
%fragment("StdArrayTraits");
%{
#include <memory>

namespace zandrel_binding {

template<class Sequence>
int sequence_from_python(PyObject* obj, Sequence** out)
{
    if (obj == Py_None || SWIG_Python_GetSwigThis(obj))
    {
        Sequence* p = 0;
        swig_type_info* descriptor = swig::type_info<Sequence>();
        if (descriptor && SWIG_IsOK(SWIG_ConvertPtr(obj, (void**)&p, descriptor, 0)))
        {
            if (out)
            {
                *out = p;
            }
            return SWIG_OLDOBJ;
        }
        return SWIG_ERROR;
    }
    if (!PySequence_Check(obj))
    {
        return SWIG_ERROR;
    }
    try
    {
        swig::SwigPySequence_Cont<typename Sequence::value_type> items(obj);
        if (!out)
        {
            return items.check() ? SWIG_OK : SWIG_ERROR;
        }
        std::unique_ptr<Sequence> filled(new Sequence());
        swig::assign(items, filled.get());
        *out = filled.release();
        return SWIG_NEWOBJ;
    }
    catch (const std::exception& e)
    {
        if (out && !PyErr_Occurred())
        {
            PyErr_SetString(PyExc_TypeError, e.what());
        }
        return SWIG_ERROR;
    }
}

} // namespace zandrel_binding

namespace swig {

template<class T, class A>
struct traits_asptr_stdseq<std::vector<T, A>, T>
{
    static int asptr(PyObject* obj, std::vector<T, A>** out)
    {
        return zandrel_binding::sequence_from_python(obj, out);
    }
};

template<class T, size_t N>
struct traits_asptr_stdseq<std::array<T, N>, T>
{
    static int asptr(PyObject* obj, std::array<T, N>** out)
    {
        return zandrel_binding::sequence_from_python(obj, out);
    }
};

} // namespace swig
%}
