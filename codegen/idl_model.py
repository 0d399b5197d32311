"""A small IDL reader for the subset this package uses.

It understands nested modules, structures (with @appendable, and members
with @default(value)), enumerations, typedefs of arrays and sequences,
constants, `sequence<T>`, `string`, fixed-size arrays of any number of
dimensions and `#include "Other.idl"`; shapes that it would not encode as
Fast DDS does are refused with a ShapeError. Types brought in by an
include belong to the family of the file that defines them, so a generator
can tell its own types from the ones another family supports.
"""

import os
import re
from dataclasses import dataclass, field

@dataclass(frozen=True)
class Primitive:
    cpp: str                       # the C++ type
    registry: str                  # the name Fast DDS's type registry knows it by


PRIMITIVES = {
    "boolean": Primitive("bool", "_bool"),
    "bool": Primitive("bool", "_bool"),
    "octet": Primitive("uint8_t", "_byte"),
    "int8": Primitive("int8_t", "_int8_t"),
    "uint8": Primitive("uint8_t", "_uint8_t"),
    "int16": Primitive("int16_t", "_int16_t"),
    "uint16": Primitive("uint16_t", "_uint16_t"),
    "int32": Primitive("int32_t", "_int32_t"),
    "uint32": Primitive("uint32_t", "_uint32_t"),
    "int64": Primitive("int64_t", "_int64_t"),
    "uint64": Primitive("uint64_t", "_uint64_t"),
    "float": Primitive("float", "_float"),
    "double": Primitive("double", "_double"),
}


@dataclass
class Type:
    kind: str                      # primitive, string, sequence, array, struct, enum, alias
    name: str = ""                 # IDL primitive name, or the declared name
    scope: tuple = ()              # namespaces of a declared type
    element: "Type" = None         # sequences, arrays, aliases
    length: int = 0                # arrays
    decl: object = None            # Struct / Enum / Alias behind a named type

    @property
    def qualified(self):
        return "::".join(self.scope + (self.name,))

    @property
    def cpp(self):
        if self.kind == "primitive":
            return PRIMITIVES[self.name].cpp
        if self.kind == "string":
            return "std::string"
        if self.kind == "sequence":
            return "std::vector<%s>" % self.element.cpp
        if self.kind == "array":
            return "std::array<%s, %d>" % (self.element.cpp, self.length)
        return self.qualified


def resolve_alias(t):
    """The type behind any chain of typedefs."""
    while t.kind == "alias":
        t = t.decl.type
    return t


class ShapeError(ValueError):
    """An IDL shape that the generator refuses rather than encode wrongly."""


# Annotations that would change the encoding, which the generator does not
# follow.
UNFOLLOWED_ANNOTATIONS = {"final", "mutable", "key", "optional", "external", "id", "hashid", "autoid",
                          "must_understand"}


@dataclass
class Member:
    name: str
    type: Type
    default: str = None            # the value of @default(...), when given


@dataclass
class Struct:
    name: str
    scope: tuple
    family: str
    members: list = field(default_factory=list)

    @property
    def qualified(self):
        return "::".join(self.scope + (self.name,))

    @property
    def underscored(self):
        return "_".join(self.scope + (self.name,))


@dataclass
class Enum:
    name: str
    scope: tuple
    family: str
    literals: list = field(default_factory=list)

    @property
    def qualified(self):
        return "::".join(self.scope + (self.name,))


@dataclass
class Alias:
    name: str
    scope: tuple
    family: str
    type: Type = None

    @property
    def qualified(self):
        return "::".join(self.scope + (self.name,))


@dataclass
class Const:
    name: str
    scope: tuple
    family: str
    type: Type = None
    value: str = ""


@dataclass
class Family:
    name: str
    path: str
    declarations: list = field(default_factory=list)   # own declarations, in order
    includes: list = field(default_factory=list)       # Family objects it includes

    def structs(self):
        return [d for d in self.declarations if isinstance(d, Struct)]

    def enums(self):
        return [d for d in self.declarations if isinstance(d, Enum)]


