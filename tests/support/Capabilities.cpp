/*
 * Two scope guards that narrow the calling thread's rights in the constructor and put them back in
 * the destructor, through the raw capget and capset system calls. Both save the old effective bits
 * and clear bits only in the effective set; the permitted set keeps them, which is what lets the
 * destructor raise them again. A constructor that fails leaves m_ok false, and the destructor then
 * changes nothing.
 */
#include "support/Capabilities.h"

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tamrisk::testing {

namespace {

// Pid 0 in the header means the calling thread. Version 3 of the interface splits each set into
// two 32-bit words, hence the array of two.
bool Get(__user_cap_data_struct data[2]) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capget, &header, data) == 0;
}

bool Set(__user_cap_data_struct data[2]) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capset, &header, data) == 0;
}

// These capability numbers all lie below 32, so the masks apply to data[0] alone.
constexpr unsigned kDacMask = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
// Either lets a thread past a process limit.
constexpr unsigned kLimitMask = (1u << CAP_SYS_RESOURCE) | (1u << CAP_SYS_ADMIN);
constexpr uid_t kNobody = 65534;

}  // namespace

DacCapabilitiesDropped::DacCapabilitiesDropped() {
    __user_cap_data_struct data[2]{};
    if (!Get(data)) {
        return;
    }
    m_saved[0] = data[0].effective;
    m_saved[1] = data[1].effective;
    data[0].effective &= ~kDacMask;
    m_ok = Set(data);
}

DacCapabilitiesDropped::~DacCapabilitiesDropped() {
    if (!m_ok) {
        return;
    }
    __user_cap_data_struct data[2]{};
    if (Get(data)) {
        data[0].effective = m_saved[0];
        data[1].effective = m_saved[1];
        Set(data);
    }
}

ThreadCreationRefused::ThreadCreationRefused() {
    rlimit limit{};
    __user_cap_data_struct data[2]{};
    if (geteuid() != 0 || getrlimit(RLIMIT_NPROC, &limit) != 0 || !Get(data)) {
        return;
    }
    m_savedLimit = limit.rlim_cur;
    m_savedEffective = data[0].effective;
    rlimit one = limit;
    one.rlim_cur = 1;  // the process itself already counts one
    if (setrlimit(RLIMIT_NPROC, &one) != 0) {
        return;
    }
    data[0].effective &= ~kLimitMask;
    // Only the real user changes, since -1 leaves an id as it is. The kernel counts threads
    // against the real user, while the effective user stays root and keeps file access.
    if (setresuid(kNobody, static_cast<uid_t>(-1), static_cast<uid_t>(-1)) != 0 || !Set(data)) {
        setresuid(0, static_cast<uid_t>(-1), static_cast<uid_t>(-1));
        limit.rlim_cur = m_savedLimit;
        setrlimit(RLIMIT_NPROC, &limit);
        return;
    }
    m_ok = true;
}

ThreadCreationRefused::~ThreadCreationRefused() {
    if (!m_ok) {
        return;
    }
    __user_cap_data_struct data[2]{};
    if (Get(data)) {
        data[0].effective = m_savedEffective;
        Set(data);
    }
    // Allowed because the effective user is still 0.
    setresuid(0, static_cast<uid_t>(-1), static_cast<uid_t>(-1));
    rlimit limit{};
    getrlimit(RLIMIT_NPROC, &limit);
    limit.rlim_cur = m_savedLimit;
    setrlimit(RLIMIT_NPROC, &limit);
}

}  // namespace tamrisk::testing
