"""The layout planner of the direct encoding, read without compiling anything.

Its text dump (runs, offsets, DHEADERs) of small shapes and of a few delivered
types is compared with the files in golden/; ZANDREL_UPDATE_GOLDEN=1 rewrites
them from the planner (check every change by hand against the encoding).
The wire rules where XCDR1 and XCDR2 part are checked on shapes of their own.
"""

import os
import subprocess
import sys

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "codegen"))
import direct_layout  # noqa: E402
import generate  # noqa: E402
import wire_layout  # noqa: E402
from idl_model import Reader  # noqa: E402

SHAPES = os.path.join(HERE, "fixtures", "Shapes.idl")
IDL = os.path.join(ROOT, "idl")

GOLDEN = [
    (SHAPES, "shapes::Point"),             # 8-byte members alone
    (SHAPES, "shapes::Flags"),             # a boolean before a double
    (SHAPES, "shapes::Labeled"),           # a string, an enumeration after it
    (SHAPES, "shapes::Nested"),            # a fixed-size structure in line
    (SHAPES, "shapes::Holder"),            # a member after a variable-size structure
    (SHAPES, "shapes::Grid"),              # fixed-size arrays of numbers, booleans, structures
    (SHAPES, "shapes::Path"),              # sequences of structures and of numbers
    (SHAPES, "shapes::Track"),             # a structure array too long to unroll
    (os.path.join(IDL, "Header.idl"), "std_msgs::msg::Header"),
    (os.path.join(IDL, "GoalStatus.idl"), "action_msgs::msg::GoalStatus"),
    (os.path.join(IDL, "MotorService.idl"), "zandrel_msgs::srv::SetMotorModeBatch_Request"),
]


def golden_path(name):
    return os.path.join(HERE, "golden", name.replace("::", "_") + ".txt")


@pytest.mark.parametrize("idl, name", GOLDEN, ids=[name for _, name in GOLDEN])
def test_layout_matches_golden(idl, name):
    text = generate.layout_text(idl, name)
    path = golden_path(name)
    if os.environ.get("ZANDREL_UPDATE_GOLDEN"):
        with open(path, "w") as f:
            f.write(text)
    with open(path) as f:
        assert text == f.read()


def test_layout_command():
    """The command prints the same text, and names a missing structure."""
    run = [sys.executable, os.path.join(ROOT, "codegen", "generate.py"), "layout", SHAPES]
    done = subprocess.run(run + ["Flags"], capture_output=True, text=True, check=True)
    with open(golden_path("shapes::Flags")) as f:
        assert done.stdout == f.read()
    missing = subprocess.run(run + ["Circle"], capture_output=True, text=True)
    assert missing.returncode != 0 and "no structure named Circle" in missing.stderr


# -- wire rules on shapes of their own -------------------------------------------
def structure(tmp_path, idl):
    """The structure S of a small IDL file."""
    path = tmp_path / "Case.idl"
    path.write_text("module m {\n  enum Color { RED, GREEN };\n%s\n};\n" % idl)
    return next(s for s in Reader().read(str(path)).structs() if s.name == "S")


def _label(item):
    kind = item["kind"]
    if kind == "pad":
        return "+%d" % item["len"]
    if kind == "dheader":
        return "DH@%d" % item["off"]
    if kind == "dheader_const":
        return "DH=%d@%d" % (item["value"], item["off"])
    if kind == "scalar":
        return "%s@%d" % (item["name"], item["off"])
    if kind == "block":
        return "%s@%d" % (item["expr"].rsplit(".", 1)[-1][:-2], item["off"])
    return "%s@%d" % (kind, item["off"])            # length, count


def shape(decl, version):
    """The steps in short: a run as its lead and items, other steps by kind."""
    out = []
    for s in direct_layout.steps(decl, version):
        if s["kind"] == "run":
            lead = "lead %d: " % s["lead"] if s["lead"] else ""
            checked = " (checked)" if s["checks"] else ""
            out.append(lead + " ".join(_label(f) for f in s["fields"]) + checked)
        else:
            out.append(s["kind"])
    return out


