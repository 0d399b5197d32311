// Iterators and containers: the vector and array classes.
//
//  - Iterators hold their container and an element index, checked at every
//    step and read, instead of a C++ iterator that outlives its container.
//  - An element of a vector of messages is a view that finds its element
//    again by index at every use.
//  - erase and insert take only the vector's own iterators, resolved with the
//    call's other addresses.
//  - A slice assigned from its own vector is copied first; no index or step
//    overflows.
//  - A Python sequence is read once, element by element, into a new
//    container; one that is refused is freed; out of memory is MemoryError.

// -- indexes ----------------------------------------------------------------------
%{
#include <cstddef>
#include <stdexcept>

namespace swig {

// Python's index rule. Preferred to SWIG's template for the containers'
// difference_type, it never negates the most negative index.
inline size_t check_index(std::ptrdiff_t i, size_t size, bool insert = false)
{
    if (i < 0)
    {
        const size_t from_end = static_cast<size_t>(-(i + 1)) + 1;
        if (from_end <= size)
        {
            return size - from_end;
        }
    }
    else if (static_cast<size_t>(i) < size || (insert && static_cast<size_t>(i) == size))
    {
        return static_cast<size_t>(i);
    }
    throw std::out_of_range("index out of range");
}

// Python's slice rule, preferred to SWIG's template for the same reason:
// SWIG's makes a slice that starts at or past the end of the container start
// at its first element instead (v[len(v):] is then the whole vector).
inline void slice_adjust(std::ptrdiff_t i, std::ptrdiff_t j, Py_ssize_t step, size_t size, std::ptrdiff_t& ii,
        std::ptrdiff_t& jj, bool = false)
{
    const std::ptrdiff_t length = static_cast<std::ptrdiff_t>(size);
    const auto clamp = [](std::ptrdiff_t x, std::ptrdiff_t low, std::ptrdiff_t high)
    {
        return x < low ? low : (x > high ? high : x);
    };
    if (step == 0)
    {
        throw std::invalid_argument("slice step cannot be zero");
    }
    if (step > 0)
    {
        ii = clamp(i, 0, length);
        jj = clamp(j, ii, length);
    }
    else
    {
        jj = clamp(j, -1, length - 1);
        ii = clamp(i, jj, length - 1);
    }
}

} // namespace swig

namespace zandrel_binding {

// The indexes of a slice, as SWIG's container code takes them from
// PySlice_GetIndices; that leaves them unset (and the code goes on with
// garbage) for a slice of anything but ints, and leaves an OverflowError set
// for an int beyond Py_ssize_t. Here such ints are clamped as Python's list
// clamps them, and any other index is refused (TypeError).
inline int slice_indices(PyObject* slice, Py_ssize_t length, Py_ssize_t* start, Py_ssize_t* stop, Py_ssize_t* step)
{
    PySliceObject* s = reinterpret_cast<PySliceObject*>(slice);
    for (PyObject* part : {s->start, s->stop, s->step})
    {
        if (part != Py_None && !PyLong_Check(part))
        {
            throw type_error("slice indices must be integers or None");
        }
    }
    if (PySlice_Unpack(slice, start, stop, step) < 0)
    {
        // A zero step, which the container code refuses itself.
        PyErr_Clear();
        *start = *stop = *step = 0;
    }
    if (*start < 0)
    {
        *start += length;
    }
    if (*stop < 0)
    {
        *stop += length;
    }
    return 0;
}

} // namespace zandrel_binding

#define PySlice_GetIndices(slice, length, start, stop, step) \
    zandrel_binding::slice_indices(slice, length, start, stop, step)
%}

