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
//  - a view (a nested message, a vector field, a sequence or vector element)
//    and an iterator keep their owner alive, also through a delete_ of it,
//    a view cannot take ownership, and an element view of a vector is found
//    again by index at every use;
//  - the iterators of the vector and array classes hold their container and
//    an index, checked at every step, instead of a C++ iterator;
//  - front, back and pop_back of an empty vector raise IndexError, a slice
//    assigned from its own vector is copied first, no index overflows;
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
    catch (const zandrel_binding::type_error& e)
    {
        SWIG_exception_fail(SWIG_TypeError, e.what());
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

// -- the object a function works on, and the views that depend on it ---------
//
// A view (a nested message, a vector field, a sequence or vector element) and
// an iterator refer to memory of another object, their owner. They hold the
// owner's pointer object where Python cannot reach it, and count as its
// dependents in a table shared by every module of the process. A delete_ of
// an owner that still has dependents refuses the owner's wrapper at once but
// frees the object with the last dependent.
%{
#include <cstring>
#include <unordered_map>

namespace zandrel_binding {

// What `delete_` leaves to the dependents of an owner: the owning pointer
// object that frees it when the last of them is gone.
struct Loan
{
    Py_ssize_t dependents = 0;
    PyObject* holder = nullptr;
};

// State shared by every module of the process, kept beside SWIG's own
// runtime data. It is never freed: every module keeps its address, and a
// finaliser may use it while the interpreter shuts down.
struct SharedState
{
    // Samples made by create_data and not yet freed, with their message type.
    std::unordered_map<void*, swig_type_info*> samples;
    // Owners with dependents, by their pointer object.
    std::unordered_map<PyObject*, Loan> loans;
};

constexpr const char* shared_state_capsule = "swig_runtime_data4.zandrel_live_samples";

inline SharedState& shared_state()
{
    static SharedState* state = nullptr;
    if (state)
    {
        return *state;
    }
    PyObject* runtime = PyImport_AddModule("swig_runtime_data4");
    PyObject* capsule = runtime ? PyObject_GetAttrString(runtime, "zandrel_live_samples") : nullptr;
    if (capsule)
    {
        state = static_cast<SharedState*>(PyCapsule_GetPointer(capsule, shared_state_capsule));
        Py_DECREF(capsule);
    }
    if (!state)
    {
        PyErr_Clear();
        state = new SharedState();
        capsule = PyCapsule_New(state, shared_state_capsule, nullptr);
        if (!runtime || !capsule || PyObject_SetAttrString(runtime, "zandrel_live_samples", capsule) != 0)
        {
            // Without the runtime module the state stays this module's own.
            PyErr_Clear();
        }
        Py_XDECREF(capsule);
    }
    return *state;
}

inline std::unordered_map<void*, swig_type_info*>& live_samples()
{
    return shared_state().samples;
}

// Chains of pointer objects, and of "this" attributes, longer than this are
// taken for circular ones.
constexpr int max_chain = 256;

// SWIG's look-up of the pointer object of `obj`, without its two faults: a
// "this" that leads back to `obj` is followed for ever, and a "this" that a
// property makes afresh is used after the look-up has released it.
inline SwigPyObject* this_of(PyObject* obj)
{
    for (int depth = 0; obj && depth < max_chain; ++depth)
    {
        if (SwigPyObject_Check(obj))
        {
            return reinterpret_cast<SwigPyObject*>(obj);
        }
        PyObject** dict = _PyObject_GetDictPtr(obj);
        if (dict)
        {
            obj = *dict ? PyDict_GetItem(*dict, SWIG_This()) : nullptr;
            continue;
        }
        if (PyWeakref_CheckProxy(obj))
        {
            obj = PyWeakref_GET_OBJECT(obj);
            continue;
        }
        PyObject* attribute = PyObject_GetAttr(obj, SWIG_This());
        if (!attribute)
        {
            PyErr_Clear();
            return nullptr;
        }
        const bool kept = Py_REFCNT(attribute) > 1;
        Py_DECREF(attribute);
        obj = kept ? attribute : nullptr;
    }
    return nullptr;
}

// The pointer object of `obj` (a proxy or a pointer object) that holds
// `ptr`: the one a conversion matched, also in a chain made by `append`.
inline SwigPyObject* pointer_object(PyObject* obj, void* ptr)
{
    SwigPyObject* sobj = obj ? this_of(obj) : nullptr;
    // Chains are short; the bound ends a walk round a chain made circular.
    for (int steps = 0; sobj && steps < 256; ++steps)
    {
        if (sobj->ptr == ptr)
        {
            return sobj;
        }
        sobj = reinterpret_cast<SwigPyObject*>(sobj->next);
    }
    return nullptr;
}

inline void add_dependent(PyObject* owner)
{
    Py_INCREF(owner);
    ++shared_state().loans[owner].dependents;
}

inline void remove_dependent(PyObject* owner)
{
    auto& loans = shared_state().loans;
    auto it = loans.find(owner);
    PyObject* holder = nullptr;
    if (it != loans.end() && --it->second.dependents <= 0)
    {
        holder = it->second.holder;
        loans.erase(it);
    }
    Py_XDECREF(holder);  // frees the object of an owner deleted before
    Py_DECREF(owner);
}

// Called by delete_ for the owning `sobj`: true when dependents still use its
// object, which is then handed to a holder that frees it with the last of
// them; the wrapper is refused from now on either way.
inline bool lend_on_delete(SwigPyObject* sobj)
{
    auto& loans = shared_state().loans;
    auto it = loans.find(reinterpret_cast<PyObject*>(sobj));
    if (it == loans.end() || it->second.dependents <= 0 || it->second.holder)
    {
        return false;
    }
    it->second.holder = SwigPyObject_New(sobj->ptr, sobj->ty, SWIG_POINTER_OWN);
    sobj->ptr = 0;
    sobj->own = 0;
    return it->second.holder != nullptr;
}

// The pointer object of a view: SWIG's, with its owner held in C++ and the
// place of the view in its owner, from which its address is found again at
// every use: an element of a vector moves when the vector grows, and is gone
// when the vector shrinks below it.
struct ViewObject
{
    SwigPyObject base;
    PyObject* owner;
    // The element `index` of the container at the owner's address, or ...
    void* (*element)(void* container, size_t index);
    size_t index;
    // ... the address `offset` bytes from the owner's.
    std::ptrdiff_t offset;
};

constexpr const char* view_marker = "zandrel_binding view";

inline bool is_view(PyObject* obj)
{
    const char* doc = Py_TYPE(obj)->tp_doc;
    return doc && std::strcmp(doc, view_marker) == 0;
}

// The address that the pointer object `obj` stands for now: a view's is found
// again from its owner (null once its element is gone), an owner's is its own
// or, after a delete_ while dependents remain, the one its holder frees.
inline void* address_of(PyObject* obj, int depth = 0)
{
    SwigPyObject* sobj = reinterpret_cast<SwigPyObject*>(obj);
    if (is_view(obj))
    {
        ViewObject* view = reinterpret_cast<ViewObject*>(obj);
        char* base = depth < 64 ? static_cast<char*>(address_of(view->owner, depth + 1)) : nullptr;
        sobj->ptr = !base ? nullptr : view->element ? view->element(base, view->index) : base + view->offset;
        return sobj->ptr;
    }
    if (sobj->ptr)
    {
        return sobj->ptr;
    }
    auto& loans = shared_state().loans;
    auto it = loans.find(obj);
    return it != loans.end() && it->second.holder ? reinterpret_cast<SwigPyObject*>(it->second.holder)->ptr : nullptr;
}

// SWIG's conversion of an argument, after the views among its pointer objects
// have found their addresses again.
inline int convert(PyObject* obj, void** ptr, swig_type_info* type, int flags, int* own)
{
    if (!obj || obj == Py_None)
    {
        return SWIG_Python_ConvertPtrAndOwn(obj, ptr, type, flags, own);
    }
    SwigPyObject* first = this_of(obj);
    if (!first)
    {
        return SWIG_ERROR;
    }
    {
        SwigPyObject* sobj = first;
        for (int steps = 0; sobj; ++steps)
        {
            if (steps == max_chain)
            {
                return SWIG_ERROR;  // a circular chain, which SWIG would walk for ever
            }
            if (is_view(reinterpret_cast<PyObject*>(sobj)))
            {
                address_of(reinterpret_cast<PyObject*>(sobj));
            }
            sobj = reinterpret_cast<SwigPyObject*>(sobj->next);
        }
    }
    return SWIG_Python_ConvertPtrAndOwn(reinterpret_cast<PyObject*>(first), ptr, type, flags, own);
}

// Whether `obj`'s chain of pointer objects reaches `target`, or is too long
// to be walked.
inline bool chain_reaches(PyObject* obj, SwigPyObject* target)
{
    SwigPyObject* sobj = SwigPyObject_Check(obj) ? reinterpret_cast<SwigPyObject*>(obj) : nullptr;
    for (int steps = 0; sobj; ++steps)
    {
        if (sobj == target || steps == max_chain)
        {
            return true;
        }
        sobj = reinterpret_cast<SwigPyObject*>(sobj->next);
    }
    return false;
}

inline PyObject* refuse_circular_chain()
{
    PyErr_SetString(PyExc_ValueError, "the chain of pointer objects would be circular");
    return nullptr;
}

// SWIG's append and swiginit, refusing a chain that would be circular: SWIG
// walks chains without end.
inline PyObject* append_checked(PyObject* self, PyObject* next)
{
    if (chain_reaches(next, reinterpret_cast<SwigPyObject*>(self)))
    {
        return refuse_circular_chain();
    }
    return SwigPyObject_append(self, next);
}

// SWIG's swiginit, which also leaves an error set behind a result when the
// pointer object to chain is none.
inline PyObject* init_shadow_instance(PyObject* args)
{
    PyObject* obj[2];
    if (!SWIG_Python_UnpackTuple(args, "swiginit", 2, 2, obj))
    {
        return nullptr;
    }
    SwigPyObject* current = this_of(obj[0]);
    if (!current)
    {
        return SWIG_Python_SetSwigThis(obj[0], obj[1]) != 0 ? nullptr : SWIG_Py_Void();
    }
    PyObject* result = append_checked(reinterpret_cast<PyObject*>(current), obj[1]);
    if (!result)
    {
        return nullptr;
    }
    Py_DECREF(result);
    return SWIG_Py_Void();
}

inline void guard_chains()
{
    static PyMethodDef append = {"append", append_checked, METH_O, nullptr};
    PyTypeObject* type = SwigPyObject_type();
    PyObject* method = PyDescr_NewMethod(type, &append);
    if (!method || PyDict_SetItemString(type->tp_dict, "append", method) != 0)
    {
        PyErr_Clear();
    }
    Py_XDECREF(method);
    PyType_Modified(type);
}

inline void view_dealloc(PyObject* self)
{
    ViewObject* view = reinterpret_cast<ViewObject*>(self);
    PyObject* owner = view->owner;
    view->owner = nullptr;
    view->base.own = 0;
    SwigPyObject_type()->tp_dealloc(self);
    if (owner)
    {
        remove_dependent(owner);
    }
}

// A view never owns the memory it refers to.
inline PyObject* view_refuse_ownership()
{
    PyErr_SetString(PyExc_ValueError, "a view cannot own the object it refers to");
    return nullptr;
}

inline PyObject* view_own(PyObject*, PyObject* args)
{
    PyObject* value = nullptr;
    if (!PyArg_UnpackTuple(args, "own", 0, 1, &value))
    {
        return nullptr;
    }
    if (value)
    {
        const int wanted = PyObject_IsTrue(value);
        if (wanted < 0)
        {
            return nullptr;
        }
        if (wanted)
        {
            return view_refuse_ownership();
        }
    }
    Py_RETURN_FALSE;
}

inline PyObject* view_acquire(PyObject*, PyObject*)
{
    return view_refuse_ownership();
}

inline PyTypeObject* view_type()
{
    static PyMethodDef methods[] = {
        {"own", view_own, METH_VARARGS, nullptr},
        {"acquire", view_acquire, METH_NOARGS, nullptr},
        {nullptr, nullptr, 0, nullptr}};
    static PyTypeObject type;
    static bool ready = false;
    if (!ready)
    {
        PyTypeObject* base = SwigPyObject_type();
        Py_SET_REFCNT(reinterpret_cast<PyObject*>(&type), 1);
        // The name makes every module's runtime take it for its own pointer object.
        type.tp_name = "SwigPyObject";
        type.tp_basicsize = sizeof(ViewObject);
        type.tp_flags = Py_TPFLAGS_DEFAULT;
        type.tp_doc = view_marker;
        type.tp_dealloc = view_dealloc;
        type.tp_methods = methods;
        type.tp_base = base;
        type.tp_repr = base->tp_repr;
        type.tp_as_number = base->tp_as_number;
        type.tp_richcompare = base->tp_richcompare;
        type.tp_getattro = base->tp_getattro;
        if (PyType_Ready(&type) < 0)
        {
            PyErr_Clear();
            return nullptr;
        }
        ready = true;
    }
    return &type;
}

// Makes `result` (the wrapped view that a function returns) a view that holds
// `owner`. A bare pointer object is replaced, a proxy gets a new "this";
// `replace` false leaves a bare pointer object as it is.
inline PyObject* make_view(PyObject* result, SwigPyObject* owner, PyObject* owner_arg, bool replace = true,
        void* (*element)(void*, size_t) = nullptr, size_t index = 0)
{
    static PyObject* container_attribute = SWIG_Python_str_FromChar("__swig_container");
    SwigPyObject* sobj = result ? this_of(result) : nullptr;
    const bool bare = reinterpret_cast<PyObject*>(sobj) == result;
    PyTypeObject* type = owner && sobj && !sobj->own && !sobj->next && (replace || !bare) ? view_type() : nullptr;
    ViewObject* view = type ? PyObject_New(ViewObject, type) : nullptr;
    if (!view)
    {
        PyErr_Clear();
        return result;
    }
    view->base.ptr = sobj->ptr;
    view->base.ty = sobj->ty;
    view->base.own = 0;
    view->base.next = nullptr;
    view->owner = reinterpret_cast<PyObject*>(owner);
    view->element = element;
    view->index = index;
    view->offset = static_cast<char*>(sobj->ptr) - static_cast<char*>(address_of(view->owner));
    add_dependent(view->owner);
    if (bare)
    {
        Py_DECREF(result);
        return reinterpret_cast<PyObject*>(view);
    }
    if (PyObject_SetAttr(result, SWIG_This(), reinterpret_cast<PyObject*>(view)) != 0
            || PyObject_SetAttr(result, container_attribute, owner_arg) != 0)
    {
        PyErr_Clear();
    }
    Py_DECREF(view);
    return result;
}

} // namespace zandrel_binding

// Every argument conversion of the wrappers below goes through `convert`.
#undef SWIG_ConvertPtr
#define SWIG_ConvertPtr(obj, pptr, type, flags) zandrel_binding::convert(obj, pptr, type, flags, 0)
#undef SWIG_ConvertPtrAndOwn
#define SWIG_ConvertPtrAndOwn(obj, pptr, type, flags, own) zandrel_binding::convert(obj, pptr, type, flags, own)
#define SWIG_Python_InitShadowInstance(args) zandrel_binding::init_shadow_instance(args)
#define SWIG_Python_GetSwigThis(obj) zandrel_binding::this_of(obj)
%}

%init %{
  zandrel_binding::guard_chains();
%}

// While a function runs, the object it works on counts as a dependent of
// its pointer object: Python code that the conversion of a later argument
// runs (a sequence's __getitem__) may drop or delete_ it.
%typemap(in, noblock=1) SWIGTYPE *self (void *argp = 0, int res = 0, int own = 0, PyObject *held = 0),
                        SWIGTYPE const *self (void *argp = 0, int res = 0, int own = 0, PyObject *held = 0) {
  res = SWIG_ConvertPtrAndOwn($input, &argp, $descriptor, ($disown) | %convertptr_flags, &own);
  if (!SWIG_IsOK(res)) {
    %argument_fail(res, "$type", $symname, $argnum);
  }
  if ((($disown) & SWIG_POINTER_DISOWN) != 0) {
    SwigPyObject *sobj = argp && (own & SWIG_POINTER_OWN) ? zandrel_binding::pointer_object($input, argp) : 0;
    /* None, a view or an object already deleted has nothing of ours to free;
       an object that views still use is freed with the last of them. */
    if (!sobj || zandrel_binding::lend_on_delete(sobj)) {
      Py_RETURN_NONE;
    }
    /* Every later use of the wrapper is a null reference, not a use after free. */
    sobj->ptr = 0;
  } else if (!argp) {
    %argument_nullref("$type", $symname, $argnum);
  } else {
    held = (PyObject *) zandrel_binding::pointer_object($input, argp);
    if (held) zandrel_binding::add_dependent(held);
  }
  $1 = %reinterpret_cast(argp, $ltype);
}

%typemap(freearg, noblock=1) SWIGTYPE *self, SWIGTYPE const *self {
  if (held$argnum) zandrel_binding::remove_dependent(held$argnum);
}

%typemap(typecheck, precedence=SWIG_TYPECHECK_POINTER, noblock=1) SWIGTYPE *self, SWIGTYPE const *self {
  {
    void *vptr = 0;
    int res = SWIG_ConvertPtr($input, &vptr, $descriptor, SWIG_POINTER_NO_NULL);
    $1 = SWIG_CheckState(res) && vptr != 0;
  }
}

// -- iterators of the vector and array classes -------------------------------
//
// SWIG's iterators hold a C++ iterator into their container: they outlive it,
// read after it changes and step past its ends. These replace them under
// SWIG's names (fragments of the same name are taken from here): like
// Python's list iterator, an iterator holds its container's pointer object
// (as a dependent, see above) and an element index, and checks the index
// against the container's current size at every step and every read. One
// iterator class serves every vector and array class.
%fragment("SwigPyIterator", "header") {
%#include <cstddef>
%#include <cstdint>
%#include <memory>
%#include <stdexcept>

namespace zandrel_binding {

// A C++ error that reaches Python as TypeError.
struct type_error : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

} // namespace zandrel_binding

namespace swig {

struct stop_iteration
{
};

struct SwigPyIterator
{
    // How an iterator reads its container; one per container class and direction.
    struct Access
    {
        size_t (*size)(const void* container);
        PyObject* (*item)(const void* container, size_t index);
        bool reverse;
    };

    SwigPyIterator(PyObject* owner, const Access* access, Py_ssize_t index)
        : owner_(owner)
        , access_(access)
        , index_(index)
    {
        zandrel_binding::add_dependent(owner_);
    }

    SwigPyIterator(const SwigPyIterator& other)
        : SwigPyIterator(other.owner_, other.access_, other.index_)
    {
    }

    SwigPyIterator& operator=(const SwigPyIterator&) = delete;

    virtual ~SwigPyIterator()
    {
        zandrel_binding::remove_dependent(owner_);
    }

    const void* container() const
    {
        return zandrel_binding::address_of(owner_);
    }

    const Access* access() const
    {
        return access_;
    }

    Py_ssize_t index() const
    {
        return index_;
    }

    PyObject* value() const
    {
        if (!readable())
        {
            throw std::out_of_range("iterator out of range");
        }
        return access_->item(container(), static_cast<size_t>(index_));
    }

    SwigPyIterator* incr(size_t n = 1)
    {
        return advance(steps(n));
    }

    SwigPyIterator* decr(size_t n = 1)
    {
        return advance(-steps(n));
    }

    // The number of steps from this iterator to `x`.
    ptrdiff_t distance(const SwigPyIterator& x) const
    {
        if (!same_range(x))
        {
            throw zandrel_binding::type_error("iterators of different containers");
        }
        return access_->reverse ? index_ - x.index_ : x.index_ - index_;
    }

    bool equal(const SwigPyIterator& x) const
    {
        return same_range(x) && index_ == x.index_;
    }

    SwigPyIterator* copy() const
    {
        return new SwigPyIterator(*this);
    }

    PyObject* next()
    {
        if (!readable())
        {
            throw stop_iteration();
        }
        PyObject* item = value();
        if (item)
        {
            index_ += access_->reverse ? -1 : 1;
        }
        return item;
    }

    PyObject* __next__()
    {
        return next();
    }

    PyObject* previous()
    {
        decr();
        return value();
    }

    // Moves by n steps; a move that would leave the range from the first
    // element to the end, in the container as it is now, raises IndexError.
    SwigPyIterator* advance(ptrdiff_t n)
    {
        const Py_ssize_t size = static_cast<Py_ssize_t>(size_now());
        Py_ssize_t moved = 0;
        const bool overflow = access_->reverse ? __builtin_sub_overflow(index_, n, &moved)
                                               : __builtin_add_overflow(index_, n, &moved);
        const Py_ssize_t first = access_->reverse ? -1 : 0;
        const Py_ssize_t last = access_->reverse ? size - 1 : size;
        if (overflow || moved < first || moved > last)
        {
            throw std::out_of_range("iterator out of range");
        }
        index_ = moved;
        return this;
    }

    bool operator ==(const SwigPyIterator& x) const
    {
        return equal(x);
    }

    bool operator !=(const SwigPyIterator& x) const
    {
        return !equal(x);
    }

    SwigPyIterator& operator +=(ptrdiff_t n)
    {
        return *advance(n);
    }

    SwigPyIterator& operator -=(ptrdiff_t n)
    {
        return *advance(negated(n));
    }

    SwigPyIterator* operator +(ptrdiff_t n) const
    {
        std::unique_ptr<SwigPyIterator> moved(copy());
        moved->advance(n);
        return moved.release();
    }

    SwigPyIterator* operator -(ptrdiff_t n) const
    {
        return *this + negated(n);
    }

    ptrdiff_t operator -(const SwigPyIterator& x) const
    {
        return x.distance(*this);
    }

    static swig_type_info* descriptor()
    {
        static swig_type_info* desc = SWIG_TypeQuery("swig::SwigPyIterator *");
        return desc;
    }

private:
    size_t size_now() const
    {
        const void* c = container();
        return c ? access_->size(c) : 0;
    }

    bool readable() const
    {
        return index_ >= 0 && static_cast<size_t>(index_) < size_now();
    }

    bool same_range(const SwigPyIterator& x) const
    {
        return access_ == x.access_ && container() && container() == x.container();
    }

    static ptrdiff_t steps(size_t n)
    {
        if (n > static_cast<size_t>(PY_SSIZE_T_MAX))
        {
            throw std::out_of_range("iterator out of range");
        }
        return static_cast<ptrdiff_t>(n);
    }

    static ptrdiff_t negated(ptrdiff_t n)
    {
        if (n == PTRDIFF_MIN)
        {
            throw std::out_of_range("iterator out of range");
        }
        return -n;
    }

    PyObject* owner_;
    const Access* access_;
    Py_ssize_t index_;
};

} // namespace swig
}

// The iterators of one container class; SWIG's container code requires this
// fragment for its own (unused) iterator templates.
%fragment("SwigPyIterator_T", "header", fragment="SwigPyIterator", fragment="StdTraits") {
namespace zandrel_binding {

template<class Container>
size_t container_size(const void* container)
{
    return static_cast<const Container*>(container)->size();
}

template<class Container>
PyObject* container_item(const void* container, size_t index)
{
    return swig::from<typename Container::value_type>((*static_cast<const Container*>(container))[index]);
}

template<class Container, bool Reverse>
const swig::SwigPyIterator::Access* iterator_access()
{
    static const swig::SwigPyIterator::Access access = {&container_size<Container>, &container_item<Container>,
                                                        Reverse};
    return &access;
}

// A new iterator over `self` (wrapped in `self_obj`) at element `index`.
template<class Container>
swig::SwigPyIterator* make_iterator(PyObject* self_obj, Container* self, Py_ssize_t index, bool reverse)
{
    SwigPyObject* owner = pointer_object(self_obj, self);
    if (!owner)
    {
        throw type_error("the container has no wrapper");
    }
    const swig::SwigPyIterator::Access* access = reverse ? iterator_access<Container, true>()
                                                         : iterator_access<Container, false>();
    return new swig::SwigPyIterator(reinterpret_cast<PyObject*>(owner), access, index);
}

template<class Container>
PyObject* new_iterator(PyObject* self_obj, Container* self, Py_ssize_t index, bool reverse)
{
    swig::SwigPyIterator* iterator = nullptr;
    try
    {
        iterator = make_iterator(self_obj, self, index, reverse);
    }
    catch (const std::exception& e)
    {
        PyErr_SetString(PyExc_TypeError, e.what());
        return nullptr;
    }
    return SWIG_NewPointerObj(iterator, swig::SwigPyIterator::descriptor(), SWIG_POINTER_OWN);
}

// Whether `iterator` is a forward iterator of `self`'s class.
template<class Container>
bool iterates(const swig::SwigPyIterator& iterator, const Container*)
{
    return iterator.access() == iterator_access<Container, false>();
}

// The position of a forward iterator of `self` given to erase or insert:
// 0 on success, -1 for an iterator of another container, -2 for a position
// outside the container as it is now (its end included).
template<class Container>
int position(const swig::SwigPyIterator& iterator, const Container* self, size_t* index)
{
    if (!iterates(iterator, self) || iterator.container() != self)
    {
        return -1;
    }
    if (iterator.index() < 0 || static_cast<size_t>(iterator.index()) > self->size())
    {
        return -2;
    }
    *index = static_cast<size_t>(iterator.index());
    return 0;
}

// An element of a container of messages, returned by reference: a view that
// finds its element again by index.
template<class Container>
void* container_element(void* container, size_t index)
{
    Container* c = static_cast<Container*>(container);
    return index < c->size() ? static_cast<void*>(&(*c)[index]) : nullptr;
}

template<class Category>
struct ElementView
{
    template<class Container, class T>
    static PyObject* make(PyObject* result, PyObject*, Container*, const T*)
    {
        return result;
    }
};

template<>
struct ElementView<swig::pointer_category>
{
    template<class Container, class T>
    static PyObject* make(PyObject* result, PyObject* owner_arg, Container* self, const T* element)
    {
        const size_t index = static_cast<size_t>(element - &(*self)[0]);
        return make_view(result, pointer_object(owner_arg, self), owner_arg, false, &container_element<Container>, index);
    }
};

} // namespace zandrel_binding
}

// next at the end raises StopIteration; every other step or read outside the
// range IndexError.
%ignore swig::SwigPyIterator::operator-;
%feature("python:maybecall") swig::SwigPyIterator::__sub__;
%extend swig::SwigPyIterator {
    // One function for both subtractions, so that a call with a wrong number
    // of arguments gives NotImplemented as the other binary operators do.
    PyObject* __sub__(PyObject* other) const
    {
        swig::SwigPyIterator* iterator = 0;
        if (SWIG_IsOK(SWIG_ConvertPtr(other, reinterpret_cast<void**>(&iterator), swig::SwigPyIterator::descriptor(), 0))
                && iterator)
        {
            return PyLong_FromSsize_t(*$self - *iterator);
        }
        if (PyLong_Check(other))
        {
            const Py_ssize_t n = PyLong_AsSsize_t(other);
            if (n == -1 && PyErr_Occurred())
            {
                return NULL;
            }
            return SWIG_NewPointerObj(*$self - n, swig::SwigPyIterator::descriptor(), SWIG_POINTER_OWN);
        }
        Py_INCREF(Py_NotImplemented);
        return Py_NotImplemented;
    }
}

// The steps that move an iterator return the same wrapper: one C++ iterator,
// one owner. (SWIG hands the iterator of += and -= to a new wrapper instead.)
%feature("del", "0") swig::SwigPyIterator::operator+=;
%feature("new", "0") swig::SwigPyIterator::operator+=;
%feature("del", "0") swig::SwigPyIterator::operator-=;
%feature("new", "0") swig::SwigPyIterator::operator-=;
%typemap(out, noblock=1) swig::SwigPyIterator *incr, swig::SwigPyIterator *decr, swig::SwigPyIterator *advance,
                         swig::SwigPyIterator & {
  (void)$1;
  $result = swig_obj[0];
  Py_INCREF($result);
}

// An element of a vector of messages is a view into its vector.
%fragment("reference_container_owner", "header", fragment="container_owner_attribute_init", fragment="StdTraits") {
namespace swig {
  static PyObject* container_owner_attribute() {
    static PyObject* attr = SWIG_Python_str_FromChar("__swig_container");
    return attr;
  }

  template <typename T>
  struct container_owner {
    static bool back_reference(PyObject*, PyObject*) {
      return false;
    }
  };

  template <>
  struct container_owner<swig::pointer_category> {
    static bool back_reference(PyObject* child, PyObject* owner) {
      SwigPyObject* container = SWIG_Python_GetSwigThis(owner);
      return zandrel_binding::make_view(child, container, owner, false) == child;
    }
  };
}
}

%include <std_container.i>

// An element of a vector of messages is a view that finds its element again.
#undef %swig_container_methods
%define %swig_container_methods(Container...)
  %newobject __getslice__;
  %newobject __getitem__(PySliceObject *slice);

  %extend {
    bool __nonzero__() const {
      return !(self->empty());
    }

    bool __bool__() const {
      return !(self->empty());
    }

    size_type __len__() const {
      return self->size();
    }

    %typemap(ret, fragment="reference_container_owner", fragment="SwigPyIterator_T", noblock=1)
        value_type& __getitem__, value_type& front, value_type& back {
      $result = zandrel_binding::ElementView<swig::traits<$*1_ltype>::category>::make($result, swig_obj[0], arg1, $1);
    }
  }
%enddef

// Iterators as results and arguments of the container classes.
#undef %swig_sequence_iterator_with_making_function
%define %swig_sequence_iterator_with_making_function(Make_output_iterator, Sequence...)
  class iterator;
  class reverse_iterator;
  class const_iterator;
  class const_reverse_iterator;

  %typemap(out, noblock=1, fragment="SwigPyIterator_T") iterator, const_iterator {
    $result = zandrel_binding::new_iterator(swig_obj[0], arg1, %static_cast($1, const $type &) - arg1->begin(), false);
    if (!$result) SWIG_fail;
  }
  %typemap(out, noblock=1, fragment="SwigPyIterator_T") reverse_iterator, const_reverse_iterator {
    $result = zandrel_binding::new_iterator(swig_obj[0], arg1, (%static_cast($1, const $type &).base() - arg1->begin()) - 1, true);
    if (!$result) SWIG_fail;
  }
  %typemap(in, noblock=1, fragment="SwigPyIterator_T") iterator (swig::SwigPyIterator *iter = 0, size_t index = 0, int res),
                                                       const_iterator (swig::SwigPyIterator *iter = 0, size_t index = 0, int res) {
    res = SWIG_ConvertPtr($input, %as_voidptrptr(&iter), swig::SwigPyIterator::descriptor(), 0);
    res = SWIG_IsOK(res) && iter ? zandrel_binding::position(*iter, arg1, &index) : -1;
    if (res == -1) {
      %argument_fail(SWIG_TypeError, "$type", $symname, $argnum);
    } else if (res != 0) {
      SWIG_exception_fail(SWIG_IndexError, "iterator out of range");
    }
    $1 = arg1->begin() + index;
  }
  %typecheck(%checkcode(ITERATOR), noblock=1, fragment="SwigPyIterator_T") iterator, const_iterator {
    swig::SwigPyIterator *iter = 0;
    int res = SWIG_ConvertPtr($input, %as_voidptrptr(&iter), swig::SwigPyIterator::descriptor(), 0);
    $1 = SWIG_IsOK(res) && iter;
  }

  %newobject iterator(PyObject **PYTHON_SELF);
  %extend {
    swig::SwigPyIterator* iterator(PyObject **PYTHON_SELF) {
      return zandrel_binding::make_iterator(*PYTHON_SELF, $self, 0, false);
    }

  %pythoncode %{def __iter__(self):
    return self.iterator()%}
  }
%enddef

// erase takes a position before the end and a range in order.
#undef %std_sequence_methods_common
%define %std_sequence_methods_common(sequence)
  %std_container_methods(%arg(sequence));

  sequence(size_type size);
  void pop_back();

  void resize(size_type new_size);

  %extend {
    iterator erase(iterator pos) {
      if (pos == $self->end()) throw std::out_of_range("iterator out of range");
      return $self->erase(pos);
    }
    iterator erase(iterator first, iterator last) {
      if (last < first) throw std::out_of_range("iterator out of range");
      return $self->erase(first, last);
    }
  }
%enddef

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
%typemap(ret, noblock=1) SWIGTYPE &, SWIGTYPE const & {
  $result = zandrel_binding::make_view($result, zandrel_binding::pointer_object(swig_obj[0], argp1), swig_obj[0]);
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
    // The elements are read once, by index, into a list before any is
    // converted: SWIG's element conversion dereferences the null that a
    // failing __getitem__ gives.
    const Py_ssize_t size = PySequence_Size(obj);
    swig::SwigVar_PyObject list = size >= 0 ? PyList_New(size) : nullptr;
    for (Py_ssize_t i = 0; list && i < size; ++i)
    {
        PyObject* item = PySequence_GetItem(obj, i);
        if (!item)
        {
            list = nullptr;
            break;
        }
        PyList_SET_ITEM(static_cast<PyObject*>(list), i, item);
    }
    if (!list)
    {
        if (!out)
        {
            PyErr_Clear();
        }
        return SWIG_ERROR;
    }
    try
    {
        swig::SwigPySequence_Cont<typename Sequence::value_type> items(list);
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

// -- enumerations as vector elements --------------------------------------------
// SWIG gives an enumeration element the traits of a wrapped pointer, so a
// Python sequence of ints never converts to a vector of it. Its values are
// plain ints (SWIG's own enum conversion, which refuses what is outside the
// underlying int range); declared before the vector's %template.
%define ZANDREL_ENUM_ELEMENT(TYPE...)
%fragment(SWIG_Traits_frag(TYPE), "header", fragment="StdTraits") {
namespace swig {
template <> struct traits< TYPE > {
  typedef value_category category;
  static const char* type_name() { return #TYPE; }
};
}
}
%enddef
