/*
 * Runs a function on a separately mapped stack by switching user contexts on the same thread. Run
 * puts a Job on the caller's stack and publishes it through t_job; Entry picks it up on the new
 * stack, calls the function, stores any exception in it and switches back. The Job outlives the
 * switch because Run does not return before Entry has left.
 */
#include "platform/DeepStack.h"

#include <sys/mman.h>
#include <ucontext.h>

#include <cstdlib>
#include <exception>

#include "platform/PageMemory.h"

// The sanitizers keep their own picture of the stack; they are told of every switch.
#if defined(__SANITIZE_ADDRESS__)
#define TAMRISK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAMRISK_ASAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define TAMRISK_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TAMRISK_TSAN 1
#endif
#endif
#ifdef TAMRISK_ASAN
#include <sanitizer/common_interface_defs.h>
#endif
#ifdef TAMRISK_TSAN
#include <sanitizer/tsan_interface.h>
#endif

namespace tamrisk {

namespace {

// One Run: what the function on the other stack needs, and the way back.
struct Job {
    const std::function<void()>* f = nullptr;
    std::exception_ptr error;
    ucontext_t caller;
    ucontext_t callee;
    void* fakeStack = nullptr;
    const void* callerBottom = nullptr;
    std::size_t callerSize = 0;
    void* tsanCaller = nullptr;
};

thread_local Job* t_job = nullptr;

}  // namespace

DeepStack::DeepStack(std::size_t bytes) {
    const std::size_t page = PageSize();
    const std::size_t size = RoundUpToPages(bytes);
    // Stacks grow downwards here, so the extra page sits at the low end. With 4096-byte pages, a
    // request for 10000 bytes gives a 12288-byte stack in a 16384-byte mapping.
    void* base = mmap(nullptr, size + page, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (base == MAP_FAILED) {
        return;
    }
    // A call that still runs out meets the guard page, not other memory.
    if (mprotect(base, page, PROT_NONE) != 0) {
        munmap(base, size + page);
        return;
    }
    m_base = base;
    m_size = size;
}

DeepStack::~DeepStack() {
    if (m_base) {
        munmap(m_base, m_size + PageSize());
    }
}

void DeepStack::Entry() {
    Job* job = t_job;
#ifdef TAMRISK_ASAN
    __sanitizer_finish_switch_fiber(nullptr, &job->callerBottom, &job->callerSize);
#endif
    // Unwinding cannot cross from this stack to the caller's, so the exception travels in the job
    // and Run throws it again.
    try {
        (*job->f)();
    } catch (...) {
        job->error = std::current_exception();
    }
    // This stack is left for good: nothing of it is resumed.
#ifdef TAMRISK_ASAN
    __sanitizer_start_switch_fiber(nullptr, job->callerBottom, job->callerSize);
#endif
#ifdef TAMRISK_TSAN
    __tsan_switch_to_fiber(job->tsanCaller, 0);
#endif
    swapcontext(&job->callee, &job->caller);
    std::abort();  // never resumed
}

void DeepStack::Run(const std::function<void()>& f) {
    // A nested Run on the same object would start at the top of the stack again and overwrite the
    // frames still in use there.
    if (!Ok() || m_running) {
        f();
        return;
    }
    Job job;
    job.f = &f;
    if (getcontext(&job.callee) != 0) {
        f();
        return;
    }
    void* stack = static_cast<char*>(m_base) + PageSize();
    job.callee.uc_stack.ss_sp = stack;
    job.callee.uc_stack.ss_size = m_size;
    // With no successor context, returning from Entry would end the thread, which is why Entry
    // switches back itself.
    job.callee.uc_link = nullptr;
    makecontext(&job.callee, &DeepStack::Entry, 0);

    // Another DeepStack may be running on this thread; its job is put back afterwards.
    Job* outer = t_job;
    t_job = &job;
    m_running = true;
#ifdef TAMRISK_TSAN
    job.tsanCaller = __tsan_get_current_fiber();
    void* fiber = __tsan_create_fiber(0);
    __tsan_switch_to_fiber(fiber, 0);
#endif
#ifdef TAMRISK_ASAN
    __sanitizer_start_switch_fiber(&job.fakeStack, stack, m_size);
#endif
    swapcontext(&job.caller, &job.callee);
#ifdef TAMRISK_ASAN
    __sanitizer_finish_switch_fiber(job.fakeStack, nullptr, nullptr);
#endif
#ifdef TAMRISK_TSAN
    __tsan_destroy_fiber(fiber);
#endif
    m_running = false;
    t_job = outer;
    // Rethrown only once the state is restored, so the object can be used again after a throw.
    if (job.error) {
        std::rethrow_exception(job.error);
    }
}

}  // namespace tamrisk
