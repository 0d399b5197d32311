"""How the type-object registration names each member's type, and which
declarations get a registration function."""

from idl_model import PRIMITIVES, Alias, Enum, Struct


def type_ref(t):
    if t.kind == "primitive":
        return 'TypeRef::primitive("%s")' % PRIMITIVES[t.name].registry
    if t.kind == "string":
        return "TypeRef::string()"
    if t.kind == "sequence":
        return "TypeRef::sequence(%s)" % type_ref(t.element)
    if t.kind == "array":
        # A multi-dimensional array is one array type with all its bounds.
        bounds = []
        while t.kind == "array":
            bounds.append(t.length)
            t = t.element
        return "TypeRef::array(%s, {%s})" % (type_ref(t), ", ".join(map(str, bounds)))
    return 'TypeRef::named("%s", &%s::register_%s_type_identifier)' % (
        t.qualified, "::".join(t.scope), t.name)


def registered_types(family):
    """Structures, enumerations and aliases have registration functions."""
    return [d for d in family.declarations if isinstance(d, (Struct, Enum, Alias))]


FILTERS = dict(type_ref=type_ref, registered_types=registered_types)
