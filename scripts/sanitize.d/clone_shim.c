// Preloaded into the ThreadSanitizer test runs only.
//
// QProcess starts its child with clone(CLONE_VM | CLONE_VFORK): the child borrows the parent's
// memory and thread-local storage until it execs. ThreadSanitizer's clone interceptor then runs
// its after-fork code in the child, which lands in the parent's own thread state and turns off
// synchronisation tracking on the starting thread for good: every hand-off from that thread
// afterwards is reported as a race. Such a child only execs, so it is kept from the
// interceptor; a clone with memory of its own still goes through it.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <sched.h>
#include <stdarg.h>
#include <stddef.h>
#include <sys/types.h>

typedef int (*clone_fn)(int (*)(void*), void*, int, void*, ...);

int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...)
{
    static clone_fn libc_clone;
    static clone_fn next_clone;
    if (!libc_clone) {
        void* libc = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
        libc_clone = libc ? (clone_fn)dlsym(libc, "clone") : NULL;
        next_clone = (clone_fn)dlsym(RTLD_NEXT, "clone");
    }
    va_list ap;
    va_start(ap, arg);
    pid_t* parent_tid = va_arg(ap, pid_t*);
    void* tls = va_arg(ap, void*);
    pid_t* child_tid = va_arg(ap, pid_t*);
    va_end(ap);
    clone_fn target = (flags & CLONE_VM) && libc_clone ? libc_clone : next_clone;
    return target(fn, stack, flags, arg, parent_tid, tls, child_tid);
}
