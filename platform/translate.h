// The command line's messages in the user's language, through gettext's "tessaly" domain.
// _() looks a message up in the catalogue of the language the environment asks for (LANGUAGE,
// LC_ALL, LC_MESSAGES, LANG) and gives it back unchanged when there is none; N_() only marks a
// text for the catalogues, for code that translates it later.
#pragma once

#include <libintl.h>

#include <string>

#define _(text) gettext(text)
#define N_(text) text

// Takes the language and character set from the environment (only: numbers are still read and
// written the C way) and binds the domain to the catalogues found for the running program.
void StartTranslations();

// printf for a translated format: the catalogue may reorder the arguments (%2$s).
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
