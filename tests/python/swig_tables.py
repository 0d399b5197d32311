"""Reads the binding runtime's type table of one extension module.

Run as a program in a fresh interpreter that imports nothing else of ours,
so the process-wide runtime holds that module's table alone:

    python3 swig_tables.py _motor_service_py [proxy_module]

prints, as JSON, each type record of the module (binding type name,
display names, the binding type names it converts from, and whether a proxy
class is registered for it).
"""

import ctypes
import importlib
import json
import sys


class TypeInfo(ctypes.Structure):
    pass


class CastInfo(ctypes.Structure):
    pass


CastInfo._fields_ = [("type", ctypes.POINTER(TypeInfo)), ("converter", ctypes.c_void_p),
                  ("next", ctypes.POINTER(CastInfo)), ("prev", ctypes.POINTER(CastInfo))]

TypeInfo._fields_ = [("name", ctypes.c_char_p), ("str", ctypes.c_char_p), ("dcast", ctypes.c_void_p),
                     ("cast", ctypes.POINTER(CastInfo)), ("clientdata", ctypes.c_void_p), ("owndata", ctypes.c_int)]


class ModuleInfo(ctypes.Structure):
    pass


ModuleInfo._fields_ = [("types", ctypes.POINTER(ctypes.POINTER(TypeInfo))), ("size", ctypes.c_size_t),
                       ("next", ctypes.POINTER(ModuleInfo)), ("type_initial", ctypes.c_void_p),
                       ("cast_initial", ctypes.c_void_p), ("clientdata", ctypes.c_void_p)]


def records(module_name, proxy=None):
    importlib.import_module(module_name)
    if proxy:
        importlib.import_module(proxy)
    runtime = sys.modules["swig_runtime_data4"]
    get_pointer = ctypes.pythonapi.PyCapsule_GetPointer
    get_pointer.restype = ctypes.c_void_p
    get_pointer.argtypes = [ctypes.py_object, ctypes.c_char_p]
    info = ctypes.cast(get_pointer(runtime.type_pointer_capsule, b"swig_runtime_data4.type_pointer_capsule"),
                       ctypes.POINTER(ModuleInfo)).contents
    out = []
    for i in range(info.size):
        record = info.types[i].contents
        sources = []
        cast = record.cast
        while cast:
            if cast.contents.converter:
                sources.append(cast.contents.type.contents.name.decode())
            cast = cast.contents.next
        out.append([record.name.decode(), record.str.decode(), sorted(sources), bool(record.clientdata)])
    return out


if __name__ == "__main__":
    json.dump(records(*sys.argv[1:]), sys.stdout)
