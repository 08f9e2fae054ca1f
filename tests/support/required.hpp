#pragma once
// A test that cannot make its case here (Samba does not start, the
// emulator or a firmware image is missing, a ramfs cannot be mounted, the
// filesystem refuses the immutable flag) skips with the reason. Where
// everything the suite needs is installed, as in CI, such a skip would
// hide a failure: with Q7_REQUIRE_ALL=1 in the environment (.ci/run sets
// it) it fails instead. What only the superuser can set up still skips
// for a normal user, and skips that no installation can help (a kernel
// setting) do not come here.
//
//   if (!samba.failure().empty()) Q7_SKIP_FOR_WANT_OF(q7test::Want::Installed) << samba.failure();
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

namespace q7test {

enum class Want {
    Installed,        // what ./setup.sh --tests installs, or builds with it
    InstalledAsRoot,  // the same, and set up by the superuser only (mounting, the immutable flag)
};

inline bool everything_required() {
    const char* required = std::getenv("Q7_REQUIRE_ALL");
    return required && std::strcmp(required, "1") == 0;
}

inline bool may_skip_for_want_of(Want want) {
    return !everything_required() || (want == Want::InstalledAsRoot && geteuid() != 0);
}

}  // namespace q7test

// A skip, or a fatal failure where it may not skip; the reason streams in
// as with GTEST_SKIP(), whose expansion this follows.
#define Q7_SKIP_FOR_WANT_OF(want)                                                                         \
    return ::testing::internal::AssertHelper(                                                             \
               ::q7test::may_skip_for_want_of(want) ? ::testing::TestPartResult::kSkip                   \
                                                    : ::testing::TestPartResult::kFatalFailure,          \
               __FILE__, __LINE__,                                                                        \
               ::q7test::may_skip_for_want_of(want)                                                       \
                   ? ""                                                                                   \
                   : "Q7_REQUIRE_ALL=1: what this test needs is installed here, so it may not skip") =   \
               ::testing::Message()
