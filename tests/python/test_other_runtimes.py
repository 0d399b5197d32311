"""Our modules in one process with SWIG modules on SWIG's own runtime.

Each table holds the programs that once broke one way: a stock object freed
twice, records freed twice at exit, symbols that the dynamic loader made one
object in every module, iterators of two classes under one type name, a
type of the standard library renamed to pass for SWIG's pointer type, a chain
of links of both runtimes let go by recursion, and a sub-interpreter. Every program runs in a fresh interpreter; the
sanitized run (ASan, PYTHONMALLOC=malloc) runs them too.
"""

import os
import re
import subprocess
import textwrap

import pytest

from conftest import run_python
from hostile import HELPERS, MEMORY, assert_survived

STAGE = next(p for p in os.environ["PYTHONPATH"].split(os.pathsep) if p)


def survives(code, timeout=120, expect=()):
    """Runs code; it must end normally, print each of `expect`, and leave no
    sanitizer report."""
    result = run_python(HELPERS + textwrap.dedent(code) + "\nprint('survived')\n", timeout=timeout)
    assert_survived(result)
    for text in expect:
        assert text in result.stdout, result.stdout[-4000:]
    return result.stdout


STOCK_FIRST = "import fastdds_stock_standin as fb, _fastdds_stock_standin as fbx\nimport {ours}\n"
OURS_FIRST = "import {ours}\nimport fastdds_stock_standin as fb, _fastdds_stock_standin as fbx\n"
ORDERS = {"stock first": STOCK_FIRST, "ours first": OURS_FIRST}


# SWIG's deallocation of its own objects calls the delete_ of the class
# registered last for the type, ours, with an object whose count is zero.
@pytest.mark.parametrize("order", ORDERS)
@pytest.mark.parametrize("ours", ["fastdds_standin", "motor_service_py", "_motor_service_py"])
@pytest.mark.parametrize("drop", [
    "x = fb.SerializedPayload_t(8); del x",
    "x = fbx.new_SerializedPayload_t(8); del x",
    "x = fb.InstanceHandle_t(); del x",
    "x = fb.DataRepresentationId_t(1); y = [x, x]; del x, y",
    "x = fbx.new_SerializedPayload_t(8); fbx.delete_SerializedPayload_t(x); del x",
    "x = fb.SerializedPayload_t(8); x.this.disown(); fbx.delete_SerializedPayload_t(x); del x",
])
def test_stock_objects_are_freed_once(order, ours, drop):
    survives(ORDERS[order].format(ours=ours) + """
for i in range(2000):
    %s
gc.collect()
""" % drop)


# The capsule of a runtime module that SWIG's own runtime made frees, at
# exit, the records of the types it owns; ours are freed by this layer.
@pytest.mark.parametrize("order", ORDERS)
@pytest.mark.parametrize("ours", ["fastdds_standin", "motor_service_py", "_motor_service_py"])
def test_records_are_freed_once_at_exit(order, ours):
    survives(ORDERS[order].format(ours=ours) + """
import fastdds_standin as fds
kept = [fb.SerializedPayload_t(8), fds.SerializedPayload_t(8), fb.InstanceHandle_t(), fds.InstanceHandle_t(),
        fb.DataRepresentationId_t(1), fds.DataRepresentationId_t(1)]
# Alive past the runtime module's teardown: referenced from a module that
# goes after it.
sys.modules["fastdds_standin"].kept = kept
""")


def dynamic_symbols(path):
    out = subprocess.run(["readelf", "-W", "--dyn-syms", path], capture_output=True, text=True, check=True).stdout
    symbols = []
    for line in out.splitlines():
        fields = line.split()
        # Num: Value Size Type Bind Vis Ndx Name
        if len(fields) >= 8 and fields[0].endswith(":") and fields[0] != "Num:" and fields[6] != "UND":
            symbols.append((fields[4], fields[7]))
    return symbols


