"""Every example of the Python page (docs/python.md) runs, each in a fresh
interpreter against the built modules, so the page keeps to the code."""

import os
import re

import pytest

from conftest import run_python

PAGE = os.path.join(os.path.dirname(__file__), os.pardir, os.pardir, "docs", "python.md")

with open(PAGE) as page:
    TEXT = page.read()
EXAMPLES = re.findall(r"^```python\n(.*?)^```$", TEXT, re.S | re.M)


def test_every_example_is_found():
    assert EXAMPLES and len(EXAMPLES) == TEXT.count("```python")


@pytest.mark.parametrize("number", range(len(EXAMPLES)))
def test_example_runs(number):
    result = run_python(EXAMPLES[number])
    assert result.returncode == 0, "example %d of docs/python.md:\n%s\n%s" % (
        number + 1, EXAMPLES[number], result.stderr)
