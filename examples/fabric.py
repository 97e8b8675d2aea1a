"""A problem that no cause explains leads to a reset, which rolls over the fabric cards."""

import zyl
from show import step, table

chassis = zyl.create("Host::Chassis", "chassis")
config = chassis.sysCliConfig()
status = chassis.sysStatus()
config.fabricResetsPerIterationIs(2)
chassis.startAgent()
linecard = chassis.insertLinecard(3, 2, 4)
fabric = [chassis.insertFabricCard(slot) for slot in range(21, 26)]
fap = linecard.status().fapStatus("Linecard3/0")
now = zyl.clock().time
start = now()


def progress(card):
    if card.status().fabricResetGenId() == status.fabricResetGenId():
        return "done"
    asked = card.sandConfig().fabricResetGenId() == status.fabricResetGenId()
    return "resetting" if asked else "-"


step("Monitoring starts. A chip is reset, which excuses the discards that follow")
zyl.advance(config.initialFabricMonitoringDelay() + 20)
fap.chipResetLastOccurredIs(now())
zyl.advance(2)
fap.rqpDiscardsLastOccurredIs(now())
zyl.advance(100)
print(f"  fabric resets so far: {status.fabricResetGenId()}")
assert status.fabricResetGenId() == 0

step("Discards without a cause: a minute later the cards reset, two at a time; Fabric23 is slow")
fabric[2].resetDurationIs(2.5)
fap.rqpDiscardsLastOccurredIs(now())
zyl.advance(config.fabricResetDelayAfterProblem() + 0.25)
rows = []
while status.fabricResetGenIdCompleted() != status.fabricResetGenId():
    rows.append([len(rows), *map(progress, fabric)])
    zyl.advance(1)
table(["second", *(card.name() for card in fabric)], rows)
assert max(row.count("resetting") for row in rows) == 2
assert all(progress(card) == "done" for card in fabric)

step("The event history")
history = [(f"{time - start:.1f}", status.event(time)) for time in zyl.keys(status, "event")]
table(["time", "event"], history)
assert history[-1][1] == "Fabric reset completed"
