#pragma once

// SIGINT, SIGTERM and SIGHUP, as the runner hears them. While the map and the drive file load there
// is nothing to keep, so a signal ends the program at once (status 130, with a message); once the
// run begins it only asks the run to stop, and every wait of the runner ends early on it.
void installStopHandlers();

// From here on a signal asks the run to stop instead of ending the program.
void beginRun();

// Whether one of them has come since the run began.
bool stopRequested();

// A descriptor that becomes readable once a stop is requested, for poll: a signal that comes
// just before a wait begins still ends it.
int stopRequestFd();
