/*
 * Drops three capabilities from the calling thread's effective set with raw capget and capset
 * calls, and puts the saved set back on destruction. The permitted set is never touched, which is
 * what lets the destructor raise the effective one again.
 */
#include "FileModesHonoured.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr std::uint32_t kModeOverrides =
    (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);

// The capability sets of the calling thread (the first 32 capabilities, which hold those
// above).
bool ReadSets(__user_cap_data_struct (&data)[2])
{
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capget, &header, data) == 0;
}

bool WriteSets(__user_cap_data_struct (&data)[2])
{
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capset, &header, data) == 0;
}

} // namespace

FileModesHonoured::FileModesHonoured()
{
    __user_cap_data_struct data[2] = {};
    if (!ReadSets(data))
        return;
    m_effective = data[0].effective;
    data[0].effective &= ~kModeOverrides;
    m_inEffect = WriteSets(data);
}

FileModesHonoured::~FileModesHonoured()
{
    __user_cap_data_struct data[2] = {};
    // Without a successful drop there is nothing to restore. The sets are read afresh so that only
    // the first effective word is replaced and the other words go back as they are now.
    if (!m_inEffect || !ReadSets(data))
        return;
    data[0].effective = m_effective;
    WriteSets(data);
}
