// Argument conversion and the per-call guard.
//
// A wrapped argument is converted in two steps. Its conversion (SWIG's "in"
// phase, where Python code may run: a "this" property, a sequence's
// __getitem__, a collection that frees objects) finds its pointer object and
// holds it, with no allocation: a reference and a count in the pointer
// object. Only after the last conversion of the call ("check" phase) are the
// addresses resolved, so no address is taken before Python code that could
// move or free what it points to; the held objects are let go when the
// wrapper returns.

%{
namespace zandrel_binding {

// The type record of a bound class T, or null; defined with the container
// support (SWIG's traits).
template<class T>
swig_type_info* descriptor_of();

// A value argument that is either a wrapped object (held, resolved with the
// call's other addresses) or made from a Python object for this call.
template<class T>
struct Value
{
    Held held;
    T* made = nullptr;

    Value() = default;
    Value(const Value&) = delete;
    Value& operator=(const Value&) = delete;

    ~Value()
    {
        delete made;
    }

    // `asptr` converts a Python object that is not a wrapped one.
    int convert(PyObject* obj, int (*asptr)(PyObject*, T**))
    {
        if (obj == Py_None)
        {
            return SWIG_OK;
        }
        if (swig_type_info* ty = descriptor_of<T>())
        {
            if (Ref pobj = pointer_of(obj); pobj.get())
            {
                Match found;
                if (!match(pobj.get(), ty, found))
                {
                    return SWIG_TypeError;
                }
                held.hold(found);
                return SWIG_OLDOBJ;
            }
        }
        T* ptr = nullptr;
        const int res = asptr(obj, &ptr);
        if (!SWIG_IsOK(res))
        {
            return res;
        }
        if (ptr && !SWIG_IsNewObj(res))
        {
            return SWIG_TypeError;  // an address taken too early; every wrapped object is held above
        }
        made = ptr;
        return res;
    }

    bool none() const
    {
        return !held.object && !made;
    }

    T* resolve()
    {
        return made ? made : static_cast<T*>(held.resolve());
    }
};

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

// The result of an overload test: a test that runs out of memory lets the
// overload be chosen, and its conversion reports MemoryError.
inline int tested(int res)
{
    if (res == SWIG_MemoryError || (!SWIG_IsOK(res) && PyErr_Occurred()
            && PyErr_ExceptionMatches(PyExc_MemoryError)))
    {
        PyErr_Clear();
        return SWIG_OK;
    }
    if (!SWIG_IsOK(res))
    {
        PyErr_Clear();
    }
    return res;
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

// Value types converted by an AsPtr method (strings, vectors, arrays): a
// wrapped object is held and resolved with the call's other addresses; any
// other Python object is converted into a value that the call owns. SWIG's
// own version takes the address of a wrapped object at once. Redefined before
// the container and string libraries that use it.
#undef %ptr_in_typemap
%define %ptr_in_typemap(asptr_meth, frag, Type...)
  %typemap(in, fragment=frag, noblock=1) Type (zandrel_binding::Value< Type > value, int res = 0) {
    res = value.convert($input, [](PyObject* o, Type** p) { return asptr_meth(o, p); });
    if (!SWIG_IsOK(res) || value.none()) {
      %argument_fail((SWIG_IsOK(res) ? SWIG_TypeError : res), "$type", $symname, $argnum);
    }
  }
  %typemap(check, noblock=1, match="in") Type {
    {
      Type *resolved = value$argnum.resolve();
      if (!resolved) {
        %argument_fail(SWIG_TypeError, "$type", $symname, $argnum);
      }
      try {
        $1 = *resolved;
      } catch (const std::bad_alloc&) {
        ZANDREL_OUT_OF_MEMORY
      }
    }
  }
  %typemap(freearg) Type "";
  %typemap(in, fragment=frag, noblock=1) const Type & (zandrel_binding::Value< Type > value, int res = 0) {
    res = value.convert($input, [](PyObject* o, Type** p) { return asptr_meth(o, p); });
    if (!SWIG_IsOK(res)) {
      %argument_fail(res, "$type", $symname, $argnum);
    }
    if (value.none()) {
      %argument_nullref("$type", $symname, $argnum);
    }
  }
  %typemap(check, noblock=1, match="in") const Type & {
    $1 = value$argnum.resolve();
    if (!$1) {
      %argument_nullref("$type", $symname, $argnum);
    }
  }
  %typemap(freearg) const Type & "";
%enddef

#undef %ptr_typecheck_typemap
%define %ptr_typecheck_typemap(check, asptr_meth, frag, Type...)
%typemap(typecheck, noblock=1, precedence=check, fragment=frag) Type * {
  $1 = SWIG_CheckState(zandrel_binding::tested(asptr_meth($input, (Type**)(0))));
}
%typemap(typecheck, noblock=1, precedence=check, fragment=frag) Type, const Type& {
  $1 = SWIG_CheckState(zandrel_binding::tested(asptr_meth($input, (Type**)(0))));
}
%enddef

// -- the object a function works on ----------------------------------------------
//
// None, or a deleted object, is refused (ValueError, or no overload fits). A
// delete_ frees only what its wrapper owns, once, and an object still in use
// (by views, iterators or a call in progress) with its last user.
%typemap(in, noblock=1) SWIGTYPE *self (zandrel_binding::Held held, int res = 0),
                        SWIGTYPE const *self (zandrel_binding::Held held, int res = 0) {
  if ((($disown) & SWIG_POINTER_DISOWN) != 0) {
    held.address = zandrel_binding::take_for_delete($input, $descriptor, &zandrel_binding::destroy< $*ltype >, res);
    if (res == zandrel_binding::nothing_to_delete) {
      Py_RETURN_NONE;
    }
  } else {
    res = zandrel_binding::convert_held($input, $descriptor, held);
  }
  if (!SWIG_IsOK(res)) {
    %argument_fail(res, "$type", $symname, $argnum);
  }
  if ((($disown) & SWIG_POINTER_DISOWN) == 0 && !(held.object && zandrel_binding::current_address(held.object))) {
    %argument_nullref("$type", $symname, $argnum);
  }
}
%typemap(check, noblock=1, match="in") SWIGTYPE *self, SWIGTYPE const *self {
  $1 = %reinterpret_cast(held$argnum.resolve(), $ltype);
  if (!$1) {
    %argument_nullref("$type", $symname, $argnum);
  }
}
%typemap(typecheck, precedence=SWIG_TYPECHECK_POINTER, noblock=1) SWIGTYPE *self, SWIGTYPE const *self {
  $1 = zandrel_binding::fits($input, $descriptor, true, false);
}

// -- other wrapped arguments --------------------------------------------------------
%typemap(in, noblock=1) SWIGTYPE & (zandrel_binding::Held held, int res = 0),
                        const SWIGTYPE & (zandrel_binding::Held held, int res = 0),
                        SWIGTYPE && (zandrel_binding::Held held, int res = 0),
                        const SWIGTYPE && (zandrel_binding::Held held, int res = 0) {
  res = zandrel_binding::convert_held($input, $descriptor, held);
  if (!SWIG_IsOK(res)) {
    %argument_fail(res, "$type", $symname, $argnum);
  }
  if (!held.object) {
    %argument_nullref("$type", $symname, $argnum);
  }
}
%typemap(in, noblock=1) SWIGTYPE (zandrel_binding::Held held, int res = 0) {
  res = zandrel_binding::convert_held($input, $&descriptor, held);
  if (!SWIG_IsOK(res)) {
    %argument_fail(res, "$type", $symname, $argnum);
  }
  if (!held.object) {
    %argument_nullref("$type", $symname, $argnum);
  }
}
%typemap(check, noblock=1, match="in") SWIGTYPE &, const SWIGTYPE &, SWIGTYPE &&, const SWIGTYPE && {
  $1 = %reinterpret_cast(held$argnum.resolve(), $ltype);
  if (!$1) {
    %argument_nullref("$type", $symname, $argnum);
  }
}
%typemap(check, noblock=1, match="in") SWIGTYPE {
  {
    $&ltype resolved = %reinterpret_cast(held$argnum.resolve(), $&ltype);
    if (!resolved) {
      %argument_nullref("$type", $symname, $argnum);
    }
    try {
      $1 = *resolved;
    } catch (const std::bad_alloc&) {
      ZANDREL_OUT_OF_MEMORY
    }
  }
}
%typemap(in, noblock=1) SWIGTYPE * (zandrel_binding::Held held, int res = 0) {
  res = zandrel_binding::convert_held($input, $descriptor, held);
  if (!SWIG_IsOK(res)) {
    %argument_fail(res, "$type", $symname, $argnum);
  }
}
%typemap(check, noblock=1, match="in") SWIGTYPE * {
  $1 = %reinterpret_cast(held$argnum.resolve(), $ltype);
}
%typemap(freearg) SWIGTYPE *, SWIGTYPE &, const SWIGTYPE &, SWIGTYPE &&, const SWIGTYPE && "";

%typemap(typecheck, precedence=SWIG_TYPECHECK_POINTER, noblock=1) SWIGTYPE * {
  $1 = zandrel_binding::fits($input, $descriptor, false, true);
}
%typemap(typecheck, precedence=SWIG_TYPECHECK_POINTER, noblock=1) SWIGTYPE &, const SWIGTYPE &, SWIGTYPE &&,
                                                                  const SWIGTYPE && {
  $1 = zandrel_binding::fits($input, $descriptor, false, false);
}
%typemap(typecheck, precedence=SWIG_TYPECHECK_POINTER, noblock=1) SWIGTYPE {
  $1 = zandrel_binding::fits($input, $&descriptor, false, false);
}

// -- results ---------------------------------------------------------------------------
// A reference into the object a function works on is a view of it; an owned
// result that cannot be wrapped is freed; a result by value is copied
// without letting an exception out.
%typemap(out, noblock=1) SWIGTYPE &, SWIGTYPE && {
  $result = zandrel_binding::new_view(held1, %as_voidptr($1), $descriptor);
  if (!$result) ZANDREL_RESULT_FAIL
  zandrel_binding::keep_container($result, swig_obj[0]);
}
%typemap(out, noblock=1) SWIGTYPE * {
  $result = zandrel_binding::new_object($1, $descriptor, $owner | %newpointer_flags);
  if (!$result) ZANDREL_RESULT_FAIL
}
%typemap(out, noblock=1) SWIGTYPE {
  $result = zandrel_binding::new_copy(static_cast< const $1_ltype& >($1), $&descriptor);
  if (!$result) ZANDREL_RESULT_FAIL
}
