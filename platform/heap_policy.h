#pragma once
// How the process's allocator treats large buffers.

// Every buffer from 128 KiB up gets pages of its own, handed back to the system when it is freed.
// glibc raises that bound by itself after the first such buffer is freed: later page answers and
// pictures then come from the heap and stay resident there once freed (about a megabyte on a long
// read). Call once at start, before the first large buffer.
void keepLargeBuffersOffTheHeap();
