#include "ProgramEntry.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

int main(int argc, char **argv)
{
#if defined(__GLIBC__)
    // The start fills the materials store from several threads at once. The C
    // library grows each thread's heap 128 KiB at a time, every step a system
    // call that holds the process's memory map against the other threads'
    // page faults. Larger steps cost address space only: pages never touched
    // take no memory.
    mallopt(M_TOP_PAD, 64 * 1024 * 1024);
#endif
    return qMain(argc, argv);
}
