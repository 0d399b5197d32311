// Registered proxy classes: the records of <Type>_swigregister, the
// instances of a registered class, and _swiginit.
//
// A registered class is not trusted: its "__swig_destroy__" is called (as a
// C function) only when it is one of this layer's delete_ functions, and an
// instance is made only through a real type's tp_new or a "__new__" of a
// class that is not a type; that "__new__" may fail or run any code. A
// registration replaces the record of the last one wherever SWIG put it, and
// frees it with what it holds of its class. A record that cannot make
// instances (a -builtin module's, or one whose class has no readable
// "__new__") is never read as if it could; a -builtin module's stays on its
// types, whose objects its runtime makes from it.

%{
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace zandrel_binding {

struct Registrations
{
    // The record that a registration of this layer put on each type.
    std::unordered_map<swig_type_info*, SwigPyClientData*> records;
    // The modules of this layer: their delete_ functions may be given a
    // pointer object that is being destroyed.
    std::vector<PyObject*> modules;
    // The "newraw" of every record of a class: SWIG 4.0's runtime makes an
    // instance from a record without one through the class's tp_new and then
    // clears the class's valid version tag, which makes PyType_Modified skip
    // it, so a method replaced later stays in the specialised call sites.
    PyObject* maker = nullptr;

    bool make();
};

inline Registrations*& registrations_slot()
{
    static Registrations* state = nullptr;
    return state;
}

inline Registrations& registrations()
{
    return *registrations_slot();
}

// An instance of the class `type`, made as SWIG makes one: through its
// tp_new, without its initialiser.
inline PyObject* new_instance(PyObject* type)
{
    static PyObject* no_arguments = PyTuple_New(0);
    PyTypeObject* klass = reinterpret_cast<PyTypeObject*>(type);
    if (!PyType_Check(type) || !klass->tp_new)
    {
        PyErr_SetString(PyExc_TypeError, "the class registered for the type cannot make instances");
        return nullptr;
    }
    return no_arguments ? klass->tp_new(klass, no_arguments, nullptr) : nullptr;
}

// The maker: called by another runtime with the record's newargs, (class,).
inline PyObject* make_instance(PyObject*, PyObject* args)
{
    if (!PyTuple_Check(args) || PyTuple_GET_SIZE(args) != 1)
    {
        PyErr_SetString(PyExc_TypeError, "the class registered for the type cannot make instances");
        return nullptr;
    }
    // (The class is held by the record, which the caller holds.)
    Ref klass(Py_NewRef(PyTuple_GET_ITEM(args, 0)));
    return new_instance(klass.get());
}

inline bool Registrations::make()
{
    static PyMethodDef definition = {"make_instance", make_instance, METH_VARARGS, nullptr};
    maker = PyCFunction_NewEx(&definition, nullptr, nullptr);
    return maker;
}

inline void free_client_data(SwigPyClientData* data);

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
        data->newraw = Py_NewRef(registrations().maker);
        data->newargs = PyTuple_Pack(1, klass);
        if (!data->newargs)
        {
            free_client_data(data);
            return nullptr;
        }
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
        for (PyObject* ours : registrations().modules)
        {
            if (module == ours && name && std::strncmp(name, "delete_", 7) == 0)
            {
                data->delargs = 0;
            }
        }
    }
    return data;
}

