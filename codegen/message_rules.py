"""What a member of a message class gets: how it is set and read, and its
default. The IDL says nothing of these; they are the package's rules."""

from idl_model import resolve_alias


def by_value(t):
    """Numbers, booleans and enumerations are set and read by value."""
    t = resolve_alias(t)
    return t.kind in ("primitive", "enum")


def is_container(t):
    """Members that a move leaves empty."""
    return resolve_alias(t).kind in ("string", "sequence")


def has_rvalue_setter(member, owner):
    """Nested messages, sequences of messages and fixed-size arrays whose type
    belongs to the owner's own namespace also get a setter by rvalue reference."""
    t = member.type
    if t.kind == "sequence" and t.element.kind == "struct":
        return t.element.scope == owner.scope
    if t.kind in ("struct", "alias"):
        return t.scope == owner.scope and (t.kind == "struct" or resolve_alias(t).kind == "array")
    if t.kind == "array":
        return True
    return False


def initializer(member):
    """A member's default: its @default value, else zero, false, the first
    enumerator or an empty value."""
    t = resolve_alias(member.type)
    if member.default is not None:
        return "{%s}" % member.default
    if t.kind == "primitive":
        return "{false}" if t.cpp == "bool" else "{0}"
    if t.kind == "enum":
        return "{%s::%s}" % (t.qualified, t.decl.literals[0][0])
    if t.kind == "array":
        return "{}"
    return ""


FILTERS = dict(by_value=by_value, is_container=is_container, has_rvalue_setter=has_rvalue_setter,
               initializer=initializer)
