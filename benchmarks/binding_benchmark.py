#!/usr/bin/env python3
"""Speed of the Python modules' call path against plain Python, in one process.

Each operation of motor_service_py (through its proxy classes unless the name
says otherwise) is timed beside a plain-Python counterpart. A round times
every operation and its counterpart back to back, alternating which goes
first; the ratio ours/baseline is the median over the rounds, so drift of a
shared machine cancels. Every operation's result is checked once before it is
timed; times are never asserted on.

    PYTHONPATH=<prefix>/lib/python3/site-packages /usr/bin/python3 binding_benchmark.py
    ... --quick      every operation once with tiny counts (a smoke run)
    ... --rounds N   more rounds on a busy machine

Operations a build lacks (the vector of messages in older builds) are listed
as skipped.
"""
import argparse
import gc
import statistics
import struct
import sys
import time

import fastdds_standin
import motor_service_py


class PlainTime:
    __slots__ = ("sec", "nanosec")

    def __init__(self):
        self.sec = 0
        self.nanosec = 0


class PlainHeader:
    __slots__ = ("stamp", "frame_id")

    def __init__(self):
        self.stamp = PlainTime()
        self.frame_id = ""


class PlainBaseDataType:
    __slots__ = ("arg_int", "arg_double", "arg_string")

    def __init__(self, arg_int=()):
        self.arg_int = list(arg_int)
        self.arg_double = []
        self.arg_string = []


# An appendable Time in little-endian XCDR2: encapsulation, DHEADER, sec, nanosec.
TIME_XCDR2 = struct.Struct("<4sIiI")
TIME_HEADER = b"\x00\x09\x00\x00"


class Operation:
    """ours and base are (statement, check) pairs: the statement is timed; the
    check, an expression evaluated once after running the statement once
    (the statement itself when None), must give expected on both sides."""

    def __init__(self, name, baseline, ours, base, expected, elements=None, needs=()):
        self.name, self.baseline, self.expected = name, baseline, expected
        self.ours, self.base = ours, base
        self.elements = elements   # per-element time is reported for this many
        self.needs = needs         # classes of the module the operation uses