# The test modules on SWIG's own runtime export what stock SWIG modules do.
STOCK_MODULES = {"_fastdds_stock_standin.so", "_stock_messages.so", "_stock_messages_builtin.so"}
OUR_MODULES = sorted(name for name in os.listdir(STAGE)
                     if re.fullmatch(r"_\w+\.so", name) and name not in STOCK_MODULES)


# The dynamic loader makes one object of each same-named exported symbol of
# the process: SWIG's runtime templates' statics and GNU-unique objects of
# other SWIG modules would be ours too. A module exports its entry point only.
@pytest.mark.parametrize("module", OUR_MODULES)
def test_a_module_exports_its_entry_point_only(module):
    symbols = dynamic_symbols(os.path.join(STAGE, module))
    assert [name for _, name in symbols] == ["PyInit_" + module[:-3]], symbols
    assert all(bind != "UNIQUE" for bind, _ in symbols)


# The statics that were shared through those symbols: a second type table,
# made after the runtime module was dropped, once shared a cast node with the
# first (a circular cast list, or a null link).
@pytest.mark.parametrize("second", ["algorithm_state_py", "_algorithm_state_py", "fastdds_standin"])
def test_a_second_type_table_shares_no_cast_node(second):
    survives("""
import motor_service_py as ms, fastdds_standin as fds
del sys.modules["swig_runtime_data4"]
gc.collect()
import {second}
assert fds.topic_data_type_get_name(ms.BaseDataTypePubSubType()) == "std_msgs::msg::BaseDataType"
assert fds.topic_data_type_get_name(ms.TimePubSubType()) == "builtin_interfaces::msg::Time"
""".format(second=second), timeout=60)


# C types of the standard library that Python code may rename: with SWIG's
# name they are still no pointer objects.
RENAMED = {
    "poll": "import select\nobj = select.poll()\nr, w = os.pipe()\nobj.register(w, select.POLLOUT)\nobj.poll(0)",
    "compressor": "import zlib\nobj = zlib.compressobj()\nobj.compress(b'data' * 100)",
    "decompressor": "import zlib\nobj = zlib.decompressobj()",
    "json encoder": "import json.encoder\nobj = json.encoder.c_make_encoder(None, str, str, None, ':', ',', "
                    "False, False, False)",
    "json scanner": "import json.decoder, json.scanner\nobj = json.scanner.c_make_scanner(json.decoder.JSONDecoder())",
    "directory entry": "obj = next(os.scandir('/'))",
}


@pytest.mark.parametrize("flat", [False, True], ids=["proxies", "flat"])
@pytest.mark.parametrize("kind", RENAMED)
def test_a_renamed_standard_type_is_no_pointer_object(kind, flat):
    survives("""
import os
import _motor_service_py as ext
{imports}
{make}
type(obj).__name__ = "SwigPyObject"
assert type(obj).__name__ == "SwigPyObject"
t = ext.new_Time()
for call in (lambda: ext.Time_sec(obj), lambda: ext.Time_sec(obj, 1), lambda: ext.delete_Time(obj),
             lambda: ext.new_Time(obj), lambda: ext.Header_stamp(ext.new_Header(), obj),
             lambda: ext.double_vector_size(obj), lambda: ext.SwigPyIterator_next(obj),
             lambda: fds.SerializedPayload_t_length_get(obj), lambda: fds.topic_data_type_get_name(obj)):
    raises(TypeError, call)
raises(TypeError, t.append, obj)
assert (t == obj) is False and (t != obj) is True
del obj
gc.collect()
""".format(make=RENAMED[kind], imports="import _fastdds_standin as fds" + ("" if flat else "\nimport motor_service_py")))


