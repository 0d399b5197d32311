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


# -- Sub-interpreters ------------------------------------------------------------
# A sub-interpreter that imported a module would replace the main
# interpreter's classes in the records of the process, and leave them dead.

HERE = os.path.dirname(os.path.abspath(__file__))
REFUSAL = "{module} cannot be imported in a sub-interpreter: its types are shared by the whole process"

SUB_INTERPRETER = """
import _xxsubinterpreters as interpreters


def in_sub_interpreter(code):
    i = interpreters.create()
    try:
        interpreters.run_string(i, code)
    finally:
        interpreters.destroy(i)
"""


# Python keeps no per-interpreter state of a module whose definition says
# -1: it copies the module into a sub-interpreter, never initialises it there.
@pytest.mark.parametrize("module", [m[:-3] for m in OUR_MODULES])
def test_a_module_definition_has_no_state_per_interpreter(module):
    import ctypes
    import importlib

    class Definition(ctypes.Structure):
        _fields_ = [("base", ctypes.c_byte * 40), ("name", ctypes.c_char_p), ("doc", ctypes.c_char_p),
                    ("size", ctypes.c_ssize_t)]

    get_def = ctypes.pythonapi.PyModule_GetDef
    get_def.restype = ctypes.POINTER(Definition)
    get_def.argtypes = [ctypes.py_object]
    definition = get_def(importlib.import_module(module)).contents
    assert (definition.name.decode(), definition.doc, definition.size) == (module, None, -1)


# A first import in a sub-interpreter is refused before anything of SWIG's
# initialisation runs there: the main interpreter's import afterwards joins
# the process's types as if nothing had been tried.
TRIED_IN_A_SUB_INTERPRETER = ["algorithm_state_py", "_algorithm_state_py", "fastdds_standin", "_fastdds_standin"]


@pytest.mark.parametrize("before", ["stock_messages", "fastdds_stock_standin"])
@pytest.mark.parametrize("tried", TRIED_IN_A_SUB_INTERPRETER)
def test_a_refused_first_import_leaves_nothing_behind(tried, before):
    survives(SUB_INTERPRETER + """
import {before}
import stock_messages as sm
try:
    in_sub_interpreter("import {tried}")
except interpreters.RunFailedError as e:
    print(e)
else:
    raise AssertionError("imported in a sub-interpreter")
import fastdds_standin as fds
import algorithm_state_py as a
seq = a.HeaderSeq(2)
assert fds.loanable_collection_set_length(seq, 2)
seq[0].frame_id("ours")
assert type(seq[0]) is a.Header and seq[0].frame_id() == "ours" and type(seq[1].stamp()) is a.Time
v = a.BaseDataType_vector([a.BaseDataType()])
v[0].arg_int([1, 2])
assert type(v[0]) is a.BaseDataType and list(v[0].arg_int()) == [1, 2]
# One binding type in the process: the class registered last wraps the
# other module's results, and objects pass the functions of either.
assert type(sm.Header().stamp()) is a.Time
h = sm.Header()
a.Header.frame_id(h, "theirs")
assert sm.Header.frame_id(h) == "theirs" and a.Header.frame_id(h) == "theirs"
assert list(sm.double_vector(a.double_vector([1.0, 2.0]))) == [1.0, 2.0]
""".format(tried=tried, before=before), expect=["ImportError", REFUSAL.format(module="_" + tried.lstrip("_"))])