RULES = [
    # 8-byte values align to 8 in XCDR1 (a run of their own when only 4 is
    # known) and to 4 in XCDR2.
    ("eight_byte_alignment",
     "@appendable struct S { uint32 a; uint32 b; double d; };",
     ["lead 4: a@0 b@4", "lead 8: d@0"],
     ["lead 4: DH@0 a@4 b@8 d@12", "close"]),
    # A boolean is one byte: padding to the double after it, 7 bytes in XCDR1
    # and 3 in XCDR2; its byte is checked on reading.
    ("padding_after_a_boolean",
     "@appendable struct S { double x; boolean on; double d; };",
     ["lead 8: x@0 on@8 +7 d@16 (checked)"],
     ["lead 4: DH@0 x@4 on@12 +3 d@16 (checked)", "close"]),
    # After a nested structure of variable size, XCDR1 knows the alignment it
    # left; in XCDR2 its DHEADER may skip a newer version's members of any
    # length, so the next member starts a run that pads when it runs.
    ("dheader_after_a_nested_structure",
     "@appendable struct In { string s; int32 x; };\n@appendable struct S { In in; int32 after; };",
     ["lead 4: length@0", "chars", "lead 4: x@0 after@4"],
     ["lead 4: DH@0 DH@4 length@8", "chars", "lead 4: x@0", "close", "lead 4: after@0", "close"]),
    # A nested fixed-size structure's DHEADER is a constant, checked on reading,
    # and what is known goes on after it.
    ("dheader_of_a_fixed_structure",
     "@appendable struct In { int16 x; };\n@appendable struct S { In in; int32 after; };",
     ["lead 2: x@0", "lead 4: after@0"],
     ["lead 4: DH@0 DH=2@4 x@8 +2 after@12 (checked)", "close"]),
    # What a sequence's end tells: nothing after bytes or structures, the
    # element's alignment after numbers, but at most 4, where an empty one
    # ends after its count. XCDR2 delimits sequences of structures, not of
    # numbers or enumerations.
    ("what_follows_a_sequence",
     "@appendable struct P { int32 x; };\n"
     "@appendable struct S { sequence<double> d; double g; sequence<uint8> b; int16 c;"
     " sequence<Color> e; sequence<P> f; };",
     ["lead 4: count@0", "elements", "lead 8: g@0 count@8", "elements", "lead 2: c@0", "lead 4: count@0",
      "elements", "count@0", "elements"],
     ["lead 4: DH@0 count@4", "elements", "g@0 count@8", "elements", "lead 2: c@0", "lead 4: count@0",
      "elements", "DH@0 count@4", "elements", "close", "close"]),
    # XCDR2 delimits sequences of strings, of arrays and of sequences too.
    ("sequences_delimited",
     "typedef double Triple[3];\n"
     "@appendable struct S { sequence<string> s; sequence<Triple> t; sequence<sequence<int32> > n; };",
     ["lead 4: count@0", "elements", "lead 4: count@0", "elements", "lead 4: count@0", "elements"],
     ["lead 4: DH@0 DH@4 count@8", "elements", "close", "lead 4: DH@0 count@4", "elements", "close",
      "lead 4: DH@0 count@4", "elements", "close", "close"]),
    # Arrays of numbers, booleans and enumerations in any number of dimensions
    # are one block without a DHEADER; booleans are checked.
    ("arrays_as_blocks",
     "@appendable struct S { int16 grid[2][3]; boolean mask[3]; Color colors[2]; };",
     ["lead 2: grid@0 mask@12", "lead 4: colors@0"],
     ["lead 4: DH@0 grid@4 mask@16 +1 colors@20", "close"]),
    # A multi-dimensional array of structures is one array: one DHEADER for
    # all its elements, none between its rows.
    ("one_dheader_for_every_dimension",
     "@appendable struct P { int16 x; };\n@appendable struct S { P ps[2][2]; };",
     ["lead 2: x@0 x@2 x@4 x@6"],
     ["lead 4: DH@0 DH=30@4 DH=2@8 x@12 +2 DH=2@16 x@20 +2 DH=2@24 x@28 +2 DH=2@32 x@36 (checked)", "close"]),
]


@pytest.mark.parametrize("idl, xcdr1, xcdr2", [r[1:] for r in RULES], ids=[r[0] for r in RULES])
def test_wire_rules(tmp_path, idl, xcdr1, xcdr2):
    decl = structure(tmp_path, idl)
    assert shape(decl, 1) == xcdr1
    assert shape(decl, 2) == xcdr2


@pytest.mark.parametrize("length", [direct_layout.UNROLL_LIMIT, direct_layout.UNROLL_LIMIT + 1])
def test_fixed_structure_arrays_unrolled_up_to_the_limit(tmp_path, length):
    decl = structure(tmp_path, "@appendable struct P { double x; };\n"
                               "@appendable struct S { P a[%d]; uint8 tail; };" % length)
    if length <= direct_layout.UNROLL_LIMIT:
        assert shape(decl, 1) == ["lead 8: " + " ".join("x@%d" % (8 * i) for i in range(length)) + " tail@%d"
                                  % (8 * length)]
        items = " ".join("DH=8@%d x@%d" % (8 + 12 * i, 12 + 12 * i) for i in range(length))
        assert shape(decl, 2) == ["lead 4: DH@0 DH=%d@4 %s tail@%d (checked)" % (12 * length, items, 8 + 12 * length),
                                  "close"]
    else:
        assert shape(decl, 1) == ["array", "tail@0"]
        assert shape(decl, 2) == ["lead 4: DH@0 DH@4", "array", "close", "tail@0", "close"]
    # Fixed size either way: the payload's body, DHEADERs of the structure,
    # the array and every element in XCDR2.
    assert wire_layout.fixed_size(decl, 1) == 8 * length + 1
    assert wire_layout.fixed_size(decl, 2) == 4 + 4 + 12 * length + 1


# Sizes of whole payload bodies as Fast CDR 2.2.5 encodes these shapes.
FIXED_SIZES = [
    ("Point", 16, 20),
    ("Flags", 16, 16),
    ("Nested", 28, 32),
    ("Grid", 48, 64),
    ("Track", 273, 349),
    ("Matrix", 12, 16),
    ("Switches", 8, 12),
    ("Wide", 300, 304),
    ("Labeled", None, None),
    ("Path", None, None),
]


@pytest.mark.parametrize("name, xcdr1, xcdr2", FIXED_SIZES, ids=[c[0] for c in FIXED_SIZES])
def test_fixed_sizes(name, xcdr1, xcdr2):
    decl = next(s for s in Reader().read(SHAPES).structs() if s.name == name)
    assert (wire_layout.fixed_size(decl, 1), wire_layout.fixed_size(decl, 2)) == (xcdr1, xcdr2)
    if xcdr1 is None or name == "Track":
        return
    # Planned from an 8-aligned start, a fixed-size structure is one run of that size.
    for version, size in ((1, xcdr1), (2, xcdr2)):
        plan = direct_layout.Plan(version, known=(8, 0))
        plan.structure(decl, "data")
        runs = [s for s in plan.steps if s["kind"] == "run"]
        assert [(r["lead"], r["size"]) for r in runs] == [(0, size)]
