// The binding layer that every module of this package includes first.
//
// SWIG gives the method tables, prototypes and error texts; this layer adds
// what stock SWIG gets wrong for our types. What that means for a Python
// program, with examples, is docs/python.md. What it fixes, and where
// (support.i imports fastdds_declarations.i, the Fast DDS types the modules
// name but do not bind):
//
// errors.i
//  - no C++ exception leaves a wrapper: one mapping of C++ exceptions to
//    Python's; out of memory anywhere in a flat function is MemoryError.
// shared_state.i
//  - the state every module shares is kept where no Python code reaches it;
//    SWIG's runtime module is held while a module publishes its types, and
//    its going frees nothing that objects use;
//  - a module is imported in the main interpreter only (the type records are
//    the whole process's): a sub-interpreter's import is refused before
//    anything of SWIG's initialisation runs, and in a sub-interpreter's copy
//    of a module that the main interpreter has (its definition keeps no
//    state per interpreter), every _swigregister and _swiginit refuses before
//    it reads its arguments or touches a record (registration.i calls the
//    check).
// pointer_type.i
//  - our pointer objects are known by their type's identity, another
//    runtime's only when its type is an immutable C type of SWIG's layout: a
//    class made in Python, or a type of the standard library renamed, is no
//    pointer object, whatever its name or docstring; an object of a -builtin
//    module's class, or of a Python subclass of one, is its own pointer
//    object, known by that runtime's pointer type on its class's line of
//    bases, never by a name or an attribute;
//  - a view (nested message, vector field, sequence or vector element) and
//    an iterator keep their owner alive, also through a delete_ of it; an
//    element view finds its element again by index at every use; a view or
//    iterator of another runtime's object holds it and reads its address
//    again at every use (this layer's delete_ may free it);
//  - an element of a vector or loanable sequence, and any view inside one,
//    keeps SWIG's address field null: another runtime, which reads that
//    field directly, gets a null sample, never a moved or freed element;
//  - a view cannot be made an owner, through its own methods or any other
//    pointer object type's; a chain of pointer objects cannot be made
//    circular, and a long one is let go link by link, also where its links
//    alternate with another runtime's;
//  - an owned object is freed with its own type's delete whatever record is
//    on its type (another runtime's, a -builtin module's, or none).
// lookup.i
//  - a call resolves the addresses of its arguments only after the last
//    Python code of its conversions has run, and holds every object whose
//    memory it uses until it returns, without allocating;
//  - the look-up of a "this" holds every dictionary and link across the
//    Python code it may run; a "this" that leads back to its object, a
//    circular or endless chain of pointer objects is refused, never walked or
//    freed by recursion; where no "this" leads to a pointer object, a
//    -builtin module's object is one itself (asked only there, so that our
//    objects and proxies are found as fast as before): its address is read
//    when the call resolves it, and our views and iterators of it hold it;
//  - a delete_ frees only what its wrapper owns, once; an object in use is
//    freed with its last view, iterator or call; another runtime's
//    deallocation may call it with its dying object; another runtime's
//    object (a -builtin module's too) that it frees keeps no address or
//    ownership, so that its own deallocation frees nothing more.
// registration.i
//  - a registered class is not trusted: its "__swig_destroy__" is called as
//    a C function only when it is one of our delete_ functions, and its
//    "__new__" may fail or run any code without harm; the record of a
//    replaced registration is freed, by this layer only (never by the
//    capsule of a runtime module that SWIG's own runtime made);
//  - our records carry a "newraw", so that SWIG's own runtime makes our
//    instances without clearing the class's version tag; a -builtin
//    module's record stays on its types, which its constructors need;
//  - no "this" is stored in a class (_swiginit, or a "__new__" that gives
//    one): its dictionary is behind Python's type cache; _swiginit on a
//    -builtin module's object stores the new pointer object under its
//    "this" instead of chaining it behind that object, whose runtime never
//    lets go of such a chain.
// results.i
//  - views are made before any proxy code runs, with or without the proxy
//    modules, of this layer's objects and another runtime's alike; an owned
//    result that cannot be wrapped is freed;
//  - an element (and a view inside one), and a view of another runtime's
//    object, is wrapped in this layer's class for its type, never in one
//    another runtime registered since;
//  - a record that makes no instances (a -builtin module's, or one whose
//    class's "__new__" cannot be read) is never read as a class: the result
//    is wrapped in this layer's class, or is the pointer object.
// arguments.i
//  - None, or a deleted object, as the object a function works on is
//    refused (ValueError, or no overload fits).
// containers.i
//  - iterators hold their container (another runtime's too, wrapped in this
//    layer's class) and an index, checked at every step;
//  - they are interchangeable with another runtime's iterators of the same
//    type record: each runtime's functions use the other's through the
//    virtual functions of SWIG's iterator base class; another runtime's
//    iterator in this layer's class raises this layer's errors, never a
//    wrapped C++ exception;
//  - front, back and pop_back of an empty vector raise IndexError, a slice
//    assigned from its own vector is copied first, no index overflows;
//  - a vector or array converted from a Python sequence that is then
//    refused is freed; a sequence is read once into a list of our own.
// strings.i
//  - strings are converted without a copy for the overload test, and no
//    string reaches Python as a pointer into its owner.
// live_samples.i, support.i
//  - the sample of a support operation is a message of the support class's
//    own type or a live pointer from its create_data, checked again when the
//    call resolves its addresses; a sequence whose samples cannot all be
//    allocated frees those it made;
//  - delete_data clears the freed sample's address in the pointer object it
//    was given, as a delete_ does: another runtime given it gets a null
//    sample.
// field_methods.i
//  - assignment to, and deletion of, a field's name on a message is refused
//    (AttributeError naming the call that sets the field), at no cost to a
//    call or to the making of a message.

// A module exports its PyInit_ function only (cmake/PythonModule.cmake): other
// SWIG modules define the same symbols for their own objects.

// Move constructors are declared for the prototypes; SWIG never picks them.
#pragma SWIG nowarn=509

%include <stdint.i>

%include "errors.i"
%include "shared_state.i"
%include "pointer_type.i"
%include "lookup.i"
%include "registration.i"
%include "results.i"
%include "arguments.i"
%include "containers.i"
%include "strings.i"
%include "live_samples.i"
%include "support.i"
%include "field_methods.i"
