// Parameter values as text: reading what the command line, the stored defaults and the number
// boxes type into a record's fields, and writing a field's value and what it may be for help
// texts and messages. The rows it reads are in effect_table.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "convert/conversion_settings.h"
#include "convert/effect_table.h"

// A list entry by its name without spaces (any case) or by its index; -1 when neither.
int ListIndexFromText(const std::vector<std::string>& names, const std::string& text);

// Checks the values whose range depends on another value, once all of a table's values are
// known (a key may come before the one it depends on). False with a message that starts with
// the key, or with the stored name when `storedNames`: "width must be 1 to 10000 with
// mode=percent".
bool CheckDependentRanges(const std::vector<EffectParam>& table,
                          const ConversionSettings& settings, bool storedNames,
                          std::string& error);

// Reads a parameter value from text into the field: whole numbers by ParseWholeNumber and
// within `accepted`, list items by their name without spaces (any case) or their index, flags,
// colours and real numbers as below. False with a message that starts with the key ("hue must
// be 0 to 255"); the field is then left as it was.
bool ParseParamValue(const EffectParam& param, ConversionSettings& settings,
                     const std::string& text, std::string& error);
// The same, naming the value `name` in the message (the stored name for --set).
bool ParseParamValueAs(const EffectParam& param, const std::string& name,
                       ConversionSettings& settings, const std::string& text, std::string& error);
// What the value may be, for help texts: "0 to 360", "lzw none rle (or 0 to 2)", "RRGGBB", ...
std::string AcceptedText(const EffectParam& param);
// The record's value as the command line writes it: "100", "catrom", "FFFFFF", "1", "24",
// "1.5"; a text in double quotes.
std::string ValueText(const EffectParam& param, const ConversionSettings& settings);
// What the value may be, its unit and its factory value: "1 to 65535, in pixels; default 100".
std::string RangeAndDefaultText(const EffectParam& param);

// The value syntaxes of every front end: 0/1/true/false, RRGGBB colours (red first; stored red
// lowest) and finite real numbers. False for anything else. Whole numbers follow one rule
// wherever a number is typed (command line, the Settings page's number boxes, the effect
// dialogs): blanks before and after, an optional sign, decimal digits within 32 bits.
bool ParseWholeNumber(const std::string& text, int& value);
bool ParseFlagText(const std::string& text, bool& value);
bool ParseColourText(const std::string& text, uint32_t& value);
bool ParseRealNumber(const std::string& text, double& value);
