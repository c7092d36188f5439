# SAT solver benchmarks: a DIMACS driver and Google Benchmark programs.
vantor_add_bench(sat_dimacs SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sat_dimacs.cpp LIBS satsolver)
vantor_add_bench(sat_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sat_bench.cpp LIBS satsolver)
