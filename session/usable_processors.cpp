/*
 * Counts the processors in this process's affinity mask, else the standard library's count, and
 * returns at least 1.
 */
#include "session/usable_processors.h"

#include <sched.h>

#include <thread>

unsigned usableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return unsigned(CPU_COUNT(&set));
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? cores : 1;
}
