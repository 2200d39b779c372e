#pragma once

// The osk widget kit: the knob and its parts, the help strip and the palettes.
// The kit knows no processor, editor or parameter; parameters reach its
// sliders only through attachments that an owner creates.

#include "HelpComponent.h"
#include "Knob.h"
#include "KnobLabel.h"
#include "KnobSlider.h"
#include "ModulationAmountSlider.h"
#include "Palettes.h"
#include "SliderWithExternalLabel.h"
