#include "platform/freed_memory.h"

#include <malloc.h>

namespace sundrel::platform {

void returnFreedMemory() {
    malloc_trim(0);
}

}  // namespace sundrel::platform