# A module that the main interpreter has is copied into a sub-interpreter
# without its initialisation: every registration function of the copy
# refuses there, before it reads its arguments or touches a record, and so
# does the proxy module, which calls them.
COPIED_MODULE = '''
import {module} as ext
read = []


class Reading(type):
    def __getattribute__(cls, name):
        read.append(name)
        return type.__getattribute__(cls, name)


class Probe(metaclass=Reading):
    def __getattribute__(self, name):
        read.append(name)
        return object.__getattribute__(self, name)


probe = Probe()
functions = [(name, f) for name, f in vars(ext).items() if name.endswith(("_swigregister", "_swiginit"))]
assert functions
for name, f in functions:
    try:
        f(Probe) if name.endswith("_swigregister") else f(probe, ext)
    except ImportError as e:
        assert str(e) == {refusal!r}, (name, str(e))
    else:
        raise AssertionError(name + " registered in a sub-interpreter")
assert not read and not object.__getattribute__(probe, "__dict__"), read
try:
    import {proxy}
except ImportError as e:
    assert str(e) == {refusal!r}, str(e)
else:
    raise AssertionError("imported in a sub-interpreter")
print("refused", len(functions))
'''

# Each type record of every table of the process, and its registration.
RECORDS = """
import ctypes
sys.path.insert(0, {here!r})
from swig_tables import ModuleInfo


def records():
    get_pointer = ctypes.pythonapi.PyCapsule_GetPointer
    get_pointer.restype = ctypes.c_void_p
    get_pointer.argtypes = [ctypes.py_object, ctypes.c_char_p]
    capsule = sys.modules["swig_runtime_data4"].type_pointer_capsule
    head = ctypes.cast(get_pointer(capsule, b"swig_runtime_data4.type_pointer_capsule"), ctypes.POINTER(ModuleInfo))
    out, table = [], head
    while True:
        out += [(table.contents.types[i].contents.name, table.contents.types[i].contents.clientdata)
                for i in range(table.contents.size)]
        table = table.contents.next
        if ctypes.addressof(table.contents) == ctypes.addressof(head.contents):
            return out
"""


@pytest.mark.parametrize("module", [m[:-3] for m in OUR_MODULES])
def test_a_copied_module_registers_nothing_in_a_sub_interpreter(module):
    copied = COPIED_MODULE.format(module=module, proxy=module[1:], refusal=REFUSAL.format(module=module))
    survives(SUB_INTERPRETER + RECORDS.format(here=HERE) + """
import {proxy}
before = records()
in_sub_interpreter({copied!r})
assert records() == before
""".format(proxy=module[1:], copied=copied), expect=["refused"])


# The copy's other functions work there; what they make, even an object
# that a class of the main interpreter keeps, outlives the sub-interpreter
# safely.
def test_a_copied_module_s_functions_make_objects_safely_in_a_sub_interpreter():
    survives(SUB_INTERPRETER + """
import tactile_sensor_py as ts
in_sub_interpreter('''
import gc
import _tactile_sensor_py as tsx
g = tsx.new_GripperSensorData()
stamp = tsx.Header_stamp(tsx.GripperSensorData_header(g))
tsx.Time_sec(stamp, 5)
sensors = tsx.GripperSensorData_tactile_sensors(g)
tsx.TactileSensorSurface_vector_append(sensors, tsx.new_TactileSensorSurface())
element = tsx.TactileSensorSurface_vector___getitem__(sensors, 0)
it = tsx.TactileSensorSurface_vector_iterator(sensors)
del g, sensors
gc.collect()
assert tsx.Time_sec(stamp) == 5 and tsx.TactileSensorSurface_sensor_id(element) == 0
type(stamp).kept = stamp
''')
gc.collect()
kept = ts.Time.kept
del ts.Time.kept
kept.sec(6)
assert kept.sec() == 6 and type(kept) is ts.Time
del kept
gc.collect()
""")


# -- delete_data and another runtime ------------------------------------------------
# The Fast DDS binding reads a sample's address from its pointer object
# directly: after delete_data it is a null sample there, never the freed one,
# even where a new sample took the freed memory.
FREED_SAMPLE_USES = {
    "serialize": "assert not fb.topic_data_type_serialize(sup, s, fb.SerializedPayload_t(256), XCDR2)",
    "size": "assert fb.topic_data_type_calculate_serialized_size(sup, s, XCDR2) == 0",
    "deserialize": "assert not fb.topic_data_type_deserialize(sup, payload, s)",
    "ours": "raises(TypeError, sup.serialize, s, fb.SerializedPayload_t(256), rep)\n"
            "raises(TypeError, sup.delete_data, s)",
}


