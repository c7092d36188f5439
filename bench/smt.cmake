# SMT library: term construction (new and existing terms), rationals, AIG and CNF.
vantor_add_bench(smt_terms_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/smt_terms.cpp LIBS qsol)
