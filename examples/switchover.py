"""A supervisor switchover: the agent completes its three stages although one card is slow."""

import zyl
from show import step, table

STAGES = ("DmaReady", "HwSyncWaitNormal", "HwSyncWaitForSlowCards")

chassis = zyl.create("Host::Chassis", "chassis")
driver = zyl.call("Zyl::singletonNamed", "Hardware::Sand::SandDmaDriver")
redundancy = chassis.redundancyStatus()
prompt, slow = chassis.insertLinecard(3, 2, 4), chassis.insertLinecard(4, 2, 4)
fabric = chassis.insertFabricCard(21)
chassis.startAgent()


def completed():
    """Prints how far the switchover is, and returns the number of completed stages."""
    events = chassis.switchoverAgentConfig()
    done = [s for s in STAGES if events.eventIs("ForwardingAgent", s).complete("default")]

    def state(stage):
        if stage in done:
            return "complete"
        return "waiting" if redundancy.switchoverStage(stage) else "-"

    table(("stage", "state"), [(stage, state(stage)) for stage in STAGES])
    return len(done)


step("The switchover begins, and the line cards' DMA devices are up")
redundancy.protocolIs("sso")
redundancy.modeIs("switchover")
table(("device", "up"), [(name, driver.device(name)) for name in zyl.keys(driver, "device")])
redundancy.switchoverStageIs("DmaReady", True)
assert completed() == 1

step("Within 5 seconds every card but Linecard4 has synced its hardware shadow")
redundancy.switchoverStageIs("HwSyncWaitNormal", True)
zyl.advance(5)
for card in (prompt, fabric):
    card.status().hwSsoShadowSyncCompleteIs(True)
assert completed() == 1

step("After 30 seconds the chassis goes on without it")
zyl.advance(25)
redundancy.switchoverStageIs("HwSyncWaitForSlowCards", True)
assert completed() == 2

step("Linecard4 syncs after 50 seconds, and the operator is told")
zyl.advance(20)
slow.status().hwSsoShadowSyncCompleteIs(True)
assert completed() == 3
