"""The exceptions a wrapper raises (errors.i): one mapping of C++ exceptions
to Python's, and out of memory in a flat function is MemoryError: nothing
aborts, nothing leaks.

Every case runs in a fresh interpreter with the allocation-failure injector
(tests/support/failalloc.cpp) preloaded. A case is a call of a flat
function (`code`) on objects that `setup` makes, and `check`, which must
hold when the call completes (`fired` tells it whether an allocation
failed). An attempt makes the objects, arms the injector, makes the call,
disarms it, and drops every object again; the C++
allocations live before the objects were made must be the live ones
afterwards. Each case is made twice unarmed first, so that what a module
keeps from a first use is not counted.

A sweep fails the 1st, 2nd, 3rd ... C++ allocation of the call until the call
makes no more: at each step the call raises MemoryError or completes
correctly. A process that dies (std::terminate, a signal) is restarted after
the step that killed it, so one run lists every fault of a case. (The
injector is not used under a sanitizer or valgrind, which own the allocation
functions.)
"""

import importlib
import json
import signal
import subprocess
import sys
import textwrap

import pytest

from conftest import child_environment, ext, fds, msp
from module_layouts import MODULES, VECTOR_MEMBERS

CXX, C = 1, 2  # the injector's kinds: operator new, malloc and its relatives

# A str that std::string stores outside itself.
LONG = "s" * 40

# -- the program that runs the cases -------------------------------------------------
CHILD = r'''
import ctypes, gc, importlib, json, sys

job = json.loads(sys.argv[1])
fa = ctypes.CDLL(job["library"])
for name in ("failalloc_off", "failalloc_live", "failalloc_live_bytes"):
    getattr(fa, name).restype = ctypes.c_long
fa.failalloc_countdown.argtypes = [ctypes.c_long, ctypes.c_int]
fa.failalloc_threshold.argtypes = [ctypes.c_size_t, ctypes.c_int]
import fastdds_standin as fds

CXX = 1

def report(**record):
    print(json.dumps(record), flush=True)

def module(name):
    # The proxy module registers the destructors, so dropped objects are freed.
    importlib.import_module(name[1:])
    return importlib.import_module(name)

def attempt(case, code, arm):
    gc.collect()
    live, live_bytes = fa.failalloc_live(), fa.failalloc_live_bytes()
    m = module(case["module"])
    items = lambda cls, v: [getattr(m, cls + "___getitem__")(v, i) for i in range(getattr(m, cls + "___len__")(v))]
    ns = {"m": m, "fds": fds, "LONG": job["long"], "items": items}
    exec(case["setup"], ns)
    arm()
    try:
        ns["result"] = eval(code, ns)
        outcome = "ok"
    except MemoryError:
        outcome = "MemoryError"
    except BaseException as e:
        outcome = "%s: %s" % (type(e).__name__, str(e).splitlines()[0] if str(e) else "")
    fired = fa.failalloc_off()
    ns["fired"] = fired
    correct = None
    if outcome == "ok":
        try:
            correct = bool(eval(case["check"], ns))
        except Exception as e:
            correct = "%s: %s" % (type(e).__name__, e)
    exec(case.get("teardown", ""), ns)
    ns.clear()
    gc.collect()
    return dict(outcome=outcome, fired=fired, correct=correct, leaked=fa.failalloc_live() - live,
                leaked_bytes=fa.failalloc_live_bytes() - live_bytes)

def unarmed():
    fa.failalloc_countdown(0, 0)

first_case, first_step = job["start"]
for index in range(first_case, len(job["cases"])):
    case = job["cases"][index]
    code = compile(case["code"], case["id"], "eval")
    report(case=index, step=0, begin=True)
    attempt(case, code, unarmed)
    report(case=index, step=0, **attempt(case, code, unarmed))
    if case["mode"] == "sweep":
        step = first_step if index == first_case and first_step else 1
        while step <= job["max_steps"]:
            report(case=index, step=step, begin=True)
            record = attempt(case, code, lambda: fa.failalloc_countdown(step, CXX))
            report(case=index, step=step, **record)
            if not record["fired"]:
                break
            step += 1
    elif case["mode"] != "plain":
        arm = case["arm"]
        report(case=index, step=1, begin=True)
        report(case=index, step=1, **attempt(case, code, lambda: getattr(fa, "failalloc_" + arm[0])(arm[1], arm[2])))
'''


def _death(returncode, stderr):
    lines = [line for line in stderr.splitlines() if line.strip()]
    how = "timed out" if returncode is None else (
        "killed by %s" % signal.Signals(-returncode).name if returncode < 0 else "exit status %d" % returncode)
    said = [line for line in lines if "terminate called" in line or "what()" in line] or lines[-1:]
    return "died (%s)%s" % (how, ": " + " ".join(s.strip() for s in said) if said else "")


