// Errors and out of memory: no C++ exception leaves a wrapper.
//
// The conversions of the layer report out of memory themselves (MemoryError,
// and an overload test that runs out of memory lets its overload be chosen,
// whose conversion then reports it); this turns what the C++ call throws
// into Python exceptions.

// Out of memory leaves a wrapper at once (ZANDREL_OUT_OF_MEMORY, in
// pointer_objects.i), also one whose other failures give NotImplemented.

%exception {
    try
    {
        $action
    }
    catch (const std::bad_alloc&)
    {
        ZANDREL_OUT_OF_MEMORY
    }
    catch (const std::length_error&)
    {
        ZANDREL_OUT_OF_MEMORY
    }
    catch (const std::out_of_range& e)
    {
        SWIG_exception_fail(SWIG_IndexError, e.what());
    }
    catch (const zandrel_binding::type_error& e)
    {
        SWIG_exception_fail(SWIG_TypeError, e.what());
    }
    catch (const std::exception& e)
    {
        SWIG_exception_fail(SWIG_RuntimeError, e.what());
    }
}

// front, back and pop_back of an empty container are undefined in C++.
%define ZANDREL_NONEMPTY_ACCESS(method)
%exception method {
    if (arg1->empty())
    {
        SWIG_exception_fail(SWIG_IndexError, "index out of range");
    }
    $action
}
%enddef
ZANDREL_NONEMPTY_ACCESS(front)
ZANDREL_NONEMPTY_ACCESS(back)
ZANDREL_NONEMPTY_ACCESS(pop_back)
