#pragma once

#include <cstddef>

namespace tavrin {

// Asks the system to back [data, data + bytes) with memory now, in one call, rather than one
// page fault at a time as a large result is first written (each fault is costly on a virtual
// machine: ten times the cost of the whole batch). Only whole pages inside the range, only for
// ranges of a megabyte or more; a hint that does nothing where the system has no such call.
void prefaultForWrite(void* data, std::size_t bytes);

} // namespace tavrin
