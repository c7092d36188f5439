# BDD trace execution on the fuzzer circuits of ../shared/bench/circuits: an
# IC3 counterexample with every gate's value, re-executed and completed.
vantor_add_bench(trace_exec_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/trace_exec_bench.cpp LIBS engines)
target_compile_definitions(trace_exec_bench PRIVATE CIRCUITS_DIR="${PROJECT_SOURCE_DIR}/../shared/bench/circuits")