// -- iterators of the vector and array classes --------------------------------------
//
// These replace SWIG's under SWIG's names (fragments of the same name are
// taken from here). One iterator class serves every vector and array class.
//
// Another SWIG runtime binds iterator classes of its own under the same type
// record, and every runtime wraps an iterator in the class registered last,
// so each runtime's functions meet the other's iterators. The two are made
// interchangeable:
//  - another runtime calls an iterator only through the virtual functions of
//    its abstract base class "swig::SwigPyIterator"; this class has the same
//    virtual functions in the same order, raising only what that runtime's
//    functions catch;
//  - this layer's functions, given another runtime's iterator, call those
//    virtual functions as that runtime's functions do, with its semantics.
%fragment("SwigPyIterator", "header") {
%#include <cstddef>
%#include <cstdint>
%#include <memory>
%#include <new>
%#include <stdexcept>
%#include <typeinfo>

namespace swig {

struct stop_iteration
{
};

class SwigPyIterator
{
public:
    // How an iterator reads its container; one per container class and direction.
    struct Access
    {
        size_t (*size)(const void* container);
        PyObject* (*item)(const void* container, size_t index);
        bool reverse;
    };

    // `owner` is the pointer object of the container; the iterator is one
    // of its users.
    SwigPyIterator(PyObject* owner, const Access* access, Py_ssize_t index)
        : owner_(owner)
        , access_(access)
        , index_(index)
    {
        zandrel_binding::add_user(owner_);
    }

    SwigPyIterator(const SwigPyIterator& other)
        : SwigPyIterator(other.owner_, other.access_, other.index_)
    {
    }

    SwigPyIterator& operator=(const SwigPyIterator&) = delete;

    // -- the virtual functions of another runtime's base class, in its order --

    virtual ~SwigPyIterator()
    {
        zandrel_binding::remove_user(owner_);
    }

    virtual PyObject* runtime_value() const
    {
        return stopping([this]
                {
                    return value();
                });
    }

    virtual SwigPyIterator* runtime_incr(size_t n)
    {
        return stopping([this, n]
                {
                    return move(steps(n));
                });
    }

    virtual SwigPyIterator* runtime_decr(size_t n)
    {
        return stopping([this, n]
                {
                    return move(-steps(n));
                });
    }

    virtual ptrdiff_t runtime_distance(const SwigPyIterator& x) const
    {
        if (!same_range(x))
        {
            throw std::invalid_argument("bad iterator type");
        }
        return distance(x);
    }

    virtual bool runtime_equal(const SwigPyIterator& x) const
    {
        if (!is_this_layers(x))
        {
            throw std::invalid_argument("bad iterator type");
        }
        return equal(x);
    }

    // (Out of memory is a null copy: that runtime's copy catches nothing.)
    virtual SwigPyIterator* runtime_copy() const
    {
        return new (std::nothrow) SwigPyIterator(*this);
    }

    // -- this layer's functions, for an iterator of either runtime --

    // Whether `x` is an iterator of this layer. Another runtime's base class
    // of this name is abstract: its iterators are of derived classes.
    static bool is_this_layers(const SwigPyIterator& x)
    {
        return typeid(x) == typeid(SwigPyIterator);
    }

    const void* container() const
    {
        return zandrel_binding::address_of(owner_);
    }

    const Access* access() const
    {
        return access_;
    }

    Py_ssize_t index() const
    {
        return index_;
    }

    PyObject* value() const
    {
        if (!is_this_layers(*this))
        {
            return in_range([this]
                    {
                        return runtime_value();
                    });
        }
        const void* c = container_at_element();
        if (!c)
        {
            throw std::out_of_range("iterator out of range");
        }
        return access_->item(c, static_cast<size_t>(index_));
    }

    SwigPyIterator* incr(size_t n = 1)
    {
        return is_this_layers(*this) ? move(steps(n)) : in_range([this, n]
                {
                    return runtime_incr(n);
                });
    }

    SwigPyIterator* decr(size_t n = 1)
    {
        return is_this_layers(*this) ? move(-steps(n)) : in_range([this, n]
                {
                    return runtime_decr(n);
                });
    }

    // The number of steps from this iterator to `x`.
    ptrdiff_t distance(const SwigPyIterator& x) const
    {
        if (!is_this_layers(*this))
        {
            return runtime_distance(x);
        }
        if (!same_range(x))
        {
            throw zandrel_binding::type_error("iterators of different containers");
        }
        return access_->reverse ? index_ - x.index_ : x.index_ - index_;
    }

    bool equal(const SwigPyIterator& x) const
    {
        if (!is_this_layers(*this))
        {
            return runtime_equal(x);
        }
        return same_range(x) && index_ == x.index_;
    }

    SwigPyIterator* copy() const
    {
        if (!is_this_layers(*this))
        {
            SwigPyIterator* copied = runtime_copy();
            if (!copied)
            {
                throw std::bad_alloc();
            }
            return copied;
        }
        return new SwigPyIterator(*this);
    }

    PyObject* next()
    {
        if (!is_this_layers(*this))
        {
            PyObject* item = runtime_value();
            runtime_incr(1);
            return item;
        }
        const void* c = container_at_element();
        if (!c)
        {
            throw stop_iteration();
        }
        PyObject* item = access_->item(c, static_cast<size_t>(index_));
        if (item)
        {
            index_ += access_->reverse ? -1 : 1;
        }
        return item;
    }

    PyObject* __next__()
    {
        return next();
    }

    PyObject* previous()
    {
        decr();
        return value();
    }

    SwigPyIterator* advance(ptrdiff_t n)
    {
        if (!is_this_layers(*this))
        {
            return n > 0 ? incr(static_cast<size_t>(n)) : decr(static_cast<size_t>(negated(n)));
        }
        return move(n);
    }

    bool operator ==(const SwigPyIterator& x) const
    {
        return equal(x);
    }

    bool operator !=(const SwigPyIterator& x) const
    {
        return !equal(x);
    }

    SwigPyIterator& operator +=(ptrdiff_t n)
    {
        return *advance(n);
    }

    SwigPyIterator& operator -=(ptrdiff_t n)
    {
        return *advance(negated(n));
    }

    SwigPyIterator* operator +(ptrdiff_t n) const
    {
        std::unique_ptr<SwigPyIterator> moved(copy());
        moved->advance(n);
        return moved.release();
    }

    SwigPyIterator* operator -(ptrdiff_t n) const
    {
        return *this + negated(n);
    }

    ptrdiff_t operator -(const SwigPyIterator& x) const
    {
        return x.distance(*this);
    }

    static swig_type_info* descriptor()
    {
        static swig_type_info* desc = SWIG_TypeQuery("swig::SwigPyIterator *");
        return desc;
    }

private:
    // The container, when the iterator is at one of its elements; else null.
    const void* container_at_element() const
    {
        const void* c = container();
        return c && index_ >= 0 && static_cast<size_t>(index_) < access_->size(c) ? c : nullptr;
    }

    // Moves by n steps; a move that would leave the range from the first
    // element to the end, in the container as it is now, raises IndexError.
    SwigPyIterator* move(ptrdiff_t n)
    {
        const Py_ssize_t size = static_cast<Py_ssize_t>(size_now());
        Py_ssize_t moved = 0;
        const bool overflow = access_->reverse ? __builtin_sub_overflow(index_, n, &moved)
                                               : __builtin_add_overflow(index_, n, &moved);
        const Py_ssize_t first = access_->reverse ? -1 : 0;
        const Py_ssize_t last = access_->reverse ? size - 1 : size;
        if (overflow || moved < first || moved > last)
        {
            throw std::out_of_range("iterator out of range");
        }
        index_ = moved;
        return this;
    }


    // What `f` answers, with another runtime's error for a step or read out of
    // range: the only one its functions catch there.
    template<class F>
    static auto stopping(F&& f) -> decltype(f())
    {
        try
        {
            return f();
        }
        catch (const std::out_of_range&)
        {
            throw stop_iteration();
        }
    }

    // The other way: what another runtime's iterator answers `f`, with its
    // error for a step or read out of range as this layer's (IndexError;
    // only next ends an iteration).
    template<class F>
    static auto in_range(F&& f) -> decltype(f())
    {
        try
        {
            return f();
        }
        catch (const stop_iteration&)
        {
            throw std::out_of_range("iterator out of range");
        }
    }

    size_t size_now() const
    {
        const void* c = container();
        return c ? access_->size(c) : 0;
    }

    bool same_range(const SwigPyIterator& x) const
    {
        return is_this_layers(x) && access_ == x.access_ && container() && container() == x.container();
    }

    static ptrdiff_t steps(size_t n)
    {
        if (n > static_cast<size_t>(PY_SSIZE_T_MAX))
        {
            throw std::out_of_range("iterator out of range");
        }
        return static_cast<ptrdiff_t>(n);
    }

    static ptrdiff_t negated(ptrdiff_t n)
    {
        if (n == PTRDIFF_MIN)
        {
            throw std::out_of_range("iterator out of range");
        }
        return -n;
    }

    // The container's pointer object, held: where another runtime's
    // iterators hold their sequence. Its address is read at every step:
    // another runtime's container may be freed by this layer's delete_.
    PyObject* owner_;
    const Access* access_;
    Py_ssize_t index_;
};

} // namespace swig
}

