"""corvane-host as its user meets it."""

import os
import subprocess
import tempfile
import unittest
from pathlib import Path

# A field name that the reader decodes to a byte that is no UTF-8 of its own.
BAD_BYTE = r"""import zyl
zyl.call('Hardware::Sand::SandDmaStatus::SwitchPort::valueFromStrep',
         "Value('Hardware::Sand::SandDmaStatus::SwitchPort', ** {'\\xca': True})")
"""
START = "import zyl\nchassis = zyl.create('Host::Chassis', 'chassis')\nchassis.startAgent()\n"


def host(*arguments, scenario=None):
    with tempfile.TemporaryDirectory() as folder:
        if scenario is not None:
            Path(folder, "scenario.py").write_text(scenario)
            arguments += (f"{folder}/scenario.py",)
        return subprocess.run(
            [os.environ["CORVANE_HOST"], *arguments], capture_output=True, text=True
        )


class Program(unittest.TestCase):
    def test_help(self):
        run = host("--help")
        self.assertEqual(run.returncode, 0)
        self.assertIn("--trace", run.stdout)

    def test_failures_are_readable(self):
        failures = [
            (host(), "SCENARIO is required"),
            (host("nowhere.py"), "does not exist: nowhere.py"),
            (host("--library", "libNone.so", scenario=""), "cannot load the library: libNone.so"),
            (host("--trace", "Corvane/12", scenario=""), "trace levels are N or N-M"),
            (host(scenario="if"), "SyntaxError"),
            (host(scenario=START + "assert 1 == 2, 'off by one'"), "AssertionError: off by one"),
            (host(scenario=START + "chassis.startAgent()"), "has an agent already"),
            (host(scenario=BAD_BYTE), r"SwitchPort has no such attribute: \xca"),
        ]
        for run, message in failures:
            with self.subTest(message):
                self.assertGreater(run.returncode, 0)
                self.assertIn(message, run.stderr)

    def test_traces_by_facility_and_level(self):
        self.assertEqual(host(scenario=START).stderr, "")
        traced = host("--trace", "Corvane/8", scenario=START).stderr
        self.assertIn("void Hardware::Sand::AgentSm::doInit()", traced)
        self.assertEqual({line[:10] for line in traced.splitlines()}, {"Corvane 8 "})

    def test_log_messages_come_between_the_scenarios_own_lines(self):
        scenario = """import zyl
print('before')
zyl.call('Zyl::singletonNamed', 'Zyl::Journal').logMessageEnq(
    zyl.create('Zyl::LogMessage', 1000, 'NEWS', 6, 'All is well.'))
print('after')"""
        self.assertEqual(
            host(scenario=scenario).stdout, "before\n[1000.0] 6-NEWS: All is well.\nafter\n"
        )


unittest.main()
