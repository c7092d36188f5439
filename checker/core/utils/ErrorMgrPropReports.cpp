// The reporters that print properties: they reach the property and
// model-checking packages, so they live apart from the other reporters (a
// program that never calls them does not need those packages).
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/ErrorMgrInt.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/StreamMgr.h"

// Services of the property and model-checking packages.
void Mc_print_specification_header(OStream* stream, Prop* prop, int print_method);
void Prop_print_in_format(Prop* prop, OStream* stream, int format);

void ErrorMgr_warning_not_ag_only(ErrorMgr* self, Prop* prop) {
  StreamMgr* streams = ErrorMgr_get_stream_manager(self);
  error_mgr_flush(self);
  error_mgr_print(self, "\n********   WARNING   ********\nThe ");
  Mc_print_specification_header(StreamMgr_get_error_ostream(streams), prop,
                                get_prop_print_method(ErrorMgr_get_options_handler(self)));
  error_mgr_print(self, "\nis not an AG-only formula: Skipped\n");
  error_mgr_print(self, "******** END WARNING ********\n");
}

void ErrorMgr_error_property_input_vars(ErrorMgr* self, Prop* prop) {
  ErrorMgr_print_location(self);
  error_mgr_print(self, "Property contains input variables:\n");
  Prop_print_in_format(prop, StreamMgr_get_error_ostream(ErrorMgr_get_stream_manager(self)), 0);
  ErrorMgr_finish_error(self);
}