// The iterators and elements of one container class; SWIG's container code
// requires this fragment for its own (unused) iterator templates.
%fragment("SwigPyIterator_T", "header", fragment="SwigPyIterator", fragment="StdTraits") {
namespace zandrel_binding {

template<class Container>
size_t container_size(const void* container)
{
    return static_cast<const Container*>(container)->size();
}

template<class Container>
PyObject* container_item(const void* container, size_t index)
{
    return swig::from<typename Container::value_type>((*static_cast<const Container*>(container))[index]);
}

template<class Container, bool Reverse>
const swig::SwigPyIterator::Access* iterator_access()
{
    static const swig::SwigPyIterator::Access access = {&container_size<Container>, &container_item<Container>,
                                                        Reverse};
    return &access;
}

// A new iterator at element `index` of the container held by `container`,
// a pointer object of either runtime.
template<class Container>
swig::SwigPyIterator* make_iterator(PyObject* container, const Container*, Py_ssize_t index, bool reverse)
{
    if (!container)
    {
        throw type_error("the container has no wrapper");
    }
    const swig::SwigPyIterator::Access* access = reverse ? iterator_access<Container, true>()
                                                         : iterator_access<Container, false>();
    return new swig::SwigPyIterator(container, access, index);
}

template<class Container>
PyObject* new_iterator(const Held& container, const Container* self, Py_ssize_t index, bool reverse)
{
    swig::SwigPyIterator* iterator = nullptr;
    try
    {
        iterator = make_iterator(container.object, self, index, reverse);
    }
    catch (const type_error& e)
    {
        PyErr_SetString(PyExc_TypeError, e.what());
        return nullptr;
    }
    catch (const std::bad_alloc&)
    {
        return PyErr_NoMemory();
    }
    return new_object(iterator, swig::SwigPyIterator::descriptor(), SWIG_POINTER_OWN);
}

// Where a forward iterator given to erase or insert of a container is.
enum class Position
{
    // in the container as it is now, its end included
    inside,
    // an iterator of another container, or a reverse one
    elsewhere,
    // outside the container as it is now
    out_of_range,
};

template<class Container>
Position position(const swig::SwigPyIterator& iterator, const Container* self, size_t* index)
{
    if (!swig::SwigPyIterator::is_this_layers(iterator) || iterator.access() != iterator_access<Container, false>()
            || iterator.container() != self)
    {
        return Position::elsewhere;
    }
    if (iterator.index() < 0 || static_cast<size_t>(iterator.index()) > self->size())
    {
        return Position::out_of_range;
    }
    *index = static_cast<size_t>(iterator.index());
    return Position::inside;
}

// An element of a container returned by reference: a view of a message that
// finds its element again by index, the value of anything else.
template<class Container>
void* container_element(void* container, size_t index)
{
    Container* c = static_cast<Container*>(container);
    return index < c->size() ? static_cast<void*>(&(*c)[index]) : nullptr;
}

template<class Category>
struct Element
{
    template<class Container, class T>
    static PyObject* result(const Held&, PyObject*, const Container*, const T* element)
    {
        return swig::from<typename Container::value_type>(*element);
    }
};

template<>
struct Element<swig::pointer_category>
{
    // `owner_argument` is what the function was given as the container.
    template<class Container, class T>
    static PyObject* result(const Held& container, PyObject* owner_argument, const Container* self, const T* element)
    {
        const size_t index = static_cast<size_t>(element - &(*self)[0]);
        return view_result(container, owner_argument, const_cast<T*>(element),
                swig::type_info<typename Container::value_type>(), &container_element<Container>, index);
    }
};

template<class Container, class T>
PyObject* element_result(const Held& container, PyObject* owner_argument, const Container* self, const T* element)
{
    typedef typename swig::traits<typename Container::value_type>::category category;
    return Element<category>::result(container, owner_argument, self, element);
}

} // namespace zandrel_binding
}

