"""Shapes the generator refuses, with an error that names the member or
typedef and says why, beside shapes close to them that it accepts (the codec
tests check those against Fast DDS: tests/cpp/fixture_shapes_test.cpp and the
fixture cross-check)."""

import os
import subprocess
import sys

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "codegen"))
from idl_model import Reader, ShapeError  # noqa: E402

PRELUDE = """module m {
  enum Color { RED, GREEN };
  @appendable struct P { double x; };
  typedef double Triple[3];
%s
};
"""

REFUSED = [
    # Fast DDS delimits the outer array of an array of arrays in XCDR2; the
    # C++ type is that of a multi-dimensional array, which it does not.
    ("array_of_typedef_array", "@appendable struct S { int32 a; Triple t[2]; };",
     "member t of m::S", "typedef'd array m::Triple"),
    ("two_dimensions_of_typedef_array", "@appendable struct S { Triple t[2][2]; };",
     "member t of m::S", "typedef'd array m::Triple"),
    ("typedef_of_typedef_array", "typedef Triple Grid[2];",
     "typedef m::Grid", "typedef'd array m::Triple"),
    # Fast DDS 3.1 cannot build the type object of these.
    ("array_of_structure_sequences", "@appendable struct S { sequence<P> paths[2]; };",
     "member paths of m::S", "Fast DDS"),
    ("sequence_of_enumeration_sequences", "@appendable struct S { sequence<sequence<Color> > c; };",
     "member c of m::S", "Fast DDS"),
    ("sequence_of_typedef_sequences", "@appendable struct S { sequence<sequence<Triple> > c; };",
     "member c of m::S", "Fast DDS"),
    # The type object registers typedefs of collections only.
    ("typedef_of_a_string", "typedef string Name;", "typedef m::Name", "only arrays and sequences"),
    ("typedef_of_a_typedef", "typedef Triple Again;", "typedef m::Again", "only arrays and sequences"),
    # Every structure is appendable, its members plain.
    ("final_structure", "@final struct S { int32 a; };", "structure m::S", "@final"),
    ("mutable_structure", "@mutable struct S { int32 a; };", "structure m::S", "@mutable"),
    ("key_member", "@appendable struct S { @key int32 a; };", "member a of m::S", "@key"),
    ("optional_member", "@appendable struct S { int32 a; @optional double b; };", "member b of m::S",
     "@optional"),
]

ACCEPTED = [
    ("two_dimensions", "@appendable struct S { int16 m[2][3]; string s[2][2]; P p[2][2]; };"),
    ("array_of_number_sequences", "@appendable struct S { sequence<double> rows[2]; sequence<string> n[2]; };"),
    ("array_of_typedef_sequences", "typedef sequence<P> Points;\n@appendable struct S { Points paths[2]; };"),
    ("sequence_of_typedef_arrays", "typedef int16 Plane[2][3];\n"
                                   "@appendable struct S { Triple t; Plane p; sequence<Triple> ts; };"),
    ("sequence_of_number_sequences", "@appendable struct S { sequence<sequence<int32> > n; };"),
    ("default_member", "@appendable struct S { @default(3) int32 a; };"),
]


def idl_file(tmp_path, body):
    path = tmp_path / "Case.idl"
    path.write_text(PRELUDE % body)
    return str(path)


@pytest.mark.parametrize("body, names, why", [r[1:] for r in REFUSED], ids=[r[0] for r in REFUSED])
def test_refused_with_the_member_and_the_reason(tmp_path, body, names, why):
    path = idl_file(tmp_path, body)
    with pytest.raises(ShapeError) as refused:
        Reader().read(path)
    message = str(refused.value)
    assert message.startswith(path + ": " + names + " is ")
    assert why in message and "not supported" in message


@pytest.mark.parametrize("body", [r[1] for r in ACCEPTED], ids=[r[0] for r in ACCEPTED])
def test_accepted(tmp_path, body):
    Reader().read(idl_file(tmp_path, body))


def test_generator_exits_with_the_error_and_writes_nothing(tmp_path):
    path = idl_file(tmp_path, REFUSED[0][1])
    out = tmp_path / "out"
    done = subprocess.run([sys.executable, os.path.join(ROOT, "codegen", "generate.py"), "types", path, str(out)],
                          capture_output=True, text=True)
    assert done.returncode != 0
    assert done.stderr.startswith("error: %s: member t of m::S is an array of the typedef'd array" % path)
    assert "Traceback" not in done.stderr
    assert not out.exists()
