# CTL and LTL model checking of a 12-stage pipeline (64 state bits): time and peak BDD nodes.
vantor_add_bench(pipeline_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/pipeline_bench.cpp LIBS checker)
