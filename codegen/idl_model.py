"""A small IDL reader for the subset this package encodes exactly.

It reads nested and reopened modules, appendable structures (members may
carry @default(value)), enumerations (literals may carry @value(n)),
typedefs of arrays and sequences, constants of numbers, booleans and
enumerations, the integer types under either of their IDL names (`int16`
or `short`, `uint64` or `unsigned long long`, ...), `octet`, `boolean`,
`float`, `double`, `string`, `sequence<T>`, fixed-size arrays of any number
of dimensions whose bounds are integers or integer constants, and
`#include "Other.idl"`. Everything else, and every shape that it would not
encode or register as Fast DDS does, is refused with a ShapeError of one
line: the file, the line, the element and why. Types brought in by an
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

# The other IDL names of the integer types, read as the sized names.
INTEGER_NAMES = {
    ("short",): "int16", ("long",): "int32", ("long", "long"): "int64",
    ("unsigned", "short"): "uint16", ("unsigned", "long"): "uint32", ("unsigned", "long", "long"): "uint64",
}


class _Scoped:
    """A name declared in the scope `scope` (a tuple of module names)."""

    @property
    def qualified(self):
        return "::".join(self.scope + (self.name,))


@dataclass
class Type(_Scoped):
    kind: str                      # primitive, string, sequence, array, struct, enum, alias
    name: str = ""                 # IDL primitive name, or the declared name
    scope: tuple = ()              # namespaces of a declared type
    element: "Type" = None         # sequences, arrays, aliases
    length: int = 0                # arrays
    decl: object = None            # Struct / Enum / Alias behind a named type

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
    """IDL that the generator refuses rather than encode wrongly, or cannot
    read: one line, `file:line: element: why`."""


@dataclass
class Member:
    name: str
    type: Type
    default: str = None            # the C++ initializer of @default(...), when given


@dataclass
class Struct(_Scoped):
    name: str
    scope: tuple
    family: str
    members: list = field(default_factory=list)

    @property
    def underscored(self):
        return "_".join(self.scope + (self.name,))


@dataclass
class Enum(_Scoped):
    name: str
    scope: tuple
    family: str
    literals: list = field(default_factory=list)


@dataclass
class Alias(_Scoped):
    name: str
    scope: tuple
    family: str
    type: Type = None


@dataclass
class Const(_Scoped):
    name: str
    scope: tuple
    family: str
    type: Type = None
    value: str = ""                # its C++ expression
    number: int = None             # the value of an integer constant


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
        return ("an array of the typedef'd array %s is not supported: XCDR2 delimits its outer array, "
                "and its C++ type cannot tell it from a multi-dimensional array, which XCDR2 does not; "
                "declare the dimensions together instead" % element.qualified)
    if element.kind in ("sequence", "array") and not _fully_descriptive(element):
        return ("%s of sequences of a structure, enumeration or typedef'd type is not supported: "
                "Fast DDS 3.1 cannot build the type object of such a collection of collections; "
                "declare the inner sequence with a typedef instead" % {"array": "an array"}.get(t.kind, "a sequence"))
    return _refused(element)


def _describe(t):
    """A type as a refusal names it."""
    if t.kind == "primitive":
        return t.name
    return {"string": "a string", "struct": "the structure %s", "enum": "the enumeration %s",
            "alias": "the typedef %s"}[t.kind].replace("%s", t.qualified)


# -- words -------------------------------------------------------------------------

# C++ keywords: names the generated C++ code cannot declare.
CPP_KEYWORDS = frozenset("""
    alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t char32_t class
    compl concept const consteval constexpr constinit const_cast continue co_await co_return co_yield decltype
    default delete do double dynamic_cast else enum explicit export extern false float for friend goto if inline
    int long mutable namespace new noexcept not not_eq nullptr operator or or_eq private protected public register
    reinterpret_cast requires return short signed sizeof static static_assert static_cast struct switch template
    this thread_local throw true try typedef typeid typename union unsigned using virtual void volatile wchar_t
    while xor xor_eq""".split())

# IDL words of what the reader does not read, and why.
UNSUPPORTED_TYPES = {
    "char": "characters are not supported: their type objects and C++ types differ from int8's",
    "wchar": "wide characters are not supported",
    "wstring": "wide strings are not supported",
    "fixed": "fixed-point numbers are not supported",
    "any": "any is not supported",
    "Object": "object references are not supported",
    "ValueBase": "value types are not supported",
    "map": "maps are not supported",
}
UNSUPPORTED_DEFINITIONS = {
    "union": "unions are not supported", "bitmask": "bitmasks are not supported",
    "bitset": "bitsets are not supported", "exception": "exceptions are not supported",
    "interface": "interfaces are not supported", "abstract": "interfaces and value types are not supported",
    "local": "interfaces are not supported", "valuetype": "value types are not supported",
    "eventtype": "event types are not supported", "native": "native types are not supported",
    "component": "components are not supported", "home": "homes are not supported",
    "porttype": "port types are not supported", "connector": "connectors are not supported",
    "import": "imports are not supported", "typeid": "typeid is not supported",
    "typeprefix": "typeprefix is not supported", "custom": "value types are not supported",
}

# IDL words that name no declaration.
RESERVED_WORDS = frozenset(list(PRIMITIVES) + [
    "unsigned", "short", "long", "string", "sequence", "module", "struct", "enum", "typedef", "const", "TRUE",
    "FALSE"])

# The range of each integer type.
INTEGER_RANGES = {
    "int8": (-2 ** 7, 2 ** 7 - 1), "uint8": (0, 2 ** 8 - 1), "octet": (0, 2 ** 8 - 1),
    "int16": (-2 ** 15, 2 ** 15 - 1), "uint16": (0, 2 ** 16 - 1),
    "int32": (-2 ** 31, 2 ** 31 - 1), "uint32": (0, 2 ** 32 - 1),
    "int64": (-2 ** 63, 2 ** 63 - 1), "uint64": (0, 2 ** 64 - 1),
}
FLOAT_LIMITS = {"float": 3.4028234663852886e38, "double": 1.7976931348623157e308}

# -- annotations ------------------------------------------------------------------

# Annotations that would change the encoding or the type object, which the
# generator does not follow: every structure is appendable, its members plain.
UNFOLLOWED_ANNOTATIONS = {"final", "mutable", "key", "optional", "external", "id", "hashid", "autoid",
                          "must_understand", "non_serialized"}

# What each kind of element may carry: an annotation's name and the
# arguments it may have (None: none).
FOLLOWED_ANNOTATIONS = {
    "structure": {"appendable": [None], "extensibility": [("APPENDABLE",)]},
    "member": {"default": "literal"},
    "enumeration": {"bit_bound": [("32",)]},
    "literal": {"value": "literal"},
}


@dataclass
class Annotation:
    name: str
    args: tuple                    # the tokens in its parentheses, or None
    line: int

    def __str__(self):
        return "@%s%s" % (self.name, "" if self.args is None else "(%s)" % " ".join(self.args))


# -- tokens -----------------------------------------------------------------------

class Token(str):
    """A token's text, and the line it starts on."""

    def __new__(cls, text, line):
        token = super().__new__(cls, text)
        token.line = line
        return token


