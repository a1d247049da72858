#pragma once

#include <cstddef>

namespace sundrel::platform {

// Gives the memory the process has freed back to the system. The C library
// keeps freed blocks for reuse, in every thread's arena, even large ones once
// it has seen large blocks come and go; after a pair of hundreds of
// megabytes is replaced, that would stay counted against the program.
void returnFreedMemory();

// From now on every block of at least `bytes` is a mapping of its own,
// returned to the system whole when freed, whatever blocks came and went
// before: a record's arrays (megabytes each) then leave no holes in the
// allocator's heaps that it keeps, between the small blocks allocated beside
// them, once they are freed. For the whole process.
inline constexpr std::size_t kOwnMappingBytes = std::size_t{1} << 20;
void mapLargeBlocksApart(std::size_t bytes = kOwnMappingBytes);

}  // namespace sundrel::platform