@pytest.mark.parametrize("order", ORDERS)
@pytest.mark.parametrize("message", ["Header", "Time", "BaseDataType"])
@pytest.mark.parametrize("use", FREED_SAMPLE_USES)
def test_a_freed_sample_is_null_for_another_runtime(order, message, use):
    survives(ORDERS[order].format(ours="motor_service_py") + """
import motor_service_py as ms
XCDR2 = fb.XCDR2_DATA_REPRESENTATION
rep = fb.DataRepresentationId_t(XCDR2)
sup = ms.{message}PubSubType()
payload = fb.SerializedPayload_t(256)
assert sup.serialize(ms.{message}(), payload, rep)
s = sup.create_data()
sup.delete_data(s)
again = sup.create_data()
{use}
sup.delete_data(again)
""".format(message=message, use=FREED_SAMPLE_USES[use]))


# -- (end of the sub-interpreter and delete_data sections) --------------------------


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


# -- another runtime's vectors, messages and iterators through our classes ------------
#
# Programs of both import orders; with stock_messages first our classes are
# registered last and wrap its results. Our functions are also called by
# name, so that either order reaches them.
WITH_STOCK_MESSAGES = {
    "stock first": "import stock_messages as sm, _stock_messages as smx\n"
                   "import algorithm_state_py as a, _algorithm_state_py as ext\n",
    "ours first": "import algorithm_state_py as a, _algorithm_state_py as ext\n"
                  "import stock_messages as sm, _stock_messages as smx\n",
}
# Reuses freed memory of the sizes the programs free.
CHURN_VECTORS = "churn = [sm.double_vector([7.0] * n) for n in (1, 8, 64, 500) for _ in range(16)]\n"

# Another runtime's vector in our class: our iterators hold its pointer object
# and read its address at every step.
OTHER_RUNTIME_VECTORS = {
    "their getter's vector in our class": """
m = sm.BaseDataType()
m.arg_double(sm.double_vector([0.1, 0.2]))
v = m.arg_double()
if ORDER == "stock first":
    assert type(v) is a.double_vector
    assert list(v) == [0.1, 0.2] and [x for x in v] == [0.1, 0.2] and sum(v) == 0.1 + 0.2
    v.insert(v.begin(), 5.0)
    v.erase(v.end() - 1)
    assert list(m.arg_double()) == [5.0, 0.1] and v.rbegin().value() == 0.1
assert list(a.double_vector.iterator(v)) == list(a.double_vector.__iter__(v)) == list(m.arg_double())
""",
    "the iterator holds their temporary vector": """
it = a.double_vector.iterator(sm.double_vector([1.0, 2.0, 3.0, 4.0])[1:3])
rit = a.double_vector.rbegin(sm.double_vector([1.0, 2.0, 3.0]))
gc.collect()
""" + CHURN_VECTORS + """
assert list(it) == [2.0, 3.0] and rit.value() == 3.0
""",
    "the iterator follows their vector as it grows": """
m = sm.BaseDataType()
m.arg_double([1.0, 2.0])
it = a.double_vector.iterator(m.arg_double())
assert next(it) == 1.0
m.arg_double(sm.double_vector([float(i) for i in range(1000)]))
for i in range(1000):
    m.arg_double().push_back(0.5)
assert next(it) == 1.0 and next(it) == 2.0
""",
    "the iterator stops at their vector freed by our delete_": """
v = sm.double_vector([1.0, 2.0, 3.0])
it = a.double_vector.iterator(v)
b = a.double_vector.begin(v)
assert next(it) == 1.0
ext.delete_double_vector(v)
""" + CHURN_VECTORS + """
raises(StopIteration, next, it)
raises(IndexError, ext.SwigPyIterator_value, b)
raises((ValueError, TypeError), ext.double_vector___len__, v)
""",
    "insert and erase take only an iterator of the same vector": """
v, w = sm.double_vector([1.0, 2.0]), sm.double_vector([1.0, 2.0])
raises(TypeError, a.double_vector.insert, v, a.double_vector.begin(w), 3.0)
raises(TypeError, a.double_vector.erase, v, a.double_vector.begin(w))
raises(TypeError, a.double_vector.erase, v, a.double_vector.rbegin(v))
a.double_vector.insert(v, a.double_vector.end(v), 3.0)
a.double_vector.erase(v, a.double_vector.begin(v))
assert list(a.double_vector.iterator(v)) == [2.0, 3.0] and list(a.double_vector.iterator(w)) == [1.0, 2.0]
""",
}


