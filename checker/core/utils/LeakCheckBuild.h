// Whether this build checks at the process's end that everything was freed
// (the sanitizer and leak-checker builds). Such a build frees everything at
// every quit, and keeps its memory where the leak checker looks for
// pointers (the allocator's blocks, not private mappings).
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(VANTOR_LEAK_CHECK)
inline constexpr bool PELLUM_BUILD_CHECKS_LEAKS = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
inline constexpr bool PELLUM_BUILD_CHECKS_LEAKS = true;
#else
inline constexpr bool PELLUM_BUILD_CHECKS_LEAKS = false;
#endif
#else
inline constexpr bool PELLUM_BUILD_CHECKS_LEAKS = false;
#endif