def run_cases(library, cases, max_steps=400, max_deaths=40, timeout=600):
    """Runs cases in preloaded interpreters, each process going on from the
    step after the one that killed the last. Returns {(case, step): record}."""
    records = {}
    start = (0, 0)
    deaths = {}
    while start[0] < len(cases):
        job = json.dumps({"library": library, "cases": cases, "start": start, "max_steps": max_steps, "long": LONG})
        process = subprocess.Popen([sys.executable, "-c", CHILD, job], stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, text=True, env=child_environment(LD_PRELOAD=library))
        try:
            out, err = process.communicate(timeout=timeout)
            returncode = process.returncode
        except subprocess.TimeoutExpired:
            process.kill()
            out, err = process.communicate()
            returncode = None
        pending = None
        for line in out.splitlines():
            record = json.loads(line)
            key = (record.pop("case"), record.pop("step"))
            if record.pop("begin", False):
                pending = key
            else:
                records[key] = record
                pending = None
        if returncode == 0:
            break
        assert pending is not None and (returncode is None or returncode < 0), "the case runner failed:\n" + err
        index, step = pending
        records[pending] = {"outcome": _death(returncode, err)}
        deaths[index] = deaths.get(index, 0) + 1
        if step == 0 or cases[index]["mode"] != "sweep":
            start = (index + 1, 0)
        elif deaths[index] >= max_deaths:
            records[(index, step + 1)] = {"outcome": "not run on: %d deaths" % max_deaths}
            start = (index + 1, 0)
        else:
            start = (index, step + 1)
    return records


def _spans(steps):
    spans, first = [], None
    for i, step in enumerate(steps):
        first = step if first is None else first
        if i + 1 == len(steps) or steps[i + 1] != step + 1:
            spans.append(str(first) if first == step else "%d-%d" % (first, step))
            first = None
    return ", ".join(spans)


def faults(case, records, index):
    """What the records of one case show against the rule, one line for each
    kind of fault with the steps that show it."""
    found = {}
    steps = sorted(step for i, step in records if i == index)
    armed = case["mode"] not in ("sweep", "plain")
    for step in steps:
        r = records[(index, step)]
        seen = []
        if r["outcome"].startswith(("died", "not run")):
            seen.append(r["outcome"])
        elif step == 0 or r["outcome"] == "ok":
            if r["outcome"] != "ok":
                seen.append(r["outcome"])
            elif r["correct"] is not True:
                seen.append("wrong result (check: %s)" % r["correct"])
            elif step and armed and r["fired"] and not case["may_complete"]:
                seen.append("completed although an allocation failed")
        else:
            if r["outcome"] != "MemoryError":
                seen.append("%s instead of MemoryError" % r["outcome"])
        if step and armed and not r.get("fired", 1) and not case["may_complete"]:
            seen.append("no allocation failed")
        if r.get("leaked"):
            seen.append("%d C++ allocations (%d bytes) not released" % (r["leaked"], r["leaked_bytes"]))
        for fault in seen:
            found.setdefault(fault, []).append(step)
    lines = []
    for fault, where in found.items():
        label = "unarmed" if where == [0] else ("armed" if case["mode"] != "sweep" else "steps " + _spans(where))
        lines.append("%s: %s" % (label, fault))
    if case["mode"] == "sweep" and steps and records[(index, steps[-1])].get("fired"):
        lines.append("the sweep did not reach the end of the call")
    return lines


_results = {}


def results_of(library, table_name, table):
    """The faults of every case of a table, from one run of its cases."""
    if table_name not in _results:
        records = run_cases(library, table)
        _results[table_name] = {case["id"]: faults(case, records, i) for i, case in enumerate(table)}
    return _results[table_name]


def case(module, code, check="True", setup="", mode="sweep", arm=None, teardown="", may_complete=False, id=None):
    return {"id": id or "%s:%s" % (module, code), "module": module, "setup": textwrap.dedent(setup).strip(),
            "code": code, "check": check, "mode": mode, "arm": arm, "teardown": textwrap.dedent(teardown).strip(),
            "may_complete": may_complete}


def ids(table):
    return [c["id"] for c in table]


def check_table(library, name, table, case_id):
    found = results_of(library, name, table)[case_id]
    assert not found, "%s:\n  %s" % (case_id, "\n  ".join(found))


