/*
 * Implements the garden's handlers, which note in the diary by way of write what they were told,
 * so that tests can compare the order of calls.
 */
#include "platform/Garden.h"

namespace Garden {
namespace {

void write(const std::string& line) {
  // The line goes in before the hook runs, so it stays in the diary even when the hook throws.
  diary.push_back(line);
  if (hook) hook(line);
}

}  // namespace

U32 twice(U32 number) { return 2 * number; }

void Gardener::handleInitialized() { write(name() + " starts"); }
void Gardener::handleWater() { write(name() + " water"); }
void Gardener::handleWaterAgain() { write(name() + " again"); }
void Gardener::handleRain(double time) { write(Zyl::format("{} rain at {}", name(), time)); }
void Gardener::handleRain() { write(name() + " all rain"); }
void Gardener::handleFavourite() { write(name() + " favourite"); }
void Gardener::handleAlarm() { write(Zyl::format("{} alarm at {}", name(), Zyl::now())); }
void Gardener::handleStop() { write(name() + (shed() ? " stops at the shed" : " stops")); }
void Gardener::ZylPlant::handleHeight() { write(notifier()->name() + " height"); }

}  // namespace Garden