@pytest.mark.parametrize("order", WITH_STOCK_MESSAGES)
@pytest.mark.parametrize("case", OTHER_RUNTIME_VECTORS)
def test_another_runtimes_vectors_iterate_through_our_classes(case, order):
    survives("ORDER = %r\n" % order + WITH_STOCK_MESSAGES[order] + OTHER_RUNTIME_VECTORS[case])


# Our views of another runtime's objects (a nested message, a vector field,
# an element of its vector) hold their owner, find their element again by
# index, re-read their owner's address, and are never owners.
OTHER_RUNTIME_VIEWS = {
    "a field of their temporary copy": """
m0 = a.BaseDataType()
m0.arg_int(list(range(1000)))
v = a.BaseDataType.arg_int(sm.BaseDataType_vector([m0, m0]).pop())
stamp = a.Header.stamp(sm.Header(sm.Header()))
gc.collect()
""" + CHURN_VECTORS + """
assert sum(v) == sum(range(1000))
# The bare pointer object, without the proxy that keeps its owner's proxy.
p = a.BaseDataType.arg_int(sm.BaseDataType_vector([m0, m0]).pop()).this
gc.collect()
""" + CHURN_VECTORS + """
assert ext.int32_t_vector___len__(p) == 1000 and sum(ext.int32_t_vector_iterator(p)) == sum(range(1000))
stamp.sec(5)
assert stamp.sec() == 5
total = 0
for x in a.BaseDataType.arg_int(sm.BaseDataType_vector([m0, m0]).pop()):
    total += x
assert total == sum(range(1000))
""",
    "an element of their vector found again by index": """
v = sm.BaseDataType_vector([a.BaseDataType()] * 2)[0:2]
e = a.BaseDataType_vector.__getitem__(v, 0)
f = a.BaseDataType.arg_int(a.BaseDataType_vector.__getitem__(v, 1))
for i in range(64):
    a.BaseDataType_vector.push_back(v, a.BaseDataType())
e.arg_int([5])
f.push_back(6)
assert list(a.BaseDataType.arg_int(a.BaseDataType_vector.__getitem__(v, 0))) == [5] and list(f) == [6]
a.BaseDataType_vector.clear(v)
raises((ValueError, TypeError), e.arg_int)
raises((ValueError, TypeError), len, f)
""",
    "a view is never an owner": """
d = a.BaseDataType.arg_double(sm.BaseDataType_vector([a.BaseDataType()]).pop())
e = a.BaseDataType_vector.__getitem__(sm.BaseDataType_vector([a.BaseDataType()]), 0)
for view in (d, e):
    raises(ValueError, setattr, view, "thisown", True)
    raises(ValueError, view.this.acquire)
    raises(ValueError, view.this.own, 1)
    assert view.thisown is False
del d, e
gc.collect()
""",
    "a view reads the address of its owner at every use": """
m = sm.BaseDataType_vector([a.BaseDataType()]).pop()
a.BaseDataType.arg_double(m, [1.0, 2.0])
d = a.BaseDataType.arg_double(m)
h = sm.Header()
stamp = a.Header.stamp(h)
assert list(d) == [1.0, 2.0] and stamp.sec() == 0
ext.delete_BaseDataType(m)
ext.delete_Header(h)
""" + CHURN_VECTORS + """
raises((ValueError, TypeError), len, d)
raises((ValueError, TypeError), list, d)
raises((ValueError, TypeError), stamp.sec)
""",
}


