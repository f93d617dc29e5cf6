#pragma once
#include <ostream>

namespace tz {

// One line: the resident memory of this process and its eight largest parts by mapping (the GL
// driver, other libraries, the heap, anonymous memory), for the start-up figures.
void report_memory(std::ostream& out);

}  // namespace tz
