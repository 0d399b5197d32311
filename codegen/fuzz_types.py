"""The fuzzer's type list: every structure of the given IDL families (and of
the families they include), with a filler of each structure and enumeration
for the seed payloads."""

from idl_model import Reader


def render(env, idls):
    reader = Reader()
    for idl in idls:
        reader.read(idl)
    families = sorted(reader.families.values(), key=lambda f: f.name)
    structs = [s for f in families for s in f.structs()]
    enums = [e for f in families for e in f.enums()]
    return env.get_template("fuzz_types.hpp.j2").render(families=families, structs=structs, enums=enums)
