#pragma once
#include <chrono>
#include <ostream>

namespace tz {

// The start-up figures, in the lines scripts/startup.sh reads.
// "first frame after N ms of main, at T us": T is the wall clock, so a script that noted when it
// started the process can count the loading of the libraries before main as well.
void report_first_frame(std::ostream& out, std::chrono::steady_clock::time_point mainStarted);
// One line: the resident memory of this process and its eight largest parts by mapping (the GL
// driver, other libraries, the heap, anonymous memory), for the start-up figures.
void report_memory(std::ostream& out);

}  // namespace tz
