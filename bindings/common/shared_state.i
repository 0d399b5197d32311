// What every module of the process shares: the layer's own state, and
// SWIG's table of types.
//
// The layer keeps its state in the interpreter's own dictionary, which no
// Python code reaches: SWIG's runtime module ("swig_runtime_data4") is an
// ordinary module that a program may replace, give a __getattr__ or drop.
// Every module of the process finds the same state, and so one pointer type.
// A module publishes its types in SWIG's runtime module holding that module
// across what may run Python code, in a capsule that frees nothing when the
// module goes (SWIG's would free the records of registered classes, which
// objects still use, and the interned "this").

%{
#include <new>

namespace zandrel_binding {

// The `State` shared under `key`, made by the first module that asks for it
// (State::make tells whether it could be made), or null with the error set.
// Never freed: every module keeps its address, and a finaliser may use it
// while the interpreter shuts down. The key names the state's layout, so
// that a build of another layout never takes it.
template<class State>
State* shared(const char* key)
{
    PyObject* dict = PyInterpreterState_GetDict(PyInterpreterState_Get());
    if (!dict)
    {
        PyErr_NoMemory();
        return nullptr;
    }
    if (PyObject* capsule = PyDict_GetItemString(dict, key))
    {
        return static_cast<State*>(PyCapsule_GetPointer(capsule, key));
    }
    State* state = new (std::nothrow) State();
    if (!state || !state->make())
    {
        delete state;
        if (!PyErr_Occurred())
        {
            PyErr_NoMemory();
        }
        return nullptr;
    }
    PyObject* capsule = PyCapsule_New(state, key, nullptr);
    if (!capsule || PyDict_SetItemString(dict, key, capsule) != 0)
    {
        Py_XDECREF(capsule);
        delete state;
        return nullptr;
    }
    Py_DECREF(capsule);
    return state;
}

// The modules are single-phase and keep process-wide records (SWIG's type
// records, the classes registered on them): a sub-interpreter that imported
// one would replace the main interpreter's classes there, and leave them
// dead when it ends. So a module is imported in the main interpreter only,
// and refused before anything of SWIG's initialisation runs: that would join
// the sub-interpreter's table of types and mark this module's types
// initialised, so that the main interpreter's import would no longer merge
// them with the other modules'. A sub-interpreter that imports a module the
// main interpreter has gets a copy of its dictionary and no initialisation:
// there the registration functions refuse.
__attribute__((noinline, cold)) inline bool refuse_sub_interpreter()
{
    PyErr_SetString(PyExc_ImportError,
            SWIG_name " cannot be imported in a sub-interpreter: its types are shared by the whole process");
    return false;
}

// (On the path of every _swiginit, that is of every object a class makes.)
__attribute__((always_inline)) inline bool in_main_interpreter()
{
    return PyInterpreterState_Get() == PyInterpreterState_Main() || refuse_sub_interpreter();
}

// SWIG_Python_SetModule: publishes this module's table of types.
inline void set_module(swig_module_info* table)
{
    PyObject* runtime = PyImport_AddModule("swig_runtime_data" SWIG_RUNTIME_VERSION);
    Py_XINCREF(runtime);
    PyObject* capsule = PyCapsule_New(table, SWIGPY_CAPSULE_NAME, nullptr);
    if (!runtime || !capsule
            || PyModule_AddObject(runtime, "type_pointer_capsule" SWIG_TYPE_TABLE_NAME, capsule) != 0)
    {
        Py_XDECREF(capsule);
        PyErr_Clear();
    }
    Py_XDECREF(runtime);
}

} // namespace zandrel_binding

#undef SWIG_SetModule
#define SWIG_SetModule(clientdata, pointer) zandrel_binding::set_module(pointer)

// The module's entry point: SWIG's initialisation, renamed, runs in the main
// interpreter only.
extern "C" PyObject* zandrel_swig_init(void);
extern "C" SWIGEXPORT PyObject* SWIG_init(void)
{
    return zandrel_binding::in_main_interpreter() ? zandrel_swig_init() : nullptr;
}
#undef SWIG_init
#define SWIG_init zandrel_swig_init
%}
