"""sFlow: a requested rate becomes the chips' rates, and the counters are read over a pipe."""

import os

import zyl
from show import step, table

chassis = zyl.create("Host::Chassis", "chassis")
driver = zyl.call("Zyl::singletonNamed", "Hardware::Sand::SandDmaDriver")
config, status = chassis.sflowHwConfig(), chassis.sflowHwStatus()
chassis.startAgent()


def command(text):
    """Sends a command as the command line does, and prints and returns the reply."""
    reading, writing = os.pipe()
    request = zyl.create("Agent::AgentCommandRequest", "cli", "Sand::", text, writing)
    chassis.cliRequestDir().entityPtrIs("cli", request)
    with open(reading) as pipe:
        reply = pipe.read().splitlines()
    chassis.cliRequestDir().entityPtrDel("cli")
    print(f"  > {text}", *reply, sep="\n  ")
    return reply


step("A requested rate becomes one that each kind of chip can sample at")
rows = []
for rate in (1000, 7895, 100000, 20000):
    config.sampleRateIs(rate)
    petra = chassis.sandDmaConfig().sflowSampleRatePetra().hwSampleRate()
    arad = chassis.sandDmaConfig().sflowSampleRateArad().hwSampleRate()
    rows.append((rate, petra, chassis.sysStatus().sflowHwSampleRateRegisterValue(), arad))
table(("requested", "Petra", "Petra register", "Arad"), rows)
assert driver.sflowRate("arad").hwSampleRate() == 16383

step("While sFlow is enabled, the driver's count is published every two seconds")
config.enabledIs(True)
rows = []
for second in range(1, 5):
    driver.rxSflowCountInc(250)
    zyl.advance(1)
    rows.append((second, driver.rxSflowCount(), status.hwSamples()))
table(("second", "received", "published"), rows)
assert status.hwSamples() == 1000

step("The counters are shown and cleared")
driver.rxSflowDropCountInc(3)
assert command("sflow-counters-show") == ["rxsflow 1000", "rxsflow_drop 3"]
command("sflow-counters-clear")
driver.rxSflowCountInc(42)
assert command("sflow-counters-show") == ["rxsflow 42", "rxsflow_drop 0"]
assert command("reboot") == ["Unknown command 'reboot'"]
