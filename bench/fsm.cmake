# Clustered transition relation: reachability and image steps.
vantor_add_bench(fsm_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fsm_bench.cpp LIBS checker)
