"""Helpers shared by the tests of the Python modules.

The tests run against the staged modules (PYTHONPATH=<build>/stage/lib/python3/site-packages).
"""

import os
import subprocess
import sys
import textwrap
import types

import pytest

import _motor_service_py as ext
import fastdds_standin as fds
import motor_service_py as msp  # noqa: F401  (registers the proxy classes)

XCDR = fds.XCDR_DATA_REPRESENTATION
XCDR2 = fds.XCDR2_DATA_REPRESENTATION

# Declared prototypes of the overloaded functions, as the overload error lists them.
PROTOTYPES = {
    "new_Time": [
        "builtin_interfaces::msg::Time::Time()",
        "builtin_interfaces::msg::Time::Time(builtin_interfaces::msg::Time const &)",
        "builtin_interfaces::msg::Time::Time(builtin_interfaces::msg::Time &&)",
    ],
    "Time_sec": [
        "builtin_interfaces::msg::Time::sec(int32_t)",
        "builtin_interfaces::msg::Time::sec() const",
    ],
    "Time_nanosec": [
        "builtin_interfaces::msg::Time::nanosec(uint32_t)",
        "builtin_interfaces::msg::Time::nanosec() const",
    ],
    "new_Header": [
        "std_msgs::msg::Header::Header()",
        "std_msgs::msg::Header::Header(std_msgs::msg::Header const &)",
        "std_msgs::msg::Header::Header(std_msgs::msg::Header &&)",
    ],
    "Header_stamp": [
        "std_msgs::msg::Header::stamp(builtin_interfaces::msg::Time const &)",
        "std_msgs::msg::Header::stamp() const",
    ],
    "Header_frame_id": [
        "std_msgs::msg::Header::frame_id(std::string const &)",
        "std_msgs::msg::Header::frame_id() const",
    ],
    "new_BaseDataType": [
        "std_msgs::msg::BaseDataType::BaseDataType()",
        "std_msgs::msg::BaseDataType::BaseDataType(std_msgs::msg::BaseDataType const &)",
        "std_msgs::msg::BaseDataType::BaseDataType(std_msgs::msg::BaseDataType &&)",
    ],
    "BaseDataType_arg_int": [
        "std_msgs::msg::BaseDataType::arg_int(std::vector< int32_t,std::allocator< int32_t > > const &)",
        "std_msgs::msg::BaseDataType::arg_int()",
    ],
    "BaseDataType_arg_double": [
        "std_msgs::msg::BaseDataType::arg_double(std::vector< double,std::allocator< double > > const &)",
        "std_msgs::msg::BaseDataType::arg_double()",
    ],
    "BaseDataType_arg_string": [
        "std_msgs::msg::BaseDataType::arg_string(std::vector< std::string,std::allocator< std::string > > const &)",
        "std_msgs::msg::BaseDataType::arg_string()",
    ],
}

_SEQ = "eprosima::fastdds::dds::LoanableSequence< builtin_interfaces::msg::Time,std::false_type >"
PROTOTYPES["new_TimeSeq"] = [
    _SEQ + "::LoanableSequence()",
    _SEQ + "::LoanableSequence(" + _SEQ + "::size_type)",
    _SEQ + "::LoanableSequence(" + _SEQ + " const &)",
]
_PST = "builtin_interfaces::msg::TimePubSubType::compute_key("
_PAYLOAD = "eprosima::fastdds::rtps::SerializedPayload_t &"
_HANDLE = "eprosima::fastdds::rtps::InstanceHandle_t &"
PROTOTYPES["TimePubSubType_compute_key"] = [
    _PST + _PAYLOAD + "," + _HANDLE + ",bool)",
    _PST + _PAYLOAD + "," + _HANDLE + ")",
    _PST + "void const *const," + _HANDLE + ",bool)",
    _PST + "void const *const," + _HANDLE + ")",
]


def overload_text(name):
    return ("Wrong number or type of arguments for overloaded function '%s'.\n"
            "  Possible C/C++ prototypes are:\n" % name
            + "".join("    %s\n" % p for p in PROTOTYPES[name]))


def arg_text(function, number, declared):
    return "in method '%s', argument %d of type '%s'" % (function, number, declared)


def null_text(function, number, declared):
    return "invalid null reference " + arg_text(function, number, declared)


def raises_exactly(exc_type, text, function, *args):
    """Calls function(*args); it must raise exactly exc_type with exactly text."""
    with pytest.raises(exc_type) as info:
        function(*args)
    assert type(info.value) is exc_type
    assert str(info.value) == text
    return info.value


def representation(value):
    return fds.DataRepresentationId_t(value)


def _mapped(marker):
    with open("/proc/self/maps") as maps:
        return any(marker in line for line in maps)


# Under a sanitizer or valgrind the address space and speed differ too much
# for the tests that allocate gigabytes or limit the address space.
INSTRUMENTED = _mapped("libasan") or _mapped("vgpreload") or "valgrind" in os.environ.get("LD_PRELOAD", "")


