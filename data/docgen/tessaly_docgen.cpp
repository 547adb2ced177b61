// tessaly-docgen: writes the manual page and the bash completion of tessaly-batch at build time,
// from the same option, effect and settings tables that tessaly-batch --help prints, so that
// neither can drift from the program they ship with.
//
//   tessaly-docgen manpage TEMPLATE OUTPUT VERSION
//   tessaly-docgen completion TEMPLATE OUTPUT
//   tessaly-docgen extensions      (every extension Tessaly reads, one a line, for the checks
//                                   that the menu entry's MIME types cover them)
//   tessaly-docgen trtexts         (the window's texts from the effect and settings tables, as
//                                   the source that Qt's lupdate reads: app/effect_table_texts.h)
//
// A template holds the hand-written prose; the @NAME@ places in it are filled from the tables.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/batch_options.h"
#include "convert/conversion_settings.h"
#include "convert/effect_table.h"
#include "convert/param_text.h"
#include "convert/stored_defaults.h"
#include "image/format_table.h"
#include "platform/text_compare.h"

namespace {

std::vector<std::string> Split(const std::string& s, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(s);
  while (std::getline(in, part, separator))
    if (!part.empty()) parts.push_back(part);
  return parts;
}

bool ReadFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  text = s.str();
  return true;
}

bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return bool(out.flush());
}

std::string Fill(std::string text, const std::map<std::string, std::string>& values) {
  for (const auto& [name, value] : values) {
    std::string mark = "@" + name + "@";
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
      text.replace(at, mark.size(), value);
  }
  return text;
}

// Text for a roff body line: backslashes printed as such, a leading dot or quote kept literal.
std::string Roff(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') out += "\\e";
    else out += c;
  }
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
  return out;
}

// An option name or word in bold, with its dashes as real minus signs.
std::string RoffWord(const std::string& word, const char* font) {
  std::string out = std::string("\\f") + font;
  for (char c : word) {
    if (c == '-') out += "\\-";
    else if (c == '\\') out += "\\e";
    else out += c;
  }
  return out + "\\fR";
}

std::string ListWords(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) {
    std::string compact;
    for (char c : n)
      if (c != ' ') compact += char(std::tolower((unsigned char)c));
    out += (out.empty() ? "" : " ") + compact;
  }
  return out;
}

// The words a value of a parameter can be, for the completion; empty when it is free. A list
// with command-line words of its own offers those; one with items that the shell would take
// apart unquoted ("x(y-auto)") is offered by index.
std::string ValueWords(const EffectParam& p) {
  if (p.kind == ParamKind::Flag) return "0 1 true false";
  if (p.kind == ParamKind::Bits) return "1 4 8 24";
  if (p.choices == nullptr) return "";
  std::string words = ListWords(p.words != nullptr ? *p.words : *p.choices);
  for (char c : words)
    if (!std::isalnum((unsigned char)c) && c != ' ' && c != '-' && c != '_') {
      words.clear();
      for (size_t i = 0; i < p.choices->size(); ++i)
        words += (i ? " " : "") + std::to_string(i);
      break;
    }
  return words;
}

std::string ManOptions() {
  std::string out;
  std::string group;
  for (const BatchOption& o : BatchOptionTable()) {
    if (o.group != group) {
      group = o.group;
      out += ".SS " + Roff(group) + "\n";
    }
    out += ".TP\n";
    if (o.shortName != nullptr) out += RoffWord(o.shortName, "B") + ", ";
    switch (o.value) {
      case OptionValue::None: out += RoffWord(o.name, "B"); break;
      case OptionValue::Required: out += RoffWord(o.name, "B") + " " + RoffWord(o.valueName, "I"); break;
      case OptionValue::Optional:
        out += RoffWord(o.name, "B") + " " + RoffWord("[" + o.valueName + "]", "I");
        break;
      case OptionValue::Fixed: out += RoffWord(std::string(o.name) + "=" + o.valueName, "B"); break;
    }
    out += "\n" + Roff(o.help) + "\n";
  }
  return out;
}

std::string Capitalised(const char* about) {
  std::string text = about != nullptr ? about : "";
  if (!text.empty()) text[0] = char(std::toupper((unsigned char)text[0]));
  return text;
}

