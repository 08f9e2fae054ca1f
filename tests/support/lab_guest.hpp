#pragma once
// Whether this process runs in the lab's guest (tests/lab), where every
// kernel volume of the suite can be made.
#include <unistd.h>

#include <cstring>

namespace q7test {

inline bool inside_lab() {
    // The lab's guest is named so, and its first process leaves its tools here.
    char name[64] = {};
    return gethostname(name, sizeof name - 1) == 0 && std::strcmp(name, "lab") == 0 &&
           access("/run/lab/busybox", X_OK) == 0;
}

}  // namespace q7test
