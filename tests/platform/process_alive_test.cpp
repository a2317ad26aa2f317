#include "platform/process_alive.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform_test_support.h"

namespace vf::platform {
namespace {

TEST(ProcessState, IdsNoProcessCanHave) {
    for (std::int64_t pid : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{-12345},
                             std::numeric_limits<std::int64_t>::min(), std::int64_t{1} << 40,
                             std::numeric_limits<std::int64_t>::max()}) {
        EXPECT_EQ(process_state(pid), ProcessState::not_alive) << pid;
        EXPECT_FALSE(may_be_alive(pid)) << pid;
    }
}

TEST(ProcessState, ThisProcessIsAlive) {
    EXPECT_GT(current_process_id(), 0);
    EXPECT_EQ(process_state(current_process_id()), ProcessState::alive);
}

TEST(ProcessState, EndedProcessIsNotAlive) {
    const std::int64_t pid = test::pid_of_ended_process();
    ASSERT_GT(pid, 0);
    EXPECT_EQ(process_state(pid), ProcessState::not_alive);
}

// A process of another user exists although we may not signal it: its lock must never be
// taken over. Pid 1 (init) is root's; as root the question is asked from a child that
// dropped to "nobody".
TEST(ProcessState, ProcessOfAnotherUserCountsAsAlive) {
#ifdef _WIN32
    GTEST_SKIP() << "Wine gives every process the same user; covered on POSIX";
#else
    if (!test::running_as_root()) {
        EXPECT_EQ(process_state(1), ProcessState::alive);
        return;
    }
    const std::optional<int> seen = test::process_state_seen_by_other_user(1);
    if (!seen) GTEST_SKIP() << "could not drop to the user nobody";
    EXPECT_EQ(*seen, static_cast<int>(ProcessState::alive));
#endif
}

}  // namespace
}  // namespace vf::platform