# -- the instrument ---------------------------------------------------------------------
def test_the_injector_fails_what_it_is_told_to(failalloc):
    """Operator new (called here in its nothrow forms: the throwing ones
    cannot return through ctypes) and the C functions fail as the real ones
    do, for the kinds, count or size they are armed with, and the live C++
    allocations are counted."""
    result = subprocess.run([sys.executable, "-c", textwrap.dedent("""
        import ctypes, json, sys
        from ctypes import byref, c_int, c_size_t, c_void_p
        fa, libc = ctypes.CDLL(sys.argv[1]), ctypes.CDLL(None)
        fa.failalloc_off.restype = fa.failalloc_live.restype = fa.failalloc_live_bytes.restype = ctypes.c_long
        fa.failalloc_countdown.argtypes = [ctypes.c_long, c_int]
        fa.failalloc_threshold.argtypes = [c_size_t, c_int]

        def function(lib, name, restype, *argtypes):
            f = lib[name]
            f.restype, f.argtypes = restype, argtypes
            return f

        tag = ctypes.c_char()  # std::nothrow
        new = function(fa, "_ZnwmRKSt9nothrow_t", c_void_p, c_size_t, c_void_p)
        new_array = function(fa, "_ZnamRKSt9nothrow_t", c_void_p, c_size_t, c_void_p)
        new_aligned = function(fa, "_ZnwmSt11align_val_tRKSt9nothrow_t", c_void_p, c_size_t, c_size_t, c_void_p)
        delete = function(fa, "_ZdlPv", None, c_void_p)
        delete_array = function(fa, "_ZdaPv", None, c_void_p)
        delete_aligned = function(fa, "_ZdlPvSt11align_val_t", None, c_void_p, c_size_t)
        malloc = function(libc, "malloc", c_void_p, c_size_t)
        calloc = function(libc, "calloc", c_void_p, c_size_t, c_size_t)
        realloc = function(libc, "realloc", c_void_p, c_void_p, c_size_t)
        posix_memalign = function(libc, "posix_memalign", c_int, ctypes.POINTER(c_void_p), c_size_t, c_size_t)
        aligned_alloc = function(libc, "aligned_alloc", c_void_p, c_size_t, c_size_t)
        free = function(libc, "free", None, c_void_p)
        out = {}

        live, live_bytes = fa.failalloc_live(), fa.failalloc_live_bytes()
        fa.failalloc_countdown(2, 1)
        blocks = [new(16, byref(tag)) for _ in range(3)]
        out["countdown"] = [bool(b) for b in blocks] + [fa.failalloc_off(), fa.failalloc_live() - live,
                                                        fa.failalloc_live_bytes() - live_bytes >= 32]
        delete(blocks[0])
        delete(blocks[2])
        out["released"] = [fa.failalloc_live() - live, fa.failalloc_live_bytes() - live_bytes]

        fa.failalloc_threshold(4096, 1)
        small, large = new_array(4095, byref(tag)), new_array(4096, byref(tag))
        aligned, refused = new_aligned(64, 256, byref(tag)), new_aligned(8192, 256, byref(tag))
        plain = malloc(1 << 20)
        out["threshold"] = [bool(small), bool(large), aligned % 256, bool(refused), bool(plain), fa.failalloc_off()]
        delete_array(small)
        delete_aligned(aligned, 256)
        free(plain)

        # Python's own allocations stay below the threshold.
        block, memo, mib = malloc(64), c_void_p(), 1 << 20
        fa.failalloc_threshold(mib, 2)
        out["c"] = [bool(malloc(mib)), bool(calloc(1024, 1024)), realloc(block, mib) is None,
                    posix_memalign(byref(memo), 64, mib), bool(aligned_alloc(64, mib)),
                    bool(new(mib, byref(tag))), fa.failalloc_off()]
        out["realloc kept the block"] = realloc(block, mib) is not None
        print(json.dumps(out))
    """), failalloc], capture_output=True, text=True, timeout=60, env=child_environment(LD_PRELOAD=failalloc))
    assert result.returncode == 0, result.stderr
    assert json.loads(result.stdout) == {
        "countdown": [True, False, True, 1, 2, True], "released": [0, 0],
        "threshold": [True, False, 0, False, True, 2],
        "c": [False, False, True, 12, False, True, 5], "realloc kept the block": True}


# -- every flat function that converts a str --------------------------------------------
# How each member of a vector class that takes an element is called, with S
# the element; `v` holds two elements and `it` is its first position.
ELEMENT_CALLS = [
    ("append", "{v}_append(v, S)"), ("push_back", "{v}_push_back(v, S)"), ("__setitem__", "{v}___setitem__(v, 1, S)"),
    ("insert", "{v}_insert(v, it, S)"), ("insert", "{v}_insert(v, it, 3, S)"), ("assign", "{v}_assign(v, 3, S)"),
    ("resize", "{v}_resize(v, 5, S)"), ("new", "new_{v}(3, S)"), ("new", "new_{v}([S, S])"),
    ("__setslice__", "{v}___setslice__(v, 0, 1, [S])"), ("__setitem__", "{v}___setitem__(v, slice(0, 1), [S])"),
]


def _str_functions():
    """(module, code, check, setup) of every flat function that takes a str:
    the setter of every string field and of every field that is a vector of
    strings, and the members of the vector classes of strings that take an
    element. A field is a string field when its getter answers a str."""
    found = []
    members = {suffix for suffix, _ in VECTOR_MEMBERS}
    for module in MODULES:
        ext = importlib.import_module(module.name)
        for s in module.structs():
            message = getattr(ext, "new_" + s.name)()
            for f in s.fields:
                setter = "m.%s_%s" % (s.name, f[0] if isinstance(f, tuple) else f)
                setup = "x = m.new_%s()" % s.name
                if isinstance(f, tuple):
                    if f[1].element == "std__string":
                        found.append((module.name, "%s(x, [S, S])" % setter,
                                      "items('%s', %s(x)) == [S, S]" % (f[1].name, setter), setup))
                elif isinstance(getattr(ext, setter[2:])(message), str):
                    found.append((module.name, "%s(x, S)" % setter, "%s(x) == S" % setter, setup))
            getattr(ext, "delete_" + s.name)(message)
        for c in module.containers():
            if c.element != "std__string":
                continue
            for member, call in ELEMENT_CALLS:
                assert member in members
                found.append((module.name, "m." + call.format(v=c.name),
                              "S in items('%s', %s)" % (c.name, "result" if member == "new" else "v"),
                              "v = m.new_{v}(['a', 'b'])\nit = m.{v}_begin(v)".format(v=c.name)))
    return found


