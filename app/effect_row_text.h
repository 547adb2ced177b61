// What a row of the effect list says: the effect's name and, for an effect with settings, its
// values in words ("Resize — Fit inside 1600 × 1600, Lanczos", "Rotate — 90°"), built from the
// effect's declared parameters.
#pragma once

#include <QString>

#include "convert/conversion_settings.h"

// `values` holds the effect's parameters (its dialog's held values); null: the name only.
QString EffectRowText(EffectKind kind, const ConversionSettings* values);
