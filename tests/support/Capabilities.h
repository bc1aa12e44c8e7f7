#pragma once

namespace tamrisk::testing {

// Drops CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH from the calling thread's effective set for its
// lifetime, so that a folder without read permission is unreadable even when the tests run as root
// (as CI does). Capabilities are per thread: create this before the walk starts its threads, and
// on the thread that starts them. Restored on destruction.
class DacCapabilitiesDropped {
  public:
    DacCapabilitiesDropped();
    ~DacCapabilitiesDropped();
    DacCapabilitiesDropped(const DacCapabilitiesDropped&) = delete;
    DacCapabilitiesDropped& operator=(const DacCapabilitiesDropped&) = delete;

    // False when the capabilities could not be changed (the test then cannot prove anything).
    bool Ok() const { return m_ok; }

  private:
    bool m_ok = false;
    unsigned m_saved[2] = {0, 0};
};

// Makes the kernel refuse new threads to the whole process for its lifetime, as a process limit
// does: the process's real user becomes an unprivileged one whose limit is already reached, and
// the calling thread gives up the capabilities that would let it past (threads made before keep
// theirs; so create this on the thread that makes the threads). File access is unchanged. Needs
// root; Ok() is false otherwise. Restored on destruction.
class ThreadCreationRefused {
  public:
    ThreadCreationRefused();
    ~ThreadCreationRefused();
    ThreadCreationRefused(const ThreadCreationRefused&) = delete;
    ThreadCreationRefused& operator=(const ThreadCreationRefused&) = delete;

    bool Ok() const { return m_ok; }

  private:
    bool m_ok = false;
    unsigned long m_savedLimit = 0;
    unsigned m_savedEffective = 0;
};

}  // namespace tamrisk::testing
