#include "sanddma/SimulationObject.h"

#include <Python.h>

#include <memory>

#include "zyl/ActivityLock.h"
#include "zyl/Invariant.h"

namespace Hardware::Sand {
namespace {

/// Trades the activity lock for the interpreter lock, and back. Python code may call the agent, so
/// waiting for either while holding the other could deadlock.
class InterpreterScope {
 public:
  InterpreterScope() : state_(PyGILState_Ensure()) {}
  ~InterpreterScope() noexcept(false) { PyGILState_Release(state_); }

 private:
  Zyl::ActivityUnlockAnchor unlocked_;
  PyGILState_STATE state_;
};

/// One reference. It must not outlive its InterpreterScope.
using Reference = std::unique_ptr<PyObject, decltype([](PyObject* object) { Py_DECREF(object); })>;

PyObject* objectAt(U64 address) { return reinterpret_cast<PyObject*>(address); }

[[noreturn]] void fail(const char* text) {
  // Left in sys.last_traceback, the error would keep the object alive.
  if (PyErr_Occurred()) PyErr_PrintEx(/*set_sys_last_vars=*/0);
  throw Zyl::InternalException(text);
}

}  // namespace

SimulationObject::~SimulationObject() {
  // An interpreter that is shutting down can no longer be entered.
  if (address() == 0 || !Py_IsInitialized()) return;
  try {
    addressIs(0);
  } catch (...) {
    Zyl::reportEscapedException("release of the simulation object");
  }
}

void SimulationObject::addressIs(U64 address) {
  if (!Py_IsInitialized()) {
    if (address != 0) throw Zyl::InternalException("the host runs no Python interpreter");
    address_ = 0;
    return;
  }
  const InterpreterScope python;
  Py_XINCREF(objectAt(address));
  // The old object goes last: its finaliser may call the agent.
  const Reference old(objectAt(address_.exchange(address)));
}

Zyl::String SimulationObject::devUp() const {
  if (address() == 0 || !Py_IsInitialized()) return {};
  const InterpreterScope python;
  // Another thread may have replaced the object by now, and the callback itself may.
  const Reference object(Py_XNewRef(objectAt(address())));
  if (!object) return {};
  const Reference result(PyObject_CallMethod(object.get(), "devUpCallback", "()"));
  if (!result) fail("devUpCallback failed");
  const char* names = PyUnicode_Check(result.get()) ? PyUnicode_AsUTF8(result.get()) : nullptr;
  if (!names) fail("devUpCallback did not return a string");
  return names;
}

}  // namespace Hardware::Sand
