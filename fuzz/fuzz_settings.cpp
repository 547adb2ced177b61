// libFuzzer target: the stored-defaults file parser and the mapping into the settings record.
// Arbitrary bytes are parsed as a registry file; whatever parses must serialize to text that
// parses back to the same store, load into a settings record in both modes without harm, and
// survive a save of the record and another round trip. The first line is also tried as one
// --set NAME=VALUE.
#include <cstddef>
#include <cstdint>
#include <string>

#include "convert/conversion_settings.h"
#include "convert/stored_defaults.h"
#include "platform/registry_store.h"

namespace {

// A broken invariant is a finding: stop so that libFuzzer keeps the input.
void Require(bool condition) {
  if (!condition) __builtin_trap();
}

void RoundTrip(const RegistryStore& store) {
  std::string text = store.Serialize();
  RegistryStore again;
  std::string error;
  Require(again.Parse(text, "round trip", error));
  Require(again.Serialize() == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);

  size_t nl = text.find('\n');
  std::string first = text.substr(0, nl);
  size_t eq = first.find('=');
  if (eq != std::string::npos && eq > 0) {
    ConversionSettings settings = StartupSettings();
    std::string error;
    if (!SetStoredValue(settings, first.substr(0, eq), first.substr(eq + 1), error))
      Require(!error.empty());
  }

  RegistryStore store;
  std::string error;
  if (!store.Parse(text, "fuzz", error)) {
    Require(!error.empty());
    return 0;
  }
  RoundTrip(store);

  for (MissingValues mode : {MissingValues::Fail, MissingValues::Keep}) {
    ConversionSettings settings = StartupSettings();
    std::string why;
    if (!LoadStoredDefaults(store, settings, mode, why)) Require(!why.empty());
    RegistryStore saved = store;
    SaveStoredDefaults(settings, saved);
    RoundTrip(saved);
    ConversionSettings back = StartupSettings();
    std::string again;
    // What this program saved it must read back in full.
    Require(LoadStoredDefaults(saved, back, MissingValues::Fail, again));
  }
  return 0;
}