@pytest.mark.parametrize("order", WITH_STOCK_MESSAGES)
@pytest.mark.parametrize("case", OTHER_RUNTIME_VIEWS)
def test_our_views_of_another_runtimes_objects(case, order):
    survives("ORDER = %r\n" % order + WITH_STOCK_MESSAGES[order] + OTHER_RUNTIME_VIEWS[case])


# Another runtime's iterator in our iterator class raises what ours raise:
# ValueError or TypeError for an iterator of another kind (SWIG's declaration
# of the class would raise a wrapped std::invalid_argument, and leak it),
# IndexError for a step or read out of range, StopIteration only from next.
STOCK_ITERATOR_CALLS = [
    # (method, arguments, the exception it raises, or None)
    ("distance", "stock, ours", ValueError),
    ("equal", "stock, ours", ValueError),
    ("distance", "ours, stock", TypeError),
    ("equal", "ours, stock", None),
    ("__eq__", "stock, ours", None),
    ("__sub__", "stock, ours", None),
    ("value", "at_end", IndexError),
    ("incr", "at_end", IndexError),
    ("decr", "at_end", IndexError),
    ("previous", "at_end", IndexError),
    ("advance", "at_end, 1", IndexError),
    ("advance", "at_end, -1", IndexError),
    ("__iadd__", "at_end, 1", IndexError),
    ("__isub__", "at_end, 1", IndexError),
    ("__add__", "at_end, 1", None),
    ("__sub__", "at_end, 1", None),
    ("next", "at_end", StopIteration),
    ("__next__", "at_end", StopIteration),
    ("copy", "at_end", None),
]


@pytest.mark.parametrize("order", WITH_STOCK_MESSAGES)
def test_another_runtimes_iterator_raises_our_errors_in_our_class(order):
    out = survives(WITH_STOCK_MESSAGES[order] + """
stock = smx.double_vector_iterator(sm.double_vector([1.0, 2.0]))
at_end = smx.double_vector_iterator(sm.double_vector([]))
ours = ext.double_vector_iterator(a.double_vector([1.0]))
for name, args, error in %r:
    try:
        getattr(ext, "SwigPyIterator_" + name)(*eval(args + ","))
    except Exception as e:
        assert error and type(e).__name__ == error, (name, args, repr(e))
    else:
        assert not error, (name, args)
gc.collect()
""" % [(name, args, error and error.__name__) for name, args, error in STOCK_ITERATOR_CALLS])
    assert "memory leak" not in out, out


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


# -- A -builtin module's objects through our functions ----------------------------------
#
# An object of a -builtin module is an instance of its class (or of a Python
# subclass of it), whose base is that runtime's pointer type: the object is its
# own pointer object, and its "this" gives itself. Our flat functions and proxy
# classes take it as another runtime's pointer object, known by that base only:
# its address is read when a call resolves it, our views and iterators of it
# hold it and find their place again, and our delete_ frees it once and clears
# it, so that its own deallocation frees nothing more. (Its own functions
# take none of our proxies: a limit of that runtime.)
BUILTIN_ORDERS = {
    "builtin first": "import stock_messages_builtin as b\nimport algorithm_state_py as a, _algorithm_state_py as ext\n",
    "ours first": "import algorithm_state_py as a, _algorithm_state_py as ext\nimport stock_messages_builtin as b\n",
}
BUILTIN_CHURN = "churn = [b.double_vector([7.0] * n) for n in (1, 8, 64, 500) for _ in range(16)]\n"

