#include "platform/freed_memory.h"

#include <malloc.h>

namespace sundrel::platform {

void returnFreedMemory() {
    malloc_trim(0);
}

void mapLargeBlocksApart(std::size_t bytes) {
    // A threshold set here stays: the C library no longer raises it when a
    // large block is freed.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(bytes));
}

}  // namespace sundrel::platform
