#pragma once
// The memory the allocator keeps once a large piece of it is freed.

namespace platform {

// Gives back to the system the pages the allocator holds free. Once a large
// block has been freed, the allocator serves blocks of up to that size from
// its own heaps and keeps what they free for the next one: after a log of
// tens of megabytes was read a few times, a process would hold hundreds of
// megabytes it no longer uses. Costs a walk over the heaps (milliseconds):
// for after a large piece of work, not for every small one.
void devolver_memoria_livre();

}  // namespace platform
