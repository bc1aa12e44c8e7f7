#pragma once

#include <cstddef>
#include <functional>

namespace tamrisk {

// A stack of its own on the calling thread, for library code whose recursion follows the data:
// the tree view lays out an open folder chain with one call per level, which a deep enough tree
// takes past the thread's stack. Run switches to this stack, calls the function there and
// switches back, all on the same thread (so the window system and thread-bound objects see no
// difference). The memory is reserved, not committed: only the pages a call touches are used.
//
// One object per thread that uses it; not thread-safe. Exceptions thrown by the function reach
// the caller of Run.
class DeepStack {
  public:
    // Reserves `bytes` (rounded up to whole pages) with a guard page below them. When that fails
    // the object is not Ok, and Run calls the function on the caller's own stack.
    explicit DeepStack(std::size_t bytes);
    ~DeepStack();
    DeepStack(const DeepStack&) = delete;
    DeepStack& operator=(const DeepStack&) = delete;

    bool Ok() const { return m_base != nullptr; }
    std::size_t Size() const { return m_size; }
    // Calls `f` on this stack; directly when already running on it (a nested event loop, say).
    void Run(const std::function<void()>& f);
    // True while a Run of this object is under way.
    bool Running() const { return m_running; }

  private:
    static void Entry();

    void* m_base = nullptr;  // the guard page, then the stack
    std::size_t m_size = 0;  // without the guard page
    bool m_running = false;
    void* m_tsanFiber = nullptr;
};

}  // namespace tamrisk
