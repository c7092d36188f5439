# Invariant checking of the fuzzer circuits of ../shared/bench/circuits: a
# driver that runs the vantor binary (with -dynamic and with the defaults)
# and compares times and verdicts with the corpus's ref.tsv.
add_executable(circuits_bench ${CMAKE_CURRENT_SOURCE_DIR}/circuits_bench.cpp)
vantor_target_defaults(circuits_bench)
add_dependencies(circuits_bench vantor)
target_compile_definitions(circuits_bench PRIVATE
  VANTOR_BINARY="$<TARGET_FILE:vantor>"
  CIRCUITS_DIR="${PROJECT_SOURCE_DIR}/../shared/bench/circuits")
