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


FILTERS = dict(included_families=included_families)
