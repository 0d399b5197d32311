// Test only: what the stand-in takes instead of the package's binding layer
// when it is built as "fastdds_stock_standin" (-DZANDREL_STOCK_RUNTIME). The
// module then runs on SWIG's own runtime, with SWIG's own pointer objects and
// conversions, as the Fast DDS Python binding that users run does, and the
// tests check our modules against its objects.
//
// The object a function works on: None, or an object that its delete_ has
// destroyed, is refused instead of being used. SWIG's own delete_ leaves the
// freed address in the pointer object, where no module could tell it from a
// live one; this one clears it.

%typemap(in, noblock=1) SWIGTYPE *self (void *argp = 0, int res = 0, int own = 0),
                        SWIGTYPE const *self (void *argp = 0, int res = 0, int own = 0) {
  res = SWIG_ConvertPtrAndOwn($input, &argp, $descriptor, ($disown) | %convertptr_flags, &own);
  if (!SWIG_IsOK(res)) {
    %argument_fail(res, "$type", $symname, $argnum);
  }
  if ((($disown) & SWIG_POINTER_DISOWN) != 0) {
    if (!argp || !(own & SWIG_POINTER_OWN)) {
      Py_RETURN_NONE;
    }
    for (SwigPyObject *sobj = SWIG_Python_GetSwigThis($input); sobj; sobj = (SwigPyObject *) sobj->next) {
      if (sobj->ptr == argp) {
        sobj->ptr = 0;
        break;
      }
    }
  } else if (!argp) {
    %argument_nullref("$type", $symname, $argnum);
  }
  $1 = %reinterpret_cast(argp, $ltype);
}

%typemap(typecheck, precedence=SWIG_TYPECHECK_POINTER, noblock=1) SWIGTYPE *self, SWIGTYPE const *self {
  {
    void *vptr = 0;
    int res = SWIG_ConvertPtr($input, &vptr, $descriptor, SWIG_POINTER_NO_NULL);
    $1 = SWIG_CheckState(res) && vptr != 0;
  }
}
