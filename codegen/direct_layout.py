"""Layouts of the direct encoding (runtime/.../direct.hpp) of a structure.

A structure's members become a list of steps for one version of XCDR:

    run       fixed-size items at offsets known here (DHEADERs, numbers,
              fixed-size arrays of numbers, length words and counts, the
              members of nested fixed-size structures); the room is checked
              once for all of them
    chars     the characters of a string whose length word a run holds
    elements  the elements of a sequence whose count a run holds
    array     the elements of an array of strings, sequences or structures
    close     the end of a DHEADER a run opened

Nested structures are laid out in line; the elements of a sequence or array
of structures go through the structure's own functions.

What is known of the alignment is followed as an offset modulo 1, 2, 4 or 8:
a run starts with a padding computed when it runs only where what is known
does not tell the padding of its first item, and a new run starts where an
item needs more than that.

A variable step whose bytes are a plain function of its value (the
characters of a string, the elements of a sequence of numbers that need no
padding where they start) carries that number of bytes as `length`, and the
step's `start` is what is known of the alignment where it starts. A run
right after such a step (closes aside) whose padding that knowledge and the
length alone tell names the step as `lead_from`: its padding is then known
without the offset (what the size functions use).
"""

from idl_model import resolve_alias
from wire_layout import WORD, align_of, array_leaf, delimited, flat_leaf, is_fixed, scalar_wire

# Arrays of fixed-size structures up to this length are laid out element by
# element inside a run; longer ones are written in a loop.
UNROLL_LIMIT = 16


class Plan:
    def __init__(self, version, known=(1, 0)):
        self.version = version
        self.steps = []
        self.run = None
        self.known = known         # offset modulo known[0] is known[1]
        self.names = 0

    def name(self, prefix):
        self.names += 1
        return "%s%d" % (prefix, self.names)

    def _open_run(self, lead):
        self.run = {"kind": "run", "lead": lead, "size": 0, "fields": [], "at": self.name("at"), "checks": False}
        if lead:
            self.run["lead_from"] = self._lead_from(lead)
        self.steps.append(self.run)

    def _lead_from(self, lead):
        """The variable step just before, if its length and what was known
        where it started tell the padding before an item aligned to `lead`."""
        for s in reversed(self.steps):
            if s["kind"] == "close":
                continue
            if "length" in s and lead <= s["start"][0]:
                return s
            return None
        return None

    def place(self, align, size, item):
        """Puts an item of `size` bytes aligned to `align` into the current run."""
        mod, rem = self.known
        if align > mod:
            self._open_run(align)
            mod, rem = align, 0
        elif self.run is None:
            self._open_run(0)
        pad = -rem % align
        if pad:
            self.run["fields"].append({"kind": "pad", "off": self.run["size"], "len": pad})
            self.run["size"] += pad
        item.update(off=self.run["size"], at=self.run["at"], run=self.run)
        self.run["fields"].append(item)
        self.run["size"] += size
        self.known = (mod, (rem + pad + size) % mod)
        return item

    def delimits(self, t):
        """Whether a value of the type opens with a DHEADER here."""
        return self.version == 2 and delimited(t)

    def _join(self, item):
        """A flat array of numbers right after another in its run (no padding
        between) joins that one's span: the first block of a span lists the
        arrays of all (`span`), the others are `in_span`. A span is copied at
        once where its arrays also follow one another in memory."""
        fields = self.run["fields"]
        prev = fields[-2] if len(fields) > 1 else None
        if (prev and prev["kind"] == "block" and not prev["bool"] and not item["bool"] and
                prev["off"] + prev["bytes"] == item["off"]):
            head = prev.get("head", prev)
            head.setdefault("span", [head["expr"]]).append(item["expr"])
            item.update(head=head, in_span=True)

    def step(self, item, known_after=(1, 0)):
        """A variable-size step; it ends the current run."""
        self.run = None
        item["start"] = self.known
        self.steps.append(item)
        self.known = known_after

    # -- members ----------------------------------------------------------------
    def members(self, decl, owner):
        for m in decl.members:
            self.member(m.type, owner, m.name)

    def member(self, t, owner, name):
        r = resolve_alias(t)
        expr = "%s.%s()" % (owner, name)
        wire = scalar_wire(r)
        if wire:
            item = {"kind": "scalar", "owner": owner, "name": name, "wire": wire[0],
                    "bool": wire[0] == "bool", "enum": r.qualified if r.kind == "enum" else None}
            self.place(align_of(wire[1], self.version), wire[1], item)
            if item["bool"]:
                self.run["checks"] = True
        elif r.kind == "array" and flat_leaf(r):
            leaf, count = flat_leaf(r)
            size = scalar_wire(leaf)[1]
            item = {"kind": "block", "expr": expr, "bytes": size * count,
                    "bool": scalar_wire(leaf)[0] == "bool"}
            self.place(align_of(size, self.version), size * count, item)
            self._join(item)
        elif is_fixed(r) and (r.kind == "struct" or array_leaf(r)[1] <= UNROLL_LIMIT):
            self.fixed_value(r, expr)
        elif r.kind == "string":
            length = self.place(WORD, WORD, {"kind": "length", "expr": expr, "var": self.name("length")})
            self.step({"kind": "chars", "expr": expr, "var": length["var"], "length": "%s.size() + 1" % expr})
        elif r.kind == "sequence":
            self.sequence(r, expr)
        elif r.kind == "struct":
            self.structure(r.decl, expr)
        elif r.kind == "array":
            dheader = self.dheader() if self.delimits(r) else None
            self.step({"kind": "array", "expr": expr})
            if dheader:
                self.steps.append({"kind": "close", "dheader": dheader, "own": False})
        else:
            raise ValueError("no direct layout for a %s" % r.kind)

    def structure(self, decl, owner):
        """A structure's members in line; in XCDR2 within its DHEADER, whose
        end (a newer version's members skipped) may be anywhere: nothing is
        known of the alignment after it."""
        own = self.dheader(own=True) if self.version == 2 else None
        self.members(decl, owner)
        if own:
            self.step({"kind": "close", "dheader": own, "own": True})

    def dheader(self, own=False):
        """A DHEADER read into a variable, a structure's `own` or a sequence's
        or array's; what it delimits starts at `body` in its run."""
        item = self.place(WORD, WORD, {"kind": "dheader", "var": self.name("dheader"), "outer": self.name("outer"),
                                       "own": own})
        item["body"] = item["off"] + WORD
        return item

    def sequence(self, r, expr):
        element = resolve_alias(r.element)
        wire = scalar_wire(element)
        dheader = self.dheader() if self.delimits(r) else None
        count = self.place(WORD, WORD, {"kind": "count", "expr": expr, "var": self.name("count")})
        if wire and wire[0] != "bool" and wire[1] > 1:
            # Empty, the sequence ends after its count.
            known = (min(wire[1], WORD), 0)
        else:
            known = (1, 0)
        item = {"kind": "elements", "expr": expr, "var": count["var"]}
        mod, rem = self.known
        if wire and (wire[0] == "bool" or (align_of(wire[1], self.version) <= mod and
                                           rem % align_of(wire[1], self.version) == 0)):
            # No padding before the elements, whether there are any or not.
            item["length"] = "%s.size()%s" % (expr, " * %d" % wire[1] if wire[1] > 1 else "")
        self.step(item, known)
        if dheader:
            self.steps.append({"kind": "close", "dheader": dheader, "own": False})

    def fixed_value(self, r, expr):
        """A fixed-size structure or array of them, item by item in the run;
        in XCDR2 its DHEADERs are constants."""
        dheader = None
        if self.delimits(r):
            dheader = self.place(WORD, WORD, {"kind": "dheader_const", "value": None})
            self.run["checks"] = True
        if r.kind == "struct":
            self.members(r.decl, expr)
        else:
            for element, element_expr in _elements(r, expr):
                self.fixed_value(element, element_expr)
        if dheader:
            # After a DHEADER nothing in XCDR2 needs more than what is known.
            assert dheader["run"] is self.run
            dheader["value"] = self.run["size"] - dheader["off"] - WORD


