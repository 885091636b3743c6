#pragma once

// Standard output as every program treats it, one rule for all: what it could not take ends the
// program with status 1 and a line on stderr, but a pipe whose reader has gone (into `head -1`)
// ends it quietly, as the pipe's signal ends a filter.

// First thing in main: standard input, output or error closed by whoever started the program
// gets /dev/null in its place, so that the next file opened (an output, the X connection) does
// not take its descriptor and what is written there. A closed standard output is remembered.
void openStandardDescriptors();

// Whether standard output is a pipe or socket that nothing reads any more.
bool standardOutputReaderGone();

// Flushes standard output. Returns `status`, or EXIT_OUTPUT_FAILED where standard output was
// closed at the start or did not take what was written and `status` has nothing worse to say,
// after saying so on stderr ("PROGRAM: can't write to standard output: REASON"). When its reader
// has gone, it ends the program there, quietly, by SIGPIPE.
int finishStandardOutput(const char* program, int status);
