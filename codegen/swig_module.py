"""The SWIG interface file of one Python module, from the IDL of its families."""

from idl_model import Reader, resolve_alias
from include_graph import with_included


def bound_by_modifiable_getter(t):
    """Sequences and fixed-size arrays are bound through the getter that
    returns a modifiable reference (SWIG turns const vectors into tuples)."""
    return resolve_alias(t).kind in ("sequence", "array")


class VectorClass:
    """A Python sequence class over std::vector or std::array of a field type."""

    def __init__(self, t):
        # An enumeration is named as such, so the class's texts and type
        # records call the element "enum <Type>" as SWIG does for its own.
        self.enum = t.element.kind == "enum"
        self.element = ("enum " if self.enum else "") + t.element.cpp
        element_name = _element_name(t.element)
        if t.kind == "sequence":
            self.name = "%s_vector" % element_name
            self.cpp = "std::vector<%s>" % self.element
        else:
            self.name = "%s_%d_array" % (element_name, t.length)
            self.cpp = "std::array<%s, %d>" % (self.element, t.length)
        # Element types whose storage a program may read in place.
        self.buffer = t.element.kind == "primitive" and t.element.cpp != "bool"


def _element_name(t):
    if t.kind == "primitive":
        return t.cpp
    if t.kind == "string":
        return "string"
    return t.name


def _containers(t):
    t = resolve_alias(t)
    if t.kind in ("sequence", "array"):
        yield t


def render(env, module, idls):
    """The module binds the given families and every family they include."""
    reader = Reader()
    families = with_included([reader.read(idl) for idl in idls])
    declared = set()
    new_vectors = {}
    for f in families:
        for s in f.structs():
            new_vectors[s.qualified] = []
            for m in s.members:
                for t in _containers(m.type):
                    v = VectorClass(t)
                    if v.name not in declared:
                        declared.add(v.name)
                        new_vectors[s.qualified].append(v)
    env.filters["bound_by_modifiable_getter"] = bound_by_modifiable_getter
    env.filters["python_tuple"] = lambda names: repr(tuple(names))
    return env.get_template("module.i.j2").render(module=module, families=families, new_vectors=new_vectors)
