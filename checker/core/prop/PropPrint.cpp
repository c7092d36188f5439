// Printing of properties: the whole formula, the formula cut to 40
// characters, the two-line entry of the tabular property list and the XML
// element of the XML property list, all through the environment's wff
// printer ("%N" prints a node).
#include <cstdlib>
#include <string>

#include "checker/core/prop/Prop.h"
#include "checker/core/prop/propInt.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/Owned.h"

namespace {

constexpr const char* kSource = "core/prop/PropPrint";
// The limit covers the formula text alone. The marker added after a cut brings the longest output
// to 46 characters, and a context is printed in addition.
constexpr std::size_t kFormulaCut = 40;

MasterPrinter* printer_of(const Prop* self) { return prop_int::wff_printer(self->environment()); }

bool is_context(const Node* n) { return n != nullptr && node_get_type(n) == CONTEXT; }

}  // namespace

// A CONTEXT node has the context on the left and the formula on the right, printed as formula, IN,
// context. If the left side is null, the IN part is left out.
void Prop::print(OStream* out) const {
  MasterPrinter* printer = printer_of(this);
  Node* expr = get_expr();
  if (!is_context(expr)) {
    OStream_nprintf(out, printer, "%N ", expr);
    return;
  }
  OStream_nprintf(out, printer, "%N ", node_get_right(expr));
  if (node_get_left(expr) != nullptr) OStream_nprintf(out, printer, "IN %N", node_get_left(expr));
}

// The formula is first rendered to a string, since its length must be known before it can be cut.
// The context is printed separately and is never shortened.
void Prop::print_formula(OStream* out) const {
  MasterPrinter* printer = printer_of(this);
  Node* expr = get_expr();
  Node* formula = is_context(expr) ? node_get_right(expr) : expr;
  const CString raw(MasterPrinter_node_to_string(printer, formula));
  std::string text = raw != nullptr ? raw.get() : "";
  // Exactly 40 characters pass unchanged; with 41, the first 40 are kept and the marker follows.
  if (text.size() > kFormulaCut) text = text.substr(0, kFormulaCut) + " [...]";
  OStream_printf(out, "%s", text.c_str());
  if (is_context(expr) && node_get_left(expr) != nullptr) {
    OStream_nprintf(out, printer, "IN %N", node_get_left(expr));
  }
}

// Columns follow the order announced by the tabular list header: type, status, counter-example
// number, name. The index is padded to three digits, so 7 appears as 007.
void Prop::print_db_tabular(OStream* out) const {
  OStream_printf(out, "%.3d :", index);
  print(out);
  OStream_printf(out, "\n");
  OStream_printf(out, "  [%-15s", get_type_as_string());
  // A Prop_Compute property shows its number in the status column, at the same width.
  if (type == Prop_Compute) {
    const CString number_text(Prop_get_number_as_string(this));
    OStream_printf(out, "%-15s", number_text.get());
  } else {
    OStream_printf(out, "%-15s", Prop_get_status_as_string(this));
  }
  // Trace 0 means there is no trace to name. The padded N/A is seven characters wide, like the
  // number format below, so the name column stays aligned.
  if (trace == 0) {
    OStream_printf(out, "N/A    ");
  } else {
    OStream_printf(out, "%-7d", trace);
  }
  if (name == nullptr) {
    OStream_printf(out, "N/A");
  } else {
    OStream_nprintf(out, printer_of(this), "%N", name);
  }
  OStream_printf(out, "]\n");
}

void Prop::print_db_xml(OStream* out) const {
  OStream_printf(out, "  <property>\n");
  OStream_printf(out, "    <name>");
  if (name != nullptr) OStream_nprintf(out, printer_of(this), "%N", name);
  OStream_printf(out, "</name>\n");
  OStream_printf(out, "    <index>%d</index>\n", index);
  // Inside CDATA, operators such as < and & can stand in the formula without being escaped.
  OStream_printf(out, "    <formula><![CDATA[\n");
  Prop_print(this, out, PROP_PRINT_FMT_FORMULA);
  OStream_printf(out, "\n]]>\n");
  OStream_printf(out, "</formula>\n");
  OStream_printf(out, "    <type>%s</type>\n", get_type_as_string());
  OStream_printf(out, "    <status>%s</status>\n", PropStatus_to_xml_string(status));
  OStream_printf(out, "    <bound>-1</bound>\n");
  // Unlike the table, the XML form writes a trace of 0 as a plain number.
  OStream_printf(out, "    <trace>%d</trace>\n", trace);
  OStream_printf(out, " </property>\n\n");
}

// Falls back step by step: a missing name leads to the index, and an index of -1 leads to the cut
// formula. An unnamed property with index 3 prints as [3].
void Prop_print(const Prop* self, OStream* out, int method) {
  switch (method) {
    case PROP_PRINT_FMT_FORMULA:
      self->print(out);
      return;
    case PROP_PRINT_FMT_FORMULA_TRUNC:
      self->print_formula(out);
      return;
    case PROP_PRINT_FMT_NAME:
      if (self->name != nullptr) {
        OStream_nprintf(out, printer_of(self), "'%N'", self->name);
        return;
      }
      [[fallthrough]];
    case PROP_PRINT_FMT_INDEX:
      if (self->index == -1) {
        self->print_formula(out);
      } else {
        OStream_printf(out, "[%d] ", self->index);
      }
      return;
    default:
      PELLUM_INVALID_CODE(kSource);
  }
}

// Takes the database list formats, which are separate from the methods of Prop_print and from the
// 0 and 1 of Prop_print_in_format.
void Prop_print_db(const Prop* self, OStream* out, int format) {
  switch (format) {
    case PROP_DB_FMT_TABULAR:
      self->print_db_tabular(out);
      return;
    case PROP_DB_FMT_XML:
      self->print_db_xml(out);
      return;
    default:
      ErrorMgr_internal_error(prop_int::errmgr(self->environment()), "Unsupported print format");
  }
}

// Here 0 selects the whole formula and 1 the cut one; other values are an internal error.
void Prop_print_in_format(Prop* self, OStream* out, int format) {
  switch (format) {
    case 0:
      self->print(out);
      return;
    case 1:
      self->print_formula(out);
      return;
    default:
      ErrorMgr_internal_error(prop_int::errmgr(self->environment()), "Unsupported print format");
  }
}
