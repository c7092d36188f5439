# CTL model checking: a 16-client round-robin arbiter, time and peak BDD nodes.
vantor_add_bench(mc_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/mc_bench.cpp LIBS checker)
