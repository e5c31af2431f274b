#pragma once

// The whole interactive run through the platform table in force; returns the exit code:
// 0 after the summary box, 1 when the user cancelled.
int run_session();

// The caption of every box of the program.
inline constexpr char16_t box_caption[] = u"Tivalde Cleanup Tool 0.9.4";
