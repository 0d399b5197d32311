// The layer's pointer objects: their Python type, their life, and the
// addresses they stand for.
//
// Every object that a function of ours returns is wrapped in the layer's own
// pointer object. It keeps SWIG's layout and name ("SwigPyObject"), so every
// SWIG runtime of the process reads it, and adds:
//  - for a view (a nested message, a vector field, a sequence or vector
//    element), the pointer object of its owner, held, and where the view lies
//    in it: an offset, or an element index found again at every use;
//  - no address that may go stale: an element of a container that moves or
//    frees its elements (a vector, a loanable sequence), and any view inside
//    one, keeps SWIG's address field null, since another runtime reads that
//    field directly; only this layer finds such an element, at every use;
//  - a count of the views, iterators and calls in progress that use its
//    memory: a delete_ while it is in use refuses the wrapper at once and
//    frees the object with the last user;
//  - methods own, acquire, disown, append and next that refuse to make a view
//    an owner and to make a chain circular.
// One type object serves every module of the process (it is shared state),
// so the layer knows its objects by identity. Another runtime's pointer
// object is taken only when its type really is a C type of SWIG's layout, or
// a -builtin module's class (or a Python subclass of one) built on one.

%{
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace zandrel_binding {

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

// The life of a pointer object of this layer, read from its fields:
//
//   life     own  ptr             kept    owner  the address its users reach
//   owner    1    the object      null    null   ptr
//   in_use   0    null            object  null   kept: a delete_ came while
//                                                 it was in use; freed with
//                                                 the last user, refused as a
//                                                 new argument
//   view     0    its address     null    held   ptr: at a fixed offset in its
//                                                 owner, which lives as long
//   element  0    null (or *)     null    held   found again from the owner
//                                                 at every use: an element of
//                                                 a container that moves or
//                                                 frees it, or lies in one;
//                                                 or a view in another
//                                                 runtime's object (*), which
//                                                 this layer's delete_ may
//                                                 free; null once gone
//   unowned  0    object or null  null    null   ptr (null once deleted)
//
// An element of a container keeps ptr null because another runtime reads ptr
// as the object's address: there it is a null reference, never an old
// address. (*) A view in another runtime's object keeps its address in ptr
// for that runtime's functions, as that runtime's own views do; its `element`
// finds it again, from the owner's address read anew, for this layer's.
enum class Life
{
    owner,
    in_use,
    view,
    element,
    unowned,
};

// (The address functions below are in line: they are on the path of every
// call and every step of an iterator.)
__attribute__((always_inline)) inline Life life_of(const PointerObject* p)
{
    if (p->owner)
    {
        return p->ptr && !p->element ? Life::view : Life::element;
    }
    if (p->kept)
    {
        return Life::in_use;
    }
    return (p->own & SWIG_POINTER_OWN) && p->ptr ? Life::owner : Life::unowned;
}

inline PointerObject* as_pointer(PyObject* obj)
{
    return reinterpret_cast<PointerObject*>(obj);
}

// -- the type, shared ---------------------------------------------------------------

struct PointerTypeState
{
    PyTypeObject* type = nullptr;

    bool make();
};

inline PyTypeObject*& pointer_type_slot()
{
    static PyTypeObject* type = nullptr;
    return type;
}

inline PyTypeObject* pointer_type()
{
    return pointer_type_slot();
}

// Whether a pointer object is one of this layer's: known by its type's
// identity, never by a name or a text.
inline bool is_ours(PyObject* obj)
{
    return Py_TYPE(obj) == pointer_type();
}

// The pointer type of another SWIG runtime (the Fast DDS binding's), which
// SWIG knows by its name: taken only where Python code cannot have made or
// renamed it, a type that is immutable (SWIG 4.0's is a static type, a later
// SWIG's an immutable heap type; a heap type of the standard library may be
// renamed), and only of SWIG's layout: not a subclass, of fixed size, with
// room for SWIG's fields.
inline bool is_foreign_pointer_type(PyTypeObject* type)
{
    return (type->tp_flags & Py_TPFLAGS_IMMUTABLETYPE) && std::strcmp(type->tp_name, "SwigPyObject") == 0
        && (!type->tp_base || type->tp_base == &PyBaseObject_Type) && type->tp_itemsize == 0
        && type->tp_basicsize >= static_cast<Py_ssize_t>(sizeof(SwigPyObject));
}

// Whether `type` is a pointer type: ours, or another runtime's.
inline bool is_pointer_type(PyTypeObject* type)
{
    return type == pointer_type() || is_foreign_pointer_type(type);
}

// Whether `type` is a class of a -builtin module, or a Python subclass of
// one: its objects are that runtime's pointer objects themselves, of SWIG's
// layout, since their layout extends that of a base on the line of bases
// that decides it, which is that runtime's pointer type. Known by that base
// only, never by a name or an attribute of the class.
inline bool is_builtin_class(PyTypeObject* type)
{
    for (PyTypeObject* base = type->tp_base; base; base = base->tp_base)
    {
        if (is_foreign_pointer_type(base))
        {
            return true;
        }
    }
    return false;
}

// The next link of the chain of a pointer object: only a pointer object,
// whatever another runtime let be appended.
inline PyObject* next_link(PyObject* pobj)
{
    PyObject* next = reinterpret_cast<SwigPyObject*>(pobj)->next;
    return next && is_pointer_type(Py_TYPE(next)) ? next : nullptr;
}

// -- addresses ----------------------------------------------------------------------

// The address of anything but an element.
__attribute__((always_inline)) inline void* fixed_address(const PointerObject* p)
{
    return life_of(p) == Life::in_use ? p->kept : p->ptr;
}

// An element's address, found again from the first link of its chain of
// owners that is not an element, inwards (an element of a view of an element
// of ...); null once it is gone. That link may be another runtime's pointer
// object, whose address is read anew.
inline void* address_of_element(PointerObject* p)
{
    PointerObject* chain[max_chain];
    int depth = 0;
    PyObject* v = reinterpret_cast<PyObject*>(p);
    for (; is_ours(v) && life_of(as_pointer(v)) == Life::element; v = as_pointer(v)->owner)
    {
        if (depth == max_chain)
        {
            return nullptr;
        }
        chain[depth++] = as_pointer(v);
    }
    char* base = static_cast<char*>(is_ours(v) ? fixed_address(as_pointer(v))
                                               : reinterpret_cast<SwigPyObject*>(v)->ptr);
    while (base && depth > 0)
    {
        PointerObject* link = chain[--depth];
        base = link->element ? static_cast<char*>(link->element(base, link->index)) : base + link->offset;
    }
    return base;
}

// The `element` of a view in another runtime's object: its offset from the
// owner, carried as its index.
inline void* at_offset(void* owner, size_t offset)
{
    return static_cast<char*>(owner) + static_cast<std::ptrdiff_t>(offset);
}

// The address that a pointer object stands for now, for the calls and views
// that already hold it.
__attribute__((always_inline)) inline void* address_of(PyObject* obj)
{
    if (!is_ours(obj))
    {
        return reinterpret_cast<SwigPyObject*>(obj)->ptr;
    }
    PointerObject* p = as_pointer(obj);
    switch (life_of(p))
    {
    case Life::element:
        return address_of_element(p);
    case Life::in_use:
        return p->kept;
    default:
        return p->ptr;
    }
}

// The address of an argument's object as a wrapper is given it: an owner
// deleted while in use is refused at once.
__attribute__((always_inline)) inline void* current_address(PyObject* obj)
{
    if (!is_ours(obj))
    {
        return reinterpret_cast<SwigPyObject*>(obj)->ptr;
    }
    PointerObject* p = as_pointer(obj);
    switch (life_of(p))
    {
    case Life::element:
        return address_of_element(p);
    case Life::in_use:
        return nullptr;
    default:
        return p->ptr;
    }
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

// -- users ----------------------------------------------------------------------------

inline void add_user(PyObject* obj)
{
    Py_INCREF(obj);
    if (is_ours(obj))
    {
        ++as_pointer(obj)->users;
    }
}

// The last user of an owner deleted while in use frees it.
inline void remove_user(PyObject* obj)
{
    if (is_ours(obj))
    {
        PointerObject* p = as_pointer(obj);
        if (--p->users == 0 && life_of(p) == Life::in_use)
        {
            void* kept = p->kept;
            p->kept = nullptr;
            p->deleter(kept);
        }
    }
    Py_DECREF(obj);
}

// -- freeing ---------------------------------------------------------------------------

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

// A new pointer object of ours.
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

// -- the Python type ------------------------------------------------------------------

// SWIG's docstring: the type is known by its identity, never by this text.
constexpr const char* pointer_doc = "Swig object carries a C/C++ instance pointer";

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
    const Life life = life_of(p);
    if (life == Life::view || life == Life::element)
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

// The record of this layer's last registration for `ty` (registration.i).
inline SwigPyClientData* own_record(swig_type_info* ty);

// Frees an owned object when its wrapper is collected. An object that a
// function of the layer made carries its type's own delete, which frees it
// whatever record is on its type (one of a class without a
// "__swig_destroy__", a -builtin module's, or none). One whose ownership was
// taken by hand is freed only by the "__swig_destroy__" of this layer's
// registration for its type, when that is one of this layer's delete_
// functions, which neither keep nor count the object they are given (the
// record on the type may be another runtime's, whose "__swig_destroy__"
// nothing vouches for); otherwise it is left alone, as SWIG leaves it.
inline void destroy_owned(PointerObject* self)
{
    if (self->deleter)
    {
        self->deleter(self->ptr);
        return;
    }
    swig_type_info* ty = self->ty;
    SwigPyClientData* data = ty ? own_record(ty) : nullptr;
    PyObject* destroy = data && !data->delargs ? data->destroy : nullptr;
    if (!destroy)
    {
        const char* name = SWIG_TypePrettyName(ty);
        printf("swig/python detected a memory leak of type '%s', no destructor found.\n", name ? name : "unknown");
        return;
    }
    PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    Py_INCREF(destroy);
    // Given the dying object, as SWIG's own runtime gives it: a delete_
    // revives such an object for its call (lookup.i, take_for_delete).
    PyObject* result = PyCFunction_GET_FUNCTION(destroy)(PyCFunction_GET_SELF(destroy), reinterpret_cast<PyObject*>(self));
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
    if (life_of(self) == Life::owner)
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
    // A long chain is let go link by link, not by recursion, also where it
    // passes through links of another runtime (of SWIG's layout), whose
    // deallocation would let go the rest by recursion.
    while (next && Py_REFCNT(next) == 1 && is_pointer_type(Py_TYPE(next)))
    {
        SwigPyObject* link = reinterpret_cast<SwigPyObject*>(next);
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

inline bool PointerTypeState::make()
{
    type = new_pointer_type();
    return type;
}

inline bool start_pointer_type()
{
    PointerTypeState* state = shared<PointerTypeState>("zandrel_binding.pointer_type.4");
    if (!state)
    {
        return false;
    }
    pointer_type_slot() = state->type;
    return true;
}

} // namespace zandrel_binding
%}

%init %{
  if (!zandrel_binding::start_pointer_type()) {
    return NULL;
  }
%}