BUILTIN_OBJECTS = {
    "flat functions: fields, arguments and copies": """
t = b.Time()
ext.Time_sec(t, 3)
ext.Time_nanosec(t, 4)
assert (t.sec(), t.nanosec()) == (3, 4) and (ext.Time_sec(t), ext.Time_nanosec(t)) == (3, 4)
h = b.Header()
ext.Header_frame_id(h, "map")
ext.Header_stamp(h, t)
assert h.frame_id() == "map" and ext.Header_frame_id(h) == "map" and h.stamp().sec() == 3
c = ext.new_Header(h)
assert ext.Header___eq__(c, h) and ext.Header___eq__(h, c) and ext.Time_sec(ext.Header_stamp(c)) == 3
m = b.BaseDataType()
ext.BaseDataType_arg_double(m, b.double_vector([1.5, 2.5]))
ext.BaseDataType_arg_string(m, b.string_vector(["x", ""]))
assert list(m.arg_double()) == [1.5, 2.5] and list(m.arg_string()) == ["x", ""]
v = b.double_vector([1.0])
ext.double_vector_append(v, 2.0)
ext.double_vector___setitem__(v, 0, 0.5)
assert list(v) == [0.5, 2.0] and ext.double_vector___len__(v) == 2 and ext.double_vector_pop(v) == 2.0
ext.double_vector___setitem__(v, slice(0, 1), b.double_vector([7.0, 8.0]))
assert list(v) == [7.0, 8.0] and list(ext.double_vector___getitem__(v, slice(1, 2))) == [8.0]
ms = b.BaseDataType_vector(1)
ext.BaseDataType_vector_push_back(ms, m)
assert list(ms[1].arg_double()) == [1.5, 2.5]
""",
    "proxy classes, and a Python subclass": """
class Stamped(b.Time):
    # Its own fields are read, never an attribute: this "this" lies.
    this = property(lambda self: b.Time())

    def __init__(self, sec):
        super().__init__()
        self.sec(sec)


for t in (b.Time(), Stamped(0)):
    a.Time.sec(t, 7)
    assert t.sec() == 7 and a.Time.sec(t) == 7 and a.Time(t).sec() == 7
    ours = a.Header()
    ours.stamp(t)
    assert ours.stamp().sec() == 7 and (ours.stamp() == t) is True and (t == ours.stamp()) is True
d = a.BaseDataType()
d.arg_int(b.int32_t_vector([1, 2]))
assert list(d.arg_int()) == [1, 2] and list(a.double_vector(b.double_vector([1.0, 2.0]))) == [1.0, 2.0]
seq = a.BaseDataType_vector([b.BaseDataType(), b.BaseDataType()])
seq.push_back(b.BaseDataType())
seq[2] = b.BaseDataType()
assert len(seq) == 3
""",
    "iteration": """
v = b.double_vector([1.0, 2.0, 3.0])
assert list(a.double_vector.iterator(v)) == list(a.double_vector.__iter__(v)) == [1.0, 2.0, 3.0]
assert sum(a.double_vector.iterator(v)) == 6.0 and a.double_vector.rbegin(v).value() == 3.0
a.double_vector.insert(v, a.double_vector.begin(v), 0.5)
a.double_vector.erase(v, a.double_vector.end(v) - 1)
assert list(v) == [0.5, 1.0, 2.0]
raises(TypeError, a.double_vector.erase, v, a.double_vector.begin(b.double_vector([1.0])))
# Their iterator, stepped by our functions.
theirs = b.double_vector([1.0, 2.0]).iterator()
assert ext.SwigPyIterator_next(theirs) == 1.0 and ext.SwigPyIterator_value(theirs) == 2.0
# Our iterator holds their temporary, and reads its vector's address at
# every step: it follows a vector that grows, and stops at one that our
# delete_ freed.
it = a.double_vector.iterator(b.double_vector([4.0, 5.0]))
w = b.double_vector([1.0, 2.0])
grows = a.double_vector.iterator(w)
assert next(grows) == 1.0
for i in range(1000):
    w.push_back(0.5)
gc.collect()
""" + BUILTIN_CHURN + """
assert list(it) == [4.0, 5.0] and next(grows) == 2.0
ext.delete_double_vector(w)
""" + BUILTIN_CHURN + """
raises(StopIteration, next, grows)
assert [list(x.arg_int()) for x in a.BaseDataType_vector.iterator(b.BaseDataType_vector(2))] == [[], []]
""",
    "views hold their owner and find their place again": """
tmp = b.BaseDataType()
a.BaseDataType.arg_int(tmp, list(range(1000)))
v = a.BaseDataType.arg_int(b.BaseDataType(tmp))
p = a.BaseDataType.arg_int(b.BaseDataType(tmp)).this
stamp = a.Header.stamp(b.Header())
gc.collect()
""" + BUILTIN_CHURN + """
assert sum(v) == sum(range(1000)) and ext.int32_t_vector___len__(p) == 1000
stamp.sec(5)
assert stamp.sec() == 5
# An element of their vector, found again by index as the vector moves it.
bv = b.BaseDataType_vector(2)
e = a.BaseDataType_vector.__getitem__(bv, 0)
f = a.BaseDataType.arg_int(a.BaseDataType_vector.__getitem__(bv, 1))
for i in range(64):
    bv.push_back(b.BaseDataType())
e.arg_int([5])
f.push_back(6)
assert list(bv[0].arg_int()) == [5] and list(bv[1].arg_int()) == [6]
bv.clear()
raises((ValueError, TypeError), e.arg_int)
raises((ValueError, TypeError), len, f)
# A view of an object that our delete_ freed is gone.
h = b.Header()
s = a.Header.stamp(h)
ext.delete_Header(h)
""" + BUILTIN_CHURN + """
raises((ValueError, TypeError), s.sec)
""",
    "a view is never an owner": """
views = [a.BaseDataType.arg_double(b.BaseDataType()), a.BaseDataType_vector.__getitem__(b.BaseDataType_vector(1), 0),
         a.Header.stamp(b.Header())]
their_pointer_type = b.Time.__base__
for view in views:
    raises(ValueError, setattr, view, "thisown", True)
    raises(ValueError, view.this.acquire)
    raises(ValueError, view.this.own, 1)
    # nor through that runtime's methods, which take only its own objects
    raises(TypeError, their_pointer_type.acquire, view.this)
    raises(TypeError, b.Time.thisown.__set__, view.this, True)
    assert view.thisown is False
del views
gc.collect()
""",
    "our delete_ frees once, and their deallocation nothing more": """
class Mine(b.Header):
    pass


def filled(kind):
    x = kind()
    ext.Header_frame_id(x, "f" * 200)
    return x


OWNED = [(lambda: b.double_vector([0.5] * 20000), ext.delete_double_vector, ext.double_vector___len__),
         (lambda: filled(b.Header), ext.delete_Header, ext.Header_frame_id),
         (lambda: filled(Mine), ext.delete_Header, ext.Header_frame_id),
         (lambda: b.BaseDataType_vector(50), ext.delete_BaseDataType_vector, ext.BaseDataType_vector___len__),
         (b.Time, ext.delete_Time, ext.Time_sec)]
before = allocated()
for i in range(100):
    for make, delete, use in OWNED:
        x = make()
        delete(x)
        assert x.thisown is False
        raises((ValueError, TypeError), use, x)
        delete(x)
        del x
    gc.collect()
assert allocated() - before < 8 * MB, (allocated() - before) // MB
# Their object that owns nothing (their getter's view) is not ours to free.
h = filled(b.Header)
ext.delete_Time(h.stamp())
h.stamp().sec(4)
assert h.stamp().sec() == 4
""",
    "an object without an address is refused": """
class Sub(b.Time):
    pass


deleted = b.Time()
ext.delete_Time(deleted)
for x in (b.Time.__new__(b.Time), Sub.__new__(Sub), deleted):
    for call in (lambda: ext.Time_sec(x), lambda: ext.Time_sec(x, 1), lambda: a.Time.sec(x),
                 lambda: ext.new_Time(x), lambda: ext.Header_stamp(ext.new_Header(), x),
                 lambda: a.Header().stamp(x)):
        raises((ValueError, TypeError), call)
    # A delete_ frees nothing there.
    try:
        ext.delete_Time(x)
    except TypeError:
        pass
""",
}


