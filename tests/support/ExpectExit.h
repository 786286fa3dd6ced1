#pragma once
// On the null platform the application's end of the process (ExitApp) is a
// ProcessExit exception: a test that expects it runs the code through here.
#include <gtest/gtest.h>

#include <string>

#include "framework/platform/null/NullPlatform.h"

namespace Vell::Test {

// Runs `run`, which must end the process with `code`; returns what the end
// said (the status and the last box shown), empty when it did not end.
template <class F> std::string ExpectExit(F&& run, int code) {
    try {
        run();
    } catch (const ProcessExit& e) {
        EXPECT_EQ(e.code, code) << e.what();
        return e.what();
    }
    ADD_FAILURE() << "the application did not end the process";
    return {};
}

} // namespace Vell::Test