# A chain whose links alternate between this layer's pointer objects and
# SWIG's own (linked with SWIG's unchecked append) is let go in one loop.
@pytest.mark.parametrize("head", ["ours", "stock"])
def test_a_long_chain_of_both_runtimes_is_let_go_without_recursion(head):
    survives("""
import _motor_service_py as ext
import _fastdds_stock_standin as fbx
make = {{"ours": ext.new_Time, "stock": fbx.new_InstanceHandle_t}}
kinds = ["ours", "stock"] if "{head}" == "ours" else ["stock", "ours"]
first = make[kinds[0]]()
link = first
for i in range(1, 200000):
    nxt = make[kinds[i % 2]]()
    link.append(nxt)
    link = nxt
del link, nxt
del first
gc.collect()
""".format(head=head), timeout=240)


# A sub-interpreter that imported a module would replace the main
# interpreter's classes in the records of the process, and leave them dead.
@pytest.mark.parametrize("before", [False, True], ids=["first import", "imported before"])
@pytest.mark.parametrize("module", ["motor_service_py", "_motor_service_py", "fastdds_standin", "algorithm_state_py"])
def test_a_sub_interpreter_is_refused(module, before):
    survives("""
import _xxsubinterpreters as interpreters
if {before}:
    import {module}
import motor_service_py as ms
i = interpreters.create()
try:
    interpreters.run_string(i, "import {module}")
except interpreters.RunFailedError as e:
    print(e)
else:
    raise AssertionError("imported in a sub-interpreter")
interpreters.destroy(i)
h = ms.Header()
h.stamp().sec(7)
assert h.stamp().sec() == 7
""".format(module=module, before=before), expect=["ImportError", "cannot be imported in a sub-interpreter"])


# SWIG's own runtime binds its iterator classes under the type record of
# ours, so each runtime's functions get the other's iterators: through the
# virtual functions of SWIG's iterator base class they step either.
ITERATOR_STEPS = """
v = maker.new_double_vector([1.0, 2.0, 3.0])
it = maker.double_vector_iterator(v)
assert F.SwigPyIterator_value(it) == 1.0
F.SwigPyIterator_incr(it)
assert F.SwigPyIterator_value(it) == 2.0
assert F.SwigPyIterator_next(it) == 2.0 and F.SwigPyIterator___next__(it) == 3.0
F.SwigPyIterator_decr(it)
assert F.SwigPyIterator_previous(it) == 2.0
c = F.SwigPyIterator_copy(it)
assert F.SwigPyIterator_equal(it, c) and F.SwigPyIterator___eq__(it, c) and not F.SwigPyIterator___ne__(it, c)
assert F.SwigPyIterator_distance(it, c) == 0
F.SwigPyIterator_advance(c, 1)
assert F.SwigPyIterator_distance(it, c) == 1 and F.SwigPyIterator___sub__(c, it) == 1
assert F.SwigPyIterator_value(F.SwigPyIterator___add__(it, 1)) == 3.0
F.SwigPyIterator___iadd__(it, 1)
F.SwigPyIterator___isub__(it, 1)
assert F.SwigPyIterator_value(it) == 2.0
assert [F.SwigPyIterator_next(it), F.SwigPyIterator_next(it)] == [2.0, 3.0]
raises(StopIteration, F.SwigPyIterator_next, it)
# The iterator holds its vector.
held = maker.double_vector_iterator(v)
del v
gc.collect()
assert F.SwigPyIterator_next(held) == 1.0
for iterator in (it, c, held):
    F.delete_SwigPyIterator(iterator)
del it, c, held
gc.collect()
"""


@pytest.mark.parametrize("order", ORDERS)
@pytest.mark.parametrize("maker, stepper", [("ours", "stock"), ("stock", "ours"), ("ours", "ours"),
                                            ("stock", "stock")])
def test_iterators_of_either_runtime_step_through_the_functions_of_both(order, maker, stepper):
    modules = {"ours": "_algorithm_state_py", "stock": "_stock_messages"}
    first, second = ("stock", "ours") if order == "stock first" else ("ours", "stock")
    survives("import %s, %s\nmaker = sys.modules[%r]\nF = sys.modules[%r]\n"
             % (modules[first], modules[second], modules[maker], modules[stepper]) + ITERATOR_STEPS)


