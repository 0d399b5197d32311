"""Sizes a support class announces before it sees a sample: the largest
encoding it plans for, and whether every value has the same size."""

import direct_layout
from idl_model import PRIMITIVES, resolve_alias


def _align(offset, n):
    return (offset + n - 1) // n * n


def _estimate(t, offset):
    """Running estimate of the largest encoding: strings count 255 characters,
    sequences no elements."""
    t = resolve_alias(t)
    if t.kind == "primitive":
        size = PRIMITIVES[t.name][1]
        return _align(offset, size) + size
    if t.kind == "enum":
        return _align(offset, 4) + 4
    if t.kind == "string":
        return _align(offset, 4) + 4 + 255 + 1
    if t.kind == "sequence":
        extra = 4 if resolve_alias(t.element).kind in ("struct", "string") else 0
        return _align(offset, 4) + 4 + extra
    if t.kind == "array":
        for _ in range(t.length):
            offset = _estimate(t.element, offset)
        return offset
    if t.kind == "struct":
        return _struct_estimate(t.decl, offset)
    raise ValueError(t.kind)


def _struct_estimate(s, offset):
    offset = _align(offset, 4) + 4          # DHEADER of an appendable structure
    for m in s.members:
        offset = _estimate(m.type, offset)
    return offset


def max_cdr_size(s):
    return _struct_estimate(s, 0)


def is_bounded(s):
    """Without strings and sequences, every value has the same size."""
    return all(direct_layout.is_fixed(m.type) for m in s.members)


FILTERS = dict(max_cdr_size=max_cdr_size, is_bounded=is_bounded)
