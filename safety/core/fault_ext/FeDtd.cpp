// The DTD of fault-extension documents. Every element may carry "lineno", the
// line in the text file the document was produced from.
#include "safety/core/fault_ext/FeCheck.h"

// Gives the grammar a fault-extension document is validated against, from the root element down to
// single events and guards. The lineno entity is declared first because the attribute lists below
// expand it; XML allows such references inside declarations only in an external subset, so this
// text cannot be pasted into a DOCTYPE's internal subset. A comma in a content model fixes the
// order: a fault_mode with local_dynamics_model before effects_model is rejected, while one with
// neither is valid. Attributes are plain CDATA, so the grammar demands that low and high of
// cc_range exist but does not check that they are numbers.
const char kFeDtd[] = R"DTD(<!ENTITY % lineno "lineno CDATA #IMPLIED">
<!ELEMENT fault_extension (extensions | common_causes)*>
<!ATTLIST fault_extension name CDATA #IMPLIED smv_file CDATA #IMPLIED fei_txt CDATA #IMPLIED %lineno;>
<!ELEMENT extensions (nominal_component_extensions)*>
<!ATTLIST extensions %lineno;>
<!ELEMENT nominal_component_extensions (fault_models)*>
<!ATTLIST nominal_component_extensions module CDATA #REQUIRED %lineno;>
<!ELEMENT fault_models (fault_model)*>
<!ATTLIST fault_models %lineno;>
<!ELEMENT fault_model (instances?, fault_modes?, global_dynamics_model?)>
<!ATTLIST fault_model name CDATA #REQUIRED %lineno;>
<!ELEMENT instances (pat)*>
<!ATTLIST instances %lineno;>
<!ELEMENT pat (#PCDATA)>
<!ATTLIST pat %lineno;>
<!ELEMENT fault_modes (fault_mode)*>
<!ATTLIST fault_modes %lineno;>
<!ELEMENT fault_mode (effects_model?, local_dynamics_model?)>
<!ATTLIST fault_mode name CDATA #REQUIRED probability CDATA #IMPLIED %lineno;>
<!ELEMENT effects_model (values?, effect?, raw?)>
<!ATTLIST effects_model name CDATA #IMPLIED %lineno;>
<!ELEMENT values (output | input)*>
<!ATTLIST values %lineno;>
<!ELEMENT output EMPTY>
<!ATTLIST output binds CDATA #REQUIRED reads CDATA #REQUIRED writes CDATA #REQUIRED type CDATA #REQUIRED %lineno;>
<!ELEMENT input EMPTY>
<!ATTLIST input value CDATA #REQUIRED reads CDATA #REQUIRED %lineno;>
<!ELEMENT effect (entering?, during?)>
<!ATTLIST effect %lineno;>
<!ELEMENT entering (#PCDATA)>
<!ATTLIST entering %lineno;>
<!ELEMENT during (#PCDATA)>
<!ATTLIST during %lineno;>
<!ELEMENT raw (#PCDATA)>
<!ATTLIST raw %lineno;>
<!ELEMENT local_dynamics_model (values?, events?, transitions?, raw?)>
<!ATTLIST local_dynamics_model name CDATA #IMPLIED %lineno;>
<!ELEMENT events (event)*>
<!ATTLIST events %lineno;>
<!ELEMENT event EMPTY>
<!ATTLIST event name CDATA #REQUIRED binds CDATA #IMPLIED type CDATA #IMPLIED connected CDATA #IMPLIED %lineno;>
<!ELEMENT transitions (transition)*>
<!ATTLIST transitions %lineno;>
<!ELEMENT transition (trigger?, guard?)>
<!ATTLIST transition from CDATA #REQUIRED to CDATA #REQUIRED %lineno;>
<!ELEMENT trigger (#PCDATA)>
<!ATTLIST trigger %lineno;>
<!ELEMENT guard (#PCDATA)>
<!ATTLIST guard %lineno;>
<!ELEMENT global_dynamics_model (events?, transitions?)>
<!ATTLIST global_dynamics_model %lineno;>
<!ELEMENT common_causes (cause)*>
<!ATTLIST common_causes %lineno;>
<!ELEMENT cause (cc_module)*>
<!ATTLIST cause name CDATA #REQUIRED probability CDATA #IMPLIED %lineno;>
<!ELEMENT cc_module (instances?, cc_mode*)>
<!ATTLIST cc_module name CDATA #REQUIRED %lineno;>
<!ELEMENT cc_mode (cc_range)>
<!ATTLIST cc_mode slice CDATA #REQUIRED mode CDATA #REQUIRED %lineno;>
<!ELEMENT cc_range EMPTY>
<!ATTLIST cc_range low CDATA #REQUIRED high CDATA #REQUIRED %lineno;>
)DTD";