# An element of a loanable sequence or vector, and a view inside one, keeps
# no address for another runtime, whose functions would take it as null: it
# is wrapped in our class for its type even where another runtime registered
# a class since.
@pytest.mark.parametrize("order", ORDERS)
def test_elements_are_wrapped_in_our_classes(order):
    first, second = ("stock_messages", "motor_service_py")[::1 if order == "stock first" else -1]
    survives("""
import {first}, {second}
import motor_service_py as ms, stock_messages as sm, fastdds_standin as fds
seq = ms.HeaderSeq(2)
fds.loanable_collection_set_length(seq, 2)
seq[0].frame_id("ours")
seq[1].stamp().sec(5)
assert type(seq[0]) is ms.Header and type(seq[1].stamp()) is ms.Time
assert seq[0].frame_id() == "ours" and seq[1].stamp().sec() == 5
# A nested message outside any element keeps its address: any class may wrap it.
h = ms.Header()
h.stamp().sec(9)
assert h.stamp().sec() == 9 and sm.Time.sec(h.stamp()) == 9
""".format(first=first, second=second))


# -- Type records: what a registration leaves on a type, and what is read of it ----------

# A record that makes no instances: a -builtin module's static one (its Python
# type, nothing else), or ours for a registered object whose "__new__" cannot
# be read. A result is wrapped in this layer's class, else it is the pointer
# object; a -builtin module's record stays on its types, whose objects its
# own constructors make from it.
NO_INSTANCES = {
    "builtin after ours": """
        import algorithm_state_py as a, _algorithm_state_py as ax
        import stock_messages_builtin as b
    """,
    "builtin before ours": """
        import stock_messages_builtin as b
        import algorithm_state_py as a, _algorithm_state_py as ax
    """,
}
NO_INSTANCES_USE = """
    results = [a.Header().stamp(), ax.Header_stamp(ax.new_Header()), a.double_vector([1.0, 2.0])[0:1],
               a.BaseDataType().arg_double(), a.double_vector([1.0]).iterator()]
    assert [type(r) for r in results] == [a.Time, a.Time, a.double_vector, a.double_vector, a.SwigPyIterator]
    results[0].sec(3)
    assert results[0].sec() == 3 and list(results[2]) == [1.0] and results[4].value() == 1.0
    # The other module's objects are its own, made by its constructors too.
    t = b.Time()
    t.sec(4)
    bh = b.Header()
    stamp = bh.stamp()
    stamp.sec(5)
    assert type(stamp) is b.Time and (t.sec(), stamp.sec()) == (4, 5)
    assert list(b.double_vector([1.0, 2.0])[0:1]) == [1.0]
    # Ours given to its functions (which take a pointer object, not a proxy).
    assert b.Time(results[0].this).sec() == 3
"""
NO_INSTANCES.update({
    "builtin, flat": """
        import _algorithm_state_py as ax
        import _stock_messages_builtin as bx
        t = ax.Header_stamp(ax.new_Header())
        assert type(t).__name__ == "SwigPyObject"
        ax.Time_sec(t, 3)
        assert ax.Time_sec(t) == 3 and bx.Time(t).sec() == 3
        assert ax.double_vector___len__(ax.double_vector___getitem__(ax.new_double_vector([1.0, 2.0]), slice(0, 1))) == 1
    """,
    "an object whose __new__ cannot be read": """
        import motor_service_py as ms, _motor_service_py as ext, fastdds_standin as fds


        class Opaque:
            def __getattribute__(self, name):
                raise AttributeError(name)


        seq = ms.TimeSeq(1)
        fds.loanable_collection_set_length(seq, 1)
        ext.Time_swigregister(Opaque())
        for made in (ms.Header().stamp(), ext.Header_stamp(ext.new_Header()), seq[0]):
            assert type(made).__name__ == "SwigPyObject"
            ext.Time_sec(made, 3)
            assert ext.Time_sec(made) == 3
        ext.Time_swigregister(ms.Time)
        assert type(ms.Header().stamp()) is ms.Time
    """,
})


