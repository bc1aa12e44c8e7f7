#include "support/Capabilities.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tamrisk::testing {

namespace {

bool Get(__user_cap_data_struct data[2]) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capget, &header, data) == 0;
}

bool Set(__user_cap_data_struct data[2]) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capset, &header, data) == 0;
}

constexpr unsigned kDacMask = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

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

}  // namespace tamrisk::testing