def _str_cases():
    table = []
    for module, code, check, setup in _str_functions():
        # Every C++ allocation of the call may fail, the dispatcher's test of
        # the str included ...
        table.append(case(module, code, check, setup=setup + "\nS = LONG"))
        # ... and a str too long to copy cannot be stored.
        table.append(case(module, code, check, mode="once", arm=("threshold", 1 << 20, CXX),
                          setup=setup + "\nS = 'b' * (2 << 20)", id="%s:%s, too long to copy" % (module, code)))
    return table


STR_CASES = _str_cases()


@pytest.mark.parametrize("case_id", ids(STR_CASES))
def test_a_str_that_cannot_be_copied_is_memory_error(failalloc, case_id):
    check_table(failalloc, "str", STR_CASES, case_id)


# -- every kind of argument conversion and result ------------------------------------
MOTOR = "_motor_service_py"
MOTOR_OBJECTS = """
    h = m.new_Header(); m.Header_frame_id(h, LONG); m.Time_sec(m.Header_stamp(h), 7)
    t = m.new_Time(); m.Time_sec(t, 9)
    b = m.new_BaseDataType(); m.BaseDataType_arg_int(b, list(range(10))); m.BaseDataType_arg_string(b, [LONG] * 3)
    c = m.new_MotorCfgGroupCmd(); m.MotorCfgGroupCmd_group_name(c, LONG); m.MotorCfgGroupCmd_pos_kp(c, [1.5] * 6)
    r = m.new_RobotMotorCfgGroupCmd()
    gv = m.new_MotorCfgGroupCmd_vector([c, c, c]); git = m.MotorCfgGroupCmd_vector_begin(gv)
    v = m.new_double_vector([float(i) for i in range(10)]); it = m.double_vector_begin(v)
    full = m.new_double_vector(16, 0.0)
    ts = m.new_TimeSeq(4); fds.loanable_collection_set_length(ts, 4)
    hs = m.new_HeaderSeq(3); fds.loanable_collection_set_length(hs, 3)
    for i in range(3): m.Header_frame_id(m.HeaderSeq___getitem__(hs, i), LONG)
    sup = m.new_HeaderPubSubType(); rep = fds.DataRepresentationId_t(fds.XCDR2_DATA_REPRESENTATION)
    size = m.HeaderPubSubType_calculate_serialized_size(sup, h, rep)
    payload = fds.SerializedPayload_t(size); written = fds.SerializedPayload_t(size)
    m.HeaderPubSubType_serialize(sup, h, written, rep)
    h2 = m.new_Header(); handle = fds.InstanceHandle_t()
"""
DOUBLES = "items('double_vector', %s)"
SAME_CMD = "m.MotorCfgGroupCmd___eq__(%s, c)"


def motor(code, check="True", setup="", **kw):
    return case(MOTOR, code, check, setup=textwrap.dedent(MOTOR_OBJECTS) + "\n" + textwrap.dedent(setup), **kw)


