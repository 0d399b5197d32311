"""Lists of every structure of the given IDL families (and of the families
they include), for the programs that must cover each one: the fuzzer's type
list, with a filler of each structure and enumeration for the seed payloads,
and the C++ suites' list of support classes."""

from idl_model import Reader


def _read(idls):
    reader = Reader()
    for idl in idls:
        reader.read(idl)
    return reader, sorted(reader.families.values(), key=lambda f: f.name)


def render_fuzz_types(env, idls):
    _, families = _read(idls)
    structs = [s for f in families for s in f.structs()]
    enums = [e for f in families for e in f.enums()]
    return env.get_template("fuzz_types.hpp.j2").render(families=families, structs=structs, enums=enums)


def render_structure_types(env, idls, delivered, namespace):
    """Every structure, and those of the `delivered` families apart unless
    `delivered` is None, in the C++ namespace `namespace`."""
    reader, families = _read(idls)
    structs = [s for f in families for s in f.structs()]
    delivered_structs = None
    if delivered is not None:
        delivered_names = {reader.read(idl).name for idl in delivered}
        delivered_structs = [s for f in families if f.name in delivered_names for s in f.structs()]
    return env.get_template("structure_types.hpp.j2").render(families=families, structs=structs,
                                                             delivered=delivered_structs, namespace=namespace)