// next at the end raises StopIteration; every other step or read outside the
// range IndexError.
%ignore swig::SwigPyIterator::operator-;
%feature("python:maybecall") swig::SwigPyIterator::__sub__;
%extend swig::SwigPyIterator {
    // One function for both subtractions, so that a call with a wrong number
    // of arguments gives NotImplemented as the other binary operators do.
    PyObject* __sub__(PyObject* other) const
    {
        swig::SwigPyIterator* iterator = 0;
        if (SWIG_IsOK(SWIG_ConvertPtr(other, reinterpret_cast<void**>(&iterator), swig::SwigPyIterator::descriptor(), 0))
                && iterator)
        {
            return PyLong_FromSsize_t(*$self - *iterator);
        }
        if (PyLong_Check(other))
        {
            const Py_ssize_t n = PyLong_AsSsize_t(other);
            if (n == -1 && PyErr_Occurred())
            {
                return NULL;
            }
            return zandrel_binding::new_object(*$self - n, swig::SwigPyIterator::descriptor(), SWIG_POINTER_OWN);
        }
        Py_INCREF(Py_NotImplemented);
        return Py_NotImplemented;
    }
}

// The steps that move an iterator return the same wrapper: one C++ iterator,
// one owner. (SWIG hands the iterator of += and -= to a new wrapper instead.)
%feature("del", "0") swig::SwigPyIterator::operator+=;
%feature("new", "0") swig::SwigPyIterator::operator+=;
%feature("del", "0") swig::SwigPyIterator::operator-=;
%feature("new", "0") swig::SwigPyIterator::operator-=;
%typemap(out, noblock=1) swig::SwigPyIterator *incr, swig::SwigPyIterator *decr, swig::SwigPyIterator *advance,
                         swig::SwigPyIterator & {
  (void)$1;
  $result = ZANDREL_SELF_ARGUMENT;
  Py_INCREF($result);
}