@pytest.mark.parametrize("order", BUILTIN_ORDERS)
@pytest.mark.parametrize("case", BUILTIN_OBJECTS)
def test_a_builtin_modules_objects_through_our_functions(case, order):
    survives(MEMORY + BUILTIN_ORDERS[order] + BUILTIN_OBJECTS[case])


# Every function of ours given a -builtin module's object, live, without an
# address or made without its initialiser, returns or raises cleanly.
def test_every_function_of_ours_with_a_builtin_modules_objects():
    survives(BUILTIN_ORDERS["builtin first"] + """
def every_function(obj):
    names = sorted(n for n in dir(ext) if callable(getattr(ext, n)) and not n.startswith("__")
                   and not n.endswith(("_swigregister", "_swiginit")) and n != "SWIG_PyInstanceMethod_New")
    for name in names:
        for args in ((obj,), (obj, 1), (obj, obj)):
            try:
                getattr(ext, name)(*args)
            except SystemError:
                raise
            except Exception:
                pass
    ext.Time_swiginit(obj, ext.new_Time())


class Sub(b.BaseDataType):
    pass


# (Their views do not hold their owner: the owners are kept here.)
owners_keep = [b.Header(), b.BaseDataType_vector(1)]
for make in (b.Time, b.Header, b.BaseDataType, Sub, lambda: b.double_vector([1.0]), lambda: b.BaseDataType_vector(1),
             lambda: b.double_vector([1.0]).iterator(), owners_keep[0].stamp, lambda: owners_keep[1][0],
             lambda: b.Time.__new__(b.Time), lambda: Sub.__new__(Sub)):
    every_function(make())
    gc.collect()
""", timeout=300)


