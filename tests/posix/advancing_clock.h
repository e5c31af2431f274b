// A clock for the layer's system-call table that starts at 0 and moves on 40 ms at each
// reading: a move of many files lasts "long" however fast the machine is, so its progress
// shows, and is redrawn every few dozen files.
#pragma once

// Puts that clock, restarted at 0, in the table (the sandbox's reset takes it out again).
void use_advancing_clock();
