"""Every extension module against the layout rule: its method table (names,
order, calling forms), constants, type records, conversions, proxy classes,
libraries and run path."""

import glob
import importlib
import json
import os
import re
import subprocess
import sys

import pytest

from conftest import INSTRUMENTED, child_environment
from module_layouts import COMMON_CONSTANTS, MODULES

HERE = os.path.dirname(os.path.abspath(__file__))
BY_NAME = {m.name: m for m in MODULES}
pytestmark = pytest.mark.parametrize("module", [m.name for m in MODULES])


def functions(name):
    return [(k, v) for k, v in vars(importlib.import_module(name)).items() if callable(v)]


def test_method_table(module):
    layout = BY_NAME[module]
    expected = layout.method_table()
    assert len(expected) == layout.methods
    assert [name for name, _ in functions(module)] == [name for name, _ in expected]


def _calling_form(function):
    """N and O are enforced by Python itself; a V function counts its tuple
    itself, so seven arguments (more than any takes) give its count error, or
    NotImplemented from a comparison."""
    try:
        result = function(*range(7))
    except TypeError as e:
        text = str(e)
    except SystemError as e:
        # Stock SWIG: the binary operators of the iterator return
        # NotImplemented without clearing the count error.
        text = str(e.__cause__)
    else:
        assert result is NotImplemented, function.__name__
        return "V"
    if "takes no arguments (7 given)" in text:
        return "N"
    if "takes exactly one argument (7 given)" in text:
        return "O"
    assert re.search(r"expected (at most )?\d+ arguments, got 7", text), text
    return "V"


def test_calling_forms(module):
    forms = dict(BY_NAME[module].method_table())
    wrong = [(name, _calling_form(function), forms[name]) for name, function in functions(module)
             if _calling_form(function) != forms[name]]
    assert wrong == []


def test_no_docstrings(module):
    assert importlib.import_module(module).__doc__ is None
    assert [name for name, function in functions(module) if function.__doc__ is not None] == []


def _installed_fastcdr_config():
    headers = glob.glob("/usr/include/fastcdr/config.h") + glob.glob("/usr/include/*/fastcdr/config.h")
    assert headers, "the Fast CDR configuration header is not installed"
    values = {}
    with open(headers[0]) as header:
        for line in header:
            m = re.match(r"#define (FASTCDR_\w+|HAVE_CXX11) (.+)$", line.strip())
            if m:
                values[m.group(1)] = m.group(2)
    return values


def test_constants(module):
    ext = importlib.import_module(module)
    constants = [k for k, v in vars(ext).items() if not callable(v) and not k.startswith("__")]
    assert constants == BY_NAME[module].constants()
    header = _installed_fastcdr_config()
    for name in COMMON_CONSTANTS[:-1]:
        value = getattr(ext, name)
        if name == "FASTCDR_VERSION_STR":
            assert type(value) is str and '"%s"' % value == header[name]
        else:
            assert type(value) is int and value == int(header[name]), name
    assert type(ext.FASTDDS_GEN_API_VER) is int and ext.FASTDDS_GEN_API_VER == 3
    # The version is the installed Fast CDR's (2.2.5 here), whatever the micro.
    assert ext.FASTCDR_VERSION_STR == "%d.%d.%d" % (
        ext.FASTCDR_VERSION_MAJOR, ext.FASTCDR_VERSION_MINOR, ext.FASTCDR_VERSION_MICRO)
    assert (ext.FASTCDR_VERSION_MAJOR, ext.FASTCDR_VERSION_MINOR) == (2, 2)
    assert (ext.HAVE_CXX11, ext.FASTCDR_IS_BIG_ENDIAN_TARGET, ext.FASTCDR_HAVE_FLOAT128,
            ext.FASTCDR_SIZEOF_LONG_DOUBLE) == (1, 0, 1, 16)


def _records(module):
    """The module's type records, read in an interpreter that loads it alone."""
    proxy = module[1:]
    out = subprocess.run([sys.executable, os.path.join(HERE, "swig_tables.py"), module, proxy],
                         capture_output=True, text=True, timeout=120, check=True, env=child_environment()).stdout
    return json.loads(out)


def test_type_records_and_conversions(module):
    layout = BY_NAME[module]
    records = _records(module)
    expected = layout.type_records()
    assert len(expected) == layout.types
    assert [r[0] for r in records] == [name for name, _ in expected]
    display = dict(expected)
    wrong = [(name, shown) for name, shown, _, _ in records if display[name] is not None and shown != display[name]]
    assert wrong == []
    conversions = {(source, name) for name, _, sources, _ in records for source in sources}
    assert conversions == layout.conversions()
    registered = sum(1 for name, _ in layout.method_table() if name.endswith("_swigregister"))
    assert sum(1 for r in records if r[3]) == registered


def _dynamic_section(path):
    out = subprocess.run(["readelf", "-d", path], capture_output=True, text=True, check=True).stdout
    return {tag: re.findall(r"\(%s\)\s+.*?\[(.*)\]" % tag, out) for tag in ("NEEDED", "SONAME", "RPATH", "RUNPATH")}


def test_libraries_and_run_path(module):
    path = importlib.import_module(module).__file__
    assert os.path.basename(path) == module + ".so"
    section = _dynamic_section(path)
    expected, needed = BY_NAME[module].needed(), section["NEEDED"]
    if INSTRUMENTED:
        # A sanitizer build adds its runtimes, and its unoptimized code calls
        # into more of Fast DDS's own libraries; ours keep their order.
        needed = [n for n in needed if n in expected]
    assert needed == expected
    assert section["SONAME"] == [module + ".so"]
    assert section["RPATH"] == ["$ORIGIN/../../../zandrel_dds_msgs_lib:$ORIGIN/../../../fastdds"]
    assert section["RUNPATH"] == []