// SWIG's declaration of the iterator class lets distance and equal throw
// std::invalid_argument, as another runtime's iterators do, and would raise
// it as a wrapped C++ object that nothing frees: it is the layer's ValueError.
// The type keeps its record in every module's type table.
%typemap(throws, noblock=1) std::invalid_argument {
  (void)$1;
  zandrel_binding::raise_current_exception();
  SWIG_fail;
}
%types(std::invalid_argument *);

%include <std_container.i>

// front, back and pop_back of an empty container are undefined in C++.
%define ZANDREL_NONEMPTY_ACCESS(method)
%exception method {
    if (ZANDREL_SELF->empty())
    {
        SWIG_exception_fail(SWIG_IndexError, "index out of range");
    }
    $action
}
%enddef
ZANDREL_NONEMPTY_ACCESS(front)
ZANDREL_NONEMPTY_ACCESS(back)
ZANDREL_NONEMPTY_ACCESS(pop_back)

// An element of a vector of messages is a view that finds its element again.
#undef %swig_container_methods
%define %swig_container_methods(Container...)
  %newobject __getslice__;
  %newobject __getitem__(PySliceObject *slice);

  %extend {
    bool __nonzero__() const {
      return !(self->empty());
    }

    bool __bool__() const {
      return !(self->empty());
    }

    size_type __len__() const {
      return self->size();
    }

    %typemap(out, fragment="SwigPyIterator_T", noblock=1) value_type& __getitem__, value_type& front, value_type& back {
      $result = zandrel_binding::element_result(ZANDREL_SELF_HELD, ZANDREL_SELF_ARGUMENT, ZANDREL_SELF, $1);
      if (!$result) ZANDREL_RESULT_FAIL
    }
  }
%enddef

