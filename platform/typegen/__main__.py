"""Generates a header and a source for every definition file below the given roots."""

import argparse
import sys
from pathlib import Path

from .definitions import DefinitionError, load
from .output import render


def write_if_changed(path, text):
    """An untouched file keeps its time, so only what really changed is compiled again."""
    if path.exists() and path.read_text() == text:
        return
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text)


def main():
    parser = argparse.ArgumentParser(prog="typegen", description=__doc__)
    parser.add_argument("--output", type=Path, required=True, help="folder for the generated files")
    parser.add_argument(
        "roots", type=Path, nargs="+", help="each sees its own and the first's types"
    )
    arguments = parser.parse_args()
    try:
        generated = render(load(arguments.roots))
    except DefinitionError as error:
        sys.exit(f"typegen: {error}")
    for name, text in generated.items():
        write_if_changed(arguments.output / name, text)


main()