SWEEPS = [
    # constructors: default, copy, from a Python list, from another object, (n, value)
    motor("m.new_Header()", "m.Header_frame_id(result) == ''"),
    motor("m.new_Header(h)", "m.Header___eq__(result, h)"),
    motor("m.new_BaseDataType(b)", "m.BaseDataType___eq__(result, b)"),
    motor("m.new_MotorCfgGroupCmd(c)", SAME_CMD % "result"),
    motor("m.new_double_vector([0.5] * 20)", DOUBLES % "result" + " == [0.5] * 20"),
    motor("m.new_double_vector(20, 0.5)", DOUBLES % "result" + " == [0.5] * 20"),
    motor("m.new_double_vector(v)", DOUBLES % "result" + " == " + DOUBLES % "v"),
    motor("m.new_MotorCfgGroupCmd_vector([c, c, c])", SAME_CMD % "m.MotorCfgGroupCmd_vector___getitem__(result, 2)"),
    motor("m.new_MotorCfgGroupCmd_vector(gv)", SAME_CMD % "m.MotorCfgGroupCmd_vector___getitem__(result, 2)"),
    motor("m.new_MotorMode_vector([1, 2, 4])", "items('MotorMode_vector', result) == [1, 2, 4]"),
    # setters: nested message, sequences from a list and from a vector, vectors of messages
    motor("m.Header_stamp(h, t)", "m.Time_sec(m.Header_stamp(h)) == 9"),
    motor("m.SetMotorModeBatch_Request_modes(x, [1, 2, 4])",
          "items('MotorMode_vector', m.SetMotorModeBatch_Request_modes(x)) == [1, 2, 4]",
          setup="x = m.new_SetMotorModeBatch_Request()"),
    motor("m.BaseDataType_arg_double(b, [0.5] * 20)", DOUBLES % "m.BaseDataType_arg_double(b)" + " == [0.5] * 20"),
    motor("m.BaseDataType_arg_double(b, v)", DOUBLES % "m.BaseDataType_arg_double(b)" + " == " + DOUBLES % "v"),
    motor("m.RobotMotorCfgGroupCmd_group_cmd(r, [c, c])",
          SAME_CMD % "m.MotorCfgGroupCmd_vector___getitem__(m.RobotMotorCfgGroupCmd_group_cmd(r), 1)"),
    motor("m.RobotMotorCfgGroupCmd_group_cmd(r, gv)",
          SAME_CMD % "m.MotorCfgGroupCmd_vector___getitem__(m.RobotMotorCfgGroupCmd_group_cmd(r), 2)"),
    motor("m.Header___eq__(h, h2)", "result is False"),
    # views as results
    motor("m.Header_stamp(h)", "m.Time_sec(result) == 7"),
    motor("m.BaseDataType_arg_int(b)", "items('int32_t_vector', result) == list(range(10))"),
    motor("m.MotorCfgGroupCmd_vector___getitem__(gv, 1)", SAME_CMD % "result"),
    motor("m.MotorCfgGroupCmd_vector_front(gv)", SAME_CMD % "result"),
    # setters on an element view
    motor("m.MotorCfgGroupCmd_group_name(e, LONG + 'e')",
          "m.MotorCfgGroupCmd_group_name(m.MotorCfgGroupCmd_vector___getitem__(gv, 1)) == LONG + 'e'",
          setup="e = m.MotorCfgGroupCmd_vector___getitem__(gv, 1)"),
    motor("m.MotorCfgGroupCmd_pos_kp(e, [2.5] * 6)",
          DOUBLES % "m.MotorCfgGroupCmd_pos_kp(m.MotorCfgGroupCmd_vector___getitem__(gv, 1))" + " == [2.5] * 6",
          setup="e = m.MotorCfgGroupCmd_vector___getitem__(gv, 1)"),
    # vector methods
    motor("m.double_vector___getslice__(v, 2, 8)", DOUBLES % "result" + " == [2.0, 3.0, 4.0, 5.0, 6.0, 7.0]"),
    motor("m.double_vector___setslice__(v, 2, 4, [9.0] * 5)", DOUBLES % "v" + "[2:8] == [9.0] * 5 + [4.0]"),
    motor("m.double_vector___delslice__(v, 2, 4)", "len(%s) == 8" % DOUBLES % "v"),
    motor("m.double_vector___getitem__(v, slice(1, 9, 2))", DOUBLES % "result" + " == [1.0, 3.0, 5.0, 7.0]"),
    motor("m.double_vector___setitem__(v, slice(0, 10, 2), [7.0] * 5)", DOUBLES % "v" + "[0::2] == [7.0] * 5"),
    motor("m.double_vector___delitem__(v, slice(0, 10, 3))", "len(%s) == 6" % DOUBLES % "v"),
    motor("m.double_vector_insert(v, it, 3.5)", DOUBLES % "v" + "[:2] == [3.5, 0.0]"),
    motor("m.double_vector_insert(v, it, 30, 3.5)", DOUBLES % "v" + "[:31] == [3.5] * 30 + [0.0]"),
    motor("m.double_vector_erase(v, it)", DOUBLES % "v" + "[0] == 1.0"),
    motor("m.double_vector_assign(v, 30, 1.5)", DOUBLES % "v" + " == [1.5] * 30"),
    motor("m.double_vector_resize(v, 30)", DOUBLES % "v" + "[9:] == [9.0] + [0.0] * 20"),
    motor("m.double_vector_resize(v, 30, 2.5)", DOUBLES % "v" + "[9:] == [9.0] + [2.5] * 20"),
    motor("m.double_vector_append(full, 1.5)", DOUBLES % "full" + " == [0.0] * 16 + [1.5]"),
    motor("m.double_vector_push_back(full, 1.5)", DOUBLES % "full" + " == [0.0] * 16 + [1.5]"),
    motor("m.double_vector_reserve(v, 100)", "m.double_vector_capacity(v) >= 100"),
    motor("m.double_vector_iterator(v)", "m.SwigPyIterator_value(result) == 0.0"),
    motor("m.SwigPyIterator_next(it)", "result == 0.0"),
    motor("m.MotorCfgGroupCmd_vector_pop(gv)", SAME_CMD % "result" + " and m.MotorCfgGroupCmd_vector___len__(gv) == 2"),
    motor("m.MotorCfgGroupCmd_vector___getitem__(gv, slice(0, 2))",
          SAME_CMD % "m.MotorCfgGroupCmd_vector___getitem__(result, 1)"),
    motor("m.MotorCfgGroupCmd_vector___setitem__(gv, 0, m.MotorCfgGroupCmd_vector___getitem__(gv, 2))",
          SAME_CMD % "m.MotorCfgGroupCmd_vector___getitem__(gv, 0)",
          setup="m.MotorCfgGroupCmd_vector___setitem__(gv, 0, m.new_MotorCfgGroupCmd())"),
    motor("m.MotorCfgGroupCmd_vector_append(gv, c)", SAME_CMD % "m.MotorCfgGroupCmd_vector___getitem__(gv, 3)"),
    motor("m.MotorCfgGroupCmd_vector_insert(gv, git, c)", "m.MotorCfgGroupCmd_vector___len__(gv) == 4"),
    motor("m.MotorCfgGroupCmd_vector_resize(gv, 6)", "m.MotorCfgGroupCmd_vector___len__(gv) == 6"),
    motor("m.SwigPyIterator_next(gi)", SAME_CMD % "result", setup="gi = m.MotorCfgGroupCmd_vector_iterator(gv)"),
    motor("m.SwigPyIterator_copy(it)", "m.SwigPyIterator_value(result) == 0.0"),
    motor("m.SwigPyIterator___add__(it, 2)", "m.SwigPyIterator_value(result) == 2.0"),
    motor("m.double_vector_rbegin(v)", "m.SwigPyIterator_value(result) == 9.0"),
    motor("m.double_vector_get_buffer(v)", "__import__('ctypes').c_double.from_address(int(result) + 8).value == 1.0"),
    motor("m.SwigPyIterator_next(si)", "result == LONG",
          setup="sv = m.BaseDataType_arg_string(b); si = m.string_vector_iterator(sv)"),
    # loanable sequences
    motor("m.new_TimeSeq(5)", "fds.loanable_collection_maximum(result) == 5"),
    motor("m.new_TimeSeq(ts)", "m.TimeSeq___len__(result) == 4"),
    motor("m.new_HeaderSeq(hs)", "m.Header_frame_id(m.HeaderSeq___getitem__(result, 2)) == LONG"),
    motor("m.HeaderSeq___getitem__(hs, 1)", "m.Header_frame_id(result) == LONG"),
    # support operations
    motor("m.new_HeaderPubSubType()", "result is not None"),
    motor("m.HeaderPubSubType_serialize(sup, h, payload, rep)",
          "result is True and payload.get_data() == written.get_data()"),
    # deserialize reports a failed allocation by its result, as it reports
    # every decoding failure.
    motor("m.HeaderPubSubType_deserialize(sup, written, h2)",
          "(result is True and m.Header___eq__(h2, h)) or (fired and result is False)"),
    motor("m.HeaderPubSubType_calculate_serialized_size(sup, h, rep)", "result == size"),
    motor("m.HeaderPubSubType_compute_key(sup, written, handle, False)", "result is False"),
    motor("m.HeaderPubSubType_compute_key(sup, h, handle)", "result is False"),
    # No sample from the library (its allocation failed) is None.
    motor("m.HeaderPubSubType_create_data(sup)", "result is not None or fired",
          teardown="if globals().get('result') is not None: m.HeaderPubSubType_delete_data(sup, result)"),
    motor("m.HeaderPubSubType_delete_data(sup, sample)", setup="sample = m.HeaderPubSubType_create_data(sup)"),
    motor("m.RobotMotorCfgGroupCmdPubSubType_deserialize(rsup, rwritten, r)",
          "(result is True and m.RobotMotorCfgGroupCmd___eq__(r, r2)) or (fired and result is False)", setup="""
              r2 = m.new_RobotMotorCfgGroupCmd(); m.RobotMotorCfgGroupCmd_group_cmd(r2, [c, c])
              m.Header_frame_id(m.RobotMotorCfgGroupCmd_header(r2), LONG)
              rsup = m.new_RobotMotorCfgGroupCmdPubSubType()
              rsize = m.RobotMotorCfgGroupCmdPubSubType_calculate_serialized_size(rsup, r2, rep)
              rwritten = fds.SerializedPayload_t(rsize)
              m.RobotMotorCfgGroupCmdPubSubType_serialize(rsup, r2, rwritten, rep)
          """),
    # delete_
    motor("m.delete_Header(h)"),
    motor("m.delete_Header(h)", "m.Time_sec(st) == 7", setup="st = m.Header_stamp(h)", id="delete_Header with a view"),
    motor("m.delete_double_vector(v)"),
    motor("m.delete_MotorCfgGroupCmd_vector(gv)"),
    motor("m.delete_TimeSeq(ts)"),
    motor("m.delete_HeaderPubSubType(sup)"),
    motor("m.delete_SwigPyIterator(it)"),
    # other element and field kinds, in other modules
    case("_algorithm_state_py", "m.NavigationOdometry_pose(o, pose)",
         "items('double_vector', m.NavigationPose3DState_position(m.NavigationOdometry_pose(o))) == [1.0, 2.0, 3.0]",
         setup="o = m.new_NavigationOdometry(); pose = m.new_NavigationPose3DState()\n"
               "m.NavigationPose3DState_position(pose, [1.0, 2.0, 3.0])"),
    case("_algorithm_state_py", "m.Navigation2DPath_poses(path, [p, p])",
         "m.NavigationPose2DState___eq__("
         "m.NavigationPose2DState_vector___getitem__(m.Navigation2DPath_poses(path), 1), p)",
         setup="""
             p = m.new_NavigationPose2DState(); m.Header_frame_id(m.NavigationPose2DState_header(p), LONG)
             d = m.new_BaseDataType(); m.BaseDataType_arg_string(d, [LONG])
             m.NavigationPose2DState_ex_data(p, [d, d]); path = m.new_Navigation2DPath()
         """),
    case("_algorithm_state_py", "m.new_int8_t_vector([1, -2, 3])", "items('int8_t_vector', result) == [1, -2, 3]"),
    case("_get_current_action_py", "m.UUID_uuid(u, list(range(16)))",
         "items('uint8_t_16_array', m.UUID_uuid(u)) == list(range(16))", setup="u = m.new_UUID()"),
    case("_get_current_action_py", "m.new_uint8_t_16_array(list(range(16)))",
         "items('uint8_t_16_array', result) == list(range(16))"),
    case("_get_current_action_py", "m.uint8_t_16_array___getslice__(a, 0, 16)",
         "items('uint8_t_16_array', result) == list(range(16))", setup="a = m.new_uint8_t_16_array(list(range(16)))"),
    case("_get_current_action_py", "m.uint8_t_16_array___setslice__(a, 0, 16, [5] * 16)",
         "items('uint8_t_16_array', a) == [5] * 16", setup="a = m.new_uint8_t_16_array(list(range(16)))"),
    case("_get_current_action_py", "m.GoalStatusArray_status_list(gsa, [gs, gs])",
         "m.GoalStatus_vector___len__(m.GoalStatusArray_status_list(gsa)) == 2",
         setup="gsa = m.new_GoalStatusArray(); gs = m.new_GoalStatus()"),
    case("_matrix_base_py", "m.BoolMatrix_data(bm, [True, False] * 10)",
         "items('bool_vector', m.BoolMatrix_data(bm)) == [True, False] * 10", setup="bm = m.new_BoolMatrix()"),
    case("_matrix_base_py", "m.new_bool_vector([True, False] * 10)",
         "items('bool_vector', result) == [True, False] * 10"),
    case("_tactile_sensor_py", "m.GripperSensorData_tactile_sensors(g, [ts, ts])",
         "m.TactileSensorSurface___eq__(m.TactileSensorSurface_vector___getitem__("
         "m.GripperSensorData_tactile_sensors(g), 1), ts)",
         setup="g = m.new_GripperSensorData(); ts = m.new_TactileSensorSurface()\n"
               "m.TactileSensorSurface_sensor_name(ts, LONG)"),
]


