// The identity of the Vantor program: name, version, prompt, addresses,
// banner printer and batch procedure, installed over the base layer's.
#pragma once

// Fills the tool identity with the base layer's defaults, then overrides
// them with Vantor's.
void Vantor_install_identity();