def _elements(t, expr):
    """(type, expression) of each innermost element of a (multi-dimensional)
    array, in order."""
    t = resolve_alias(t)
    if t.kind != "array":
        return [(t, expr)]
    return [e for i in range(t.length) for e in _elements(t.element, "%s[%d]" % (expr, i))]


def _structure(decl, version):
    p = Plan(version)
    p.structure(decl, "data")
    for s in p.steps:
        if s["kind"] == "run":
            for item in s["fields"]:
                item.pop("run", None)
    return p


_plans = {}


def plan(decl, version):
    """The steps of a structure in XCDR `version` (1 or 2), from an unknown
    alignment (the function serves nested values too)."""
    key = (decl.qualified, version)
    if key not in _plans or _plans[key][0] is not decl:
        _plans[key] = (decl, _structure(decl, version))
    return _plans[key][1]


def steps(decl, version):
    return plan(decl, version).steps


def _describe(item):
    kind = item["kind"]
    if kind == "pad":
        return "padding %d" % item["len"]
    if kind == "dheader":
        return "DHEADER %s" % item["var"]
    if kind == "dheader_const":
        return "DHEADER = %d" % item["value"]
    if kind == "scalar":
        enum = " (%s)" % item["enum"] if item["enum"] else ""
        return "%s %s.%s()%s" % (item["wire"], item["owner"], item["name"], enum)
    if kind == "block":
        return "%d bytes of %s%s" % (item["bytes"], "booleans " if item["bool"] else "", item["expr"])
    if kind == "length":
        return "length of %s -> %s" % (item["expr"], item["var"])
    if kind == "count":
        return "count of %s -> %s" % (item["expr"], item["var"])
    raise ValueError(kind)


def dump(decl, version):
    """The steps of a structure as text: each run with its size, the padding
    it computes when it runs (where nothing tells it here) and its items at
    their offsets; the variable-size steps between runs."""
    lines = ["%s in XCDR%d" % (decl.qualified, version)]
    for s in steps(decl, version):
        kind = s["kind"]
        if kind == "run":
            lead = ", after padding to %d" % s["lead"] if s["lead"] else ""
            checked = ", values checked" if s["checks"] else ""
            size = "%d byte%s" % (s["size"], "" if s["size"] == 1 else "s")
            lines.append("run %s: %s%s%s" % (s["at"], size, lead, checked))
            lines += ["  %4d  %s" % (item["off"], _describe(item)) for item in s["fields"]]
        elif kind == "chars":
            lines.append("characters of %s (%s)" % (s["expr"], s["var"]))
        elif kind == "elements":
            lines.append("elements of %s (%s)" % (s["expr"], s["var"]))
        elif kind == "array":
            lines.append("elements of %s, in a loop" % s["expr"])
        elif kind == "close" and s["own"]:
            lines.append("end of %s: the rest of the structure skipped" % s["dheader"]["var"])
        elif kind == "close":
            lines.append("end of %s: reached exactly" % s["dheader"]["var"])
        else:
            raise ValueError(kind)
    return "\n".join(lines) + "\n"
