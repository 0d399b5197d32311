#!/usr/bin/env python3
"""Generates the per-type C++ and SWIG code of this package from IDL.

    generate.py types IDL OUT_DIR      message classes, CDR functions, support
                                       classes and type-object registration
    generate.py module MODULE OUT IDL...   the SWIG interface file of a Python
                                       module binding the given families

Every rule that decides what a type gets (rvalue setters, which getter is
bound, names of vector classes, sizes) lives here, not in the IDL.
"""

import argparse
import os
import sys

import jinja2

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from idl_model import PRIMITIVES, Alias, Enum, Reader, Struct, resolve_alias  # noqa: E402
import direct_layout  # noqa: E402

TEMPLATES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "templates")


# -- rules of the message classes ---------------------------------------------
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


def may_hold_text(t):
    t = resolve_alias(t)
    if t.kind == "string":
        return True
    if t.kind in ("sequence", "array"):
        return may_hold_text(t.element)
    return False


# -- sizes ----------------------------------------------------------------------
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


# -- type-object references -----------------------------------------------------
def type_ref(t):
    if t.kind == "primitive":
        return 'TypeRef::primitive("%s")' % PRIMITIVES[t.name][2]
    if t.kind == "string":
        return "TypeRef::string()"
    if t.kind == "sequence":
        return "TypeRef::sequence(%s)" % type_ref(t.element)
    if t.kind == "array":
        return "TypeRef::array(%s, %d)" % (type_ref(t.element), t.length)
    return 'TypeRef::named("%s", &%s::register_%s_type_identifier)' % (
        t.qualified, "::".join(t.scope), t.name)


def included_families(family):
    """Every family that `family` includes, directly or through another, once
    each, in the order of first inclusion."""
    seen = {}

    def visit(f):
        for inc in f.includes:
            if inc.path not in seen:
                seen[inc.path] = inc
                visit(inc)
    visit(family)
    return list(seen.values())


def registered_types(family):
    """Structures, enumerations and aliases have registration functions."""
    return [d for d in family.declarations if isinstance(d, (Struct, Enum, Alias))]


def environment():
    env = jinja2.Environment(loader=jinja2.FileSystemLoader(TEMPLATES), trim_blocks=True,
                             lstrip_blocks=True, keep_trailing_newline=True,
                             undefined=jinja2.StrictUndefined)
    env.filters.update(by_value=by_value, is_container=is_container, has_rvalue_setter=has_rvalue_setter,
                       initializer=initializer,
                       may_hold_text=may_hold_text, max_cdr_size=max_cdr_size, is_bounded=is_bounded,
                       type_ref=type_ref, registered_types=registered_types, included_families=included_families)
    env.filters.update(direct_steps=direct_layout.steps, fixed_size=direct_layout.fixed_size)
    return env


def write(path, text):
    """Writes only when the text changed, so builds stay incremental."""
    if os.path.exists(path):
        with open(path) as f:
            if f.read() == text:
                return
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def generate_types(idl, out_dir):
    family = Reader().read(idl)
    env = environment()
    folder = os.path.join(out_dir, "zandrel_dds_msgs", family.name)
    source_path = "autogenerate/%s/%sTypeObjectSupport" % (family.name, family.name)
    outputs = {
        "%s.hpp": "message.hpp.j2",
        "%sCdrAux.hpp": "cdr.hpp.j2",
        "%sCdrAux.cxx": "cdr.cpp.j2",
        "%sPubSubTypes.hpp": "pubsub.hpp.j2",
        "%sPubSubTypes.cxx": "pubsub.cpp.j2",
        "%sTypeObjectSupport.hpp": "typeobject.hpp.j2",
        "%sTypeObjectSupport.cxx": "typeobject.cpp.j2",
    }
    for pattern, template in outputs.items():
        text = env.get_template(template).render(family=family, source_path=source_path)
        write(os.path.join(folder, pattern % family.name), text)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    types = sub.add_parser("types")
    types.add_argument("idl")
    types.add_argument("out_dir")
    module = sub.add_parser("module")
    module.add_argument("module")
    module.add_argument("out_file")
    module.add_argument("idl", nargs="+")
    args = parser.parse_args()
    if args.command == "types":
        generate_types(args.idl, args.out_dir)
    else:
        import swig_module
        write(args.out_file, swig_module.render(environment(), args.module, args.idl))


if __name__ == "__main__":
    main()
