"""What every module of the process shares, whatever a program does to SWIG's
runtime module ("swig_runtime_data4").

A program may plant its own runtime module before the first import, one
whose module-level __getattr__ or a colliding key in its dictionary drops
it from sys.modules while a module starts, or drop the runtime module after
the imports. The modules then still import, share one pointer type (a view
made by one module is known to every other as a view, not read as a plain
pointer), and nothing is freed that objects still use. Each program runs in
a fresh interpreter that imports no module of ours before the case's setup.
"""

import textwrap

import pytest

from conftest import run_python

# What the program does to the runtime module before (or after) the imports.
SETUPS = {
    "a __getattr__ that drops the module": """
        runtime = types.ModuleType(NAME)
        def dropping(name):
            sys.modules.pop(NAME, None)
            raise AttributeError(name)
        runtime.__getattr__ = dropping
        sys.modules[NAME] = runtime
        del runtime
    """,
    "a __getattr__ that drops the module once its capsule is in": """
        runtime = types.ModuleType(NAME)
        def dropping(name):
            if NAME in sys.modules and any(key.startswith("type_pointer_capsule") for key in vars(sys.modules[NAME])):
                sys.modules.pop(NAME, None)
            raise AttributeError(name)
        runtime.__getattr__ = dropping
        sys.modules[NAME] = runtime
        del runtime
    """,
    "a key that drops the module when the capsule is stored": """
        class Collides:
            def __hash__(self):
                return hash("type_pointer_capsule")
            def __eq__(self, other):
                sys.modules.pop(NAME, None)
                return False
        runtime = types.ModuleType(NAME)
        vars(runtime)[Collides()] = None
        sys.modules[NAME] = runtime
        del runtime
    """,
    "a runtime that is not a module": """
        sys.modules[NAME] = 5
    """,
    "the runtime module dropped after the imports": "",
}

PROGRAM = """
import gc
import sys
import types

NAME = "swig_runtime_data4"
{setup}
import _motor_service_py as ext
import motor_service_py as ms
import get_current_action_py as ga
import fastdds_standin as fds
if {drop_after}:
    sys.modules.pop(NAME, None)
    gc.collect()
    import algorithm_state_py as asp
    assert asp.BaseDataType().arg_int() is not None
gc.collect()

# A view made by one module, used through another after its vector moved.
v = ga.GoalStatus_vector([ga.GoalStatus() for _ in range(3)])
view = v[1].goal_info().stamp()
v.reserve(1000)
gc.collect()
[ms.Header() for _ in range(64)]
ext.Time_sec(view, 5)
assert ext.Time_sec(view) == 5 and v[1].goal_info().stamp().sec() == 5
del v
gc.collect()
assert view.sec() == 5

# Objects cross between the modules and the stand-in; owners are freed.
h = ms.Header()
h.frame_id("x" * 40)
support = ms.HeaderPubSubType()
rep = fds.DataRepresentationId_t(fds.XCDR2_DATA_REPRESENTATION)
payload = fds.SerializedPayload_t(support.calculate_serialized_size(h, rep))
assert support.serialize(h, payload, rep)
back = ms.Header()
assert support.deserialize(payload, back) and back == h
ext.Time_swigregister(ms.Time)
assert type(h.stamp()) is ms.Time
del h, back
gc.collect()
print("survived")
"""


@pytest.mark.parametrize("case", sorted(SETUPS))
def test_modules_start_and_share_one_state_whatever_the_runtime_module(case):
    program = textwrap.dedent(PROGRAM).format(setup=textwrap.dedent(SETUPS[case]), drop_after=not SETUPS[case])
    result = run_python(program, timeout=120)
    assert result.returncode == 0, "exit status %d\n%s" % (result.returncode, result.stderr[-4000:])
    assert "survived" in result.stdout, result.stdout[-2000:] + result.stderr[-4000:]
    assert "Sanitizer" not in result.stderr and "runtime error" not in result.stderr, result.stderr[-4000:]