// Each effect with what it does, its keys, and what each key means and takes.
std::string ManEffects() {
  std::string out;
  for (const EffectInfo& e : EffectTable()) {
    out += ".TP\n" + RoffWord(e.name, "B") + "\n";
    if (e.params.empty()) {
      out += Roff(Capitalised(e.about)) + "; no keys.\n";
      continue;
    }
    out += Roff(Capitalised(e.about)) + ".\n";
    for (const EffectParam& p : e.params) {
      out += ".br\n";
      out += RoffWord(p.key, "B") + ": " + Roff(p.about != nullptr ? p.about : "") + "; " + Roff(RangeAndDefaultText(p)) +
             ".\n";
    }
  }
  return out;
}

std::string ManLists() {
  std::string out;
  const std::pair<const char*, const std::vector<std::string>*> lists[] = {
      {"kernel", &KernelNames()}, {"overflow", &OverflowNames()}, {"align", &AlignNames()}};
  for (const auto& [name, list] : lists) {
    const std::vector<std::string>& names = *list;
    out += ".TP\n" + RoffWord(name, "B") + "\n";
    std::vector<std::string> words = Split(ListWords(names), ' ');
    for (size_t i = 0; i < words.size(); ++i)
      out += RoffWord(words[i], "B") + " (" + std::to_string(i) + ")" +
             (i + 1 < words.size() ? "," : ".") + "\n";
  }
  return out;
}

std::string Joined(const std::vector<std::string>& words, const char* separator) {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : separator) + w;
  return out;
}

bool ReadTemplate(const std::string& templatePath, std::string& text) {
  if (ReadFile(templatePath, text)) return true;
  std::fprintf(stderr, "tessaly-docgen: %s: cannot read\n", templatePath.c_str());
  return false;
}

int WriteManPage(const std::string& templatePath, const std::string& output,
                 const std::string& version) {
  std::string text;
  if (!ReadTemplate(templatePath, text)) return 1;
  std::string names;
  for (const std::string& n : StoredValueNames()) names += (names.empty() ? "" : ",\n") + n;
  text = Fill(text, {{"VERSION", version},
                     {"OPTIONS", ManOptions()},
                     {"EFFECTS", ManEffects()},
                     {"LISTS", ManLists()},
                     {"OUTPUT_TYPES", Joined(OutputTypeNames(), ", ")},
                     {"STORED_NAMES", names + "."}});
  return WriteFile(output, text) ? 0 : 1;
}

int WriteCompletion(const std::string& templatePath, const std::string& output) {
  std::string text;
  if (!ReadTemplate(templatePath, text)) return 1;
  // The option words, each once; the values by what the shell offers for them.
  std::vector<std::string> all;
  std::map<ValueCompletion, std::vector<std::string>> byWords;
  std::vector<std::string> values;
  std::string choiceCases;
  auto addWord = [&all](const std::string& word) {
    if (std::find(all.begin(), all.end(), word) == all.end()) all.push_back(word);
  };
  for (const BatchOption& o : BatchOptionTable()) {
    std::vector<std::string> names;
    if (o.shortName != nullptr) names.push_back(o.shortName);
    names.push_back(o.name);
    const std::string pattern = Joined(names, "|");
    if (o.value == OptionValue::Fixed) {
      // Only as NAME=WORD: the word is offered after the '=', never as a word of its own.
      addWord(std::string(o.name) + "=" + o.valueName);
      choiceCases += "        " + pattern + ") $split && choices='" + o.valueName + "' ;;\n";
      continue;
    }
    for (const std::string& n : names) addWord(n);
    if (o.value == OptionValue::None) continue;
    const std::vector<std::string> choices = OptionChoices(o);
    if (!choices.empty())
      choiceCases += "        " + pattern + ") choices='" + Joined(choices, " ") + "' ;;\n";
    else if (o.words == ValueCompletion::EffectTopics)
      choiceCases += "        " + pattern + ") choices='effects " + Joined(EffectNames(), " ") +
                     "' ;;\n";
    else
      byWords[o.words].push_back(pattern);
    values.push_back(pattern);
  }
  // A case pattern for the options whose values offer `words`.
  auto patterns = [&byWords](ValueCompletion words) {
    const std::vector<std::string>& list = byWords[words];
    return list.empty() ? std::string("--no-such-option") : Joined(list, "|");
  };
  std::vector<std::string> effects;
  std::string keyCases, valueCases;
  for (const EffectInfo& e : EffectTable()) {
    effects.push_back(std::string(e.name) + (e.params.empty() ? "" : ":"));
    if (e.params.empty()) continue;
    std::vector<std::string> keys;
    for (const EffectParam& p : e.params) {
      keys.push_back(p.key);
      std::string words = ValueWords(p);
      if (!words.empty())
        valueCases += "            " + Lower(e.name) + ":" + p.key + ") choices='" + words + "' ;;\n";
    }
    keyCases += "            " + Lower(e.name) + ") choices='" + Joined(keys, " ") + "' ;;\n";
  }
  text = Fill(text, {{"OPTIONS", Joined(all, " ")},
                     {"FILE_OPTIONS", patterns(ValueCompletion::Files)},
                     {"TYPE_OPTIONS", patterns(ValueCompletion::OutputTypes)},
                     {"EFFECT_OPTIONS", patterns(ValueCompletion::Effect)},
                     {"STORED_NAME_OPTIONS", patterns(ValueCompletion::StoredNames)},
                     {"VALUE_OPTIONS", Joined(values, "|")},
                     {"CHOICE_CASES", choiceCases},
                     {"OUTPUT_TYPES", Joined(OutputTypeNames(), " ")},
                     {"EFFECTS", Joined(effects, " ")},
                     {"EFFECT_KEY_CASES", keyCases},
                     {"KEY_VALUE_CASES", valueCases},
                     {"STORED_NAMES", Joined(StoredValueNames(), " ")}});
  return WriteFile(output, text) ? 0 : 1;
}

