"""The IDL the generator reads, in one table: each snippet is either read
exactly, or refused in one line that names the file, the line, the element
and why.

An exact snippet is one of the fixture shapes (fixtures/Shapes.idl and the
family it includes), which the C++ suites build and check against Fast DDS's
dynamic types built from the type objects we register
(tests/cpp/dynamic_cross_check_test.cpp covers every fixture structure).
"""

import os
import re
import subprocess
import sys
from dataclasses import dataclass

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "codegen"))
import generate  # noqa: E402
import idl_model  # noqa: E402
from idl_model import Reader, ShapeError  # noqa: E402

FIXTURES = [os.path.join(HERE, "fixtures", name) for name in ("Shapes.idl", "ShapeAliases.idl")]

# A refused snippet goes in this module, from line 5 on, unless it is a File.
PRELUDE = """module m {
  enum Color { RED, GREEN };
  @appendable struct P { double x; };
  typedef double Triple[3];
%s
};
"""


@dataclass
class File:
    """A snippet that is a whole file."""
    text: str


@dataclass
class Refused:
    line: int
    element: str
    why: str


EXACT = "exact"

TABLE = [
    # -- read exactly ------------------------------------------------------------------
    ("multi_dimensional_arrays", "@appendable struct Tables { string names[2][2]; Point corners[2][2]; "
                                 "Point many[3][6]; uint8 tail; };", EXACT),
    ("arrays_of_sequences", "typedef sequence<Point> Points; @appendable struct Rows { sequence<double> rows[2]; "
                            "sequence<boolean> bits[2][2]; sequence<string> names[2]; Points paths[2]; };", EXACT),
    ("typedef_arrays_in_sequences", "typedef double Triple[3]; typedef int16 Plane[2][3]; @appendable struct "
                                    "Aliased { Triple t; Plane p; sequence<Triple> ts; sequence<Plane> ps; };", EXACT),
    ("bound_beyond_255", "@appendable struct Wide { uint8 bytes[300]; };", EXACT),
    ("defaults", "@appendable struct Defaults { @default(GREEN) Color color; @default(TRUE) boolean on; "
                 "@default(-2) int8 small; @default(0x10) uint16 hex; @default(2.5) float ratio; "
                 "@default(\"text\") string label; };", EXACT),
    ("constant_and_hex_bounds", "const uint8 PAIR = 2; @appendable struct Bounds { int32 by_name[PAIR]; "
                                "int32 by_hex[0x3]; Point scoped[shapes::PAIR]; double first, second[2]; };", EXACT),
    ("literal_values", "enum Level { @value(1) LOW, MID, @value(10) HIGH }; @appendable struct Levels "
                       "{ Level level; Level levels[2]; sequence<Level> more; };", EXACT),
    ("encoding_spelled_out", "@bit_bound(32) enum Spelled { ONE, TWO }; @extensibility(APPENDABLE) struct "
                             "Extensible { Spelled spelled; };", EXACT),
    ("constants_of_an_enumeration_and_a_boolean", "const Color FAVOURITE = BLUE; const boolean ENABLED = TRUE;",
     EXACT),
    ("family_without_structures", "module shape_aliases { typedef double Pair[2]; typedef sequence<int16> Shorts; "
                                  "enum Turn { LEFT, RIGHT }; const int32 THREE = 3; };", EXACT),
    ("types_of_a_family_without_structures", "@appendable struct UsesAliases { shape_aliases::Pair pair; "
                                             "shape_aliases::Shorts shorts; shape_aliases::Turn turn; "
                                             "int16 three[shape_aliases::THREE]; };", EXACT),
    ("integer_names", "module spelled { @appendable struct Integers { short s; unsigned short us; long l; "
                      "unsigned long ul; long long ll; unsigned long long ull; }; };", EXACT),
    # A name of its own in the type-object registry for each: a::b_c is not
    # a_b::c, nor a::X_2[3] a::X[2][3].
    ("registry_names_of_their_own", "module a { @appendable struct b_c { int32 x; }; @appendable struct X { int16 x; }; "
                       "@appendable struct X_2 { double y; }; }; module a_b { @appendable struct c { double y; }; }; "
                       "module h { @appendable struct Sequences { sequence<a::b_c> p; sequence<a_b::c> q; }; "
                       "@appendable struct Arrays { a::b_c r[2]; a_b::c s[2]; a::X_2 u[3]; a::X v[2][3]; }; };",
     EXACT),
    # Registered under their own names.
    ("outside_any_module", "@appendable struct Loose { int32 g; }; enum LooseTurn { LOOSE_LEFT, LOOSE_RIGHT }; "
                           "typedef LooseTurn LooseTurns[2]; module h { @appendable struct UsesLoose { Loose one; "
                           "sequence<Loose> many; Loose two[2]; ::Loose again; LooseTurns turns; }; };", EXACT),

    # -- refused: shapes Fast DDS would encode or describe otherwise ------------------
    # Fast DDS delimits the outer array of an array of arrays in XCDR2; the
    # C++ type is that of a multi-dimensional array, which it does not.
    ("array_of_typedef_array", "@appendable struct S { int32 a; Triple t[2]; };",
     Refused(5, "member t of m::S", "typedef'd array m::Triple")),
    ("two_dimensions_of_typedef_array", "@appendable struct S { Triple t[2][2]; };",
     Refused(5, "member t of m::S", "typedef'd array m::Triple")),
    ("typedef_of_typedef_array", "typedef Triple Grid[2];", Refused(5, "typedef m::Grid", "typedef'd array m::Triple")),
    # Fast DDS 3.1 cannot build the type object of these.
    ("array_of_structure_sequences", "@appendable struct S { sequence<P> paths[2]; };",
     Refused(5, "member paths of m::S", "Fast DDS")),
    ("sequence_of_enumeration_sequences", "@appendable struct S { sequence<sequence<Color> > c; };",
     Refused(5, "member c of m::S", "Fast DDS")),
    ("sequence_of_typedef_sequences", "@appendable struct S { sequence<sequence<Triple> > c; };",
     Refused(5, "member c of m::S", "Fast DDS")),
    # The type object registers typedefs of collections only.
    ("typedef_of_a_string", "typedef string Name;", Refused(5, "typedef m::Name", "a typedef of a string")),
    ("typedef_of_a_typedef", "typedef Triple Again;", Refused(5, "typedef m::Again", "a typedef of the typedef")),
    # Every structure is appendable, its members plain.
    ("final_structure", "@final struct S { int32 a; };", Refused(5, "structure m::S", "@final is not supported")),
    ("mutable_structure", "@mutable struct S { int32 a; };", Refused(5, "structure m::S", "@mutable")),
    ("final_extensibility", "@extensibility(FINAL) struct S { int32 a; };",
     Refused(5, "structure m::S", "@extensibility(FINAL) is not supported")),
    ("mutable_extensibility", "@extensibility(MUTABLE)\nstruct S { int32 a; };",
     Refused(5, "structure m::S", "@extensibility(MUTABLE)")),
    ("key_member", "@appendable struct S { @key int32 a; };", Refused(5, "member a of m::S", "@key")),
    ("optional_member", "@appendable struct S {\n int32 a;\n @optional double b; };",
     Refused(7, "member b of m::S", "@optional")),
    ("non_serialized_member", "@appendable struct S { @non_serialized int32 a; };",
     Refused(5, "member a of m::S", "@non_serialized is not supported")),
    ("unknown_annotation", "@appendable struct S { @range(min=0, max=3) int32 a; };",
     Refused(5, "member a of m::S", "@range(min = 0 , max = 3) is not supported")),
    ("narrow_enumeration", "@bit_bound(8) enum E { A };",
     Refused(5, "enumeration m::E", "@bit_bound(8) is not supported: every enumeration is encoded in 32 bits")),
    # An annotation is the next declaration's, whatever it is.
    ("annotated_enumeration", "@final enum E { A };\n@appendable struct S { int32 a; };",
     Refused(5, "enumeration m::E", "@final")),
    ("annotated_typedef", "@key typedef double T[2];\n@appendable struct S { int32 a; };",
     Refused(5, "typedef m::T", "@key")),
    ("annotated_module", File("@appendable\nmodule q { struct S { int32 a; }; };\n"),
     Refused(1, "module q", "@appendable")),
    ("annotation_of_nothing", "@appendable struct S { int32 a; };\n@appendable",
     Refused(6, "annotation @appendable", "it annotates nothing")),

    # -- refused: what the generated C++ would not compile -----------------------------
    ("zero_bound", "@appendable struct S { int32 a[0]; };", Refused(5, "member a of m::S", "IDL has no empty arrays")),
    ("negative_bound", "const int32 N = -1;\n@appendable struct S { int32 a[N]; };",
     Refused(6, "member a of m::S", "an array bound of -1 is not supported")),
    ("default_not_a_literal", "@appendable struct S { @default(BLUE) Color c; };",
     Refused(5, "member c of m::S", "@default(BLUE) is not supported: it is not a literal of m::Color")),
    ("default_of_a_boolean", "@appendable struct S { @default(1) boolean b; };",
     Refused(5, "member b of m::S", "a boolean is TRUE or FALSE")),
    ("default_beyond_range", "@appendable struct S { @default(256) uint8 b; };",
     Refused(5, "member b of m::S", "beyond the range of uint8")),
    ("default_not_an_integer", "@appendable struct S { @default(1.5) int32 b; };",
     Refused(5, "member b of m::S", "not an integer literal")),
    ("default_of_a_sequence", "@appendable struct S { @default(1) sequence<int32> b; };",
     Refused(5, "member b of m::S", "only numbers, booleans, enumerations and strings")),
    ("keyword_member", "@appendable struct S { int32 class; };",
     Refused(5, "member class of m::S", "class is a C++ keyword")),
    ("keyword_structure", "@appendable struct delete { int32 a; };", Refused(5, "structure m::delete", "C++ keyword")),
    ("keyword_literal", "enum E { A, and };", Refused(5, "literal and of m::E", "C++ keyword")),
    ("member_named_as_its_structure", "@appendable struct S { int32 S; };",
     Refused(5, "member S of m::S", "constructors")),
    ("member_twice", "@appendable struct S { int32 a; double a; };",
     Refused(5, "member a of m::S", "a member of that name already")),
    ("declared_twice", "@appendable struct P { int32 a; };", Refused(5, "structure m::P", "declared already, at")),
    ("value_not_an_integer", "enum E { @value(A) B };", Refused(5, "literal B of m::E", "@value(A) is not supported")),
    ("value_twice", "enum E { @value(1) A, @value(1) B };", Refused(5, "literal B of m::E", "value 1 is that of A")),
    ("family_of_literals_none", "enum E { };", Refused(5, "enumeration m::E", "without literals")),
    ("constant_string", "const string N = \"n\";", Refused(5, "constant m::N", "a constant of a string")),
    ("constant_expression", "const int32 N = 1 + 2;", Refused(5, "constant m::N", "its value 1 + 2 is not supported")),
    ("constant_beyond_range", "const int8 N = 200;", Refused(5, "constant m::N", "beyond the range of int8")),

    # -- refused: IDL the generator does not read --------------------------------------
    ("bounded_string", "@appendable struct S {\n  string<8> name; };",
     Refused(6, "member name of m::S", "bounded strings are not supported")),
    ("bounded_sequence", "@appendable struct S { sequence<int32, 4> s; };",
     Refused(5, "member s of m::S", "bounded sequences are not supported")),
    ("sequence_bounded_by_a_constant", "const int32 N = 4;\n@appendable struct S { sequence<int32, N> s; };",
     Refused(6, "member s of m::S", "bounded sequences are not supported")),
    ("typedef_of_a_bounded_string", "typedef string<5> N;", Refused(5, "typedef m::N", "bounded strings")),
    ("bound_expression", "@appendable struct S { int32 a[2 * 3]; };",
     Refused(5, "member a of m::S", "the array bound 2 * 3 is not supported")),
    ("bound_of_a_double", "const double D = 2.0;\n@appendable struct S { int32 a[D]; };",
     Refused(6, "member a of m::S", "the array bound D is not supported")),
    ("char", "@appendable struct S { char c; };", Refused(5, "member c of m::S", "characters are not supported")),
    ("wchar", "@appendable struct S { wchar c; };", Refused(5, "member c of m::S", "wide characters")),
    ("wstring", "@appendable struct S { wstring w; };", Refused(5, "member w of m::S", "wide strings")),
    ("long_double", "@appendable struct S { long double d; };", Refused(5, "member d of m::S", "long double")),
    ("unsigned_int", "@appendable struct S { unsigned int u; };",
     Refused(5, "member of m::S", "unsigned int is not an IDL type")),
    ("map", "@appendable struct S { map<int32, double> m; };", Refused(5, "member m of m::S", "maps")),
    ("sequence_of_strings_bounded", "@appendable struct S { sequence<string<3> > s; };",
     Refused(5, "member s of m::S", "bounded strings")),
    ("union", "union U switch (int32) { case 1: int32 a; };", Refused(5, "union m::U", "unions are not supported")),
    ("inheritance", "@appendable struct S : P { int32 a; };", Refused(5, "structure m::S", "inheritance")),
    ("forward_declaration", "struct S;", Refused(5, "structure m::S", "forward declarations")),
    ("bitmask", "bitmask B { ONE };", Refused(5, "bitmask m::B", "bitmasks")),
    ("unknown_type", "@appendable struct S { Q q; };", Refused(5, "member q of m::S", "unknown type Q")),
    ("structure_in_itself", "@appendable struct S { sequence<S> next; };",
     Refused(5, "member next of m::S", "a structure that contains itself")),
    ("constant_as_a_type", "const int32 N = 1;\n@appendable struct S { N n; };",
     Refused(6, "member n of m::S", "N is a constant, not a type")),
    ("escaped_name", "@appendable struct S { int32 _a; };", Refused(5, "member _a of m::S", "escaped identifiers")),
    ("anonymous_name_outside_modules", File("@appendable struct anonymous_string_unbounded { int32 a; };\n"),
     Refused(1, "structure anonymous_string_unbounded", "anonymous collections")),
    ("directive", File("#ifndef SHAPES\nmodule q { };\n"), Refused(1, "directive #ifndef SHAPES",
                                                                   "preprocessor directives")),
    ("missing_include", File("#include \"Missing.idl\"\n"), Refused(1, "directive #include \"Missing.idl\"",
                                                                    "no such file")),
    ("module_not_closed", File("module q {\n  enum E { A };\n"), Refused(3, "module q", "the file ends inside it")),
    ("comment_not_closed", File("module q { };\n/* open"), Refused(2, "comment", "not closed")),
    ("unexpected_token", "@appendable struct S { int32 a; } ;;", Refused(5, "module m", "unexpected ';'")),
]

