#pragma once
// Whether an inode's last change lies well before now. A change made after
// a look moves the inode's change time past the moment of the look; one
// made just before it may share its clock tick with the change before it
// (Linux before 6.13 stamps files from a clock that moves once a tick, 4
// ms on Debian 12's kernel), so two states of an inode seen within one
// tick may carry the same times. Well past every filesystem clock's tick.
#include <time.h>

#include <cstdint>

namespace pc {

constexpr int64_t settled_ns = 100'000'000;

inline bool settled(int64_t changed_ns) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return changed_ns < int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec - settled_ns;
}

}  // namespace pc