// A C++ string literal of the text.
std::string Literal(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The texts the window shows from the tables (effect captions and dialog titles, labels, group
// captions, list items), each once, in table order, marked for lupdate in the context the
// window translates them in. Output type names and items without a letter ("4:2:0") are no
// words to translate.
std::string TableTexts() {
  std::vector<std::string> texts;
  auto add = [&](const char* text) {
    if (text == nullptr) return;
    const std::string t = text;
    if (std::none_of(t.begin(), t.end(), [](unsigned char c) { return std::isalpha(c); })) return;
    if (std::find(texts.begin(), texts.end(), t) == texts.end()) texts.push_back(t);
  };
  auto addParams = [&](const std::vector<EffectParam>& params) {
    for (const EffectParam& p : params) {
      add(p.label);
      add(p.group);
      if (p.choices != nullptr && p.kind != ParamKind::OutputType)
        for (const std::string& item : *p.choices) add(item.c_str());
    }
  };
  for (const EffectInfo& e : EffectTable()) {
    add(e.caption);
    add(e.dialogCaption);
    addParams(e.params);
  }
  addParams(GeneralSettingTable());
  std::string out =
      "// Written by `tessaly-docgen trtexts` from convert/effect_table.cpp; do not edit (run\n"
      "// scripts/update-translations.sh). Never compiled: it hands Qt's lupdate the texts the\n"
      "// window shows from the engine's tables, which it translates in the context EffectTable.\n"
      "#pragma once\n\n#include <QtGlobal>\n\n"
      "[[maybe_unused]] static const char* const kEffectTableTexts[] = {\n";
  for (const std::string& t : texts)
    out += "    QT_TRANSLATE_NOOP(\"EffectTable\", " + Literal(t) + "),\n";
  return out + "};\n";
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 4 && args[0] == "manpage") return WriteManPage(args[1], args[2], args[3]);
  if (args.size() == 3 && args[0] == "completion") return WriteCompletion(args[1], args[2]);
  if (args.size() == 1 && args[0] == "extensions") {
    for (const std::string& e : FolderExtensions()) std::printf("%s\n", e.c_str());
    return 0;
  }
  if (args.size() == 1 && args[0] == "trtexts") {
    std::fputs(TableTexts().c_str(), stdout);
    return 0;
  }
  std::fprintf(stderr,
               "usage: tessaly-docgen manpage TEMPLATE OUTPUT VERSION\n"
               "       tessaly-docgen completion TEMPLATE OUTPUT\n"
               "       tessaly-docgen extensions\n"
               "       tessaly-docgen trtexts\n");
  return 2;
}