REFUSED = [(name, snippet, expected) for name, snippet, expected in TABLE if expected != EXACT]
READ = [(name, snippet) for name, snippet, expected in TABLE if expected == EXACT]


def idl_file(tmp_path, snippet):
    path = tmp_path / "Case.idl"
    path.write_text(snippet.text if isinstance(snippet, File) else PRELUDE % snippet)
    return str(path)


def _words(text):
    """IDL text without comments, its tokens one space apart."""
    text = re.sub(r"//[^\n]*|/\*.*?\*/", " ", text, flags=re.S)
    return " ".join(re.findall(r"::|\w+|\"[^\"]*\"|\S", text))


@pytest.mark.parametrize("snippet", [r[1] for r in READ], ids=[r[0] for r in READ])
def test_read_exactly_in_the_fixture_family(snippet):
    """Each exact snippet is in the fixture family, which the C++ suites
    check against Fast DDS."""
    fixtures = [_words(open(path).read()) for path in FIXTURES]
    assert any(_words(snippet) in text for text in fixtures)


def test_fixture_family_read():
    reader = Reader()
    family = reader.read(FIXTURES[0])
    assert [f.name for f in family.includes] == ["ShapeAliases"]
    assert not reader.read(FIXTURES[1]).structs()


@pytest.mark.parametrize("snippet, expected", [r[1:] for r in REFUSED], ids=[r[0] for r in REFUSED])
def test_refused_in_one_line(tmp_path, snippet, expected):
    path = idl_file(tmp_path, snippet)
    with pytest.raises(ShapeError) as refused:
        Reader().read(path)
    message = str(refused.value)
    assert message.startswith("%s:%d: %s: " % (path, expected.line, expected.element)), message
    assert expected.why in message
    assert "\n" not in message