@pytest.mark.parametrize("case_id", ids(SWEEPS))
def test_every_allocation_of_a_call_may_fail(failalloc, case_id):
    check_table(failalloc, "sweeps", SWEEPS, case_id)


# -- a sequence or str argument whose Python copy cannot be allocated ------------------
# Python's own allocations of 1 MiB or more fail; a list of 200000 items
# needs 1.6 MB to be copied. A call that needs no copy may complete.
COPY_OBJECTS = """
    N = 200000
    floats, ints, strs, big = [0.5] * N, list(range(N)), ['ab'] * N, 'x' * (2 << 20)
    h = m.new_Header(); b = m.new_BaseDataType(); r = m.new_RobotMotorCfgGroupCmd(); c = m.new_MotorCfgGroupCmd()
    v = m.new_double_vector([1.0, 2.0]); sv = m.new_string_vector(['a'])
    floats_tuple, cmds = tuple(floats), [c] * N
"""
MATRIX_OBJECTS = """
    N = 200000
    floats, bools, ints = [0.5] * N, [True] * N, [7] * N
    d = m.new_DoubleMatrix(); bm = m.new_BoolMatrix(); u = m.new_Uint8Matrix()
"""


def copied(code, check, module=MOTOR, setup=COPY_OBJECTS):
    return case(module, code, check, setup=setup, mode="once", arm=("threshold", 1 << 20, C), may_complete=True)


