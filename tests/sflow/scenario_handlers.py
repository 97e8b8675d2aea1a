"""A handler answers a call by name, with or without the agent as its third argument."""

import os

import zyl

counters = zyl.create("Hardware::Sand::ShowSflowCountersCommandHandler", "sflow-counters")
for agent in ([], [None]):
    reply, socket = os.pipe()
    counters.handleCommand(socket, "sflow-counters-show", *agent)
    assert os.read(reply, 100) == b"rxsflow 0\nrxsflow_drop 0\n"
    os.close(reply)
