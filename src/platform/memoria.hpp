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

// From here on, every block of a mebibyte or more is mapped on its own and
// unmapped when freed, instead of the allocator raising that bound to the
// largest block freed so far and keeping such blocks in its heaps: a log of
// 25 MiB read every poll would otherwise leave that much and more held (the
// heaps of the worker threads that read it are not given back by the call
// above). For the start of the program, before its threads.
void mapear_blocos_grandes();

}  // namespace platform
