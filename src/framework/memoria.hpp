#pragma once
// Memory given back after a large piece of work.

namespace framework {

// Gives the allocator's free pages back a moment from now, on a worker
// thread (the walk over the heaps takes milliseconds, not for the window's
// thread): what a large read left behind is freed in steps (the bytes read,
// the answer built from them, the answer's copy once the page has taken it),
// and a call at the first of them would miss the rest. Calls in a burst
// share one. From any thread.
void devolver_memoria();

}  // namespace framework
