# Reading large models with the model scanner and grammar.
vantor_add_bench(parser_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/parser_bench.cpp LIBS checker)