# The arguments are made before the injector is armed.
COPIES = [
    copied("m.BaseDataType_arg_double(b, floats)", "m.double_vector___len__(m.BaseDataType_arg_double(b)) == N"),
    copied("m.BaseDataType_arg_double(b, floats_tuple)", "m.double_vector___len__(m.BaseDataType_arg_double(b)) == N"),
    copied("m.BaseDataType_arg_int(b, ints)", "m.int32_t_vector___len__(m.BaseDataType_arg_int(b)) == N"),
    copied("m.BaseDataType_arg_string(b, strs)", "m.string_vector___len__(m.BaseDataType_arg_string(b)) == N"),
    copied("m.new_double_vector(floats)", "m.double_vector___len__(result) == N"),
    copied("m.double_vector___setslice__(v, 0, 1, floats)", "m.double_vector___len__(v) == N + 1"),
    copied("m.double_vector___setitem__(v, slice(0, 1), floats)", "m.double_vector___len__(v) == N + 1"),
    copied("m.RobotMotorCfgGroupCmd_group_cmd(r, cmds)",
           "m.MotorCfgGroupCmd_vector___len__(m.RobotMotorCfgGroupCmd_group_cmd(r)) == N"),
    copied("m.Header_frame_id(h, big)", "m.Header_frame_id(h) == big"),
    copied("m.string_vector_append(sv, big)", "m.string_vector___getitem__(sv, 1) == big"),
    copied("m.DoubleMatrix_data(d, floats)", "m.double_vector___len__(m.DoubleMatrix_data(d)) == N",
           module="_matrix_base_py", setup=MATRIX_OBJECTS),
    copied("m.BoolMatrix_data(bm, bools)", "m.bool_vector___len__(m.BoolMatrix_data(bm)) == N",
           module="_matrix_base_py", setup=MATRIX_OBJECTS),
    copied("m.Uint8Matrix_data(u, ints)", "m.uint8_t_vector___len__(m.Uint8Matrix_data(u)) == N",
           module="_matrix_base_py", setup=MATRIX_OBJECTS),
]


