// Strings: a str argument as UTF-8 with every character (None is a null
// reference), converted without a copy for the overload test and into its
// place for a vector element; a std::string result as a str, never as a
// pointer into its owner. The fragments are defined before SWIG's string
// library, whose definitions of the same fragments are then ignored.

%{
#include <climits>
#include <string>

namespace zandrel_binding {

// Strings are made in place: no allocation for the object, none at all for
// a short one.
template<>
struct Value<std::string>
{
    std::string value;
    bool set = false;

    int convert(PyObject* obj, int (*)(PyObject*, std::string**));

    bool none() const
    {
        return !set;
    }

    std::string* resolve()
    {
        return set ? &value : nullptr;
    }
};

// Reads a str as UTF-8 without copying it: SWIG_TypeError for anything else
// (a str that cannot be encoded included), SWIG_MemoryError with MemoryError
// set when its UTF-8 form cannot be made.
inline int utf8_of(PyObject* obj, const char** data, Py_ssize_t* size)
{
    if (!PyUnicode_Check(obj))
    {
        return SWIG_TypeError;
    }
    *data = PyUnicode_AsUTF8AndSize(obj, size);
    if (*data)
    {
        return SWIG_OK;
    }
    if (PyErr_ExceptionMatches(PyExc_MemoryError))
    {
        return SWIG_MemoryError;
    }
    PyErr_Clear();
    return SWIG_TypeError;
}

// A str stored in `out` (when given) as UTF-8: SWIG_OK, or the error code
// of utf8_of, or SWIG_MemoryError with MemoryError set when the copy cannot
// be made.
inline int string_from_python(PyObject* obj, std::string* out)
{
    const char* data = nullptr;
    Py_ssize_t size = 0;
    const int res = utf8_of(obj, &data, &size);
    if (!SWIG_IsOK(res) || !out)
    {
        return res;
    }
    try
    {
        out->assign(data, static_cast<size_t>(size));
    }
    catch (const std::exception&)
    {
        PyErr_NoMemory();
        return SWIG_MemoryError;
    }
    return SWIG_OK;
}

inline int Value<std::string>::convert(PyObject* obj, int (*)(PyObject*, std::string**))
{
    if (obj == Py_None)
    {
        return SWIG_OK;
    }
    const int res = string_from_python(obj, &value);
    if (!SWIG_IsOK(res))
    {
        return res;
    }
    set = true;
    return SWIG_NEWOBJ;
}

} // namespace zandrel_binding
%}

// Strings: a str, as UTF-8 with every character, or None (a null reference).
// No wrapped pointer is taken for a string. Defined before std_string.i,
// whose definition of the same fragment is then ignored.
%fragment(SWIG_AsPtr_frag(std::string), "header") {
SWIGINTERN int SWIG_AsPtr_std_string(PyObject* obj, std::string** val)
{
    if (obj == Py_None)
    {
        if (val)
        {
            *val = 0;
        }
        return SWIG_OLDOBJ;
    }
    if (!val)
    {
        return zandrel_binding::string_from_python(obj, 0);
    }
    *val = new (std::nothrow) std::string();
    if (!*val)
    {
        PyErr_NoMemory();
        return SWIG_MemoryError;
    }
    const int res = zandrel_binding::string_from_python(obj, *val);
    if (!SWIG_IsOK(res))
    {
        delete *val;
        *val = 0;
        return res;
    }
    return SWIG_NEWOBJ;
}
}

// A str given as an element (of a vector of strings): copied into its place.
%fragment(SWIG_AsVal_frag(std::string), "header", fragment=SWIG_AsPtr_frag(std::string)) {
SWIGINTERN int SWIG_AsVal_std_string(PyObject* obj, std::string* val)
{
    return zandrel_binding::string_from_python(obj, val);
}
}

// Every std::string that reaches Python (field getters, vector elements,
// iterators) is decoded here. Stock SWIG hands out a bare char pointer into
// the string when it is longer than INT_MAX; that pointer dangles as soon as
// the string changes, so refuse instead.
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

%include <std_string.i>

// As results: a getter fails cleanly when the string cannot be converted; a
// str is a copy, not a view.
%typemap(out, noblock=1, fragment=SWIG_From_frag(std::string)) std::string {
  $result = SWIG_From_std_string($1);
  if (!$result) ZANDREL_RESULT_FAIL
}
%typemap(out, noblock=1, fragment=SWIG_From_frag(std::string)) std::string const & {
  $result = SWIG_From_std_string(*$1);
  if (!$result) ZANDREL_RESULT_FAIL
}
