#pragma once

// Allocations through new of the whole program (every thread) so far: a frame's allocations are
// the difference around it.
long long allocationCount();
// The same, counting only the calling thread's allocations.
long long allocationCountOnThisThread();
