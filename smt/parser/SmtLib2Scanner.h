#pragma once
// What the SMT-LIB 2 scanner needs from its parse: the input stream, the
// parser's token buffer, and the end-of-input flag it sets. Also the input
// routine shared with the SMT-LIB 1 scanner.
#include "smt/parser/ParserInterface.h"

#include <cstddef>
#include <istream>
#include <string>

namespace qsol {

struct ScannerInput {
    std::istream *input = nullptr;
    TokenBuffer *token_buffer = nullptr;
    bool end = false;
    std::string collected; // a string or quoted symbol being read
};

// Stores up to `count` characters, returning as soon as the stream has
// delivered something; 0 only when the input is exhausted.
std::size_t read_available(std::istream &in, char *dest, std::size_t count);

// The work of the scanners' input so far in the process: the reads that
// delivered something and the characters they delivered. A scanner that
// takes its text again or in small pieces shows in these counts, whatever
// the machine and its load.
struct ScannerReads {
    unsigned long long reads = 0;
    unsigned long long characters = 0;
};
ScannerReads scanner_reads_of_process();

// A token's text: in the token buffer when it is free and the text is short,
// else a malloc'd copy.
char *copy_token_text(TokenBuffer *buffer, const char *text, std::size_t length);

} // namespace qsol

typedef void *yyscan_t;
int qsol_smtlib2_parser_lex_init(yyscan_t *scanner);
void qsol_smtlib2_parser_set_extra(qsol::ScannerInput *input, yyscan_t scanner);
int qsol_smtlib2_parser_get_lineno(yyscan_t scanner);
int qsol_smtlib2_parser_lex_destroy(yyscan_t scanner);
// Reads one command and runs its hook: 0 after a command, 1 when the first
// token cannot begin one (it is dropped), 2 when the parse stacks overflow.
int qsol_smtlib2_parser_parse(yyscan_t scanner, qsol::SmtLib2AbstractParser *parser);
