#include "Scenario.h"

#include <Python.h>

#include <array>

#include "zyl/Text.h"

namespace Host {
namespace {

void require(PyStatus status) {
  if (!PyStatus_Exception(status)) return;
  throw Zyl::Exception(
      Zyl::format("cannot start Python: {}", status.err_msg ? status.err_msg : ""));
}

}  // namespace

int runScenario(const std::string& path) {
  PyConfig config;
  PyConfig_InitPythonConfig(&config);
  config.use_environment = 0;
  config.write_bytecode = 0;
  config.buffered_stdio = 0;  // Keeps the scenario's lines in order with the log's.

  // The interpreter finds its standard library from the program's name, so name the build's own.
  const std::array arguments{CORVANE_PYTHON, "--", path.c_str()};
  PyStatus status =
      PyConfig_SetBytesArgv(&config, arguments.size(), const_cast<char**>(arguments.data()));
  if (!PyStatus_Exception(status)) status = Py_InitializeFromConfig(&config);
  PyConfig_Clear(&config);
  require(status);
  return Py_RunMain();
}

}  // namespace Host
