/*
 * Reads the command line, sets up tracing and the clock, loads the library and hands over to the
 * scenario, whose result becomes the exit code. Standard exceptions from these steps end in one
 * message and a failure code.
 */
#include <dlfcn.h>

#include <CLI/App.hpp>
#include <CLI/Config.hpp>
#include <CLI/Formatter.hpp>
#include <filesystem>

#include "Console.h"
#include "Scenario.h"
#include "zyl/Activity.h"
#include "zyl/Trace.h"

namespace {

std::string libraryBesideProgram() {
  // On Linux this link names the running program, so the library is found whatever the working
  // directory.
  return std::filesystem::read_symlink("/proc/self/exe").replace_filename("libCorvane.so");
}

void loadLibrary(const std::string& path) {
  // RTLD_NOW resolves the undefined symbols at once, so a missing one fails here and not in
  // mid-scenario.
  if (dlopen(path.c_str(), RTLD_NOW)) return;
  throw Zyl::Exception(Zyl::format("cannot load the library: {}", dlerror()));
}

}  // namespace

int main(int argc, char** argv) {
  std::string scenario;
  std::string library = libraryBesideProgram();
  std::vector<std::string> traces;
  bool realTime = false;

  CLI::App app("Loads the Corvane library and runs a Python scenario against it.", "corvane-host");
  app.add_option("SCENARIO", scenario, "The Python file to run; it imports the module zyl")
      ->required()
      ->check(CLI::ExistingFile);
  // Each -t takes a single value; otherwise it could swallow the scenario's path that follows.
  app.add_option("-t,--trace", traces,
                 "Trace a facility to the standard error: SandLag, SandLag/8, SandLag/0-3, '*/0'")
      ->type_name("FACILITY[/LEVELS]")
      ->allow_extra_args(false);
  app.add_option("-l,--library", library, "The library to load, if not the one beside this program")
      ->type_name("FILE");
  app.add_flag("--real-time", realTime, "Use the monotonic clock instead of stepped time");
  CLI11_PARSE(app, argc, argv);

  try {
    // Comes before the load, so code that runs while the library loads already has these settings.
    for (const std::string& setting : traces) Zyl::traceLevelsIs(setting);
    Zyl::activityManager().steppedIs(!realTime);
    loadLibrary(library);
    // Must outlive the scenario to print its messages.
    const Host::Console console;
    return Host::runScenario(scenario);
  } catch (const std::exception& failure) {
    fmt::print(stderr, "corvane-host: {}\n", failure.what());
    return EXIT_FAILURE;
  }
}
