// How the process's allocator keeps memory it was given back. Answers of a
// few hundred KB to a few MB (the customers' menu, the reports) are built
// and freed on the pool's threads many times a second; left to itself glibc
// hands the freed top of a thread's heap back to the kernel once it passes
// about twice the largest block mapped so far, and maps every larger block
// afresh, so each such answer faulted all its pages in again and unmapped
// them (a fifth of the menu's time).
#pragma once

namespace plataforma::memoria {

// Blocks under 4 MB come from the heaps, and each heap keeps up to 8 MB free
// before it gives pages back: at most that much idle memory per heap, for
// answers that no longer touch the kernel. Called once at start-up, before
// the threads; without glibc it does nothing.
void retener_montones();

}  // namespace plataforma::memoria
