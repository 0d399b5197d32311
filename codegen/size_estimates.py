"""Sizes a support class announces before it sees a sample: the largest
encoding it plans for, and whether every value has the same size."""

from idl_model import resolve_alias
from wire_layout import WORD, align, align_of, array_leaf, delimited, is_fixed, scalar_wire


def _estimate(t, offset):
    """Running estimate of the largest encoding: XCDR2's DHEADERs with XCDR1's
    alignment, strings of 255 characters, sequences without elements."""
    t = resolve_alias(t)
    if delimited(t):
        offset = align(offset, WORD) + WORD
    wire = scalar_wire(t)
    if wire:
        size = wire[1]
        return align(offset, align_of(size, 1)) + size
    if t.kind == "string":
        return align(offset, WORD) + WORD + 255 + 1
    if t.kind == "sequence":
        return align(offset, WORD) + WORD
    if t.kind == "array":
        leaf, count = array_leaf(t)
        for _ in range(count):
            offset = _estimate(leaf, offset)
        return offset
    if t.kind == "struct":
        return _members_estimate(t.decl, offset)
    raise ValueError(t.kind)


def _members_estimate(s, offset):
    for m in s.members:
        offset = _estimate(m.type, offset)
    return offset


def max_cdr_size(s):
    return _members_estimate(s, WORD)   # after the structure's DHEADER


def is_bounded(s):
    """Without strings and sequences, every value has the same size."""
    return all(is_fixed(m.type) for m in s.members)


FILTERS = dict(max_cdr_size=max_cdr_size, is_bounded=is_bounded)
