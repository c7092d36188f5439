# Fault trees side by side with a reference fault-tree tool: a driver that
# writes the corpus of FaultTreeCorpus.h and runs the vantor binary (and
# scram, when installed) on every tree.
add_executable(ft_corpus ${CMAKE_CURRENT_SOURCE_DIR}/ft_corpus.cpp)
vantor_target_defaults(ft_corpus)
add_dependencies(ft_corpus vantor)
target_compile_definitions(ft_corpus PRIVATE VANTOR_BINARY="$<TARGET_FILE:vantor>")