def _fully_descriptive(t):
    """Whether a type object identifies the type by its shape alone, without
    a hash: numbers, booleans, strings and collections of those."""
    if t.kind in ("sequence", "array"):
        return _fully_descriptive(t.element)
    return t.kind in ("primitive", "string")


def _refused(t):
    """Why the generator refuses a member or typedef of type `t`, else None."""
    if t.kind not in ("sequence", "array"):
        return None
    element = t.element
    while t.kind == "array" and element.kind == "array":
        element = element.element          # one multi-dimensional array
    if t.kind == "array" and element.kind == "alias" and resolve_alias(element).kind == "array":
        # Its C++ type, nested std::arrays, is that of a multi-dimensional
        # array, which XCDR2 does not delimit within; Fast DDS delimits the
        # outer array of an array of arrays.
        return ("an array of the typedef'd array %s, which is not supported: XCDR2 delimits its outer array, "
                "and its C++ type cannot tell it from a multi-dimensional array, which XCDR2 does not; "
                "declare the dimensions together instead" % element.qualified)
    if element.kind in ("sequence", "array") and not _fully_descriptive(element):
        return ("a %s of sequences of a structure, enumeration or typedef'd type, which is not supported: "
                "Fast DDS 3.1 cannot build the type object of such a collection of collections; "
                "declare the inner sequence with a typedef instead" % t.kind)
    return _refused(element)


_TOKEN = re.compile(r'\s*(?:(//[^\n]*|/\*.*?\*/)|(#include\s*"[^"]+")|(@\w+)|(::|[{}<>;,\[\]=()])|([A-Za-z_]\w*)|(-?\d+(?:\.\d+)?)|("[^"]*"))',
                    re.S)


def _tokens(text):
    pos = 0
    out = []
    while pos < len(text):
        m = _TOKEN.match(text, pos)
        if not m:
            if text[pos:].strip() == "":
                break
            raise SyntaxError("cannot read IDL near %r" % text[pos:pos + 40])
        pos = m.end()
        if m.group(1):
            continue
        out.append(next(g for g in m.groups()[1:] if g is not None))
    return out


