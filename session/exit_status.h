#pragma once

// The statuses a run ends with, in the runner and in the window alike.
constexpr int EXIT_COMPLETED = 0;
constexpr int EXIT_OUTPUT_FAILED = 1;
constexpr int EXIT_BAD_INPUT = 2;
constexpr int EXIT_CONTROLLER_FAULT = 3;
constexpr int EXIT_INTERRUPTED = 130;
