// The reporters that print properties and BMC loopbacks: they reach the
// property and BMC packages, so they live apart from the other reporters
// (a program that never calls them does not need those packages).
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/ErrorMgrInt.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/StreamMgr.h"

// Services of the property, model-checking and BMC packages.
void Mc_print_specification_header(OStream* stream, Prop* prop, int print_method);
void Prop_print_in_format(Prop* prop, OStream* stream, int format);
void Bmc_Utils_ConvertLoopFromInteger(int loop, char* buf, int size);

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

void ErrorMgr_error_length_loopback(ErrorMgr* self, int length, int loopback) {
  char loop[16];
  Bmc_Utils_ConvertLoopFromInteger(loopback, loop, static_cast<int>(sizeof(loop)));
  error_mgr_print(self, "Error: length=%d and loopback=%s are not compatible.\n", length, loop);
}
