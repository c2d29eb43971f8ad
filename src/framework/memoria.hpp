#pragma once
// Memory given back after a large piece of work.

namespace framework {

// Gives the allocator's free pages back now, and once more a moment later
// on the main loop: what a large read left behind is freed in steps (the
// bytes read, the answer built from them, the answer's copy once the page
// has taken it), and what is freed after the first call would otherwise stay
// held until the next large read, which may never come. Calls in a burst
// share the later one. From any thread.
void devolver_memoria();

}  // namespace framework
