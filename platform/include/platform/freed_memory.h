#pragma once

namespace sundrel::platform {

// Gives the memory the process has freed back to the system. The C library
// keeps freed blocks for reuse, in every thread's arena, even large ones once
// it has seen large blocks come and go; after a pair of hundreds of
// megabytes is replaced, that would stay counted against the program.
void returnFreedMemory();

}  // namespace sundrel::platform