// Iterators as results and arguments of the container classes; an iterator
// argument is resolved against its container with the call's other addresses.
#undef %swig_sequence_iterator_with_making_function
%define %swig_sequence_iterator_with_making_function(Make_output_iterator, Sequence...)
  class iterator;
  class reverse_iterator;
  class const_iterator;
  class const_reverse_iterator;

  %typemap(out, noblock=1, fragment="SwigPyIterator_T") iterator, const_iterator {
    $result = zandrel_binding::new_iterator(ZANDREL_SELF_HELD, ZANDREL_SELF,
        %static_cast($1, const $type &) - ZANDREL_SELF->begin(), false);
    if (!$result) ZANDREL_RESULT_FAIL
  }
  %typemap(out, noblock=1, fragment="SwigPyIterator_T") reverse_iterator, const_reverse_iterator {
    $result = zandrel_binding::new_iterator(ZANDREL_SELF_HELD, ZANDREL_SELF,
        (%static_cast($1, const $type &).base() - ZANDREL_SELF->begin()) - 1, true);
    if (!$result) ZANDREL_RESULT_FAIL
  }
  %typemap(in, noblock=1, fragment="SwigPyIterator_T") iterator (zandrel_binding::Held held, int res = 0),
                                                       const_iterator (zandrel_binding::Held held, int res = 0) {
    res = zandrel_binding::convert_held($input, swig::SwigPyIterator::descriptor(), held);
    if (!SWIG_IsOK(res) || !held.object) {
      %argument_fail(SWIG_TypeError, "$type", $symname, $argnum);
    }
  }
  %typemap(check, noblock=1, match="in", fragment="SwigPyIterator_T") iterator, const_iterator {
    {
      swig::SwigPyIterator *iter = %reinterpret_cast(held$argnum.resolve(), swig::SwigPyIterator *);
      size_t index = 0;
      switch (iter ? zandrel_binding::position(*iter, ZANDREL_SELF, &index) : zandrel_binding::Position::elsewhere) {
      case zandrel_binding::Position::elsewhere:
        %argument_fail(SWIG_TypeError, "$type", $symname, $argnum);
      case zandrel_binding::Position::out_of_range:
        SWIG_exception_fail(SWIG_IndexError, "iterator out of range");
      case zandrel_binding::Position::inside:
        break;
      }
      $1 = ZANDREL_SELF->begin() + index;
    }
  }
  %typecheck(%checkcode(ITERATOR), noblock=1, fragment="SwigPyIterator_T") iterator, const_iterator {
    $1 = zandrel_binding::fits($input, swig::SwigPyIterator::descriptor(), zandrel_binding::fit_live);
  }

  // The iterator is made from the container's pointer object held for the call.
  %typemap(in, numinputs=0, noblock=1) PyObject **PYTHON_SELF {
    $1 = &ZANDREL_SELF_HELD.object;
  }
  %newobject iterator(PyObject **PYTHON_SELF);
  %extend {
    swig::SwigPyIterator* iterator(PyObject **PYTHON_SELF) {
      return zandrel_binding::make_iterator(*PYTHON_SELF, $self, 0, false);
    }

  %pythoncode %{def __iter__(self):
    return self.iterator()%}
  }
%enddef

// erase takes a position before the end and a range in order.
#undef %std_sequence_methods_common
%define %std_sequence_methods_common(sequence)
  %std_container_methods(%arg(sequence));

  sequence(size_type size);
  void pop_back();

  void resize(size_type new_size);

  %extend {
    iterator erase(iterator pos) {
      if (pos == $self->end()) throw std::out_of_range("iterator out of range");
      return $self->erase(pos);
    }
    iterator erase(iterator first, iterator last) {
      if (last < first) throw std::out_of_range("iterator out of range");
      return $self->erase(first, last);
    }
  }
%enddef

%include <std_vector.i>
%include <std_array.i>

