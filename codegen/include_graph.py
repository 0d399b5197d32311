"""Which families a family includes, directly or through another."""


def included_families(family):
    """Every family that `family` includes, directly or through another, once
    each, in the order of first inclusion."""
    seen = {}

    def visit(f):
        for inc in f.includes:
            if inc.path not in seen:
                seen[inc.path] = inc
                visit(inc)
    visit(family)
    return list(seen.values())


def with_included(families):
    """The given families and every family they include, each once, every
    family after the ones it includes: the order in which a module binds them."""
    seen = set()
    order = []

    def visit(f):
        if f.path in seen:
            return
        seen.add(f.path)
        for inc in f.includes:
            visit(inc)
        order.append(f)
    for f in families:
        visit(f)
    return order


FILTERS = dict(included_families=included_families)
