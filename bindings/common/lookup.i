// Finding the pointer object of an argument, holding it for the call, and
// resolving its address after the call's conversions.
//
// A wrapped argument is found in two steps. Its conversion (SWIG's "in"
// phase, where Python code may run: a "this" property, a sequence's
// __getitem__, a collection that frees objects) finds its pointer object and
// holds it, with no allocation: a reference and a count in the pointer
// object. Only after the last conversion of the call ("check" phase) are the
// addresses resolved, so no address is taken before Python code that could
// move or free what it points to; the held objects are let go when the
// wrapper returns. Every dictionary and link that a look-up reads is held
// across the Python code it may run; a circular or endless chain is refused,
// never walked for ever.

%{
namespace zandrel_binding {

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

// The "this" of `obj` (held), null with no error when it has none. An
// instance's own dictionary is all there is of it (its class's attributes
// are not looked at), else its attribute "this". Python code may run: the
// __eq__ of a key in the dictionary, a collection while the dictionary is
// made, a property or __getattr__. The dictionary is held across it, as
// Python's own attribute look-up holds it, and the caller holds `obj`.
inline PyObject* this_of(PyObject* obj)
{
    PyObject* attribute = nullptr;
    if (PyObject** dictptr = _PyObject_GetDictPtr(obj))
    {
        if (PyObject* dict = *dictptr)
        {
            Py_INCREF(dict);
            attribute = PyDict_GetItemWithError(dict, this_name_slot());
            Py_XINCREF(attribute);
            Py_DECREF(dict);
        }
    }
    else if (_PyObject_LookupAttr(obj, this_name_slot(), &attribute) < 0)
    {
        attribute = nullptr;
    }
    return attribute;
}

// `obj` (held by the caller), held, when it is an object of a -builtin
// module's class, else null. (Out of line: asked only where the look-up of a
// "this" found no pointer object.)
__attribute__((noinline, cold)) inline PyObject* builtin_object(PyObject* obj)
{
    if (!is_builtin_class(Py_TYPE(obj)))
    {
        return nullptr;
    }
    Py_INCREF(obj);
    return obj;
}

// The pointer object that the "this" of `obj` (held by the caller) leads
// to, held, or null. Every link is held while the next is looked up, and
// let go before that one is checked: a "this" that only the look-up holds
// was made afresh for it, or dropped by the code the look-up ran, and is
// refused. An error in the look-up is a failed conversion. With `Builtin`,
// an object of a -builtin module's class whose "this" leads to no pointer
// object is the pointer object itself (its "this" gives itself, and its
// dictionary has none); that is asked only there, so that our objects and
// proxies are found as fast as before.
template<bool Builtin = true>
inline PyObject* follow_this(PyObject* obj)
{
    PyTypeObject* type = Py_TYPE(obj);
    if (!type->tp_dictoffset && is_foreign_pointer_type(type))
    {
        Py_INCREF(obj);
        return obj;
    }
    PyObject* link = this_of(obj);
    for (int depth = 1; link && depth < max_chain; ++depth)
    {
        if (Py_REFCNT(link) == 1)
        {
            break;
        }
        type = Py_TYPE(link);
        if (type == pointer_type() || (!type->tp_dictoffset && is_foreign_pointer_type(type)))
        {
            return link;
        }
        PyObject* next = this_of(link);
        Py_DECREF(link);
        link = next;
    }
    PyErr_Clear();
    Py_XDECREF(link);
    return Builtin ? builtin_object(obj) : nullptr;
}

// The pointer object of `obj` (held by the caller): `obj` itself, or what
// its "this" leads to; held.
inline Ref pointer_of(PyObject* obj)
{
    if (Py_TYPE(obj) == pointer_type())
    {
        Py_INCREF(obj);
        return Ref(obj);
    }
    return Ref(follow_this(obj));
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

// (In line: it is on the path of every call.)
__attribute__((always_inline)) inline bool match(PyObject* pobj, swig_type_info* ty, Match& found)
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

    __attribute__((always_inline)) void* resolve()
    {
        if (object)
        {
            raw = address_of(object);
            address = cast_address(raw, cast);
        }
        return address;
    }
};

// What a test of an argument asks besides its type.
enum Fit : unsigned
{
    fit_type = 0,
    // its address is not null (a deleted object does not fit)
    fit_live = 1,
    // None fits
    fit_none = 2,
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

// The same test without holding anything: the object is of type `ty`, with
// what `fit` asks besides.
inline bool fits(PyObject* obj, swig_type_info* ty, unsigned fit)
{
    if (obj == Py_None)
    {
        return fit & fit_none;
    }
    Ref pobj = pointer_of(obj);
    Match found;
    return pobj.get() && match(pobj.get(), ty, found) && (!(fit & fit_live) || current_address(found.object));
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

// What a delete_ does with its argument.
enum class Deletion
{
    // free the address now
    free,
    // nothing: None, a view, an unowned object, one deleted before, or one
    // in use, freed with its last user
    leave,
    // an object of another type
    refuse,
};

// A delete_ frees only what its wrapper owns, once; an object in use is freed
// with its last user. Sets `address` to what is to be freed now.
inline Deletion take_for_delete(PyObject* obj, swig_type_info* ty, void (*deleter)(void*), void*& address)
{
    address = nullptr;
    if (!obj || obj == Py_None)
    {
        return Deletion::leave;
    }
    // SWIG's own runtime calls the delete_ of the class registered for a type
    // from the deallocation of its pointer objects, with the object whose
    // count is already zero: alive again for the call, as Python revives an
    // object for its finaliser, so that the references taken here do not
    // deallocate it a second time.
    struct Revived
    {
        PyObject* obj;
        bool dying;
        explicit Revived(PyObject* o)
            : obj(o)
            , dying(Py_REFCNT(o) == 0)
        {
            if (dying)
            {
                Py_SET_REFCNT(obj, 1);
            }
        }
        ~Revived()
        {
            if (dying)
            {
                Py_SET_REFCNT(obj, Py_REFCNT(obj) - 1);
            }
        }
    } revived(obj);
    Ref pobj = pointer_of(obj);
    Match found;
    if (!pobj.get() || !match(pobj.get(), ty, found))
    {
        return Deletion::refuse;
    }
    SwigPyObject* sobj = reinterpret_cast<SwigPyObject*>(found.object);
    if (is_ours(found.object))
    {
        PointerObject* p = as_pointer(found.object);
        if (life_of(p) != Life::owner)
        {
            return Deletion::leave;
        }
        p->own = 0;
        if (p->users > 0)
        {
            // In use: kept for its users (the layer's conversions keep the
            // address; single inheritance).
            p->kept = p->ptr;
            p->deleter = deleter;
            p->ptr = nullptr;
            return Deletion::leave;
        }
    }
    else if (!sobj->ptr || !(sobj->own & SWIG_POINTER_OWN))
    {
        return Deletion::leave;
    }
    address = cast_address(sobj->ptr, found.cast);
    sobj->own = 0;
    // Every later use of the wrapper is a null reference, not a use after free.
    sobj->ptr = nullptr;
    return Deletion::free;
}

} // namespace zandrel_binding

// SWIG's own conversions and look-up, in the wrappers and container code.
#undef SWIG_ConvertPtr
#define SWIG_ConvertPtr(obj, pptr, type, flags) zandrel_binding::convert_now(obj, pptr, type, flags, 0)
#undef SWIG_ConvertPtrAndOwn
#define SWIG_ConvertPtrAndOwn(obj, pptr, type, flags, own) zandrel_binding::convert_now(obj, pptr, type, flags, own)
#define SWIG_Python_GetSwigThis(obj) zandrel_binding::swig_this(obj)
%}

// The attribute name "this" is interned, so that every module's look-up
// matches the key of every instance dictionary by identity.
%init %{
  PyUnicode_InternInPlace(&Swig_This_global);
  zandrel_binding::this_name_slot() = SWIG_This();
%}
