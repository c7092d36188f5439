// Printing helpers shared by the error manager's files.
#pragma once

#include <cstdarg>

class ErrorMgr;
class MasterPrinter;
struct Node;

// The formula printer of the environment (null before the node package).
MasterPrinter* error_mgr_wff_printer(ErrorMgr* self);
// Formatted text with "%N" on the error stream.
void error_mgr_print(ErrorMgr* self, const char* fmt, ...);
void error_mgr_vprint(ErrorMgr* self, const char* fmt, va_list args);
// The node printed by the formula printer on the error stream's file.
void error_mgr_print_node(ErrorMgr* self, Node* node);
void error_mgr_flush(ErrorMgr* self);
