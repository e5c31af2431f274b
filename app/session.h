#pragma once

// The whole interactive run through the platform table in force; returns the exit code:
// 0 after the summary box, 1 when the user cancelled or the run was asked to stop.
int run_session();
