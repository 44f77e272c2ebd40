#pragma once
// A request to end from outside (SIGTERM, SIGINT, SIGHUP, as at logging out or shutting down) ends the event
// loop as "Exit" does, so that the settings are written at the usual place.

void QuitOnTerminationSignals();
// A signal came; it may have come before the event loop ran (while a start-up message was shown).
bool TerminationRequested();
