# SMT library: the DPLL engine against the SAT solver on the same instances.
vantor_add_bench(smt_dpll_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/smt_dpll_bench.cpp LIBS qsol satsolver)
