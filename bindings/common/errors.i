// Errors and out of memory: no C++ exception leaves a wrapper.
//
// One mapping of C++ exceptions to Python's serves every wrapper of the
// modules and of the Fast DDS binding stand-in:
//
//   C++                            Python
//   std::bad_alloc                 MemoryError
//   std::length_error              MemoryError (a size no container holds,
//                                  as Python's own containers report it)
//   std::out_of_range              IndexError
//   std::invalid_argument          ValueError
//   zandrel_binding::type_error    TypeError
//   any other exception            RuntimeError
//
// Out of memory leaves a wrapper at once, also one whose other failures give
// NotImplemented (the comparisons and iterator arithmetic); every argument a
// wrapper converts is released by its destructor, so nothing is lost. The
// conversions of the layer report out of memory themselves (an overload test
// that runs out of memory lets its overload be chosen, whose conversion then
// reports it).

%{
#include <new>
#include <stdexcept>

namespace zandrel_binding {

// A C++ error that reaches Python as TypeError.
struct type_error : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Sets the Python exception of the C++ exception being handled; true for
// out of memory.
inline bool raise_current_exception()
{
    try
    {
        throw;
    }
    catch (const std::bad_alloc&)
    {
        PyErr_SetString(PyExc_MemoryError, "out of memory");
        return true;
    }
    catch (const std::length_error&)
    {
        PyErr_SetString(PyExc_MemoryError, "out of memory");
        return true;
    }
    catch (const std::out_of_range& e)
    {
        PyErr_SetString(PyExc_IndexError, e.what());
    }
    catch (const std::invalid_argument& e)
    {
        PyErr_SetString(PyExc_ValueError, e.what());
    }
    catch (const type_error& e)
    {
        PyErr_SetString(PyExc_TypeError, e.what());
    }
    catch (const std::exception& e)
    {
        PyErr_SetString(PyExc_RuntimeError, e.what());
    }
    catch (...)
    {
        PyErr_SetString(PyExc_RuntimeError, "unknown C++ exception");
    }
    return false;
}

} // namespace zandrel_binding

#define ZANDREL_OUT_OF_MEMORY { PyErr_SetString(PyExc_MemoryError, "out of memory"); return NULL; }
// A result that could not be made: out of memory leaves at once.
#define ZANDREL_RESULT_FAIL { if (PyErr_Occurred() && PyErr_ExceptionMatches(PyExc_MemoryError)) return NULL; SWIG_fail; }
#define ZANDREL_CATCH catch (...) { if (zandrel_binding::raise_current_exception()) return NULL; SWIG_fail; }
%}

%exception {
    try
    {
        $action
    }
    ZANDREL_CATCH
}
