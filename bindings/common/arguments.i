// Argument conversion: the per-call guard, the object a function works on,
// and the contract that the result typemaps rely on.
//
// A wrapped argument is held from its conversion and its address resolved
// after the call's last conversion (see lookup.i). Value types converted by
// an AsPtr method (strings, vectors, arrays) take the same path for a
// wrapped object, and a value of the call's own for any other.

// SWIG's traits give the type record of a bound class.
%include <std_common.i>
%fragment("StdTraits");

%{
namespace zandrel_binding {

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
        if (swig_type_info* ty = swig::type_info<T>())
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

// The object a method works on, as the result typemaps use it: SWIG's
// argument 1, whose typemaps below hold its pointer object for the call in
// `held1` and resolve its address into `arg1`; `swig_obj[0]` is the Python
// object the caller gave. A result typemap of a method may rely on these.
#define ZANDREL_SELF_HELD held1
#define ZANDREL_SELF arg1
#define ZANDREL_SELF_ARGUMENT swig_obj[0]
%}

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
    switch (zandrel_binding::take_for_delete($input, $descriptor, &zandrel_binding::destroy< $*ltype >, held.address)) {
    case zandrel_binding::Deletion::leave:
      Py_RETURN_NONE;
    case zandrel_binding::Deletion::refuse:
      res = SWIG_TypeError;
      break;
    case zandrel_binding::Deletion::free:
      res = SWIG_OK;
      break;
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
  $1 = zandrel_binding::fits($input, $descriptor, zandrel_binding::fit_live);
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
  $1 = zandrel_binding::fits($input, $descriptor, zandrel_binding::fit_none);
}
%typemap(typecheck, precedence=SWIG_TYPECHECK_POINTER, noblock=1) SWIGTYPE &, const SWIGTYPE &, SWIGTYPE &&,
                                                                  const SWIGTYPE && {
  $1 = zandrel_binding::fits($input, $descriptor, zandrel_binding::fit_type);
}
%typemap(typecheck, precedence=SWIG_TYPECHECK_POINTER, noblock=1) SWIGTYPE {
  $1 = zandrel_binding::fits($input, $&descriptor, zandrel_binding::fit_type);
}

// -- results ---------------------------------------------------------------------------
// A reference into the object a function works on is a view of it; an owned
// result that cannot be wrapped is freed; a result by value is copied
// without letting an exception out.
%typemap(out, noblock=1) SWIGTYPE &, SWIGTYPE && {
  $result = zandrel_binding::view_result(ZANDREL_SELF_HELD, ZANDREL_SELF_ARGUMENT, %as_voidptr($1), $descriptor);
  if (!$result) ZANDREL_RESULT_FAIL
}
%typemap(out, noblock=1) SWIGTYPE * {
  $result = zandrel_binding::new_object($1, $descriptor, $owner | %newpointer_flags);
  if (!$result) ZANDREL_RESULT_FAIL
}
%typemap(out, noblock=1) SWIGTYPE {
  $result = zandrel_binding::new_copy(static_cast< const $1_ltype& >($1), $&descriptor);
  if (!$result) ZANDREL_RESULT_FAIL
}