// (Only for objects whose ownership was taken by hand.)
inline SwigPyClientData* own_record(swig_type_info* ty)
{
    const auto& records = registrations().records;
    auto it = records.find(ty);
    if (it != records.end())
    {
        return it->second;
    }
    // A type equal to a registered one carries its record.
    for (const auto& record : records)
    {
        if (record.second == ty->clientdata)
        {
            return record.second;
        }
    }
    return nullptr;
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

// Whether `data`, a record of any runtime, is a -builtin module's: the
// Python type of its objects, which that runtime makes from the record, its
// constructors included, and no class.
inline bool is_builtin_record(const SwigPyClientData* data)
{
    return data && data->pytype;
}

// Whether an instance can be made from `data`, a record of any runtime, as
// proxy_instance makes it (the fields that it reads are set).
inline bool makes_instances(const SwigPyClientData* data)
{
    if (data->newraw == registrations().maker)
    {
        return true;
    }
    if (!data->newargs)
    {
        return false;
    }
    return data->newraw ? PyTuple_Check(data->newargs) : PyType_Check(data->newargs);
}

// Puts `data` on `ty` and, as SWIG does, on the types equal to it (casts
// without a conversion) that have no record or carry `replaced`. The record
// is this layer's to free: "owndata" would have the capsule of a runtime
// module that SWIG's own runtime made free what it holds too, at exit. A
// -builtin module's record stays where it is: without it that module's
// constructors would make objects with no address.
inline void install_client_data(swig_type_info* ty, SwigPyClientData* data, SwigPyClientData* replaced)
{
    if (!is_builtin_record(static_cast<SwigPyClientData*>(ty->clientdata)))
    {
        ty->clientdata = data;
        ty->owndata = 0;
    }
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
        SwigPyClientData*& recorded = registrations().records[ty];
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

// Whether `inst` is a class, which is refused as an instance (TypeError):
// its dictionary is its type's, which Python caches, and an entry written
// there behind the cache would be read after it is freed.
inline bool refused_class(PyObject* inst)
{
    if (!PyType_Check(inst))
    {
        return false;
    }
    PyErr_SetString(PyExc_TypeError, "a class cannot hold a pointer object as an instance does");
    return true;
}

// Stores `pobj` under "this" of the proxy instance `inst`.
inline int set_this(PyObject* inst, PyObject* pobj)
{
    return refused_class(inst) ? -1 : store_attribute(inst, this_name_slot(), pobj);
}

// A new instance of the proxy class registered for the type, without running
// its initialiser, holding `pobj`. The class's own __new__ may run and fail;
// its error is the result. `data` is a record of any runtime that
// makes_instances.
inline PyObject* proxy_instance(SwigPyClientData* data, PyObject* pobj)
{
    // The code that runs may register another class, which frees this
    // record: what the call uses is held.
    PyObject* inst = nullptr;
    if (data->newraw == registrations().maker)
    {
        // One of ours, of a class.
        Ref klass(Py_NewRef(data->klass));
        inst = new_instance(klass.get());
    }
    else if (data->newraw)
    {
        Ref function(Py_NewRef(data->newraw));
        Ref arguments(Py_NewRef(data->newargs));
        inst = PyObject_Call(function.get(), arguments.get(), nullptr);
    }
    else
    {
        Ref klass(Py_NewRef(data->newargs));
        inst = new_instance(klass.get());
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

// SWIG's swiginit: attaches the pointer object made by new_ to the proxy
// instance, chained behind the one it has.
inline PyObject* init_shadow_instance(PyObject* args)
{
    PyObject* obj[2];
    if (!SWIG_Python_UnpackTuple(args, "swiginit", 2, 2, obj))
    {
        return nullptr;
    }
    if (refused_class(obj[0]))
    {
        return nullptr;
    }
    // A -builtin module's object is no pointer object here: the new one is
    // stored under its "this", not chained behind it, as that runtime never
    // lets go of such a chain.
    Ref held(Py_TYPE(obj[0]) == pointer_type() ? Py_NewRef(obj[0]) : follow_this<false>(obj[0]));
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

// At start-up: this module joins the registrations of the process.
inline bool start_registrations(PyObject* module)
{
    Registrations* state = shared<Registrations>("zandrel_binding.registrations.4");
    if (!state)
    {
        return false;
    }
    registrations_slot() = state;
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

#undef SWIG_NewClientData
#define SWIG_NewClientData(obj) zandrel_binding::new_client_data(obj)
// (A statement in the registration functions, which then raise the error.)
// A sub-interpreter is refused before the class is read or a record touched.
#define SWIG_TypeNewClientData(ty, data) \
    if (!zandrel_binding::in_main_interpreter() || !zandrel_binding::set_client_data(ty, data)) return NULL
#define SWIG_Python_InitShadowInstance(args) \
    (zandrel_binding::in_main_interpreter() ? zandrel_binding::init_shadow_instance(args) : nullptr)
%}

%init %{
  if (!zandrel_binding::start_registrations(m)) {
    return NULL;
  }
%}
