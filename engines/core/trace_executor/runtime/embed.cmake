# Writes the two halves of the trace verifier's runtime into a C++ header
# as raw string literals: cmake -DHEAD=... -DTAIL=... -DOUT=... -P embed.cmake
file(READ ${HEAD} head_text)
file(READ ${TAIL} tail_text)
file(WRITE ${OUT}.tmp "// Generated from runtime_head.c.in and runtime_tail.c.in: do not edit.\n#pragma once\n")
file(APPEND ${OUT}.tmp "inline constexpr char kTraceExecRuntimeHead[] = R\"vantor_rt(${head_text})vantor_rt\";\n")
file(APPEND ${OUT}.tmp "inline constexpr char kTraceExecRuntimeTail[] = R\"vantor_rt(${tail_text})vantor_rt\";\n")
file(RENAME ${OUT}.tmp ${OUT})
