"""The simulation object: who holds it, how it fails, and what its callback may do."""

import contextlib
import io
import os
import threading
import weakref

import zyl

driver = zyl.call("Zyl::singletonNamed", "Hardware::Sand::SandDmaDriver")
driver.upDevicesTextIs("real0")
chassis = zyl.create("Host::Chassis", "chassis")
chassis.startAgent()


def machine():
    return chassis.creator().sandDmaSm()


class Simulation:
    def __init__(self, callback):
        self.callback = callback

    def devUpCallback(self):
        return self.callback()


def store(callback):
    """Leaves the machine with the only reference to a new object, and returns a weak one."""
    simulation = Simulation(callback)
    machine().devUpForSimulationPythonObjIs(id(simulation))
    assert machine().devUpForSimulationPythonObj() == id(simulation)
    return weakref.ref(simulation)


def only_a_simulated_device_asks_the_object():
    store(lambda: "sim0 sim1")
    os.environ.pop("SIMULATION_VMID", None)
    assert machine().devUp() == "real0"
    os.environ["SIMULATION_VMID"] = ""
    assert machine().devUp() == "sim0 sim1"


def the_machine_holds_one_reference():
    first = store(lambda: "first")
    machine().devUpForSimulationPythonObjIs(id(first()))
    assert machine().devUp() == "first"
    second = store(lambda: "second")
    assert first() is None
    machine().devUpForSimulationPythonObjIs(0)
    assert second() is None and machine().devUp() == ""

    third = store(lambda: "third")
    chassis.restartAgent()
    assert third() is None


def a_bad_callback_fails_the_call_and_nothing_else():
    for callback, text, printed in [
        (lambda: 1 / 0, "devUpCallback failed", "ZeroDivisionError"),
        (lambda: 7, "devUpCallback did not return a string", ""),
        (lambda: "\ud800", "devUpCallback did not return a string", "UnicodeEncodeError"),
    ]:
        simulation = store(callback)
        with contextlib.redirect_stderr(io.StringIO()) as errors:
            try:
                machine().devUp()
            except RuntimeError as failure:
                assert str(failure) == text
            else:
                raise AssertionError(text)
        assert printed in errors.getvalue()
        # This releases the activity lock, which works only if it was taken back.
        machine().devUpForSimulationPythonObjIs(0)
        assert simulation() is None


def the_callback_may_call_the_agent_even_to_drop_its_own_object():
    def clear():
        machine().devUpForSimulationPythonObjIs(0)
        return "cleared " + driver.upDevicesText()

    def restart():
        chassis.restartAgent()
        return "restarted"

    for callback, answer in [(clear, "cleared real0"), (restart, "restarted")]:
        simulation = store(callback)
        assert machine().devUp() == answer
        assert simulation() is None


def the_objects_finaliser_may_call_the_agent():
    answers = []
    weakref.finalize(store(lambda: "old")(), lambda: answers.append(machine().devUp()))
    store(lambda: "new")
    assert answers == ["new"]


def another_thread_gets_into_the_agent_during_the_callback():
    def callback():
        thread = threading.Thread(target=driver.upDevicesTextIs, args=["thread0"], daemon=True)
        thread.start()
        thread.join(60)
        return "blocked" if thread.is_alive() else driver.upDevicesText()

    store(callback)
    assert machine().devUp() == "thread0"


only_a_simulated_device_asks_the_object()
the_machine_holds_one_reference()
a_bad_callback_fails_the_call_and_nothing_else()
the_callback_may_call_the_agent_even_to_drop_its_own_object()
the_objects_finaliser_may_call_the_agent()
another_thread_gets_into_the_agent_during_the_callback()
chassis.stopAgent()