@pytest.mark.parametrize("case_id", ids(COPIES))
def test_an_argument_python_cannot_copy_is_memory_error(failalloc, case_id):
    check_table(failalloc, "copies", COPIES, case_id)


# -- loanable sequences ----------------------------------------------------------------
def _sequence_cases():
    """For the sequence class of every structure of every module: a sequence
    whose samples cannot all be allocated keeps none of them, and
    delete__<T>Seq (the typed collection's destructor) frees the samples."""
    table = []
    for module in MODULES:
        for s in module.structs():
            table.append(case(module.name, "m.new_%sSeq(2000)" % s.name, mode="once", arm=("countdown", 1000, CXX)))
            table.append(case(module.name, "m.delete__%sSeq(seq)" % s.name, mode="plain",
                              setup="seq = m.new_%sSeq(1000)" % s.name))
    return table


SEQUENCES = _sequence_cases()


@pytest.mark.parametrize("case_id", ids(SEQUENCES))
def test_sequence_samples_are_freed(failalloc, case_id):
    check_table(failalloc, "sequences", SEQUENCES, case_id)


def test_a_sequence_that_cannot_be_allocated_keeps_no_memory(failalloc):
    """new_TimeSeq(80000000) whose ten-millionth sample cannot be allocated:
    MemoryError, and neither the live allocations nor the resident memory
    (after malloc_trim gives back what is free) grow."""
    result = subprocess.run([sys.executable, "-c", textwrap.dedent("""
        import ctypes, json, os, sys
        fa = ctypes.CDLL(sys.argv[1])
        fa.failalloc_off.restype = fa.failalloc_live.restype = ctypes.c_long
        fa.failalloc_countdown.argtypes = [ctypes.c_long, ctypes.c_int]
        trim = ctypes.CDLL(None).malloc_trim
        import _motor_service_py as m, motor_service_py

        def resident():
            trim(0)
            with open("/proc/self/statm") as statm:
                return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE") // 1024

        m.new_TimeSeq(10)
        live, before = fa.failalloc_live(), resident()
        fa.failalloc_countdown(10000000, 1)
        try:
            m.new_TimeSeq(80000000)
            outcome = "ok"
        except MemoryError:
            outcome = "MemoryError"
        except BaseException as e:
            outcome = repr(e)
        print(json.dumps({"outcome": outcome, "fired": fa.failalloc_off(), "leaked": fa.failalloc_live() - live,
                          "growth_kb": resident() - before}))
    """), failalloc], capture_output=True, text=True, timeout=300, env=child_environment(LD_PRELOAD=failalloc))
    assert result.returncode == 0, result.stderr
    record = json.loads(result.stdout)
    assert record["outcome"] == "MemoryError" and record["fired"] == 1, record
    assert record["leaked"] == 0 and record["growth_kb"] < 64 * 1024, record


# -- one mapping of C++ exceptions --------------------------------------------------------
# (the call, the Python exception, its text): std::length_error is a size that
# no container holds, MemoryError as Python's own containers report it; the
# stand-in refuses a payload length as a value (ValueError).
def _sequence(count):
    sequence = ext.new_TimeSeq(count)
    fds.loanable_collection_set_length(sequence, count)
    return sequence


MAPPED = [
    ("ext.double_vector_reserve(ext.new_double_vector(), 2 ** 62)", MemoryError, "out of memory"),
    ("ext.double_vector_resize(ext.new_double_vector(), 2 ** 61)", MemoryError, "out of memory"),
    ("msp.double_vector([1.0]).resize(2 ** 61, 0.5)", MemoryError, "out of memory"),
    ("msp.double_vector([1.0])[3]", IndexError, "index out of range"),
    ("ext.double_vector___getitem__(ext.new_double_vector(), -1)", IndexError, "index out of range"),
    ("ext.TimeSeq___getitem__(_sequence(2), 2)", IndexError, "index out of range"),
    ("msp.double_vector([1.0]).end().value()", IndexError, "iterator out of range"),
    ("msp.double_vector([1.0])[::0]", ValueError, "slice step cannot be zero"),
    ("msp.double_vector([1.0]).begin().distance(msp.double_vector([1.0]).begin())", TypeError,
     "iterators of different containers"),
    ("msp.double_vector([1.0])['a':]", TypeError, "slice indices must be integers or None"),
    ("setattr(fds.SerializedPayload_t(4), 'length', 5)", ValueError, "length 5 exceeds max_size 4"),
    ("fds.SerializedPayload_t(1).set_data(b'xy')", ValueError, "data of 2 bytes does not fit in payload of max_size 1"),
]


@pytest.mark.parametrize("code, error, text", MAPPED, ids=[m[0] for m in MAPPED])
def test_one_mapping_of_cpp_exceptions(code, error, text):
    with pytest.raises(error) as raised:
        eval(code, dict(ext=ext, fds=fds, msp=msp, _sequence=_sequence))
    assert type(raised.value) is error and str(raised.value) == text

