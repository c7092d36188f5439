# SMT library: incremental arithmetic scripts (push, assert, check-sat, pop).
vantor_add_bench(la_pushpop_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/la_pushpop_bench.cpp LIBS qsol)