class Reader:
    """Reads IDL files; every file is read once and becomes one family."""

    def __init__(self):
        self.families = {}
        self.types = {}        # qualified name -> declaration

    def read(self, path):
        path = os.path.abspath(path)
        if path in self.families:
            return self.families[path]
        family = Family(os.path.splitext(os.path.basename(path))[0], path)
        self.families[path] = family
        with open(path) as f:
            toks = _tokens(f.read())
        saved = getattr(self, "path", None)
        self.path = path
        self._parse(toks, family, os.path.dirname(path))
        self.path = saved
        return family

    # -- parsing -------------------------------------------------------------
    def _parse(self, toks, family, folder):
        self.toks, self.i = toks, 0
        saved = None
        scope = []
        annotations = []
        while self.i < len(self.toks):
            t = self._next()
            if t.startswith("#include"):
                inc = re.search(r'"([^"]+)"', t).group(1)
                saved = (self.toks, self.i)
                family.includes.append(self.read(os.path.join(folder, inc)))
                self.toks, self.i = saved
            elif t.startswith("@"):
                annotations.append(t[1:])
            elif t == "module":
                scope.append(self._next())
                self._expect("{")
            elif t == "}":
                scope.pop()
                self._expect(";")
            elif t == "struct":
                decl = Struct(self._next(), tuple(scope), family.name)
                self._refuse_annotations(annotations, "structure %s" % "::".join(scope + [decl.name]))
                annotations = []
                self._expect("{")
                while self._peek() != "}":
                    default = None
                    member_annotations = []
                    while self._peek().startswith("@"):
                        name, value = self._annotation()
                        member_annotations.append(name)
                        if name == "default":
                            default = value
                    mtype = self._type(scope)
                    mname = self._next()
                    member = "member %s of %s" % (mname, "::".join(scope + [decl.name]))
                    self._refuse_annotations(member_annotations, member)
                    mtype = self._array_suffix(mtype, member)
                    self._expect(";")
                    decl.members.append(Member(mname, mtype, default))
                self._expect("}")
                self._expect(";")
                self._declare(family, decl)
            elif t == "enum":
                decl = Enum(self._next(), tuple(scope), family.name)
                self._expect("{")
                value = 0
                while self._peek() != "}":
                    lit = self._next()
                    if self._peek() == "=":
                        self._next()
                        value = int(self._next())
                    decl.literals.append((lit, value))
                    value += 1
                    if self._peek() == ",":
                        self._next()
                self._expect("}")
                self._expect(";")
                self._declare(family, decl)
            elif t == "typedef":
                base = self._type(scope)
                name = self._next()
                decl = Alias(name, tuple(scope), family.name,
                             self._array_suffix(base, "typedef %s" % "::".join(scope + [name])))
                if decl.type.kind not in ("array", "sequence"):
                    # The type object registers an alias of an anonymous collection only.
                    raise ShapeError("%s: typedef %s is of a %s, which is not supported: only arrays and "
                                     "sequences are typedef'd" % (self.path, "::".join(scope + [name]),
                                                                  decl.type.kind))
                self._expect(";")
                self._declare(family, decl)
            elif t == "const":
                ctype = self._type(scope)
                name = self._next()
                self._expect("=")
                value = self._next()
                self._expect(";")
                self._declare(family, Const(name, tuple(scope), family.name, ctype, value))
            else:
                raise SyntaxError("unexpected %r in %s" % (t, family.path))

    def _declare(self, family, decl):
        family.declarations.append(decl)
        self.types["::".join(decl.scope + (decl.name,))] = decl

    def _next(self):
        t = self.toks[self.i]
        self.i += 1
        return t

    def _peek(self):
        return self.toks[self.i]

    def _expect(self, t):
        got = self._next()
        if got != t:
            raise SyntaxError("expected %r, got %r" % (t, got))

    def _annotation(self):
        """An annotation and the value in its parentheses, if any."""
        name = self._next()[1:]
        value = None
        if self._peek() == "(":
            self._next()
            value = self._next()
            self._expect(")")
        return name, value

    def _refuse_annotations(self, names, what):
        for name in names:
            if name in UNFOLLOWED_ANNOTATIONS:
                raise ShapeError("%s: %s is @%s, which is not supported: every structure is encoded as "
                                 "appendable, its members plainly" % (self.path, what, name))

    def _array_suffix(self, base, what):
        dims = []
        while self._peek() == "[":
            self._next()
            dims.append(int(self._next()))
            self._expect("]")
        for n in reversed(dims):
            base = Type("array", element=base, length=n)
        why = _refused(base)
        if why:
            raise ShapeError("%s: %s is %s" % (self.path, what, why))
        return base

    def _type(self, scope):
        t = self._next()
        if t == "unsigned":
            t = "u" + {"long": "int32", "short": "int16"}[self._next()]
        if t in PRIMITIVES:
            return Type("primitive", t)
        if t == "string":
            return Type("string")
        if t == "sequence":
            self._expect("<")
            element = self._type(scope)
            self._expect(">")
            return Type("sequence", element=element)
        name = [t]
        while self._peek() == "::":
            self._next()
            name.append(self._next())
        decl = self._lookup(name, scope)
        kind = {Struct: "struct", Enum: "enum", Alias: "alias"}[type(decl)]
        return Type(kind, decl.name, decl.scope, decl=decl)

    def _lookup(self, name, scope):
        for depth in range(len(scope), -1, -1):
            key = "::".join(list(scope[:depth]) + name)
            if key in self.types:
                return self.types[key]
        raise SyntaxError("unknown type %s" % "::".join(name))
