# Reduced boolean circuits: construction rate and CNF conversion rate.
vantor_add_bench(rbc_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/rbc_bench.cpp LIBS checker)
