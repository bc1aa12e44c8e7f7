#pragma once

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace tamrisk::testing {

// Moves the test process into a private mount namespace, so that mounts made from here on are
// seen by nobody else and vanish with the process should a test die half way. Returns why not,
// or empty on success.
inline std::string EnterPrivateMountNamespace() {
    if (unshare(CLONE_NEWNS) != 0) {
        return std::string("cannot make a mount namespace: ") + std::strerror(errno);
    }
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return std::string("cannot make the mounts private: ") + std::strerror(errno);
    }
    return {};
}

// A tmpfs (or a bind mount) mounted for the life of a test and unmounted however the test ends.
class ScopedMount {
  public:
    ScopedMount(const std::string& where, const std::string& options) : m_where(where) {
        m_ok = mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) == 0;
        m_error = m_ok ? 0 : errno;
    }
    // `source` mounted again at `where`.
    struct Bind {};
    ScopedMount(Bind, const std::string& source, const std::string& where) : m_where(where) {
        m_ok = mount(source.c_str(), where.c_str(), nullptr, MS_BIND, nullptr) == 0;
        m_error = m_ok ? 0 : errno;
    }
    ~ScopedMount() {
        if (m_ok) {
            umount2(m_where.c_str(), MNT_DETACH);
        }
    }
    ScopedMount(const ScopedMount&) = delete;
    ScopedMount& operator=(const ScopedMount&) = delete;

    bool Ok() const { return m_ok; }
    int Error() const { return m_error; }

  private:
    std::string m_where;
    bool m_ok;
    int m_error;
};

}  // namespace tamrisk::testing
