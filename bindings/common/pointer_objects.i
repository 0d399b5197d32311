// Pointer objects, ownership and views: the part of the binding layer that
// the Fast DDS binding stand-in shares with the modules.
//
// Every object that a function of ours returns is wrapped in the layer's own
// pointer object. It keeps SWIG's layout and name ("SwigPyObject"), so every
// SWIG runtime of the process reads it, and adds:
//  - for a view (a nested message, a vector field, a sequence or vector
//    element), the pointer object of its owner, held, and where the view lies
//    in it: an offset, or an element index found again at every use;
//  - a count of the views, iterators and calls in progress that use its
//    memory: a delete_ while it is in use refuses the wrapper at once and
//    frees the object with the last user;
//  - methods own, acquire, disown, append and next that refuse to make a view
//    an owner and to make a chain circular.
// One type object serves every module of the process, so a look-up knows its
// objects by identity. Looking up a pointer object is bounded: a "this" that
// leads back to its object, a circular or endless chain is refused, never
// walked for ever.

%{
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace zandrel_binding {

// A C++ error that reaches Python as TypeError.
struct type_error : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Links followed in a chain of pointer objects or "this" attributes, and
// views of views, before the chain is taken for a circular one.
constexpr int max_chain = 256;

// The layer's pointer object. The first five fields are SWIG's.
struct PointerObject
{
    PyObject_HEAD
    void* ptr;
    swig_type_info* ty;
    int own;
    PyObject* next;
    // A view: the pointer object of what it lies in (held, and counted among
    // its users), and where: element `index` of the container there, or
    // `offset` bytes from its address.
    PyObject* owner;
    void* (*element)(void* container, size_t index);
    size_t index;
    std::ptrdiff_t offset;
    // Views, iterators and calls in progress that use this object's memory.
    Py_ssize_t users;
    // An object whose delete_ came while it had users, freed with the last.
    void* kept;
    // How the object it owns (or keeps) is freed: its type's own delete.
    void (*deleter)(void*);
};

constexpr const char* pointer_doc = "Swig object carries a C/C++ instance pointer";

// State shared by every module of the process. It is never freed: every
// module keeps its address, and a finaliser may use it while the interpreter
// shuts down.
struct SharedState
{
    PyTypeObject* pointer_type = nullptr;
    // The deallocation of every class made in Python, which no pointer type
    // of a SWIG runtime has.
    destructor python_dealloc = nullptr;
    // The client data records that registrations made, by type: a record
    // replaced by a later registration is freed.
    std::unordered_map<swig_type_info*, SwigPyClientData*> records;
    // Samples made by create_data and not yet freed, with their message type.
    std::unordered_map<void*, swig_type_info*> samples;
    // The modules of this layer: their delete_ functions may be given a
    // pointer object that is being destroyed.
    std::vector<PyObject*> modules;
};

// The shared state is kept in the interpreter's own dictionary, which no
// Python code reaches (SWIG's runtime module is an ordinary module that a
// program may replace or drop): every module of the process finds the one
// state, and so one pointer type.
constexpr const char* shared_state_key = "zandrel_binding.shared_state.3";

PyTypeObject* new_pointer_type();

inline SharedState* find_shared_state()
{
    PyObject* dict = PyInterpreterState_GetDict(PyInterpreterState_Get());
    if (!dict)
    {
        return nullptr;
    }
    PyObject* capsule = PyDict_GetItemString(dict, shared_state_key);
    if (capsule)
    {
        return static_cast<SharedState*>(PyCapsule_GetPointer(capsule, shared_state_key));
    }
    SharedState* state = new (std::nothrow) SharedState();
    if (!state)
    {
        return nullptr;
    }
    state->pointer_type = new_pointer_type();
    // A class made in Python, only to learn its deallocation.
    PyObject* probe = PyObject_CallFunction(reinterpret_cast<PyObject*>(&PyType_Type), "s(O){}", "probe",
            reinterpret_cast<PyObject*>(&PyBaseObject_Type));
    state->python_dealloc = probe ? reinterpret_cast<PyTypeObject*>(probe)->tp_dealloc : nullptr;
    Py_XDECREF(probe);
    capsule = state->pointer_type && state->python_dealloc ? PyCapsule_New(state, shared_state_key, nullptr) : nullptr;
    if (!capsule || PyDict_SetItemString(dict, shared_state_key, capsule) != 0)
    {
        // Not shared, so not made: the module does not load.
        Py_XDECREF(capsule);
        delete state;
        PyErr_Clear();
        return nullptr;
    }
    Py_DECREF(capsule);
    return state;
}

// This module's copy of the shared state, made when the module starts.
inline SharedState*& shared_state_slot()
{
    static SharedState* state = nullptr;
    return state;
}

// Made when the module starts (a module that cannot make it does not load).
inline SharedState& shared_state()
{
    return *shared_state_slot();
}

inline std::unordered_map<void*, swig_type_info*>& live_samples()
{
    return shared_state().samples;
}

inline PyTypeObject*& pointer_type_slot()
{
    static PyTypeObject* type = nullptr;
    return type;
}

inline PyTypeObject* pointer_type()
{
    return pointer_type_slot();
}

// Whether a pointer object is one of this layer's: the one type that every
// module shares, known by identity.
inline bool is_ours(PyObject* obj)
{
    return Py_TYPE(obj) == pointer_type();
}

// The pointer type of another SWIG runtime (the Fast DDS binding's), which
// SWIG knows by its name: taken only when it really is a C type of SWIG's
// layout. A class made in Python (Python's own deallocation), a subclass, a
// type of variable size or one too small for SWIG's fields is refused,
// whatever its name.
inline bool is_foreign_pointer_type(PyTypeObject* type)
{
    return std::strcmp(type->tp_name, "SwigPyObject") == 0
        && !((type->tp_flags & Py_TPFLAGS_HEAPTYPE) && type->tp_dealloc == shared_state().python_dealloc)
        && (!type->tp_base || type->tp_base == &PyBaseObject_Type) && type->tp_itemsize == 0
        && type->tp_basicsize >= static_cast<Py_ssize_t>(sizeof(SwigPyObject));
}

// Whether `type` is a pointer type: ours, or another runtime's.
inline bool is_pointer_type(PyTypeObject* type)
{
    return type == pointer_type() || is_foreign_pointer_type(type);
}

// The next link of the chain of a pointer object: only a pointer object,
// whatever another runtime let be appended.
inline PyObject* next_link(PyObject* pobj)
{
    PyObject* next = reinterpret_cast<SwigPyObject*>(pobj)->next;
    return next && is_pointer_type(Py_TYPE(next)) ? next : nullptr;
}

inline PointerObject* as_pointer(PyObject* obj)
{
    return reinterpret_cast<PointerObject*>(obj);
}

// -- finding the pointer object of an argument -----------------------------------

// The attribute name "this", interned when the module starts.
inline PyObject*& this_name_slot()
{
    static PyObject* name = nullptr;
    return name;
}

// A strong reference, let go at the end of its scope.
class Ref
{
public:
    Ref() = default;
    explicit Ref(PyObject* owned)
        : object_(owned)
    {
    }
    Ref(Ref&& other)
        : object_(other.release())
    {
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref()
    {
        Py_XDECREF(object_);
    }

    PyObject* get() const
    {
        return object_;
    }

    PyObject* release()
    {
        PyObject* object = object_;
        object_ = nullptr;
        return object;
    }

    // Takes `owned`; the reference let go may run Python code.
    void reset(PyObject* owned)
    {
        PyObject* old = object_;
        object_ = owned;
        Py_XDECREF(old);
    }

private:
    PyObject* object_ = nullptr;
};

// The pointer object of `obj`: `obj` itself, or what its "this" leads to,
// held. The look-up of a "this" may run Python code (a property,
// __getattr__, the __eq__ of a key in the instance dictionary, a collection):
// every link is held across it, as Python's own attribute look-up holds the
// dictionary. A "this" that only the look-up holds was made afresh for it,
// and is refused; an error in the look-up is a failed conversion.
inline Ref pointer_of(PyObject* obj)
{
    Py_INCREF(obj);
    Ref link(obj);
    for (int depth = 0; link.get() && depth < max_chain; ++depth)
    {
        if (is_pointer_type(Py_TYPE(link.get())))
        {
            return link;
        }
        PyObject* attribute = nullptr;
        if (_PyObject_LookupAttr(link.get(), this_name_slot(), &attribute) < 0)
        {
            PyErr_Clear();
            return Ref();
        }
        if (attribute && Py_REFCNT(attribute) == 1)
        {
            Py_DECREF(attribute);
            attribute = nullptr;
        }
        link.reset(attribute);
    }
    return Ref();
}

// SWIG's look-up, for SWIG's own code that uses it at once: what the chain
// holds outlives the reference let go here (see pointer_of).
inline SwigPyObject* swig_this(PyObject* obj)
{
    Ref pobj = pointer_of(obj);
    return reinterpret_cast<SwigPyObject*>(pobj.get());
}

// The conversion from `from` to `to`, if there is one.
inline swig_cast_info* cast_to(swig_type_info* from, swig_type_info* to)
{
    for (swig_cast_info* c = to->cast; c; c = c->next)
    {
        if (c->type == from)
        {
            return c;
        }
    }
    // Records of the same name that another runtime has not merged.
    return SWIG_TypeCheck(from->name, to);
}

// The pointer object of a chain that holds a `ty`, and the conversion to it.
struct Match
{
    PyObject* object = nullptr;
    swig_cast_info* cast = nullptr;
};

inline bool match(PyObject* pobj, swig_type_info* ty, Match& found)
{
    for (int steps = 0; pobj && steps < max_chain; ++steps)
    {
        SwigPyObject* sobj = reinterpret_cast<SwigPyObject*>(pobj);
        if (!ty || sobj->ty == ty)
        {
            found.object = pobj;
            found.cast = nullptr;
            return true;
        }
        if (sobj->ty)
        {
            if (swig_cast_info* cast = cast_to(sobj->ty, ty))
            {
                found.object = pobj;
                found.cast = cast->converter ? cast : nullptr;
                return true;
            }
        }
        pobj = next_link(pobj);
    }
    return false;
}

// -- addresses -----------------------------------------------------------------------

// The address that a pointer object stands for now. A view's is found again
// from its owner (null once its element is gone); an owner's is its own or,
// after a delete_ while it is in use, the one kept for its users.
inline void* address_of_view(PointerObject* p)
{
    // A view of a view of ... : found from the outermost owner inwards.
    PointerObject* chain[max_chain];
    int depth = 0;
    for (PointerObject* v = p; v->owner; v = as_pointer(v->owner))
    {
        if (depth == max_chain)
        {
            return nullptr;
        }
        chain[depth++] = v;
    }
    PointerObject* root = as_pointer(chain[depth - 1]->owner);
    char* base = static_cast<char*>(root->ptr ? root->ptr : root->kept);
    while (depth > 0)
    {
        PointerObject* v = chain[--depth];
        base = !base ? nullptr : v->element ? static_cast<char*>(v->element(base, v->index)) : base + v->offset;
        v->ptr = base;
    }
    return base;
}

inline void* address_of(PyObject* obj)
{
    if (!is_ours(obj))
    {
        return reinterpret_cast<SwigPyObject*>(obj)->ptr;
    }
    PointerObject* p = as_pointer(obj);
    if (!p->owner)
    {
        return p->ptr ? p->ptr : p->kept;
    }
    return address_of_view(p);
}

// The address of an argument's object as the wrapper is given it: a deleted
// owner is refused at once, although calls and views already holding it
// still reach what is kept for them.
inline void* current_address(PyObject* obj)
{
    if (is_ours(obj) && !as_pointer(obj)->owner)
    {
        return as_pointer(obj)->ptr;
    }
    return address_of(obj);
}

inline void* cast_address(void* address, swig_cast_info* cast)
{
    if (!address || !cast)
    {
        return address;
    }
    int new_memory = 0;
    return SWIG_TypeCast(cast, address, &new_memory);
}

// -- users ---------------------------------------------------------------------------

inline void add_user(PyObject* obj)
{
    Py_INCREF(obj);
    if (is_ours(obj))
    {
        ++as_pointer(obj)->users;
    }
}

inline void remove_user(PyObject* obj)
{
    if (is_ours(obj))
    {
        PointerObject* p = as_pointer(obj);
        if (--p->users == 0 && p->kept)
        {
            void* kept = p->kept;
            p->kept = nullptr;
            p->deleter(kept);
        }
    }
    Py_DECREF(obj);
}

// An argument of a call that is a wrapped object: its pointer object, held
// from its conversion until the call returns, and its address, resolved after
// the last Python code of the call's conversions has run.
struct Held
{
    PyObject* object = nullptr;
    swig_cast_info* cast = nullptr;
    // The object's own address and the one the function takes, once resolved.
    void* raw = nullptr;
    void* address = nullptr;

    Held() = default;
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

    ~Held()
    {
        release();
    }

    void hold(const Match& found)
    {
        release();
        add_user(found.object);
        object = found.object;
        cast = found.cast;
    }

    void release()
    {
        if (PyObject* held = object)
        {
            object = nullptr;
            remove_user(held);
        }
    }

    void* resolve()
    {
        if (object)
        {
            raw = address_of(object);
            address = cast_address(raw, cast);
        }
        return address;
    }
};

// SWIG's result codes for the conversion of an argument.
enum : int
{
    // A delete_ given something that it must leave alone.
    nothing_to_delete = 0x4000
};

// Converts the wrapped object `obj` for the call: holds its pointer object of
// type `ty`. None is OK with nothing held (the caller decides what None
// means). Python code may run, this call's conversions are not over.
inline int convert_held(PyObject* obj, swig_type_info* ty, Held& held)
{
    if (obj == Py_None)
    {
        return SWIG_OK;
    }
    Ref pobj = obj ? pointer_of(obj) : Ref();
    Match found;
    if (!pobj.get() || !match(pobj.get(), ty, found))
    {
        return SWIG_ERROR;
    }
    held.hold(found);
    return SWIG_OK;
}

// The same test without holding anything: the object is of type `ty` and,
// with `live`, its address is not null.
inline bool fits(PyObject* obj, swig_type_info* ty, bool live, bool none)
{
    if (obj == Py_None)
    {
        return none;
    }
    Ref pobj = pointer_of(obj);
    Match found;
    return pobj.get() && match(pobj.get(), ty, found) && (!live || current_address(found.object));
}

// SWIG's conversion for code that uses the address at once (element copies,
// tests): null for None and for a deleted or vanished object.
inline int convert_now(PyObject* obj, void** ptr, swig_type_info* ty, int flags, int* own)
{
    if (own)
    {
        *own = 0;
    }
    if (!obj)
    {
        return SWIG_ERROR;
    }
    if (obj == Py_None)
    {
        if (ptr)
        {
            *ptr = nullptr;
        }
        return (flags & SWIG_POINTER_NO_NULL) ? SWIG_NullReferenceError : SWIG_OK;
    }
    // What the chain holds outlives this reference: no Python code runs
    // after the look-up, which refused a "this" held by nothing else.
    Ref pobj = pointer_of(obj);
    Match found;
    if (!pobj.get() || !match(pobj.get(), ty, found))
    {
        return SWIG_ERROR;
    }
    if (ptr)
    {
        *ptr = cast_address(current_address(found.object), found.cast);
    }
    if (own)
    {
        *own = reinterpret_cast<SwigPyObject*>(found.object)->own;
    }
    return SWIG_OK;
}

// -- deleting --------------------------------------------------------------------------

// How an object of type T is freed; a class whose objects are freed another
// way specialises it.
template<class T>
struct Destroy
{
    static void run(void* p)
    {
        if constexpr (!std::is_void<T>::value)
        {
            delete static_cast<T*>(p);
        }
    }
};

template<class T>
void destroy(void* p)
{
    Destroy<typename std::remove_cv<T>::type>::run(p);
}

// What delete_ does with its argument: frees only what the wrapper owns,
// once; an object in use is freed with its last user. Returns the address to
// free now, or null with `status` saying why nothing is to be freed.
inline void* take_for_delete(PyObject* obj, swig_type_info* ty, void (*deleter)(void*), int& status)
{
    status = nothing_to_delete;
    if (!obj || obj == Py_None)
    {
        return nullptr;
    }
    Ref pobj = pointer_of(obj);
    Match found;
    if (!pobj.get() || !match(pobj.get(), ty, found))
    {
        status = SWIG_TypeError;
        return nullptr;
    }
    SwigPyObject* sobj = reinterpret_cast<SwigPyObject*>(found.object);
    if (!sobj->ptr || !(sobj->own & SWIG_POINTER_OWN))
    {
        return nullptr;  // a view, an unowned object, or one deleted before
    }
    void* address = cast_address(sobj->ptr, found.cast);
    sobj->own = 0;
    if (is_ours(found.object))
    {
        PointerObject* p = as_pointer(found.object);
        if (p->owner)
        {
            return nullptr;
        }
        if (p->users > 0)
        {
            // The layer's conversions keep the address (single inheritance).
            p->kept = p->ptr;
            p->deleter = deleter;
            p->ptr = nullptr;
            return nullptr;
        }
    }
    // Every later use of the wrapper is a null reference, not a use after free.
    sobj->ptr = nullptr;
    status = SWIG_OK;
    return address;
}

// -- making pointer objects -----------------------------------------------------------

inline PointerObject* make_pointer(void* ptr, swig_type_info* ty, int own)
{
    PointerObject* p = PyObject_New(PointerObject, pointer_type());
    if (p)
    {
        p->ptr = ptr;
        p->ty = ty;
        p->own = own;
        p->next = nullptr;
        p->owner = nullptr;
        p->element = nullptr;
        p->index = 0;
        p->offset = 0;
        p->users = 0;
        p->kept = nullptr;
        p->deleter = nullptr;
    }
    return p;
}

// Stores `value` under `name` in the instance dictionary of `inst` (held by
// the caller), or sets the attribute of an instance without one. The
// dictionary is held across the insertion: the __eq__ of a key there may
// run any code.
inline int store_attribute(PyObject* inst, PyObject* name, PyObject* value)
{
    Ref dict(PyObject_GenericGetDict(inst, nullptr));
    if (!dict.get())
    {
        if (!PyErr_ExceptionMatches(PyExc_AttributeError))
        {
            return -1;
        }
        PyErr_Clear();
        return PyObject_SetAttr(inst, name, value);
    }
    return PyDict_SetItem(dict.get(), name, value);
}

// Stores `pobj` under "this" of the proxy instance `inst`.
inline int set_this(PyObject* inst, PyObject* pobj)
{
    return store_attribute(inst, this_name_slot(), pobj);
}

// A new instance of the proxy class registered for the type, without running
// its initialiser, holding `pobj`. The class's own __new__ may run and fail;
// its error is the result.
inline PyObject* proxy_instance(SwigPyClientData* data, PyObject* pobj)
{
    // The code that runs may register another class, which frees this
    // record: what the call uses is held.
    PyObject* inst = nullptr;
    if (data->newraw)
    {
        Ref function(Py_NewRef(data->newraw));
        Ref arguments(Py_NewRef(data->newargs));
        inst = PyObject_Call(function.get(), arguments.get(), nullptr);
    }
    else if (PyType_Check(data->newargs) && reinterpret_cast<PyTypeObject*>(data->newargs)->tp_new)
    {
        Ref held(Py_NewRef(data->newargs));
        PyTypeObject* type = reinterpret_cast<PyTypeObject*>(held.get());
        static PyObject* no_arguments = PyTuple_New(0);
        inst = no_arguments ? type->tp_new(type, no_arguments, nullptr) : nullptr;
    }
    else
    {
        PyErr_SetString(PyExc_TypeError, "the class registered for the type cannot make instances");
    }
    if (!inst)
    {
        if (!PyErr_Occurred())
        {
            PyErr_SetString(PyExc_TypeError, "the class registered for the type made no instance");
        }
        return nullptr;
    }
    if (set_this(inst, pobj) != 0)
    {
        Py_DECREF(inst);
        return nullptr;
    }
    return inst;
}

// The result object for the pointer object `p` (a new reference, consumed):
// the proxy instance when a class is registered for its type, else `p`.
inline PyObject* wrap(PointerObject* p, int flags)
{
    SwigPyClientData* data = p->ty ? static_cast<SwigPyClientData*>(p->ty->clientdata) : nullptr;
    if (!data || (flags & SWIG_POINTER_NOSHADOW))
    {
        return reinterpret_cast<PyObject*>(p);
    }
    PyObject* inst = proxy_instance(data, reinterpret_cast<PyObject*>(p));
    Py_DECREF(p);
    return inst;
}

// SWIG_NewPointerObj. An object to be owned that cannot be wrapped is freed
// with `deleter` when one is given.
inline PyObject* new_pointer_object(void* ptr, swig_type_info* ty, int flags, void (*deleter)(void*) = nullptr)
{
    if (!ptr)
    {
        Py_RETURN_NONE;
    }
    PointerObject* p = make_pointer(ptr, ty, (flags & SWIG_POINTER_OWN) ? SWIG_POINTER_OWN : 0);
    if (!p)
    {
        if ((flags & SWIG_POINTER_OWN) && deleter)
        {
            deleter(ptr);
        }
        return nullptr;
    }
    p->deleter = deleter;
    return wrap(p, flags);
}

template<class T>
PyObject* new_object(T* ptr, swig_type_info* ty, int flags)
{
    return new_pointer_object(const_cast<void*>(static_cast<const void*>(ptr)), ty, flags,
            &destroy<typename std::remove_cv<T>::type>);
}

// A copy of `value` owned by its wrapper (a result by value).
template<class T>
PyObject* new_copy(const T& value, swig_type_info* ty)
{
    T* copy = nullptr;
    try
    {
        copy = new T(value);
    }
    catch (const std::exception&)
    {
        return PyErr_NoMemory();
    }
    return new_object(copy, ty, SWIG_POINTER_OWN);
}

// A view of `ptr` inside the object of `owner`, a held argument already
// resolved: at `offset` from it, or its element `index`.
inline PyObject* new_view(const Held& owner, void* ptr, swig_type_info* ty,
        void* (*element)(void*, size_t) = nullptr, size_t index = 0)
{
    if (!ptr)
    {
        Py_RETURN_NONE;
    }
    if (!owner.object || !is_ours(owner.object))
    {
        return new_pointer_object(ptr, ty, 0);
    }
    PointerObject* p = make_pointer(ptr, ty, 0);
    if (!p)
    {
        return nullptr;
    }
    add_user(owner.object);
    p->owner = owner.object;
    p->element = element;
    p->index = index;
    p->offset = static_cast<char*>(ptr) - static_cast<char*>(owner.raw);
    return wrap(p, 0);
}

// Stores `owner` under "__swig_container" of the proxy of a view.
inline void keep_container(PyObject* result, PyObject* owner)
{
    static PyObject* name = PyUnicode_InternFromString("__swig_container");
    if (!result || !name || Py_TYPE(result) == pointer_type() || is_pointer_type(Py_TYPE(result)))
    {
        return;
    }
    if (store_attribute(result, name, owner) != 0)
    {
        PyErr_Clear();
    }
}

// -- the pointer object type -------------------------------------------------------------

inline PyObject* refuse_ownership()
{
    PyErr_SetString(PyExc_ValueError, "a view cannot own the object it refers to");
    return nullptr;
}

inline PyObject* pointer_disown(PyObject* self, PyObject*)
{
    as_pointer(self)->own = 0;
    Py_RETURN_NONE;
}

inline PyObject* pointer_acquire(PyObject* self, PyObject*)
{
    PointerObject* p = as_pointer(self);
    if (p->owner)
    {
        return refuse_ownership();
    }
    p->own = SWIG_POINTER_OWN;
    Py_RETURN_NONE;
}

inline PyObject* pointer_own(PyObject* self, PyObject* args)
{
    PyObject* value = nullptr;
    if (!PyArg_UnpackTuple(args, "own", 0, 1, &value))
    {
        return nullptr;
    }
    PyObject* was = PyBool_FromLong(as_pointer(self)->own);
    if (value)
    {
        const int wanted = PyObject_IsTrue(value);
        PyObject* done = wanted < 0 ? nullptr : wanted ? pointer_acquire(self, nullptr) : pointer_disown(self, nullptr);
        if (!done)
        {
            Py_XDECREF(was);
            return nullptr;
        }
        Py_DECREF(done);
    }
    return was;
}

// Whether the chain from `from` reaches `target` or is too long to walk.
inline bool chain_reaches(PyObject* from, PyObject* target)
{
    for (int steps = 0; from; ++steps)
    {
        if (from == target || steps == max_chain)
        {
            return true;
        }
        from = next_link(from);
    }
    return false;
}

inline PyObject* append_checked(PyObject* self, PyObject* next)
{
    if (!is_pointer_type(Py_TYPE(next)))
    {
        PyErr_SetString(PyExc_TypeError, "Attempt to append a non SwigPyObject");
        return nullptr;
    }
    if (chain_reaches(next, self))
    {
        PyErr_SetString(PyExc_ValueError, "the chain of pointer objects would be circular");
        return nullptr;
    }
    SwigPyObject* sobj = reinterpret_cast<SwigPyObject*>(self);
    PyObject* old = sobj->next;
    Py_INCREF(next);
    sobj->next = next;
    Py_XDECREF(old);
    Py_RETURN_NONE;
}

inline PyObject* pointer_next(PyObject* self, PyObject*)
{
    PyObject* next = as_pointer(self)->next;
    if (!next)
    {
        Py_RETURN_NONE;
    }
    Py_INCREF(next);
    return next;
}

inline PyObject* pointer_repr(PyObject* self)
{
    PyObject* text = PyUnicode_FromStringAndSize(nullptr, 0);
    PyObject* obj = self;
    for (int steps = 0; obj && text && steps < max_chain; ++steps)
    {
        swig_type_info* ty = reinterpret_cast<SwigPyObject*>(obj)->ty;
        const char* name = SWIG_TypePrettyName(ty);
        PyObject* one = PyUnicode_FromFormat("<Swig Object of type '%s' at %p>", name ? name : "unknown",
                static_cast<void*>(obj));
        PyObject* joined = one ? PyUnicode_Concat(text, one) : nullptr;
        Py_XDECREF(one);
        Py_DECREF(text);
        text = joined;
        obj = next_link(obj);
    }
    return text;
}

inline PyObject* pointer_repr_method(PyObject* self, PyObject*)
{
    return pointer_repr(self);
}

inline PyObject* pointer_int(PyObject* self)
{
    return PyLong_FromVoidPtr(is_ours(self) ? current_address(self) : reinterpret_cast<SwigPyObject*>(self)->ptr);
}

inline PyObject* pointer_richcompare(PyObject* a, PyObject* b, int op)
{
    if ((op != Py_EQ && op != Py_NE) || !is_pointer_type(Py_TYPE(b)))
    {
        Py_RETURN_NOTIMPLEMENTED;
    }
    const bool same = address_of(a) == address_of(b);
    return PyBool_FromLong(same == (op == Py_EQ));
}

// Frees an owned object when its wrapper is collected, as SWIG's runtime
// does with the "__swig_destroy__" of the class registered for its type, but
// without trusting the class: the object is freed with its type's own delete,
// which every owned object the layer makes carries. With no class (or none
// with a "__swig_destroy__") registered, the object is left alone, as SWIG
// leaves it.
inline void destroy_owned(PointerObject* self)
{
    swig_type_info* ty = self->ty;
    SwigPyClientData* data = ty ? static_cast<SwigPyClientData*>(ty->clientdata) : nullptr;
    PyObject* destroy = data ? data->destroy : nullptr;
    if (!destroy)
    {
        const char* name = SWIG_TypePrettyName(ty);
        printf("swig/python detected a memory leak of type '%s', no destructor found.\n", name ? name : "unknown");
        return;
    }
    if (self->deleter)
    {
        self->deleter(self->ptr);
        return;
    }
    // An object whose ownership was taken by hand: only one of this layer's
    // delete_ functions, which neither keeps nor counts the object it is
    // given, may free it.
    if (data->delargs)
    {
        return;
    }
    PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    Py_INCREF(destroy);
    // The function holds what it is given: alive again for the call (it
    // keeps no reference), as Python revives an object for its finaliser.
    PyObject* obj = reinterpret_cast<PyObject*>(self);
    Py_SET_REFCNT(obj, 1);
    PyObject* result = PyCFunction_GET_FUNCTION(destroy)(PyCFunction_GET_SELF(destroy), obj);
    Py_SET_REFCNT(obj, Py_REFCNT(obj) - 1);
    if (!result)
    {
        PyErr_WriteUnraisable(destroy);
    }
    Py_XDECREF(result);
    Py_DECREF(destroy);
    PyErr_Restore(type, value, traceback);
}

inline void pointer_dealloc(PyObject* obj)
{
    PointerObject* self = as_pointer(obj);
    if (self->own == SWIG_POINTER_OWN && self->ptr)
    {
        destroy_owned(self);
    }
    PyObject* owner = self->owner;
    PyObject* next = self->next;
    self->owner = nullptr;
    self->next = nullptr;
    PyObject_Free(obj);
    if (owner)
    {
        remove_user(owner);
    }
    // A long chain is let go link by link, not by recursion.
    while (next && Py_REFCNT(next) == 1 && is_ours(next))
    {
        PointerObject* link = as_pointer(next);
        next = link->next;
        link->next = nullptr;
        Py_DECREF(link);
    }
    Py_XDECREF(next);
}

inline PyTypeObject* new_pointer_type()
{
    static PyMethodDef methods[] = {
        {"disown", pointer_disown, METH_NOARGS, "releases ownership of the pointer"},
        {"acquire", pointer_acquire, METH_NOARGS, "acquires ownership of the pointer"},
        {"own", pointer_own, METH_VARARGS, "returns/sets ownership of the pointer"},
        {"append", append_checked, METH_O, "appends another 'this' object"},
        {"next", pointer_next, METH_NOARGS, "returns the next 'this' object"},
        {"__repr__", pointer_repr_method, METH_NOARGS, "returns object representation"},
        {nullptr, nullptr, 0, nullptr}};
    static PyNumberMethods number = {};
    static PyTypeObject type = {PyVarObject_HEAD_INIT(nullptr, 0)};
    number.nb_int = pointer_int;
    // The name makes every SWIG runtime take it for its own pointer object.
    type.tp_name = "SwigPyObject";
    type.tp_basicsize = sizeof(PointerObject);
    type.tp_dealloc = pointer_dealloc;
    type.tp_repr = pointer_repr;
    type.tp_as_number = &number;
    type.tp_getattro = PyObject_GenericGetAttr;
    type.tp_flags = Py_TPFLAGS_DEFAULT;
    type.tp_doc = pointer_doc;
    type.tp_richcompare = pointer_richcompare;
    type.tp_methods = methods;
    if (PyType_Ready(&type) < 0)
    {
        PyErr_Clear();
        return nullptr;
    }
    return &type;
}

// -- registering proxy classes ------------------------------------------------------------

// SWIG's client data of a registered class, without trusting the class: its
// "__swig_destroy__" is called (as a C function) only when it is a delete_
// function of this layer, and an instance is made only through a real type's
// tp_new or a "__new__" of a class that is not a type.
inline SwigPyClientData* new_client_data(PyObject* klass)
{
    if (!klass)
    {
        return nullptr;
    }
    SwigPyClientData* data = static_cast<SwigPyClientData*>(std::calloc(1, sizeof(SwigPyClientData)));
    if (!data)
    {
        PyErr_NoMemory();
        return nullptr;
    }
    Py_INCREF(klass);
    data->klass = klass;
    if (PyType_Check(klass))
    {
        Py_INCREF(klass);
        data->newargs = klass;
    }
    else
    {
        data->newraw = PyObject_GetAttrString(klass, "__new__");
        data->newargs = data->newraw ? PyTuple_Pack(1, klass) : nullptr;
        if (!data->newargs)
        {
            // Instances of such a class cannot be made; the error is told then.
            PyErr_Clear();
            Py_CLEAR(data->newraw);
        }
    }
    data->destroy = PyObject_GetAttrString(klass, "__swig_destroy__");
    if (!data->destroy)
    {
        PyErr_Clear();
    }
    data->delargs = 1;
    if (data->destroy && PyCFunction_Check(data->destroy) && (PyCFunction_GET_FLAGS(data->destroy) & METH_O)
            && PyCFunction_GET_FUNCTION(data->destroy))
    {
        PyObject* module = PyCFunction_GET_SELF(data->destroy);
        const char* name = reinterpret_cast<PyCFunctionObject*>(data->destroy)->m_ml->ml_name;
        for (PyObject* ours : shared_state().modules)
        {
            if (module == ours && name && std::strncmp(name, "delete_", 7) == 0)
            {
                data->delargs = 0;
            }
        }
    }
    return data;
}

inline void free_client_data(SwigPyClientData* data)
{
    if (data)
    {
        Py_XDECREF(data->newraw);
        Py_XDECREF(data->newargs);
        Py_XDECREF(data->destroy);
        // The class last: its last reference may run any code.
        PyObject* klass = data->klass;
        std::free(data);
        Py_XDECREF(klass);
    }
}

// Puts `data` on `ty` and, as SWIG does, on the types equal to it (casts
// without a conversion) that have no record or carry `replaced`.
inline void install_client_data(swig_type_info* ty, SwigPyClientData* data, SwigPyClientData* replaced)
{
    ty->clientdata = data;
    for (swig_cast_info* cast = ty->cast; cast; cast = cast->next)
    {
        swig_type_info* equal = cast->type;
        if (!cast->converter && equal && equal != ty && (!equal->clientdata || equal->clientdata == replaced))
        {
            install_client_data(equal, data, replaced);
        }
    }
}

// SWIG_TypeNewClientData: false, with the error set, for a registration that
// could not be made, which leaves the type as it was. The record that a
// registration of this layer made before is replaced wherever it is, and
// freed: an instance being made holds what it uses of it, and no object
// keeps it. (One that another runtime put there is left to it.)
inline bool set_client_data(swig_type_info* ty, SwigPyClientData* data)
{
    if (!data)
    {
        return false;
    }
    SwigPyClientData* replaced = nullptr;
    try
    {
        SwigPyClientData*& recorded = shared_state().records[ty];
        replaced = recorded;
        recorded = data;
    }
    catch (const std::bad_alloc&)
    {
        free_client_data(data);
        PyErr_NoMemory();
        return false;
    }
    install_client_data(ty, data, replaced);
    free_client_data(replaced);
    return true;
}

// SWIG's swiginit: attaches the pointer object made by new_ to the proxy
// instance, chained behind the one it has.
inline PyObject* init_shadow_instance(PyObject* args)
{
    PyObject* obj[2];
    if (!SWIG_Python_UnpackTuple(args, "swiginit", 2, 2, obj))
    {
        return nullptr;
    }
    Ref held = pointer_of(obj[0]);
    PyObject* current = held.get();
    if (!current)
    {
        if (set_this(obj[0], obj[1]) != 0)
        {
            return nullptr;
        }
        Py_RETURN_NONE;
    }
    return append_checked(current, obj[1]);
}

// SWIG_Python_SetModule: publishes this module's type table in SWIG's runtime
// module, holding that module across what may run Python code, in a capsule
// that frees nothing when the runtime module goes (SWIG's frees the records
// of registered classes, which objects still use).
inline void set_module(swig_module_info* table)
{
    Ref runtime(Py_XNewRef(PyImport_AddModule("swig_runtime_data" SWIG_RUNTIME_VERSION)));
    PyObject* capsule = PyCapsule_New(table, SWIGPY_CAPSULE_NAME, nullptr);
    if (!runtime.get() || !capsule || PyModule_AddObject(runtime.get(), "type_pointer_capsule" SWIG_TYPE_TABLE_NAME,
            capsule) != 0)
    {
        Py_XDECREF(capsule);
        PyErr_Clear();
    }
}

// At start-up: this module joins the shared state and takes its pointer
// type; the attribute name "this" is interned, so that every module's look-up
// matches the key of every instance dictionary by identity.
inline bool start_module(PyObject* module)
{
    PyUnicode_InternInPlace(&Swig_This_global);
    this_name_slot() = SWIG_This();
    SharedState* state = find_shared_state();
    if (!state || !state->pointer_type)
    {
        PyErr_NoMemory();
        return false;
    }
    shared_state_slot() = state;
    pointer_type_slot() = state->pointer_type;
    try
    {
        state->modules.push_back(module);
    }
    catch (const std::bad_alloc&)
    {
        PyErr_NoMemory();
        return false;
    }
    return true;
}

} // namespace zandrel_binding

// Every conversion and result of the wrappers below goes through the layer.
#undef SWIG_ConvertPtr
#define SWIG_ConvertPtr(obj, pptr, type, flags) zandrel_binding::convert_now(obj, pptr, type, flags, 0)
#undef SWIG_ConvertPtrAndOwn
#define SWIG_ConvertPtrAndOwn(obj, pptr, type, flags, own) zandrel_binding::convert_now(obj, pptr, type, flags, own)
#undef SWIG_NewPointerObj
#define SWIG_NewPointerObj(ptr, type, flags) zandrel_binding::new_pointer_object(ptr, type, flags)
#undef SWIG_InternalNewPointerObj
#define SWIG_InternalNewPointerObj(ptr, type, flags) zandrel_binding::new_object(ptr, type, flags)
#undef SWIG_NewClientData
#define SWIG_NewClientData(obj) zandrel_binding::new_client_data(obj)
// (A statement in the registration functions, which then raise the error.)
#define SWIG_TypeNewClientData(ty, data) if (!zandrel_binding::set_client_data(ty, data)) return NULL
#define SWIG_Python_InitShadowInstance(args) zandrel_binding::init_shadow_instance(args)
#undef SWIG_SetModule
#define SWIG_SetModule(clientdata, pointer) zandrel_binding::set_module(pointer)
#define SWIG_Python_GetSwigThis(obj) zandrel_binding::swig_this(obj)

// Out of memory leaves a wrapper at once, also one whose other failures give
// NotImplemented (the comparisons and iterator arithmetic). Every argument a
// wrapper converts is released by its destructor, so nothing is lost.
#define ZANDREL_OUT_OF_MEMORY { PyErr_SetString(PyExc_MemoryError, "out of memory"); return NULL; }
#define ZANDREL_RESULT_FAIL { if (PyErr_Occurred() && PyErr_ExceptionMatches(PyExc_MemoryError)) return NULL; SWIG_fail; }
%}

%init %{
  if (!zandrel_binding::start_module(m)) {
    return NULL;
  }
%}