@pytest.mark.parametrize("case", NO_INSTANCES)
def test_a_record_that_makes_no_instances_is_never_read_as_a_class(case):
    use = NO_INSTANCES_USE if case in ("builtin after ours", "builtin before ours") else ""
    survives(textwrap.dedent(NO_INSTANCES[case]) + textwrap.dedent(use))


# An owned object that a function of ours made is freed with its own type's
# delete whatever record is on its type, or none.
OWNED_UNDER = {
    "a -builtin module's record": ("import algorithm_state_py as a\nimport stock_messages_builtin",
                                   "a.double_vector(big)[0:]"),
    "no class": ("import _algorithm_state_py as ax", "ax.new_double_vector(big)"),
    "a class without __swig_destroy__": ("import algorithm_state_py as a, _algorithm_state_py as ax\n"
                                         "ax.double_vector_swigregister(type('Bare', (), {}))",
                                         "a.double_vector(big)"),
}


@pytest.mark.parametrize("case", OWNED_UNDER)
def test_an_owned_object_is_freed_whatever_record_is_on_its_type(case):
    imports, make = OWNED_UNDER[case]
    out = survives(MEMORY + imports + """
big = [0.5] * 250000
before = allocated()
for _ in range(16):
    made = %s
    del made
    gc.collect()
assert allocated() - before < 8 * MB, (allocated() - before) // MB
""" % make)
    assert "memory leak" not in out, out


# _swiginit, and an instance made from a registered class, never store a
# "this" in a class: its dictionary is its type's, behind Python's type cache.
INTO_A_CLASS = {
    "swiginit": "ext.Time_swiginit(Target, ext.new_Time())",
    "the stand-in's swiginit": "fdx.SerializedPayload_t_swiginit(Target, fdx.new_SerializedPayload_t(8))",
    "a registered class's __new__": """
class Giving(ms.Time):
    def __new__(cls, *args):
        return Target
ext.Time_swigregister(Giving)
try:
    ms.Header().stamp()
finally:
    ext.Time_swigregister(ms.Time)
""",
}


@pytest.mark.parametrize("case", INTO_A_CLASS)
def test_a_class_is_refused_as_an_instance(case):
    survives("""
import motor_service_py as ms, _motor_service_py as ext, _fastdds_standin as fdx


class Marker:
    pass


class Target:
    pass


# Held by the class only, and in the type cache.
Target.this = Marker()
for _ in range(3):
    assert type(Target.this) is Marker
raises(TypeError, exec, %r)
gc.collect()
assert type(Target.this) is Marker and type(Target.__dict__["this"]) is Marker
""" % INTO_A_CLASS[case])


# SWIG's own runtime makes an instance of our class from our record through
# its newraw: it leaves the class's version tag valid, so that a method
# replaced later is not called through a specialised call site as the freed
# one. (class, method, what the stock module calls to make one)
MADE_BY_STOCK = {
    "nested message": ("Time", "sec", "header.stamp()"),
    "slice": ("double_vector", "size", "other.double_vector([1.0, 2.0])[0:1]"),
    "iterator": ("SwigPyIterator", "value", "other.double_vector([1.0]).iterator()"),
}


@pytest.mark.parametrize("case", MADE_BY_STOCK)
def test_an_instance_made_by_another_runtime_keeps_its_class_version_tag(case):
    cls, method, make = MADE_BY_STOCK[case]
    survives("""
import stock_messages as other, algorithm_state_py as a
VALID_VERSION_TAG = 1 << 19
header = other.Header()
made = {make}
assert type(made) is a.{cls}


def call(x):
    return x.{method}()


for i in range(100):
    call(made)
{make}
assert a.{cls}.__flags__ & VALID_VERSION_TAG
old = a.{cls}.{method}
a.{cls}.{method} = lambda self, *args: 7
del old
gc.collect()
assert call(made) == 7
""".format(cls=cls, method=method, make=make))
