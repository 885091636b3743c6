#pragma once

// SIGINT, SIGTERM and SIGHUP, as a run hears them in the runner and in the window. While the map
// and the drive file load there is nothing to keep, so a signal ends the program at once (status
// 130, with "PROGRAM: interrupted while loading, nothing written", `program` naming it); once the
// run begins it only asks the run to stop, and every wait of the run ends early on it.
void installStopHandlers(const char* program);

// From here on a signal asks the run to stop instead of ending the program.
void beginRun();

// Whether one of them has come since the run began.
bool stopRequested();

// A descriptor that becomes readable once a stop is requested, for poll: a signal that comes
// just before a wait begins still ends it.
int stopRequestFd();