# What only looks like a -builtin module's object is refused: a class whose
# "this" gives the object itself, one that claims a -builtin class, and
# subclasses of a class named SwigPyObject that Python made, or of a type of
# the standard library renamed so.
HOSTILE_THIS = {
    "an unrelated class": "class Itself:\n    this = property(lambda self: self)\nobj = Itself()",
    "one without a dictionary": "class Itself:\n    __slots__ = ()\n    this = property(lambda self: self)\n"
                                "obj = Itself()",
    "one whose dictionary holds itself": "class Itself:\n    pass\nobj = Itself()\nobj.this = obj",
    "one that claims a -builtin class": "class Claiming:\n    __class__ = property(lambda self: b.Time)\n"
                                        "    this = property(lambda self: self)\nobj = Claiming()\n"
                                        "assert isinstance(obj, b.Time)",
    "a subclass of a class named SwigPyObject": "SwigPyObject = type('SwigPyObject', (), {})\n"
                                                "class Sub(SwigPyObject):\n    this = property(lambda self: self)\n"
                                                "obj = Sub()",
    "a subclass of a renamed standard type": "import _random\n_random.Random.__name__ = 'SwigPyObject'\n"
                                             "class Sub(_random.Random):\n    this = property(lambda self: self)\n"
                                             "obj = Sub()",
}


@pytest.mark.parametrize("case", HOSTILE_THIS)
def test_what_only_looks_like_a_builtin_modules_object_is_refused(case):
    survives(BUILTIN_ORDERS["builtin first"] + HOSTILE_THIS[case] + """
for call in (lambda: ext.Time_sec(obj), lambda: ext.Time_sec(obj, 1), lambda: a.Time.sec(obj),
             lambda: ext.delete_Time(obj), lambda: ext.new_Time(obj), lambda: ext.Header_stamp(ext.new_Header(), obj),
             lambda: ext.double_vector_size(obj), lambda: ext.SwigPyIterator_next(obj),
             lambda: a.double_vector.iterator(obj), lambda: a.Header().stamp(obj)):
    raises(TypeError, call)
del obj
gc.collect()
""")
