#pragma once

#include <sys/mount.h>

#include <cerrno>
#include <string>

namespace tamrisk::testing {

// A tmpfs mounted for the life of a test and unmounted however the test ends.
class ScopedMount {
  public:
    ScopedMount(const std::string& where, const std::string& options) : m_where(where) {
        m_ok = mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) == 0;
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
