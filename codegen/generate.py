#!/usr/bin/env python3
"""Generates the per-type C++ and SWIG code of this package from IDL.

    generate.py types IDL OUT_DIR      message classes, Fast CDR functions,
                                       direct functions, support classes and
                                       type-object registration
    generate.py module MODULE OUT IDL...   the SWIG interface file of a Python
                                       module binding the given families and
                                       the families they include
    generate.py includes IDL...        those families' IDL files, as a CMake
                                       list, each after the files it includes
    generate.py layout IDL TYPE        the direct encoding's runs, offsets and
                                       DHEADERs of a structure, XCDR1 and XCDR2
    generate.py fuzz-types OUT IDL...  the fuzzer's list of every structure
    generate.py structure-types OUT IDL... [--delivered IDL...] [--namespace NAME]
                                       the C++ suites' list of every structure,
                                       and of those of the delivered families
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import direct_layout  # noqa: E402
import include_graph  # noqa: E402
import message_rules  # noqa: E402
import size_estimates  # noqa: E402
import type_object_refs  # noqa: E402
import wire_layout  # noqa: E402
from idl_model import Reader, ShapeError, Struct  # noqa: E402

# The rules that decide what a type gets live beside this file, one module per
# job, not in the IDL:
#   message_rules.py     setters, getters and defaults of the message classes
#   size_estimates.py    the largest encoding a support class plans for
#   type_object_refs.py  how the type-object registration names types
#   include_graph.py     which families a family includes
#   wire_layout.py       sizes, alignments, DHEADERs and fixed sizes on the wire
#   direct_layout.py     the runs and offsets of the direct encoding
#   swig_module.py       the SWIG interface file of a module
#   structure_lists.py   the fuzzer's and the C++ suites' lists of every structure
TEMPLATES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "templates")


def environment():
    import jinja2   # not needed to list includes, which CMake does at configure time
    env = jinja2.Environment(loader=jinja2.FileSystemLoader(TEMPLATES), trim_blocks=True,
                             lstrip_blocks=True, keep_trailing_newline=True,
                             undefined=jinja2.StrictUndefined)
    for rules in (message_rules, size_estimates, type_object_refs, include_graph):
        env.filters.update(rules.FILTERS)
    env.filters.update(direct_steps=direct_layout.steps, fixed_size=wire_layout.fixed_size)
    return env


def write(path, text):
    """Writes only when the text changed, so builds stay incremental."""
    if os.path.exists(path):
        with open(path) as f:
            if f.read() == text:
                return
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def generate_types(idl, out_dir):
    family = Reader().read(idl)
    env = environment()
    folder = os.path.join(out_dir, "zandrel_dds_msgs", family.name)
    source_path = "autogenerate/%s/%sTypeObjectSupport" % (family.name, family.name)
    outputs = {
        "%s.hpp": "message.hpp.j2",
        "%sCdrAux.hpp": "cdr.hpp.j2",
        "%sCdrAux.cxx": "cdr.cpp.j2",
        "%sCdrDirect.hpp": "direct.hpp.j2",
        "%sPubSubTypes.hpp": "pubsub.hpp.j2",
        "%sPubSubTypes.cxx": "pubsub.cpp.j2",
        "%sTypeObjectSupport.hpp": "typeobject.hpp.j2",
        "%sTypeObjectSupport.cxx": "typeobject.cpp.j2",
    }
    for pattern, template in outputs.items():
        text = env.get_template(template).render(family=family, source_path=source_path)
        write(os.path.join(folder, pattern % family.name), text)


def layout_text(idl, name):
    """The direct layout of a structure of the IDL file or of a file it
    includes, in XCDR1 then XCDR2."""
    reader = Reader()
    reader.read(idl)
    found = [d for d in reader.types.values()
             if isinstance(d, Struct) and name in (d.name, d.qualified)]
    if len(found) != 1:
        sys.exit("%s: %s structure named %s" % (idl, "no" if not found else "more than one", name))
    return direct_layout.dump(found[0], 1) + "\n" + direct_layout.dump(found[0], 2)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    types = sub.add_parser("types")
    types.add_argument("idl")
    types.add_argument("out_dir")
    module = sub.add_parser("module")
    module.add_argument("module")
    module.add_argument("out_file")
    module.add_argument("idl", nargs="+")
    includes = sub.add_parser("includes")
    includes.add_argument("idl", nargs="+")
    layout = sub.add_parser("layout")
    layout.add_argument("idl")
    layout.add_argument("type", help="the structure's name, qualified or not")
    fuzz_types = sub.add_parser("fuzz-types")
    fuzz_types.add_argument("out_file")
    fuzz_types.add_argument("idl", nargs="+")
    structure_types = sub.add_parser("structure-types")
    structure_types.add_argument("out_file")
    structure_types.add_argument("idl", nargs="+")
    structure_types.add_argument("--delivered", nargs="+", metavar="IDL")
    structure_types.add_argument("--namespace", default="idl_structures")
    args = parser.parse_args()
    if args.command == "types":
        generate_types(args.idl, args.out_dir)
    elif args.command == "includes":
        reader = Reader()
        families = include_graph.with_included([reader.read(idl) for idl in args.idl])
        print(";".join(f.path for f in families))
    elif args.command == "layout":
        sys.stdout.write(layout_text(args.idl, args.type))
    elif args.command == "fuzz-types":
        import structure_lists
        write(args.out_file, structure_lists.render_fuzz_types(environment(), args.idl))
    elif args.command == "structure-types":
        import structure_lists
        write(args.out_file, structure_lists.render_structure_types(environment(), args.idl, args.delivered,
                                                                           args.namespace))
    else:
        import swig_module
        write(args.out_file, swig_module.render(environment(), args.module, args.idl))


def run():
    """main(), every failure one line: a refusal names the file, the line, the
    element and why; anything else says what failed."""
    try:
        main()
    except ShapeError as e:
        sys.exit("error: %s" % e)
    except Exception as e:
        sys.exit(" ".join(("error: %s: the generator failed: %s: %s" % (" ".join(sys.argv[1:]), type(e).__name__,
                                                                          e)).split()))


if __name__ == "__main__":
    run()
