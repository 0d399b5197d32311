// The binding layer that every module of this package includes first.
//
// SWIG gives the method tables, prototypes and error texts; this layer adds
// what stock SWIG gets wrong for our types. What it fixes, and where:
//
// pointer_objects.i (shared with the Fast DDS binding stand-in)
//  - a view (nested message, vector field, sequence or vector element) and
//    an iterator keep their owner alive, also through a delete_ of it; an
//    element view finds its element again by index at every use, with or
//    without the proxy modules;
//  - a delete_ frees only what its wrapper owns, once; an object in use is
//    freed with its last view, iterator or call;
//  - a view cannot be made an owner, through its own methods or any other
//    pointer object type's;
//  - a "this" that leads back to its object, a circular or endless chain of
//    pointer objects is refused, never walked or freed by recursion;
//  - our pointer objects are known by their type's identity, another
//    runtime's only when its type is a C type of SWIG's layout: a class made
//    in Python is no pointer object, whatever its name or docstring;
//  - the look-up of a "this" holds every dictionary and link across the
//    Python code it may run;
//  - the state every module shares is kept where no Python code reaches it,
//    and SWIG's runtime module is held while a module publishes its types;
//  - a registered class is not trusted: its "__swig_destroy__" is called as
//    a C function only when it is one of our delete_ functions, and its
//    "__new__" may fail or run any code without harm; the record of a
//    replaced registration is freed.
// arguments.i
//  - a call resolves the addresses of its arguments only after the last
//    Python code of its conversions has run, and holds every object whose
//    memory it uses until it returns, without allocating;
//  - None, or a deleted object, as the object a function works on is
//    refused (ValueError, or no overload fits);
//  - strings are converted without a copy for the overload test, and no
//    string reaches Python as a pointer into its owner.
// containers.i
//  - iterators hold their container and an index, checked at every step;
//  - front, back and pop_back of an empty vector raise IndexError, a slice
//    assigned from its own vector is copied first, no index overflows;
//  - a vector or array converted from a Python sequence that is then
//    refused is freed; a sequence is read once into a list of our own.
// support.i
//  - the sample of a support operation is a message of the support class's
//    own type or a live pointer from its create_data, checked again when the
//    call resolves its addresses; a sequence whose samples cannot all be
//    allocated frees those it made.
// errors.i
//  - no C++ exception leaves a wrapper; out of memory anywhere in a flat
//    function is MemoryError.

// Move constructors are declared for the prototypes; SWIG never picks them.
#pragma SWIG nowarn=509

%include <stdint.i>

%include "errors.i"
%include "pointer_objects.i"
%include "arguments.i"
%include "containers.i"
%include "support.i"