def operations(n_doubles, n_messages):
    m = motor_service_py
    ns = {"X": m._motor_service_py, "Header": m.Header, "PlainHeader": PlainHeader}

    h = m.Header()
    h.frame_id("base_link")
    h.stamp().sec(3)
    o = PlainHeader()
    o.frame_id = "base_link"
    o.stamp.sec = 3
    ns.update(h=h, o=o, hs=m.Header(), os=PlainHeader())

    floats = [i * 0.5 for i in range(n_doubles)]
    ns.update(v=m.double_vector(floats), floats=floats)

    t, pt = m.Time(), PlainTime()
    t.sec(1700000000)
    t.nanosec(123456789)
    pt.sec, pt.nanosec = 1700000000, 123456789
    wire = TIME_XCDR2.pack(TIME_HEADER, 8, 1700000000, 123456789)
    ns.update(t=t, pt=pt, s=m.TimePubSubType(), p=fastdds_standin.SerializedPayload_t(len(wire)),
              rep=fastdds_standin.DataRepresentationId_t(fastdds_standin.XCDR2_DATA_REPRESENTATION),
              pack_into=TIME_XCDR2.pack_into, TIME_HEADER=TIME_HEADER, buf=bytearray(len(wire)))

    if hasattr(m, "BaseDataType_vector"):
        elements = []
        for i in range(n_messages):
            b = m.BaseDataType()
            b.arg_int([i])
            elements.append(b)
        ns.update(bv=m.BaseDataType_vector(elements),
                  pl=[PlainBaseDataType([i]) for i in range(n_messages)])

    ops = [
        Operation("h.frame_id()", "slots read o.frame_id",
                  ("h.frame_id()", None), ("o.frame_id", None), "base_link"),
        Operation('h.frame_id("x")', 'slots set o.frame_id = "x"',
                  ('hs.frame_id("x")', "hs.frame_id()"), ('os.frame_id = "x"', "os.frame_id"), "x"),
        Operation("h.stamp().sec()", "slots read o.stamp.sec",
                  ("h.stamp().sec()", None), ("o.stamp.sec", None), 3),
        Operation("list(v), %d doubles" % n_doubles, "list(floats)",
                  ("list(v)", None), ("list(floats)", None), floats, elements=n_doubles),
        Operation("X.Header_frame_id(h), no proxy", "slots read o.frame_id",
                  ("X.Header_frame_id(h)", None), ("o.frame_id", None), "base_link"),
        Operation("v[%d] of double_vector" % (n_doubles // 2), "floats[i]",
                  ("v[%d]" % (n_doubles // 2), None), ("floats[%d]" % (n_doubles // 2), None),
                  floats[n_doubles // 2]),
        Operation("bv[1] of BaseDataType_vector", "pl[1] of a list",
                  ("bv[1]", "bv[1].arg_int()[0]"), ("pl[1]", "pl[1].arg_int[0]"), 1,
                  needs=("BaseDataType_vector",)),
        Operation("for e in bv, %d messages" % n_messages, "for e in a list",
                  ("for e in bv: pass", "[e.arg_int()[0] for e in bv]"),
                  ("for e in pl: pass", "[e.arg_int[0] for e in pl]"),
                  list(range(n_messages)), elements=n_messages, needs=("BaseDataType_vector",)),
        Operation("Header() made and dropped", "PlainHeader() with a PlainTime",
                  ("Header()", "Header().frame_id()"), ("PlainHeader()", "PlainHeader().frame_id"), ""),
        Operation("TimePubSubType.serialize", "Struct.pack_into",
                  ("s.serialize(t, p, rep)", "p.get_data()"),
                  ("pack_into(buf, 0, TIME_HEADER, 8, pt.sec, pt.nanosec)", "bytes(buf)"), wire),
    ]
    return ops, ns


def check(op, ns):
    for side, (statement, expression) in (("ours", op.ours), ("baseline", op.base)):
        exec(statement, ns)
        got = eval(expression or statement, ns)
        if got != op.expected:
            shown = repr(got) if len(repr(got)) < 200 else repr(got)[:200] + "..."
            sys.exit("%s (%s): got %s" % (op.name, side, shown))


def loop(statement, ns):
    """A function that runs statement n times in a plain range loop and
    returns the seconds taken; the loop's own cost is in both sides."""
    source = ("def run(n):\n    start = perf_counter()\n    for _ in range(n):\n        %s\n"
              "    return perf_counter() - start\n" % statement)
    scope = dict(ns, perf_counter=time.perf_counter)
    exec(source, scope)
    run = scope["run"]

    def timed(n):
        gc.disable()
        try:
            return run(n)
        finally:
            gc.enable()
    return timed


def calibrate(timer, target):
    number = 1
    while True:
        elapsed = timer(number)
        if elapsed >= target / 5 or number >= 1 << 30:
            return max(1, int(number * target / max(elapsed, 1e-9)))
        number *= 10


def figure(ns):
    return "%.1f" % ns if ns < 1000 else "%.0f" % ns


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--quick", action="store_true", help="every operation once with tiny counts")
    parser.add_argument("--rounds", type=int, default=15, help="interleaved rounds (default 15)")
    parser.add_argument("--target", type=float, default=0.02,
                        help="seconds one side of one operation takes per round (default 0.02)")
    args = parser.parse_args()
    ops, ns = operations(*((100, 10) if args.quick else (100000, 1000)))
    rounds = 1 if args.quick else args.rounds

    print("modules: %s" % motor_service_py.__file__)
    print("python %s; %s; ratio = ours / baseline, median (min-max) of the rounds"
          % (sys.version.split()[0], "quick smoke run, no meaningful times" if args.quick else "%d rounds" % rounds))
    missing = [op for op in ops if not all(hasattr(motor_service_py, n) for n in op.needs)]
    ops = [op for op in ops if op not in missing]
    timers = {}
    for op in ops:
        check(op, ns)
        for side in (op.ours, op.base):
            timer = loop(side[0], ns)
            timers[side] = (timer, 1 if args.quick else calibrate(timer, args.target))

    samples = {op.name: ([], [], []) for op in ops}   # ratio, ours ns, baseline ns
    for r in range(rounds):
        for op in ops:
            sides = (op.ours, op.base) if r % 2 == 0 else (op.base, op.ours)
            ns_per = {}
            for side in sides:
                timer, number = timers[side]
                ns_per[side] = timer(number) / number * 1e9
            ratio, ours, base = samples[op.name]
            ratio.append(ns_per[op.ours] / ns_per[op.base])
            ours.append(ns_per[op.ours])
            base.append(ns_per[op.base])

    print("%-32s %-32s %7s %11s %10s %10s" % ("operation", "baseline", "ratio", "spread", "ours ns", "base ns"))
    for op in ops:
        ratios, ours, base = samples[op.name]
        ours, base = statistics.median(ours), statistics.median(base)
        line = "%-32s %-32s %6.1fx %11s %10s %10s" % (
            op.name, op.baseline, statistics.median(ratios), "%.1f-%.1f" % (min(ratios), max(ratios)),
            figure(ours), figure(base))
        if op.elements:
            line += "  per element %.1f / %.1f ns" % (ours / op.elements, base / op.elements)
        print(line)
    for op in missing:
        print("%-32s skipped: %s not in this build" % (op.name, ", ".join(op.needs)))


if __name__ == "__main__":
    main()