// -- slices ---------------------------------------------------------------------------
// SWIG's slice code assigns from its source while it writes the target, and
// its count of the elements a step reaches overflows for steps near the
// largest index. These overloads, more specialised than SWIG's templates,
// copy the source first (as Python's list does) and bound the step by the
// length, which reaches the same elements.
%fragment("StdArrayTraits");
%{
namespace zandrel_binding {

// The copy of a slice's source; a type of its own, so that SWIG's
// templates take it and not these overloads again.
template<class Sequence>
struct SliceSource : Sequence
{
    explicit SliceSource(const Sequence& source)
        : Sequence(source)
    {
    }
};

inline Py_ssize_t bounded_step(Py_ssize_t step, size_t size)
{
    const Py_ssize_t bound = size < static_cast<size_t>(PY_SSIZE_T_MAX) ? static_cast<Py_ssize_t>(size) + 1
                                                                        : PY_SSIZE_T_MAX;
    return step > bound ? bound : (step < -bound ? -bound : step);
}

} // namespace zandrel_binding

namespace swig {

// SWIG's own loses the new vector when a copy of an element throws.
template<class T, class A, class Difference>
inline std::vector<T, A>* getslice(const std::vector<T, A>* self, Difference i, Difference j, Py_ssize_t step)
{
    step = zandrel_binding::bounded_step(step, self->size());
    Difference first = 0;
    Difference end = 0;
    swig::slice_adjust(i, j, step, self->size(), first, end);
    std::unique_ptr<std::vector<T, A>> slice(new std::vector<T, A>());
    if (step > 0)
    {
        slice->reserve(first < end ? static_cast<size_t>((end - first + step - 1) / step) : 0);
        for (Difference k = first; k < end; k += step)
        {
            slice->push_back((*self)[static_cast<size_t>(k)]);
        }
    }
    else
    {
        slice->reserve(first > end ? static_cast<size_t>((first - end - step - 1) / -step) : 0);
        for (Difference k = first; k > end; k += step)
        {
            slice->push_back((*self)[static_cast<size_t>(k)]);
        }
    }
    return slice.release();
}

template<class T, class A, class Difference>
inline void delslice(std::vector<T, A>* self, Difference i, Difference j, Py_ssize_t step)
{
    swig::delslice<std::vector<T, A>, Difference>(self, i, j, zandrel_binding::bounded_step(step, self->size()));
}

template<class T, class A, class Difference>
inline void setslice(std::vector<T, A>* self, Difference i, Difference j, Py_ssize_t step,
        const std::vector<T, A>& source)
{
    const zandrel_binding::SliceSource<std::vector<T, A>> copy(source);
    swig::setslice(self, i, j, zandrel_binding::bounded_step(step, self->size()), copy);
}

template<class T, size_t N, class Difference>
inline void setslice(std::array<T, N>* self, Difference i, Difference j, Py_ssize_t step,
        const std::array<T, N>& source)
{
    const zandrel_binding::SliceSource<std::array<T, N>> copy(source);
    swig::setslice(self, i, j, step, copy);
}

} // namespace swig
%}

