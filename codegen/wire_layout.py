"""The wire rules of XCDR that the generator plans with: how many bytes
numbers, booleans, enumerations, DHEADERs and length words take, where they
align in XCDR1 and XCDR2, which values XCDR2 delimits with a DHEADER, and
which types always encode to the same number of bytes. The generated C++
code and the runtime follow the same rules from
runtime/include/zandrel_dds_msgs/runtime/wire.hpp."""

from idl_model import resolve_alias

# Bytes of each C++ type that a number, boolean or enumeration goes on the
# wire as.
SIZES = {
    "bool": 1, "int8_t": 1, "uint8_t": 1, "int16_t": 2, "uint16_t": 2, "int32_t": 4, "uint32_t": 4,
    "int64_t": 8, "uint64_t": 8, "float": 4, "double": 8,
}

# An enumeration goes as its 32-bit value.
ENUM_WIRE = "int32_t"

# DHEADERs, string lengths and sequence counts are 32-bit words aligned to 4.
WORD = 4


def align(offset, n):
    """`offset` rounded up to a multiple of `n`."""
    return (offset + n - 1) // n * n


def align_of(size, version):
    """A value aligns to its size, and 8-byte values only to 4 in XCDR2."""
    return min(size, 8 if version == 1 else 4)


def scalar_wire(t):
    """(C++ wire type, size) of a number, boolean or enumeration, else None."""
    t = resolve_alias(t)
    if t.kind == "primitive":
        wire = t.cpp
    elif t.kind == "enum":
        wire = ENUM_WIRE
    else:
        return None
    return wire, SIZES[wire]


def array_leaf(t):
    """(element type, element count) of an array, all its dimensions together:
    a multi-dimensional array is one array of its innermost values. Anything
    else is one value of itself."""
    t = resolve_alias(t)
    count = 1
    while t.kind == "array":
        count *= t.length
        t = resolve_alias(t.element)
    return t, count


def flat_leaf(t):
    """(scalar type, element count) of a number or a (multi-dimensional)
    fixed-size array of numbers, booleans or enumerations; None otherwise."""
    leaf, count = array_leaf(t)
    return (leaf, count) if scalar_wire(leaf) else None


def delimited(t):
    """Whether XCDR2 puts a DHEADER before a value of the type: a structure
    always, a sequence unless its elements are numbers, booleans or
    enumerations, an array unless it is of those (one DHEADER for all the
    dimensions of a multi-dimensional array)."""
    t = resolve_alias(t)
    if t.kind == "struct":
        return True
    if t.kind == "sequence":
        return not scalar_wire(t.element)
    if t.kind == "array":
        return flat_leaf(t) is None
    return False


def is_fixed(t):
    """Whether every value of the type encodes to the same bytes count."""
    t = resolve_alias(t)
    if scalar_wire(t):
        return True
    if t.kind == "array":
        return is_fixed(t.element)
    if t.kind == "struct":
        return all(is_fixed(m.type) for m in t.decl.members)
    return False


def fixed_end(t, version, offset):
    """Where a value of a fixed-size type that starts at `offset` ends."""
    t = resolve_alias(t)
    if version == 2 and delimited(t):
        offset = align(offset, WORD) + WORD
    wire = scalar_wire(t)
    if wire:
        return align(offset, align_of(wire[1], version)) + wire[1]
    if t.kind == "array":
        leaf, count = array_leaf(t)
        for _ in range(count):
            offset = fixed_end(leaf, version, offset)
        return offset
    if t.kind == "struct":
        for m in t.decl.members:
            offset = fixed_end(m.type, version, offset)
        return offset
    raise ValueError("a %s has no fixed size" % t.kind)


def fixed_size(decl, version):
    """The encoded size of every value of a fixed-size structure as a whole
    payload's body (from offset 0), else None."""
    if not all(is_fixed(m.type) for m in decl.members):
        return None
    offset = WORD if version == 2 else 0          # its DHEADER
    for m in decl.members:
        offset = fixed_end(m.type, version, offset)
    return offset