def failalloc_library():
    """The allocation-failure injector (tests/support/failalloc.cpp): the file
    ctest names in ZANDREL_FAILALLOC, else the one in the build tree whose
    staged modules this interpreter imports."""
    path = os.environ.get("ZANDREL_FAILALLOC")
    if not path:
        build = os.path.join(os.path.dirname(ext.__file__), *[os.pardir] * 4)
        path = os.path.join(build, "tests", "support", "libfailalloc.so")
    return os.path.realpath(path)


@pytest.fixture
def failalloc():
    """The path of the injector, for a subprocess to preload (LD_PRELOAD)."""
    if INSTRUMENTED:
        pytest.skip("the sanitizer or valgrind owns the allocation functions")
    path = failalloc_library()
    if not os.path.isfile(path):
        pytest.fail("the allocation-failure injector is not built: " + path)
    return path


def available_memory():
    with open("/proc/meminfo") as info:
        for line in info:
            if line.startswith("MemAvailable:"):
                return int(line.split()[1]) * 1024
    return 0


def child_environment(**extra):
    """The environment of a child interpreter: this one's, whatever the
    caller set, with the child's output unbuffered (C's stdio too), so that
    what SWIG prints from C (its leak notices, on stdout) and what Python
    prints reach the pipe in the order they were written; and with no
    bytecode written beside the modules."""
    return dict(os.environ, PYTHONUNBUFFERED="1", PYTHONDONTWRITEBYTECODE="1", **extra)


def run_python(code, preexec_fn=None, env=None, timeout=120):
    """Runs code in a fresh interpreter with this one's module path."""
    return subprocess.run([sys.executable, "-c", textwrap.dedent(code)], capture_output=True, text=True,
                          timeout=timeout, env=child_environment(**(env or {})), preexec_fn=preexec_fn)


@pytest.fixture
def time_support():
    support = ext.new_TimePubSubType()
    yield support
    ext.delete_TimePubSubType(support)


@pytest.fixture(scope="module", autouse=True)
def own_proxy_classes(request):
    """A returned object of a type that several modules bind is wrapped in the
    proxy class registered last, so a test module would see the classes of
    whichever proxy module pytest imported last. Before a test module runs,
    the proxy modules it uses register their classes again, in the order they
    were first imported."""
    used = {id(value) for value in vars(request.module).values() if isinstance(value, types.ModuleType)}
    suffix = "_swigregister"
    for proxy in [m for m in list(sys.modules.values()) if id(m) in used]:
        extension = getattr(proxy, "_" + proxy.__name__, None)
        if not isinstance(extension, types.ModuleType):
            continue
        for name, register in vars(extension).items():
            cls = getattr(proxy, name[:-len(suffix)], None) if name.endswith(suffix) else None
            if isinstance(cls, type):
                register(cls)


def resident_growth(setup, call, times):
    """The resident memory, in kB, that a fresh interpreter gains by making
    `call` (a statement that may raise) `times` times after `setup`."""
    result = run_python(textwrap.dedent(setup) + textwrap.dedent("""
        import os

        def resident():
            with open("/proc/self/statm") as statm:
                return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE") // 1024

        before = resident()
        for _ in range(%d):
            try:
                %s
            except Exception:
                pass
        print(resident() - before)
    """) % (times, call))
    assert result.returncode == 0, result.stderr
    return int(result.stdout)


def round_trip(module, type_name, message, rep, capacity=None, into=None, cut=False):
    """Sends message through its support class in representation rep and
    asserts what holds for every type: it serializes into a fresh payload (of
    capacity bytes, else of the calculated size) and deserializes into `into`
    (else a new message) equal to message. With cut, a payload one byte
    shorter than what was written is refused too, and the written data less
    its last byte is deserialized into `into` (else a new message) again.
    module is an extension module (flat functions) or a proxy module
    (classes); call(operation, *args) runs the support class's operation on
    the support object the same way."""
    proxy = getattr(module, type_name + "PubSubType", None)
    if isinstance(proxy, type):
        support, new = proxy(), getattr(module, type_name)
        operation = lambda name: getattr(proxy, name)  # noqa: E731
    else:
        support, new = getattr(module, "new_%sPubSubType" % type_name)(), getattr(module, "new_" + type_name)
        operation = lambda name: getattr(module, "%sPubSubType_%s" % (type_name, name))  # noqa: E731
    call = lambda name, *args: operation(name)(support, *args)  # noqa: E731
    size = call("calculate_serialized_size", message, representation(rep))
    payload = fds.SerializedPayload_t(size if capacity is None else capacity)
    assert call("serialize", message, payload, representation(rep)) is True
    back = new() if into is None else into
    assert call("deserialize", payload, back) is True
    if isinstance(proxy, type):
        assert back == message
    else:
        assert getattr(module, type_name + "___eq__")(back, message) is True
    result = types.SimpleNamespace(support=support, call=call, size=size, payload=payload, length=payload.length,
                                   back=back)
    if cut:
        short = fds.SerializedPayload_t(payload.length - 1)
        assert call("serialize", message, short, representation(rep)) is False
        payload.length -= 1
        result.cut_deserialized = call("deserialize", payload, new() if into is None else into)
    return result
