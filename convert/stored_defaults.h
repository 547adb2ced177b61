// The stored defaults: the mapping between the settings record and the values of the
// "Software\Tessaly\Settings" key, used by the main window's Save / Load and by tessaly-batch's
// --settings and --set.
//
// In the record as this mapping reads and writes it, OutputType "" stands for "no type selected"
// (stored as -1), UseTrans is the check mark of "Use Transparency" (also while the box is not
// usable) and TransColor is the colour the settings swatch shows.
#pragma once

#include <string>

#include "convert/conversion_settings.h"
#include "platform/registry_store.h"

extern const char* const kSettingsKey;  // "HKEY_CURRENT_USER\Software\Tessaly\Settings"

// What loading does with a value the store does not hold.
enum class MissingValues {
  // The main window's load: a missing int or flag stops with "Failed to get data for '%s'", a
  // missing text loads as empty, a missing colour leaves the colour unchanged; the effect list
  // is rebuilt only when the forty Place and Do values of the first twenty effects are there
  // (values added later, the later effects' among them, may be missing).
  Fail,
  // --settings: whatever the file does not hold keeps its current value.
  Keep,
};

// Writes every value into the store's key (created when missing). Values already in the key
// that are not written stay as they are.
void SaveStoredDefaults(const ConversionSettings& settings, RegistryStore& store);
// Reads the key into the record. A value of the wrong type (or a colour that is not 4 bytes)
// stops with "Invalid data type for '%s'". Values read before an error stay applied. True when
// the key does not exist (nothing is loaded).
bool LoadStoredDefaults(const RegistryStore& store, ConversionSettings& settings,
                        MissingValues missing, std::string& error);
// Sets one value by its stored name (any case) from text, read by ParseParamValue of its
// table row: whole numbers within the row's accepted range, list items by name or index,
// flags 0/1/true/false, colours RRGGBB, texts as they stand; "OutputType" takes an index (-1
// for none) or a type name; "GammaGamma" takes a real number. False with a message naming the
// value and what it must be.
bool SetStoredValue(ConversionSettings& settings, const std::string& name,
                    const std::string& text, std::string& error);
// Every stored value name, in the order they are written.
std::vector<std::string> StoredValueNames();

// Rebuilds the effect rows from stored Place and Do values: for each row number from 0 to the
// last, the effects whose Place is that number, in the fixed effect order, each with its own
// check mark; effects whose Place is missing from that range go to the end, unchecked.
void RebuildEffectRows(ConversionSettings& settings, const int (&place)[EffectKindCount],
                       const bool (&enabled)[EffectKindCount]);
