# The scanners and grammars of the parser package, generated at build time by
# flex and bison into the build tree (never committed) and compiled as C++ so
# their actions call the C++ API directly.
find_package(FLEX REQUIRED)
find_package(BISON REQUIRED)

set(VANTOR_PARSER_SRC ${CMAKE_CURRENT_SOURCE_DIR}/core/parser)
set(VANTOR_PARSER_GEN ${CMAKE_CURRENT_BINARY_DIR}/parser_gen)
file(MAKE_DIRECTORY ${VANTOR_PARSER_GEN} ${VANTOR_PARSER_GEN}/psl ${VANTOR_PARSER_GEN}/ord
  ${VANTOR_PARSER_GEN}/idlist)

# vantor_parser(NAME GRAMMAR SCANNER): bison NAME.y and flex NAME.l.
function(vantor_parser name grammar scanner)
  BISON_TARGET(${name}_grammar ${VANTOR_PARSER_SRC}/${grammar}.y
    ${VANTOR_PARSER_GEN}/${grammar}.cpp
    DEFINES_FILE ${VANTOR_PARSER_GEN}/${grammar}.hpp)
  FLEX_TARGET(${name}_scanner ${VANTOR_PARSER_SRC}/${scanner}.l
    ${VANTOR_PARSER_GEN}/${scanner}.cpp)
  ADD_FLEX_BISON_DEPENDENCY(${name}_scanner ${name}_grammar)
  set(generated ${BISON_${name}_grammar_OUTPUTS} ${FLEX_${name}_scanner_OUTPUTS})
  target_sources(checker PRIVATE ${generated})
  # Generated code: no warnings of ours apply to it.
  set_source_files_properties(${generated} PROPERTIES
    COMPILE_OPTIONS "-Wno-unused-function;-Wno-sign-compare;-Wno-unused-parameter;-Wno-unused-but-set-variable;-Wno-register;-Wno-free-nonheap-object")
endfunction()

vantor_parser(smv smv_grammar smv_input)
vantor_parser(psl psl/psl_grammar psl/psl_input)
vantor_parser(ord ord/ord_grammar ord/ord_input)
vantor_parser(idlist idlist/idlist_grammar idlist/idlist_input)

target_include_directories(checker PRIVATE ${VANTOR_PARSER_GEN} ${VANTOR_PARSER_GEN}/psl
  ${VANTOR_PARSER_GEN}/ord ${VANTOR_PARSER_GEN}/idlist)
