// The Windows programs' operator new and delete: mimalloc's heaps, one per thread. msvcrt's
// malloc, which libstdc++'s operators call, takes the one locked process heap, where the
// threads that read, sort and deflate would wait for each other. C libraries and the C++
// runtime's own thread-local storage keep msvcrt's malloc, which mimalloc itself relies on.

#ifdef _WIN32

#include <mimalloc-new-delete.h>

#endif