def test_generator_exits_with_one_line_and_writes_nothing(tmp_path):
    """Through the generator: the message alone on stderr, no traceback."""
    for name, snippet, expected in REFUSED:
        folder = tmp_path / name
        folder.mkdir()
        path = idl_file(folder, snippet)
        out = folder / "out"
        done = subprocess.run([sys.executable, os.path.join(ROOT, "codegen", "generate.py"), "types", path, str(out)],
                              capture_output=True, text=True)
        assert done.returncode == 1, name
        assert done.stderr.startswith("error: %s:%d: %s: " % (path, expected.line, expected.element)), done.stderr
        assert done.stderr.count("\n") == 1, done.stderr
        assert not out.exists()


def test_an_unexpected_failure_is_one_line(tmp_path, monkeypatch, capsys):
    """A fault of the reader itself still ends in one line that says where."""
    def fault(*args):
        raise KeyError("x")
    monkeypatch.setattr(idl_model._FileParser, "enum", fault)
    path = idl_file(tmp_path, File("module q {\n  enum E { A };\n};\n"))
    monkeypatch.setattr(sys, "argv", ["generate.py", "types", path, str(tmp_path / "out")])
    with pytest.raises(SystemExit) as exited:
        generate.run()
    assert str(exited.value).startswith("error: %s:2: near 'enum': the generator cannot read this: KeyError" % path)
    assert "\n" not in str(exited.value)
