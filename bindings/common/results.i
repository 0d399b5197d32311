// The objects that a function returns: owners, copies, and views that keep
// their owner.
//
// An owned result that cannot be wrapped is freed; a result by value is
// copied without letting an exception out; a reference into the object a
// function works on is a view of it, which holds its owner and finds its
// place again at every use, and whose proxy keeps the owner's proxy.

%{
namespace zandrel_binding {

// The record that wraps `p` where the one on its type, `data`, is not to be
// used: this layer's own for the type, if it makes instances, else null.
inline SwigPyClientData* own_class_record(PointerObject* p, SwigPyClientData* data)
{
    if (SwigPyClientData* own = own_record(p->ty))
    {
        data = own;
    }
    return makes_instances(data) ? data : nullptr;
}

// The result object for the pointer object `p` (a new reference, consumed):
// the proxy instance when a class is registered for its type, else `p`.
// (In line: it is on the path of every result.)
__attribute__((always_inline)) inline PyObject* wrap(PointerObject* p, int flags)
{
    SwigPyClientData* data = p->ty ? static_cast<SwigPyClientData*>(p->ty->clientdata) : nullptr;
    if (!data || (flags & SWIG_POINTER_NOSHADOW))
    {
        return reinterpret_cast<PyObject*>(p);
    }
    // An element keeps no address for another runtime (pointer_type.i): it
    // is wrapped in the class of this layer's registration for its type,
    // whose functions find it, and not in a class that another runtime
    // registered since, whose functions would take its null address. So is
    // an object whose record cannot make instances (a -builtin module's);
    // with no class of this layer either, the pointer object is the result.
    if (life_of(p) == Life::element || !makes_instances(data))
    {
        data = own_class_record(p, data);
        if (!data)
        {
            return reinterpret_cast<PyObject*>(p);
        }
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
// resolved: at `offset` from it, or its element `index`, which `element`
// finds again (null once gone) in a container that moves or frees its
// elements. Such an element, and any view inside one, is an element: it
// keeps no address of its own. A view in another runtime's object (or in a
// view of one) is found again from that object's address at every use, as
// this layer's delete_ may free it; it keeps its address for that runtime,
// and is wrapped as an element is.
inline PyObject* new_view(const Held& owner, void* ptr, swig_type_info* ty,
        void* (*element)(void*, size_t) = nullptr, size_t index = 0)
{
    if (!ptr)
    {
        Py_RETURN_NONE;
    }
    if (!owner.object)
    {
        return new_pointer_object(ptr, ty, 0);
    }
    const PointerObject* ours = is_ours(owner.object) ? as_pointer(owner.object) : nullptr;
    const bool found_again = !ours || life_of(ours) == Life::element;
    const bool moves = element || (ours && found_again && !ours->ptr);
    const std::ptrdiff_t offset = static_cast<char*>(ptr) - static_cast<char*>(owner.raw);
    PointerObject* p = make_pointer(moves ? nullptr : ptr, ty, 0);
    if (!p)
    {
        return nullptr;
    }
    add_user(owner.object);
    p->owner = owner.object;
    p->element = element;
    p->index = index;
    p->offset = offset;
    if (found_again && !moves)
    {
        p->element = &at_offset;
        p->index = static_cast<size_t>(offset);
    }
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

// A view as a function's result; its proxy keeps `owner_argument`, what the
// function was given as the view's owner.
inline PyObject* view_result(const Held& owner, PyObject* owner_argument, void* ptr, swig_type_info* ty,
        void* (*element)(void*, size_t) = nullptr, size_t index = 0)
{
    PyObject* result = new_view(owner, ptr, ty, element, index);
    keep_container(result, owner_argument);
    return result;
}

} // namespace zandrel_binding

#undef SWIG_NewPointerObj
#define SWIG_NewPointerObj(ptr, type, flags) zandrel_binding::new_pointer_object(ptr, type, flags)
#undef SWIG_InternalNewPointerObj
#define SWIG_InternalNewPointerObj(ptr, type, flags) zandrel_binding::new_object(ptr, type, flags)
%}
