#pragma once

// The processors this process may run on: its CPU affinity (taskset, a batch system's share),
// or every core where the system cannot say. What runs at once by default counts these.
unsigned usableProcessors();
