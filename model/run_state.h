#pragma once
// Where a run stands; the values are the ones the run's reports and boxes were written for.

enum class RunState {
    Initial = 0,
    Downloading = 1,
    Installing = 2,
    InstallSucceeded = 3,
    InstallFailed = 5,
    // Finished after the installer's success.
    Finished = 6,
};
