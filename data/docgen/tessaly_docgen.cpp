// tessaly-docgen: writes the manual page and the bash completion of tessaly-batch at build time,
// from the same tables and usage text that tessaly-batch --help prints, so that neither can
// drift from the program they ship with.
//
//   tessaly-docgen manpage TEMPLATE OUTPUT VERSION
//   tessaly-docgen completion TEMPLATE OUTPUT
//   tessaly-docgen extensions      (every extension Tessaly reads, one a line, for the checks
//                                   that the menu entry's MIME types cover them)
//
// A template holds the hand-written prose; the @NAME@ places in it are filled from the tables.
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

namespace {

// One option as the usage text lists it: "-t, --type TYPE   output type: ...".
struct OptionDoc {
  std::vector<std::string> names;    // "-t", "--type"
  std::string value;                 // "TYPE", "none|horizontal|vertical|gif", or empty
  std::vector<std::string> choices;  // the words of a value "a|b|c"
  std::string description;
  std::string group;  // the heading it stands under: "Output", "Input", ...
};

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower((unsigned char)c));
  return s;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

std::vector<std::string> Split(const std::string& s, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(s);
  while (std::getline(in, part, separator))
    if (!part.empty()) parts.push_back(part);
  return parts;
}

// The options of the usage text, in their groups: a group heading ("Output:") stands at the
// start of its line; an option line starts with two blanks and a dash, and its description
// follows after a run of two or more blanks, or on the indented lines below it.
std::vector<OptionDoc> ParseUsageOptions(const std::string& text) {
  std::vector<OptionDoc> options;
  std::istringstream in(text);
  std::string line, group;
  while (std::getline(in, line)) {
    if (Trim(line).empty()) continue;
    if (line[0] != ' ') {
      group = Trim(line);
      if (!group.empty() && group.back() == ':') group.pop_back();
      continue;
    }
    if (line.compare(0, 3, "  -") == 0) {
      OptionDoc o;
      o.group = group;
      std::string head = line.substr(2), text;
      size_t gap = head.find("  ");
      if (gap != std::string::npos) {
        text = Trim(head.substr(gap));
        head = head.substr(0, gap);
      }
      for (std::string token : Split(head, ' ')) {
        if (!token.empty() && token.back() == ',') token.pop_back();
        if (token.empty()) continue;
        if (token[0] == '-') {
          size_t cut = token.find_first_of("[=");
          o.names.push_back(token.substr(0, cut));
        } else if (o.value.empty()) {
          o.value = token;
        }
      }
      if (o.value.find('|') != std::string::npos) o.choices = Split(o.value, '|');
      o.description = text;
      options.push_back(o);
    } else if (!options.empty()) {
      std::string& d = options.back().description;
      d += (d.empty() ? "" : " ") + Trim(line);
    }
  }
  return options;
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

std::string ManOptions(const std::vector<OptionDoc>& options) {
  std::string out;
  std::string group;
  for (const OptionDoc& o : options) {
    if (o.group != group) {
      group = o.group;
      out += ".SS " + Roff(group) + "\n";
    }
    out += ".TP\n";
    for (size_t i = 0; i < o.names.size(); ++i) out += (i ? ", " : "") + RoffWord(o.names[i], "B");
    if (!o.value.empty()) out += " " + RoffWord(o.value, "I");
    out += "\n" + Roff(o.description) + "\n";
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

// The template and the options of the usage text; false with a message when either is missing.
bool ReadInputs(const std::string& templatePath, std::string& text,
                std::vector<OptionDoc>& options) {
  if (!ReadFile(templatePath, text)) {
    std::fprintf(stderr, "tessaly-docgen: %s: cannot read\n", templatePath.c_str());
    return false;
  }
  options = ParseUsageOptions(OptionsHelpText());
  if (options.empty()) {
    std::fprintf(stderr, "tessaly-docgen: found no options in the usage text\n");
    return false;
  }
  return true;
}

int WriteManPage(const std::string& templatePath, const std::string& output,
                 const std::string& version) {
  std::string text;
  std::vector<OptionDoc> options;
  if (!ReadInputs(templatePath, text, options)) return 1;
  std::string names;
  for (const std::string& n : StoredValueNames()) names += (names.empty() ? "" : ",\n") + n;
  text = Fill(text, {{"VERSION", version},
                     {"OPTIONS", ManOptions(options)},
                     {"EFFECTS", ManEffects()},
                     {"LISTS", ManLists()},
                     {"OUTPUT_TYPES", Joined(OutputTypeNames(), ", ")},
                     {"STORED_NAMES", names + "."}});
  return WriteFile(output, text) ? 0 : 1;
}

int WriteCompletion(const std::string& templatePath, const std::string& output) {
  std::string text;
  std::vector<OptionDoc> options;
  if (!ReadInputs(templatePath, text, options)) return 1;
  std::vector<std::string> all, files, values;
  std::string choiceCases;
  for (const OptionDoc& o : options) {
    for (const std::string& n : o.names) all.push_back(n);
    if (o.value.empty()) continue;
    std::string pattern = Joined(o.names, "|");
    if (!o.choices.empty())
      choiceCases += "        " + pattern + ") choices='" + Joined(o.choices, " ") + "' ;;\n";
    else if (o.value == "[EFFECT]")  // --help's topic
      choiceCases += "        " + pattern + ") choices='effects " + Joined(EffectNames(), " ") +
                     "' ;;\n";
    else if (o.value == "PATH" || o.value == "FILE" || o.value == "DIR")
      files.push_back(pattern);
    values.push_back(pattern);
  }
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
                     {"FILE_OPTIONS", files.empty() ? "--no-such-option" : Joined(files, "|")},
                     {"VALUE_OPTIONS", Joined(values, "|")},
                     {"CHOICE_CASES", choiceCases},
                     {"OUTPUT_TYPES", Joined(OutputTypeNames(), " ")},
                     {"EFFECTS", Joined(effects, " ")},
                     {"EFFECT_KEY_CASES", keyCases},
                     {"KEY_VALUE_CASES", valueCases},
                     {"STORED_NAMES", Joined(StoredValueNames(), " ")}});
  return WriteFile(output, text) ? 0 : 1;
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
  std::fprintf(stderr,
               "usage: tessaly-docgen manpage TEMPLATE OUTPUT VERSION\n"
               "       tessaly-docgen completion TEMPLATE OUTPUT\n"
               "       tessaly-docgen extensions\n");
  return 2;
}
