#include "heap_policy.h"

#include <cstdlib>   // defines __GLIBC__ on glibc
#if defined(__GLIBC__)
#include <malloc.h>
#endif

void keepLargeBuffersOffTheHeap()
{
#if defined(__GLIBC__)
    // Setting the bound at all stops glibc from moving it; 128 KiB is its own first value.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}
