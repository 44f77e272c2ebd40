#pragma once
// A request to end from outside (SIGTERM, SIGINT, SIGHUP, as at logging out or shutting down) ends the event
// loop as "Exit" does, so that the settings are written at the usual place.

#include <functional>

// The request first runs beforeQuit (the settings are written there, so that they are safe even when the
// operator is still asked about unsaved forms and the system ends the program before the answer).
void QuitOnTerminationSignals(std::function<void()> beforeQuit);
// A signal came; it may have come before the event loop ran (while a start-up message was shown).
bool TerminationRequested();
