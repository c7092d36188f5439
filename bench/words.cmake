vantor_add_bench(words_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/words_bench.cpp LIBS checker)
