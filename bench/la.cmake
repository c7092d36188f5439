# SMT library: simplex pivots per second, integer branch and bound.
vantor_add_bench(la_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/la_bench.cpp LIBS qsol)
