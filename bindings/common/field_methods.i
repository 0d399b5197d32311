// Field methods: a message's fields are read and set by calling the methods
// named after them, so assignment to one of those names on a message is
// refused (AttributeError naming the call that sets the field) instead of
// hiding the method on that object while the field keeps its value.
//
// The proxy class of every message gets a __setattr__ and a __delattr__ that
// refuse its field names and pass every other name on. A call looks a field
// method up and runs it as before, and the layer stores an object's "this"
// and its owner's proxy in its dictionary directly, so neither a call nor the
// making of a message goes through them.

%pythoncode %{
def _zandrel_shown(value):
    """The value as the call that sets a field would be written, for values
    whose repr is short and runs no code of the value's own; else "value"."""
    kind = type(value)
    if kind in (bool, float) or (kind is str and len(value) <= 40) or (kind is int and -2**63 <= value < 2**63):
        return repr(value)
    return "value"


def _zandrel_fields(cls, names):
    """Refuses assignment to, and deletion of, the field names of cls."""
    fields = frozenset(names)

    def __setattr__(self, name, value):
        if name in fields:
            raise AttributeError("field %s of '%s' is set by calling it: msg.%s(%s)"
                                 % (name, type(self).__name__, name, _zandrel_shown(value)))
        super(cls, self).__setattr__(name, value)

    def __delattr__(self, name):
        if name in fields:
            raise AttributeError("field %s of '%s' cannot be deleted" % (name, type(self).__name__))
        super(cls, self).__delattr__(name)

    cls.__setattr__ = __setattr__
    cls.__delattr__ = __delattr__
%}
