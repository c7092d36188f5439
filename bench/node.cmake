# Node hash-consing and association tables.
vantor_add_bench(node_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/node_bench.cpp LIBS checker)
