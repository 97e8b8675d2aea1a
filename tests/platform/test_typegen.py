"""A wrong definition must stop the build with file, type and reason."""

import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

BED = "A::Bed: {kind: entity, attributes: {water: U32}}\n"

MISTAKES = {
    "A::T: {kind: thing}": "A::T: needs a kind",
    "A::T: {kind: entity, colour: red}": "A::T: the kind entity takes no 'colour'",
    "A::T: {kind: entity, attributes: {x: Pond}}": "A::T: unknown type 'Pond'",
    "A::T: {kind: entity, attributes: {x: U8, x: U8}}": "'x' is given twice",
    "A::T: {kind: entity, attributes: [x]}": "A::T: 'attributes' maps names to definitions",
    "A::T: {kind: entity, attributes: {1x: U8}}": "A::T: '1x' is no name for an attribute",
    "A::T: {kind: entity, attributes: {x: Bed}}": "A::T: attribute 'x': the entity A::Bed cannot",
    "A::T: {kind: entity, attributes: {x: {value: bool, default: 2}}}": "'2' is no bool",
    "A::T: {kind: machine, arguments: [x]}": "A::T has no attribute 'x'",
    "A::T: {kind: machine, start: go}": "A::T: no handler go() is declared",
    "A::T: {kind: machine, operations: [go]}": "'go' is no function declaration",
    "A::T: {kind: machine, attributes: {x: {watch: Bed, reacts: {rain: go}}}}": "no attribute 'rain'",
    "A::T: {kind: machine, attributes: {x: {key: U8, child: T}}}": "A::T: attribute 'x'",
    "A::T: {kind: range, range: [1, 2], default: 3}": "the default 3 is out of range",
    "A::T: {kind: range, base: U8, range: [0, 256]}": "A::T: its numbers do not all fit a U8",
    "A::T: {kind: value, attributes: {u: U}}\nA::U: {kind: value, attributes: {t: T}}": "each other",
    "A::T: {kind: machine, attributes: {q: {queue: U8, metadata: U8}}}": "the metadata U8 is no",
}


class WrongDefinitions(unittest.TestCase):
    def test_each_is_reported_and_nothing_is_written(self):
        for definition, reason in MISTAKES.items():
            with self.subTest(definition), tempfile.TemporaryDirectory() as folder:
                Path(folder, "Wrong.yaml").write_text(BED + definition)
                run = subprocess.run(
                    [sys.executable, "-B", "-m", "typegen", "--output", f"{folder}/out", folder],
                    env=os.environ | {"PYTHONPATH": "platform"},
                    capture_output=True,
                    text=True,
                )
                self.assertEqual(run.returncode, 1)
                self.assertRegex(run.stderr, r"^typegen: \S+/Wrong.yaml: ")
                self.assertIn(reason, run.stderr)
                self.assertFalse(Path(folder, "out").exists())


unittest.main()
