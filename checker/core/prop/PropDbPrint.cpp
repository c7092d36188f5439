// Printing of the property database: list headers and footers in tabular
// and XML form, filtered lists, and the listing behind show_property.
#include "checker/core/prop/PropDb.h"
#include "checker/core/prop/propInt.h"
#include "checker/core/utils/OStream.h"

namespace {

// The default namespace of property-list documents.
constexpr const char* kXmlNamespace = "http://vantor.dev/properties";

// Passes the text through "%s" so that it is printed literally, even if it contains a percent
// sign.
void internal_error(const PropDb* self, const char* text) {
  ErrorMgr_internal_error(prop_int::errmgr(self->environment()), "%s", text);
}

// Prop_NoStatus and Prop_NoType act as wildcards, so passing both accepts every property. When
// both criteria are given, both must hold.
bool matches(const Prop* prop, PropStatus status, PropType type) {
  return (status == Prop_NoStatus || Prop_get_status(prop) == status) &&
         (type == Prop_NoType || Prop_get_type(prop) == type);
}

}  // namespace

// Header and footer have to be printed under the same print_fmt: the XML header opens the
// properties element that PropDb_print_list_footer closes.
void PropDb_print_list_header(const PropDb* self, OStream* out) {
  switch (self->print_fmt) {
    case PROP_DB_FMT_TABULAR:
      OStream_printf(out, "**** PROPERTY LIST [ Type, Status, Counter-example Number, Name ] ****\n");
      OStream_printf(out, "--------------------------  PROPERTY LIST  -------------------------\n");
      return;
    case PROP_DB_FMT_XML:
      OStream_printf(out, "<?xml version=\"1.0\"?>\n");
      OStream_printf(out, "<properties xmlns=\"%s\"\n", kXmlNamespace);
      OStream_printf(out, "    xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\n");
      OStream_printf(out, "    xsi:schemaLocation=\"%s/xsd properties.xsd\">\n\n", kXmlNamespace);
      return;
    default:
      internal_error(self, "Unsupported prop print format");
  }
}

// The tabular form has nothing to close, but it keeps its own case so that it does not fall into
// the internal error for unknown formats.
void PropDb_print_list_footer(const PropDb* self, OStream* out) {
  switch (self->print_fmt) {
    case PROP_DB_FMT_TABULAR:
      return;
    case PROP_DB_FMT_XML:
      OStream_printf(out, "</properties>\n");
      return;
    default:
      internal_error(self, "Unsupported prop print format");
  }
}

// Walks the properties in database order and prints nothing if none matches. The other filtered
// listings call this with a wildcard for the criterion they leave open.
void PropDb_print_props_of_status_and_type(const PropDb* self, OStream* out, PropStatus status,
                                           PropType type) {
  for (const Prop* prop : self->props) {
    if (matches(prop, status, type)) Prop_print_db(prop, out, self->print_fmt);
  }
}

void PropDb_print_props_of_status(const PropDb* self, OStream* out, PropStatus status) {
  PropDb_print_props_of_status_and_type(self, out, status, Prop_NoType);
}

void PropDb_print_props_of_type(const PropDb* self, OStream* out, PropType type) {
  PropDb_print_props_of_status_and_type(self, out, Prop_NoStatus, type);
}

void PropDb_print_all(const PropDb* self, OStream* out) {
  PropDb_print_props_of_status_and_type(self, out, Prop_NoStatus, Prop_NoType);
  // With both filters open, the call above prints nothing exactly when the database is empty, so
  // the notice never follows a printed entry.
  if (!self->props.empty()) return;
  switch (self->print_fmt) {
    case PROP_DB_FMT_TABULAR:
      OStream_printf(out, "The properties DB is empty.\n");
      return;
    case PROP_DB_FMT_XML:
      // The notice is an XML comment, so the document stays well formed and readers find no
      // property element.
      OStream_printf(out, "  <!-- The properties DB is empty. -->\n");
      return;
    default:
      internal_error(self, "Invalid print format");
  }
}

// Returns 0 after printing and 1 if there is no such property. A negative index is turned away
// before the lookup.
int PropDb_print_prop_at_index(const PropDb* self, OStream* out, int index) {
  const Prop* prop = index >= 0 ? PropDb_get_prop_at_index(self, index) : nullptr;
  if (prop == nullptr) return 1;
  Prop_print_db(prop, out, self->print_fmt);
  return 0;
}

int PropDb_show_property(PropDb* self, bool print_props_num, int format, PropType type,
                         PropStatus status, int index, std::FILE* file) {
  PellumEnv* env = self->environment();
  // A request for the count ends here: the listing format stays as it was and file is not used.
  if (print_props_num) {
    StreamMgr_print_output(prop_int::streams(env), "Current number of stored properties: %d\n",
                           PropDb_get_size(self));
    return 0;
  }
  // The print format is state of the database that the header, entry and footer printers all read,
  // so it is set before the first of them and put back after the last.
  const int old_format = PropDb_set_print_fmt(self, format);
  OStream* out = OStream_create(file);
  int result = 0;
  PropDb_print_list_header(self, out);
  const bool no_status = status == Prop_NoStatus;
  const bool no_type = type == Prop_NoType;
  if (no_status && no_type) {
    // An index of -1 stands for no index given. The index counts only when neither type nor status
    // is set; a filtered listing ignores it.
    if (index == -1) {
      PropDb_print_all(self, out);
    } else {
      // A failed lookup is only recorded, so the footer, the format reset and the stream release
      // below still take place.
      result = PropDb_print_prop_at_index(self, out, index);
    }
  } else {
    PropDb_print_props_of_status_and_type(self, out, status, type);
  }
  PropDb_print_list_footer(self, out);
  PropDb_set_print_fmt(self, old_format);
  OStream_destroy_keep_stream(out);
  return result;
}