// -- vectors and arrays converted from Python sequences ------------------------------
%fragment("StdSequenceTraits");
%fragment("StdArrayTraits");
%{
#include <memory>

namespace zandrel_binding {

// How a sequence's elements are stored while it is converted.
template<class Sequence>
struct Filling
{
    static bool size_fits(size_t)
    {
        return true;
    }

    static void reserve(Sequence& s, size_t n)
    {
        s.reserve(n);
    }

    static typename Sequence::value_type* slot(Sequence& s, size_t)
    {
        s.emplace_back();
        return &s.back();
    }
};

template<class T, size_t N>
struct Filling<std::array<T, N>>
{
    static bool size_fits(size_t n)
    {
        return n == N;
    }

    static void reserve(std::array<T, N>&, size_t)
    {
    }

    static T* slot(std::array<T, N>& s, size_t i)
    {
        return &s[i];
    }
};

template<>
struct Filling<std::vector<bool>>
{
    static bool size_fits(size_t)
    {
        return true;
    }

    static void reserve(std::vector<bool>& s, size_t n)
    {
        s.reserve(n);
    }
};

// SWIG's conversion of a Python object to a vector or an array: a wrapped
// one of the class is used in place; any other object with the sequence
// protocol is read once, by index, and every element converted into a new
// container (with `out`; without, only tested). A sequence whose length does
// not fit an array passes the test and fails the conversion. Out of memory
// is SWIG_MemoryError with MemoryError set.
template<class Sequence>
int sequence_from_python(PyObject* obj, Sequence** out)
{
    typedef typename Sequence::value_type Element;
    if (obj == Py_None || pointer_of(obj).get())
    {
        Sequence* p = 0;
        swig_type_info* descriptor = swig::type_info<Sequence>();
        if (descriptor && SWIG_IsOK(SWIG_ConvertPtr(obj, (void**)&p, descriptor, 0)))
        {
            if (out)
            {
                *out = p;
            }
            return SWIG_OLDOBJ;
        }
        return SWIG_ERROR;
    }
    if (!PySequence_Check(obj))
    {
        return SWIG_ERROR;
    }
    // The elements are read once, by index, into a list of our own before
    // any is converted: conversions may run Python code that changes the
    // sequence, and its __getitem__ may fail or change its answers.
    const Py_ssize_t length = PySequence_Size(obj);
    swig::SwigVar_PyObject items = length >= 0 ? PyList_New(length) : nullptr;
    for (Py_ssize_t i = 0; items && i < length; ++i)
    {
        PyObject* item = PySequence_GetItem(obj, i);
        if (!item)
        {
            items = nullptr;
            break;
        }
        PyList_SET_ITEM(static_cast<PyObject*>(items), i, item);
    }
    if (!items)
    {
        if (PyErr_ExceptionMatches(PyExc_MemoryError))
        {
            return SWIG_MemoryError;
        }
        PyErr_Clear();
        return SWIG_ERROR;
    }
    const size_t size = static_cast<size_t>(length);
    if (!out)
    {
        for (size_t i = 0; i < size; ++i)
        {
            PyObject* item = PyList_GET_ITEM(static_cast<PyObject*>(items), i);
            const int res = swig::asval<Element>(item, static_cast<Element*>(0));
            if (!SWIG_IsOK(res))
            {
                return PyErr_Occurred() && PyErr_ExceptionMatches(PyExc_MemoryError) ? SWIG_MemoryError : SWIG_ERROR;
            }
        }
        return SWIG_OK;
    }
    if (!Filling<Sequence>::size_fits(size))
    {
        PyErr_SetString(PyExc_TypeError, "a sequence of the array's length is expected");
        return SWIG_ERROR;
    }
    try
    {
        std::unique_ptr<Sequence> filled(new Sequence());
        Filling<Sequence>::reserve(*filled, size);
        for (size_t i = 0; i < size; ++i)
        {
            PyObject* item = PyList_GET_ITEM(static_cast<PyObject*>(items), i);
            int res;
            if constexpr (std::is_same<Sequence, std::vector<bool>>::value)
            {
                bool value = false;
                res = swig::asval<bool>(item, &value);
                if (SWIG_IsOK(res))
                {
                    filled->push_back(value);
                }
            }
            else
            {
                res = swig::asval<Element>(item, Filling<Sequence>::slot(*filled, i));
            }
            if (!SWIG_IsOK(res))
            {
                if (PyErr_Occurred() && PyErr_ExceptionMatches(PyExc_MemoryError))
                {
                    return SWIG_MemoryError;
                }
                PyErr_Clear();
                return SWIG_ERROR;
            }
        }
        *out = filled.release();
        return SWIG_NEWOBJ;
    }
    catch (const std::bad_alloc&)
    {
        PyErr_NoMemory();
        return SWIG_MemoryError;
    }
    catch (const std::length_error&)
    {
        PyErr_NoMemory();
        return SWIG_MemoryError;
    }
}

} // namespace zandrel_binding

namespace swig {

template<class T, class A>
struct traits_asptr_stdseq<std::vector<T, A>, T>
{
    static int asptr(PyObject* obj, std::vector<T, A>** out)
    {
        return zandrel_binding::sequence_from_python(obj, out);
    }
};

template<class T, size_t N>
struct traits_asptr_stdseq<std::array<T, N>, T>
{
    static int asptr(PyObject* obj, std::array<T, N>** out)
    {
        return zandrel_binding::sequence_from_python(obj, out);
    }
};

} // namespace swig
%}
