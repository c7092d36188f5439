# SMT library: QF_UF problems generated through the function interface.
vantor_add_bench(euf_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/euf_bench.cpp LIBS qsol)