_TOKEN = re.compile(r'''
      (?P<space>\s+|//[^\n]*|/\*.*?\*/)
    | (?P<open_comment>/\*)
    | (?P<directive>\#[^\n]*)
    | (?P<annotation>@[A-Za-z_]\w*)
    | (?P<number>\.?\d(?:[eE][-+]|[\w.])*)
    | (?P<word>[A-Za-z_]\w*)
    | (?P<string>"(?:\\.|[^"\\\n])*")
    | (?P<punctuation>::|.)
''', re.S | re.X)

_INTEGER = re.compile(r"(0[xX][0-9a-fA-F]+|0[0-7]*|[1-9]\d*)$")
_FLOAT = re.compile(r"(\d+\.?\d*(?:[eE][-+]?\d+)?|\.\d+(?:[eE][-+]?\d+)?)$")


def _integer_value(text):
    """The value of an IDL integer literal (decimal, octal or hex), else None."""
    if not _INTEGER.match(text):
        return None
    if text[:2] in ("0x", "0X"):
        return int(text, 16)
    if text.startswith("0") and len(text) > 1:
        return int(text, 8)
    return int(text)


# -- the reader ---------------------------------------------------------------------

class Reader:
    """Reads IDL files; every file is read once and becomes one family."""

    def __init__(self):
        self.families = {}
        self.types = {}        # qualified name -> declaration
        self.lines = {}        # qualified name -> "file:line" where it is declared

    def read(self, path):
        path = os.path.abspath(path)
        if path in self.families:
            return self.families[path]
        try:
            with open(path) as f:
                text = f.read()
        except (OSError, UnicodeDecodeError) as e:
            raise ShapeError("%s: cannot read the file: %s" % (path, getattr(e, "strerror", None) or e))
        family = Family(os.path.splitext(os.path.basename(path))[0], path)
        self.families[path] = family
        _FileParser(self, family, text).parse()
        return family


