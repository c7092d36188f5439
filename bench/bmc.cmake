# SAT-based bounded model checking: a 64-bit counter refuted at bound 100, a
# 20-stage pipeline proved by induction, incremental against fresh solvers.
vantor_add_bench(bmc_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bmc_bench.cpp LIBS checker)
