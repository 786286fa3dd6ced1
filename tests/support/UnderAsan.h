#pragma once
// VELL_TEST_UNDER_ASAN is 1 in an AddressSanitizer build, which owns the
// fault signals (a test of the crash reporter's handling of them skips there).
#if defined(__SANITIZE_ADDRESS__)
#define VELL_TEST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELL_TEST_UNDER_ASAN 1
#endif
#endif
#ifndef VELL_TEST_UNDER_ASAN
#define VELL_TEST_UNDER_ASAN 0
#endif