class _FileParser:
    def __init__(self, reader, family, text):
        self.reader = reader
        self.family = family
        self.path = family.path
        self.toks = []
        self.i = 0
        self._tokenize(text)

    # -- refusals ----------------------------------------------------------------
    def refuse(self, line, element, why):
        raise ShapeError("%s:%d: %s: %s" % (self.path, line, element, why))

    def _tokenize(self, text):
        line = 1
        pos = 0
        while pos < len(text):
            m = _TOKEN.match(text, pos)
            kind, value = m.lastgroup, m.group()
            if kind == "open_comment":
                self.refuse(line, "comment", "it is not closed")
            if kind != "space":
                self.toks.append(Token(value, line))
            line += value.count("\n")
            pos = m.end()
        self.end_line = line

    def parse(self):
        try:
            self.definitions((), None)
        except ShapeError:
            raise
        except Exception as e:          # a fault of the reader's own: still one line
            near = self.toks[max(0, min(self.i, len(self.toks)) - 1)] if self.toks else Token("", 1)
            self.refuse(near.line, "near '%s'" % near, "the generator cannot read this: %s: %s"
                        % (type(e).__name__, e))

    # -- tokens ------------------------------------------------------------------
    def peek(self):
        return self.toks[self.i] if self.i < len(self.toks) else None

    def next(self, element="the file"):
        if self.i >= len(self.toks):
            self.refuse(self.end_line, element, "the file ends too early")
        t = self.toks[self.i]
        self.i += 1
        return t

    def expect(self, text, element):
        t = self.next(element)
        if t != text:
            self.refuse(t.line, element, "expected '%s', not '%s'" % (text, t))
        return t

    def identifier(self, kind, scope=(), owner=None):
        """A name the generated code declares: the name of a `kind` ("member",
        "structure", ...) in `scope`, or of a member or literal of `owner`."""
        t = self.next(kind)
        of = " of %s" % owner if owner else ""
        if not re.match(r"[A-Za-z_]\w*$", t) or t in RESERVED_WORDS:
            where = of or (" in module %s" % "::".join(scope) if scope else "")
            self.refuse(t.line, kind + where, "expected a name, not '%s'" % t)
        element = "%s %s%s" % (kind, "::".join(scope + (t,)), of)
        if t.startswith("_"):
            self.refuse(t.line, element, "escaped identifiers (a leading _) are not supported")
        if t in CPP_KEYWORDS:
            self.refuse(t.line, element, "%s is a C++ keyword, which the generated C++ code cannot declare" % t)
        if not scope and not owner and t.startswith("anonymous_"):
            # The registry names anonymous strings, sequences and arrays so.
            self.refuse(t.line, element, "a name beginning with anonymous_ outside any module is not "
                        "supported: the type-object registry names anonymous collections so")
        return t

    def skip_angle(self, element):
        """Skips to the '>' that closes an already read '<'."""
        depth = 1
        while depth:
            t = self.next(element)
            depth += {"<": 1, ">": -1}.get(t, 0)

    # -- annotations -------------------------------------------------------------
    def annotations(self):
        out = []
        while self.peek() is not None and self.peek().startswith("@"):
            t = self.next()
            args = None
            if self.peek() == "(":
                self.next()
                args = []
                depth = 1
                while True:
                    a = self.next("annotation %s" % t)
                    depth += {"(": 1, ")": -1}.get(a, 0)
                    if depth == 0:
                        break
                    args.append(a)
                args = tuple(args)
            out.append(Annotation(t[1:], args, t.line))
        return out

    def check_annotations(self, annotations, kind, element):
        """Refuses what the generator would not follow on this kind of element;
        answers the followed ones by name."""
        allowed = FOLLOWED_ANNOTATIONS.get(kind, {})
        followed = {}
        for a in annotations:
            accepted = allowed.get(a.name)
            if accepted == "literal" or (accepted is not None and a.args in accepted):
                if a.name in followed:
                    self.refuse(a.line, element, "%s is given twice" % a)
                followed[a.name] = a
                continue
            if kind in ("structure", "member") and (a.name in UNFOLLOWED_ANNOTATIONS or a.name == "extensibility"):
                why = "every structure is encoded as appendable, its members plainly"
            elif a.name == "bit_bound" and kind == "enumeration":
                why = "every enumeration is encoded in 32 bits"
            elif a.name in allowed:
                why = "its arguments are not those the generator follows"
            else:
                why = "the generator does not follow it on %s %s, where it may change the encoding or the " \
                      "type object" % ("an" if kind[0] in "aeiou" else "a", kind)
            self.refuse(a.line, element, "%s is not supported: %s" % (a, why))
        return followed

    # -- definitions ---------------------------------------------------------------
    def definitions(self, scope, closing):
        while True:
            annotations = self.annotations()
            t = self.peek()
            if t is None or t == closing:
                if annotations:
                    self.refuse(annotations[-1].line, "annotation %s" % annotations[-1],
                                "it annotates nothing")
                if t is None and closing:
                    self.refuse(self.end_line, "module %s" % "::".join(scope), "the file ends inside it")
                return
            self.definition(scope, annotations)

    def definition(self, scope, annotations):
        t = self.next()
        if t.startswith("#"):
            self.no_annotations(annotations, "directive %s" % t)
            self.directive(t)
        elif t == "module":
            name = self.identifier("module", scope)
            element = "module %s" % "::".join(scope + (name,))
            self.no_annotations(annotations, element)
            self.expect("{", element)
            self.definitions(scope + (name,), "}")
            self.expect("}", element)
            self.expect(";", element)
        elif t == "struct":
            self.struct(scope, annotations)
        elif t == "enum":
            self.enum(scope, annotations)
        elif t == "typedef":
            self.typedef(scope, annotations)
        elif t == "const":
            self.const(scope, annotations)
        elif t in UNSUPPORTED_DEFINITIONS:
            name = self.peek()
            element = t if name is None or not re.match(r"\w+$", name) else \
                "%s %s" % (t, "::".join(scope + (name,)))
            self.refuse(t.line, element, UNSUPPORTED_DEFINITIONS[t])
        else:
            self.refuse(t.line, "module %s" % "::".join(scope) if scope else "the file",
                        "unexpected '%s'" % t)

    def no_annotations(self, annotations, element):
        for a in annotations:
            self.refuse(a.line, element, "%s is not supported: the generator follows no annotation on a %s"
                        % (a, element.split()[0]))

    def directive(self, t):
        m = re.match(r'#\s*include\s*"([^"]+)"\s*$', t)
        if not m:
            self.refuse(t.line, "directive %s" % t.strip(), "preprocessor directives other than "
                        '#include "File.idl" are not supported')
        path = os.path.join(os.path.dirname(self.path), m.group(1))
        if not os.path.isfile(path):
            self.refuse(t.line, "directive %s" % t.strip(), "no such file: %s" % os.path.abspath(path))
        self.family.includes.append(self.reader.read(path))

    def declare(self, decl, line, element):
        key = decl.qualified
        if key in self.reader.types:
            self.refuse(line, element, "%s is declared already, at %s" % (key, self.reader.lines[key]))
        self.family.declarations.append(decl)
        self.reader.types[key] = decl
        self.reader.lines[key] = "%s:%d" % (self.path, line)

    def struct(self, scope, annotations):
        name = self.identifier("structure", scope)
        qualified = "::".join(scope + (name,))
        element = "structure %s" % qualified
        self.check_annotations(annotations, "structure", element)
        if self.peek() == ";":
            self.refuse(name.line, element, "forward declarations are not supported")
        if self.peek() == ":":
            self.refuse(name.line, element, "inheritance is not supported")
        decl = Struct(name, scope, self.family.name)
        self.expect("{", element)
        while self.peek() != "}":
            self.members(decl, scope)
        self.expect("}", element)
        self.expect(";", element)
        self.declare(decl, name.line, element)

    def members(self, decl, scope):
        """One member declaration: a type and one or more names."""
        annotations = self.annotations()
        base = self.type_spec(scope, decl)
        while True:
            mname = self.identifier("member", owner=decl.qualified)
            element = "member %s of %s" % (mname, decl.qualified)
            followed = self.check_annotations(annotations, "member", element)
            if base.kind == "refused":
                self.refuse(mname.line, element, base.name)
            if mname == decl.name:
                self.refuse(mname.line, element, "a member named as its structure is not supported: its C++ "
                            "accessors would be constructors")
            if any(m.name == mname for m in decl.members):
                self.refuse(mname.line, element, "the structure has a member of that name already")
            mtype = self.array_suffix(base, element, scope)
            default = None
            if "default" in followed:
                default = self.literal(followed["default"].args, mtype, element, str(followed["default"]))
            decl.members.append(Member(mname, mtype, default))
            if self.peek() != ",":
                break
            self.next()
        self.expect(";", element)

    def enum(self, scope, annotations):
        name = self.identifier("enumeration", scope)
        decl = Enum(name, scope, self.family.name)
        element = "enumeration %s" % decl.qualified
        self.check_annotations(annotations, "enumeration", element)
        self.expect("{", element)
        value = 0
        while self.peek() != "}":
            literal_annotations = self.annotations()
            lit = self.identifier("literal", owner=decl.qualified)
            lit_element = "literal %s of %s" % (lit, decl.qualified)
            followed = self.check_annotations(literal_annotations, "literal", lit_element)
            if "value" in followed:
                value = int(self.literal(followed["value"].args, Type("primitive", "int32"), lit_element,
                                         str(followed["value"])))
            if self.peek() == "=":
                self.next()
                tokens = self.until((",", "}"), lit_element)
                value = int(self.literal(tokens, Type("primitive", "int32"), lit_element,
                                         "its value %s" % " ".join(tokens)))
            if not INTEGER_RANGES["int32"][0] <= value <= INTEGER_RANGES["int32"][1]:
                self.refuse(lit.line, lit_element, "its value %d is beyond 32 bits" % value)
            for other, other_value in decl.literals:
                if other == lit:
                    self.refuse(lit.line, lit_element, "the enumeration has a literal of that name already")
                if other_value == value:
                    self.refuse(lit.line, lit_element, "its value %d is that of %s already" % (value, other))
            decl.literals.append((lit, value))
            value += 1
            if self.peek() != ",":
                break
            self.next()
        self.expect("}", element)
        self.expect(";", element)
        if not decl.literals:
            self.refuse(name.line, element, "an enumeration without literals is not supported")
        self.declare(decl, name.line, element)

    def typedef(self, scope, annotations):
        base = self.type_spec(scope, None)
        while True:
            name = self.identifier("typedef", scope)
            element = "typedef %s" % "::".join(scope + (name,))
            self.no_annotations(annotations, element)
            if base.kind == "refused":
                self.refuse(name.line, element, base.name)
            decl = Alias(name, scope, self.family.name, self.array_suffix(base, element, scope))
            if decl.type.kind not in ("array", "sequence"):
                # The type object registers an alias of an anonymous collection only.
                self.refuse(name.line, element, "a typedef of %s is not supported: only arrays and sequences "
                            "are typedef'd" % _describe(decl.type))
            self.declare(decl, name.line, element)
            if self.peek() != ",":
                break
            self.next()
        self.expect(";", element)

    def const(self, scope, annotations):
        ctype = self.type_spec(scope, None)
        name = self.identifier("constant", scope)
        element = "constant %s" % "::".join(scope + (name,))
        self.no_annotations(annotations, element)
        if ctype.kind == "refused":
            self.refuse(name.line, element, ctype.name)
        if ctype.kind not in ("primitive", "enum"):
            why = "C++ has no constant std::string" if ctype.kind == "string" else \
                "only numbers, booleans and enumerations are constants"
            self.refuse(name.line, element, "a constant of %s is not supported: %s" % (_describe(ctype), why))
        self.expect("=", element)
        tokens = self.until((";",), element)
        value = self.literal(tokens, ctype, element, "its value %s" % " ".join(tokens))
        self.expect(";", element)
        number = None
        if ctype.kind == "primitive" and ctype.name in INTEGER_RANGES:
            sign, digits = _signed(tokens)
            number = sign * _integer_value(digits)
        self.declare(Const(name, scope, self.family.name, ctype, value, number), name.line, element)

    def until(self, ends, element):
        """The tokens up to one of `ends`, which is left unread."""
        out = []
        while self.peek() is not None and self.peek() not in ends:
            out.append(self.next(element))
        return tuple(out)

    # -- types -------------------------------------------------------------------
    def type_spec(self, scope, struct):
        """A type, or Type("refused", why) when the declaration must be refused
        once its name is known."""
        t = self.next("type")
        words = (t,)
        while words + (self.peek(),) in INTEGER_NAMES:
            words += (self.next(),)
        if words in INTEGER_NAMES:
            if words[-1] == "long" and self.peek() == "double":
                self.next()
                return _refusal("long double is not supported")
            return Type("primitive", INTEGER_NAMES[words])
        if t == "unsigned":
            self.refuse(t.line, "member of %s" % struct.qualified if struct else "declaration",
                        "unsigned %s is not an IDL type" % (self.peek() or ""))
        if t in PRIMITIVES:
            return Type("primitive", t)
        if t in UNSUPPORTED_TYPES:
            if self.peek() == "<":
                self.next()
                self.skip_angle("type %s" % t)
            return _refusal(UNSUPPORTED_TYPES[t])
        if t == "string":
            if self.peek() == "<":
                self.next()
                self.skip_angle("type string")
                return _refusal("bounded strings are not supported")
            return Type("string")
        if t == "sequence":
            self.expect("<", "type sequence")
            element = self.type_spec(scope, struct)
            if self.peek() == ",":
                self.skip_angle("type sequence")
                return _refusal("bounded sequences are not supported")
            self.expect(">", "type sequence")
            if element.kind == "refused":
                return element
            return Type("sequence", element=element)
        if t == "::" or re.match(r"[A-Za-z_]\w*$", t):
            name = [] if t == "::" else [t]
            absolute = t == "::"
            while self.peek() == "::" or (absolute and not name):
                if self.peek() == "::":
                    self.next()
                name.append(self.next("type"))
            decl = self.lookup(name, scope, absolute)
            if decl is None:
                spelled = ("::" if absolute else "") + "::".join(name)
                if struct is not None and spelled in (struct.name, struct.qualified, "::" + struct.qualified):
                    return _refusal("a structure that contains itself is not supported")
                return _refusal("unknown type %s" % spelled)
            if isinstance(decl, Const):
                return _refusal("%s is a constant, not a type" % decl.name)
            kind = {Struct: "struct", Enum: "enum", Alias: "alias"}[type(decl)]
            return Type(kind, decl.name, decl.scope, decl=decl)
        self.refuse(t.line, "member of %s" % struct.qualified if struct else "declaration",
                    "expected a type, not '%s'" % t)

    def lookup(self, name, scope, absolute=False):
        for depth in range(0 if absolute else len(scope), -1, -1):
            key = "::".join(list(scope[:depth]) + name)
            if key in self.reader.types:
                return self.reader.types[key]
        return None

    def array_suffix(self, base, element, scope):
        dims = []
        while self.peek() == "[":
            self.next()
            tokens = self.until(("]",), element)
            self.expect("]", element)
            dims.append(self.bound(tokens, element, scope))
        for n in reversed(dims):
            base = Type("array", element=base, length=n)
        why = _refused(base)
        if why:
            self.refuse(self.toks[self.i - 1].line, element, why)
        return base

    def bound(self, tokens, element, scope):
        """An array bound: an integer, or an integer constant."""
        line = tokens[0].line if tokens else self.toks[self.i - 1].line
        value = _integer_value(tokens[0]) if len(tokens) == 1 else None
        if value is None and tokens and all(t == "::" or re.match(r"[A-Za-z_]\w*$", t) for t in tokens):
            absolute = tokens[0] == "::"
            decl = self.lookup([t for t in tokens if t != "::"], scope, absolute)
            if isinstance(decl, Const):
                value = decl.number
        if value is None:
            self.refuse(line, element, "the array bound %s is not supported: a bound is an integer or an "
                        "integer constant" % (" ".join(tokens) or "(none)"))
        if value <= 0:
            self.refuse(line, element, "an array bound of %d is not supported: bounds are positive, IDL has no "
                        "empty arrays" % value)
        if value >= 2 ** 32:
            self.refuse(line, element, "the array bound %d is not supported: a bound is held in 32 bits" % value)
        return value

    # -- literals ----------------------------------------------------------------
    def literal(self, tokens, t, element, what):
        """The C++ expression of a literal of type `t` (a @default's, @value's
        or constant's value, `what` in a refusal), refused unless it is one."""
        tokens = tokens or ()
        line = tokens[0].line if tokens else self.toks[self.i - 1].line
        r = resolve_alias(t)

        def refuse(why):
            self.refuse(line, element, "%s is not supported: %s" % (what, why))

        if r.kind == "primitive" and r.name in INTEGER_RANGES:
            sign, digits = _signed(tokens)
            value = _integer_value(digits) if digits is not None else None
            if value is None:
                refuse("it is not an integer literal")
            value *= sign
            low, high = INTEGER_RANGES[r.name]
            if not low <= value <= high:
                refuse("it is beyond the range of %s" % r.name)
            if value == low and value < -2 ** 31:
                return "(%d - 1)" % (value + 1)       # no literal holds the lowest int64
            return "%dULL" % value if value > 2 ** 63 - 1 else "%d" % value
        if r.kind == "primitive" and r.name in FLOAT_LIMITS:
            sign, digits = _signed(tokens)
            if digits is None or not (_INTEGER.match(digits) or _FLOAT.match(digits)):
                refuse("it is not a number literal")
            value = sign * float(_integer_value(digits) if _INTEGER.match(digits) else digits)
            if not abs(value) <= FLOAT_LIMITS[r.name]:
                refuse("it is beyond the range of %s" % r.name)
            return repr(value)
        if r.kind == "primitive":          # boolean
            if tokens not in (("TRUE",), ("FALSE",)):
                refuse("a boolean is TRUE or FALSE")
            return tokens[0].lower()
        if r.kind == "enum":
            if len(tokens) != 1 or tokens[0] not in [lit for lit, _ in r.decl.literals]:
                refuse("it is not a literal of %s" % r.qualified)
            return "%s::%s" % (r.qualified, tokens[0])
        if r.kind == "string":
            if len(tokens) != 1 or not tokens[0].startswith('"'):
                refuse("it is not a string literal")
            return tokens[0]
        refuse("only numbers, booleans, enumerations and strings are given as literals")


def _refusal(why):
    return Type("refused", why)


def _signed(tokens):
    """(sign, digits) of a number literal's tokens, else (1, None)."""
    if len(tokens) == 2 and tokens[0] in ("-", "+"):
        return (-1 if tokens[0] == "-" else 1), tokens[1]
    if len(tokens) == 1:
        return 1, tokens[0]
    return 1, None
