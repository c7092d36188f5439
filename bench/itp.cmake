# Interpolants and existential elimination on the SMT-LIB corpus, checked
# side by side with an independent solver when one is installed.
add_executable(itp_corpus ${CMAKE_CURRENT_SOURCE_DIR}/itp_corpus.cpp)
vantor_target_defaults(itp_corpus)
target_link_libraries(itp_corpus PRIVATE qsol)
target_compile_definitions(itp_corpus PRIVATE SMTLIB_DIR="${PROJECT_SOURCE_DIR}/../shared/smtlib")
