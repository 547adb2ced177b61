#include "cli/batch_options.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <filesystem>
#include <map>
#include <set>

#include "convert/effect_table.h"
#include "convert/param_text.h"
#include "convert/input_scan.h"
#include "convert/pre_save.h"
#include "convert/memory_budget.h"
#include "convert/output_rules.h"
#include "convert/settings_file.h"
#include "convert/stored_defaults.h"
#include "image/format_table.h"
#include "image/image_file.h"
#include "platform/registry_store.h"
#include "platform/text_compare.h"

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower((unsigned char)c));
  return s;
}
std::string Upper(std::string s) {
  for (char& c : s) c = char(std::toupper((unsigned char)c));
  return s;
}
// The words with one blank between each two: "BMP GIF JPG".
std::string SpaceSeparated(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& w : words) text += (text.empty() ? "" : " ") + w;
  return text;
}

// Splits at unescaped `separator`s, keeping escapes for later.
std::vector<std::string> SplitEscaped(const std::string& text, char separator, size_t maxParts) {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\\' && i + 1 < text.size()) {
      parts.back() += c;
      parts.back() += text[++i];
    } else if (c == separator && parts.size() < maxParts) {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

bool Unescape(const std::string& text, std::string& out, std::string& error) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '\\') {
      out += c;
      continue;
    }
    if (i + 1 >= text.size()) {
      error = "a lone '\\' at the end of '" + text + "'";
      return false;
    }
    char e = text[++i];
    if (e == ',' || e == ':' || e == '=' || e == '\\') out += e;
    else if (e == 'n') out += '\r';  // Add Text separates lines with carriage returns
    else {
      error = std::string("unknown escape '\\") + e + "' in '" + text + "'";
      return false;
    }
  }
  return true;
}

bool ApplyEffectOption(ConversionSettings& s, const std::string& option, std::string& error) {
  std::vector<std::string> head = SplitEscaped(option, ':', 2);
  std::string name;
  if (!Unescape(head[0], name, error)) {
    error = "--effect: " + error;
    return false;
  }
  const EffectInfo* effect = FindEffect(name);
  if (effect == nullptr) {
    error = "--effect: unknown effect '" + name + "' (see --help for the list)";
    return false;
  }
  if (head.size() > 1 && !head[1].empty()) {
    for (const std::string& item : SplitEscaped(head[1], ',', SIZE_MAX)) {
      std::vector<std::string> kv = SplitEscaped(item, '=', 2);
      std::string key, value;
      if (kv.size() != 2) {
        error = "--effect " + std::string(effect->name) + ": '" + item + "' is not KEY=VALUE";
        return false;
      }
      if (!Unescape(kv[0], key, error) || !Unescape(kv[1], value, error)) {
        error = "--effect " + std::string(effect->name) + ": " + error;
        return false;
      }
      const EffectParam* param = FindParam(effect->params, key);
      if (param == nullptr) {
        std::string keys;
        for (const EffectParam& p : effect->params)
          keys += (keys.empty() ? "" : ", ") + std::string(p.key);
        error = "--effect " + std::string(effect->name) + ": unknown key '" + key + "'" +
                (keys.empty() ? " (it takes none)" : " (keys: " + keys + ")");
        return false;
      }
      std::string why;
      if (!ParseParamValue(*param, s, value, why)) {
        error = "--effect " + name + ":" + item + ": " + why;
        return false;
      }
    }
  }
  // Ranges that depend on another key, once every key of the option is read.
  std::string why;
  if (!CheckDependentRanges(effect->params, s, false, why)) {
    error = "--effect " + option + ": " + why;
    return false;
  }
  EnableEffectNext(s, effect->kind);
  return true;
}

bool ParseCount(const std::string& option, const std::string& text, int minimum, int& value,
                std::string& error) {
  if (!ParseWholeNumber(text, value) || value < minimum) {
    error = option + ": '" + text + "' is not a whole number of at least " +
            std::to_string(minimum);
    return false;
  }
  return true;
}

// An option that sets one value of the Settings page, read and checked as its table row says.
bool SetGeneral(const std::string& option, const char* key, const std::string& text,
                ConversionSettings& s, std::string& error) {
  const EffectParam* param = FindParam(GeneralSettingTable(), key);
  if (param != nullptr && ParseParamValueAs(*param, option, s, text, error)) return true;
  error += ", not '" + text + "'";
  return false;
}

bool PickFromList(const std::string& option, const std::string& text,
                  const std::vector<std::string>& names, int& value, std::string& error) {
  for (size_t i = 0; i < names.size(); ++i)
    if (Lower(text) == names[i]) {
      value = int(i);
      return true;
    }
  std::string list;
  for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
  error = option + ": '" + text + "' is not one of " + list;
  return false;
}

// The words a codec option takes on the command line, joined by `separator`.
std::string ChoiceWords(int format, const char* separator) {
  std::string words;
  for (const std::string& n : CodecChoiceNames(format)) words += (words.empty() ? "" : separator) + n;
  return words;
}

// The output types that carry transparency, as "GIF, ICO, PNG".
std::string TransparentTypes() {
  std::string types;
  for (const std::string& n : OutputTypeNames())
    if (OutputTypeCarriesTransparency(n)) types += (types.empty() ? "" : ", ") + n;
  return types;
}

// The output types whose files use the quality: "J2K, JP2, ..., TIF with jpeg compression and
// WEBP with lossy compression", from the format table.
std::string QualityTypes() {
  std::vector<std::string> types;
  for (const std::string& n : OutputTypeNames()) {
    const int format = FormatFromOutputType(n);
    const std::vector<std::string> choices = CodecChoiceNames(format);
    if (choices.empty()) {
      if (UsesQuality(format, -1)) types.push_back(n);
      continue;
    }
    for (size_t i = 0; i < choices.size(); ++i)
      if (UsesQuality(format, int(i))) types.push_back(n + " with " + choices[i] + " compression");
  }
  std::string text;
  for (size_t i = 0; i < types.size(); ++i)
    text += (i == 0 ? "" : i + 1 == types.size() ? " and " : ", ") + types[i];
  return text;
}

// The words --join takes, in join type order.
const std::vector<std::string>& JoinWords() {
  static const std::vector<std::string> words = {"none", "horizontal", "vertical", "gif"};
  return words;
}

// Why an enabling rule of the Settings page leaves a value unused, as a warning says it: "with
// --join (-o names the output file)", "without --join horizontal or vertical", "with --inline",
// "while LoopForever is 1", "for JPG output (only GIF, ICO, PNG and joins carry it)".
std::string UnusedBecause(const EnabledWhen& rule, const std::map<std::string, std::string>& given,
                          const ConversionSettings& s) {
  const std::vector<EffectParam>& table = GeneralSettingTable();
  if (rule.holds != nullptr) {
    // A test over the whole record: the output types and the joins it passes for.
    ConversionSettings probe = s;
    std::vector<std::string> passing;
    for (const std::string& type : OutputTypeNames()) {
      probe.JoinType = JoinKind::None;
      probe.OutputType = type;
      if (rule.holds(probe)) passing.push_back(type);
    }
    probe.JoinType = JoinKind::Horizontal;
    std::string only;
    for (size_t i = 0; i < passing.size(); ++i) only += (i == 0 ? "" : ", ") + passing[i];
    if (rule.holds(probe)) only += " and joins";
    return "for " + s.OutputType + " output (only " + only + " carry it)";
  }
  if (SameText(rule.key, "jointype")) {
    if (rule.values == 1u << int(JoinKind::None)) return "with --join (-o names the output file)";
    if ((rule.values & 1u << int(JoinKind::None)) != 0) {
      const int join = int(s.JoinType);
      return "with --join " + (join >= 0 && join < int(JoinWords().size())
                                   ? JoinWords()[size_t(join)]
                                   : std::to_string(join));
    }
    std::string words;
    for (size_t v = 0; v < JoinWords().size(); ++v)
      if ((rule.values >> v & 1u) != 0) words += (words.empty() ? "" : " or ") + JoinWords()[v];
    return "without --join " + words;
  }
  // Another value: the option that set it, or its stored name and value.
  const EffectParam* on = FindParam(table, rule.key);
  auto it = given.find(rule.key);
  if (it != given.end() && it->second.rfind("--set ", 0) != 0) return "with " + it->second;
  return std::string("while ") + (on != nullptr ? on->storedName : rule.key) + " is " +
         (on != nullptr ? ValueText(*on, s) : "");
}

// Warnings for values given on the command line that the run does not use. `given` holds the
// option as the user wrote it ("--quality", "--set ImageQuality") by the Settings page key it
// sets. A value warned about once is not warned about again for another reason.
void WarnUnusedValues(const std::map<std::string, std::string>& given,
                      const ConversionSettings& s, const std::string& outputPath,
                      std::vector<std::string>& warnings) {
  std::set<std::string> warned;
  auto warn = [&](const std::string& key, const std::string& why) {
    auto it = given.find(key);
    if (it != given.end() && warned.insert(key).second)
      warnings.push_back(it->second + " is ignored " + why);
  };
  // Values of the window that the command line gives otherwise.
  warn("outputdirectory", "(-o gives the output folder or file)");
  warn("includesubfolders", "(-r takes the sub-folders of the folders given)");

  // The codec options, by the format the output file is written in.
  int format;
  std::string type;  // as the messages name it
  if (s.JoinType == JoinKind::None) {
    format = FormatFromOutputType(s.OutputType);
    type = s.OutputType;
  } else if (s.JoinType == JoinKind::GifAnimation) {
    format = ImageFormat::Gif;
    type = "GIF";
  } else {
    format = FormatFromExtension(outputPath);
    const size_t dot = outputPath.find_last_of('.');
    type = Upper(dot == std::string::npos ? "" : outputPath.substr(dot + 1));
  }
  if (format != ImageFormat::AutoDetect) {  // else the output name is refused later
    const int choice = CodecChoiceSetting(s, format);
    if (!UsesQuality(format, choice)) {
      // The choice the save uses: a stored index out of range means the first.
      const CodecChoice* used = FindCodecChoice(format, choice);
      const FormatRow* row = FindFormat(format);
      std::string shown = type + " output";
      if (used != nullptr && row != nullptr && row->quality)
        shown += std::string(" with ") + used->name + " compression";
      warn("imagequality", "for " + shown + " (only " + QualityTypes() + " use it)");
    }
    const struct {
      const char* key;
      int format;
    } codecOptions[] = {{"gifcompression", ImageFormat::Gif},
                        {"tifcompression", ImageFormat::Tif},
                        {"webplossless", ImageFormat::Webp}};
    for (const auto& o : codecOptions)
      if (format != o.format)
        warn(o.key, "for " + type + " output (only " + FindFormat(o.format)->outputTypes[0] +
                        std::string(" files use it)"));
  }

  // The Settings page's rules: a value whose control the window disables for this run.
  const std::vector<EffectParam>& table = GeneralSettingTable();
  for (const EffectParam& p : table) {
    if (p.readWhileDisabled || given.count(p.key) == 0) continue;
    if (const EnabledWhen* rule = FailingRule(table, p, s))
      warn(p.key, UnusedBecause(*rule, given, s));
  }
}

// The TIFF compression of tessaly-batch: the factory FAX3 would make every photo a fax.
constexpr const char* kBatchTifCompression = "lzw";

// Options that take a value.
const std::vector<std::string>& ValueOptions() {
  static const std::vector<std::string> names = {
      "-t", "--type", "-o", "--output", "--join", "--per-row", "--gif-delay", "--gif-loops",
      "--when-exists", "--quality", "--gif-compression", "--tif-compression", "--transparent",
      "--frame", "--effect", "--settings", "--set", "-j", "--jobs", "--files-from", "--suffix",
      "--save-settings", "--memory-limit"};
  return names;
}

// --files-from: the paths of a list file ("-" for standard input), one a line, or separated by
// NUL characters as find -print0 writes them. Empty entries are skipped. A line list that holds
// a NUL is refused: it is a NUL-separated list read without --null, and cutting names at the
// NUL would quietly drop files.
bool ReadFileList(const std::string& path, bool nulSeparated, std::vector<std::string>& paths,
                  std::string& error) {
  const bool fromStdin = path == "-";
  const std::string shown = fromStdin ? "standard input" : path;
  std::FILE* file = fromStdin ? stdin : std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = "--files-from: " + shown + ": " + std::strerror(errno);
    return false;
  }
  std::string text;
  char buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  const bool failed = std::ferror(file) != 0;
  const int readErrno = errno;
  if (!fromStdin) std::fclose(file);
  if (failed) {
    error = "--files-from: " + shown + ": " + std::strerror(readErrno);
    return false;
  }
  const char separator = nulSeparated ? '\0' : '\n';
  if (!nulSeparated && text.find('\0') != std::string::npos) {
    error = "--files-from: " + shown +
            " holds NUL characters; give --null for a NUL-separated list (find -print0)";
    return false;
  }
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    if (end > start) paths.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return true;
}

// The command-line choices that a stored-defaults file cannot hold, as "--when-exists skip,
// --suffix"; "" when there are none.
std::string UnstoredChoices(const ConversionSettings& s) {
  std::string list;
  auto add = [&list](const char* option) { list += (list.empty() ? "" : ", ") + std::string(option); };
  if (s.SkipExisting) add("--when-exists skip");
  if (s.CopyFolderStructure && s.CopyStructureRelative) add("--copy-folder-structure=relative");
  if (!s.OutputSuffix.empty()) add("--suffix");
  if (s.FrameToRead != 0) add("--frame");
  if (s.AutoOrient) add("--auto-orient");
  if (!s.KeepMetadata) add("--strip");
  if (s.ExactDecode) add("--exact");
  return list;
}

bool TakesValue(const std::string& option) {
  const auto& names = ValueOptions();
  return std::find(names.begin(), names.end(), option) != names.end();
}

}  // namespace

namespace {

constexpr size_t kHelpWidth = 80;
constexpr size_t kOptionColumn = 27;  // where an option's description starts
constexpr size_t kKeyColumn = 22;     // where an effect key's description starts

// `head` followed by `text`, the words wrapped at kHelpWidth and every further line indented by
// `hang`. A head too long for the column gets a line of its own.
std::string Wrapped(const std::string& head, const std::string& text, size_t hang) {
  std::string out, line = head;
  if (!line.empty() && line.size() + 1 > hang) {
    out = line + "\n";
    line.clear();
  }
  line.resize(hang, ' ');
  bool lineHasWords = false;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(at, end - at);
    at = end + 1;
    if (word.empty()) continue;
    if (lineHasWords && line.size() + 1 + word.size() > kHelpWidth) {
      out += line + "\n";
      line = std::string(hang, ' ');
      lineHasWords = false;
    }
    line += (lineHasWords ? " " : "") + word;
    lineHasWords = true;
  }
  return out + line + "\n";
}

// One option of the usage text: "  -t, --type TYPE" and its description.
std::string Option(const std::string& names, const std::string& text) {
  return Wrapped("  " + names, text, kOptionColumn);
}

// A list of words wrapped at kHelpWidth below a two-blank indent.
std::string WordList(const std::vector<std::string>& words) {
  return Wrapped("", SpaceSeparated(words), 2);
}

const EffectParam& General(const char* key) { return *FindParam(GeneralSettingTable(), key); }

// The effect a --help topic names: its name (AddText) or its caption (Add Text), any case.
const EffectInfo* FindEffectTopic(const std::string& topic) {
  auto compact = [](const std::string& text) {
    std::string out;
    for (char c : text)
      if (c != ' ' && c != '*') out += char(std::tolower((unsigned char)c));
    return out;
  };
  for (const EffectInfo& e : EffectTable())
    if (compact(topic) == compact(e.name) || compact(topic) == compact(e.caption)) return &e;
  return nullptr;
}

constexpr const char* kEffectSyntax =
    "NAME and KEYs in any case; numbers decimal; flags 0, 1, true or false; colours RRGGBB; "
    "in a VALUE \\, \\: \\= \\\\ stand for the character and \\n for a line break. Effects run "
    "in the order of their --effect options; keys not given keep their defaults.";

// One effect: what it does, how it is given, and each key with its meaning, range, unit and
// default.
std::string OneEffectText(const EffectInfo& e) {
  std::string u = Wrapped(std::string(e.name) + ":", e.about != nullptr ? e.about : "",
                          std::string(e.name).size() + 2);
  if (e.params.empty()) return u + "  --effect " + e.name + " (no keys)\n";
  u += "  --effect " + std::string(e.name) + "[:KEY=VALUE,...] with these keys:\n";
  for (const EffectParam& p : e.params) {
    u += Wrapped("  " + std::string(p.key), p.about != nullptr ? p.about : "", kKeyColumn);
    u += Wrapped("", RangeAndDefaultText(p), kKeyColumn);
  }
  return u;
}

}  // namespace

bool ParseBatchOptions(int argc, char** argv, BatchOptions& o, std::string& error) {
  o = BatchOptions();
  o.settings = FactorySettings();
  {
    const std::vector<std::string> tif = CodecChoiceNames(ImageFormat::Tif);
    o.settings.TifCompression =
        int(std::find(tif.begin(), tif.end(), kBatchTifCompression) - tif.begin());
  }

  // Split into (option, value) pairs and inputs first, so that --settings can come first.
  struct Item {
    std::string option, value;
    bool hasValue = false;  // given as --option=VALUE
  };
  std::vector<Item> items;
  bool endOfOptions = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (endOfOptions || arg.empty() || arg[0] != '-' || arg == "-") {
      o.inputs.push_back(arg);
      continue;
    }
    if (arg == "--") {
      endOfOptions = true;
      continue;
    }
    std::string option = arg, value;
    bool hasValue = false;
    if (arg.compare(0, 2, "--") == 0) {
      size_t eq = arg.find('=');
      if (eq != std::string::npos) {
        option = arg.substr(0, eq);
        value = arg.substr(eq + 1);
        hasValue = true;
      }
    } else if (arg.size() > 2) {
      // -tPNG, -j4, or bundled flags such as -ryq.
      std::string first = arg.substr(0, 2);
      if (TakesValue(first)) {
        option = first;
        value = arg.substr(2);
        hasValue = true;
      } else {
        for (size_t k = 1; k < arg.size(); ++k) {
          std::string flag = std::string("-") + arg[k];
          if (TakesValue(flag)) {
            error = flag + " needs a value and cannot be bundled in '" + arg + "'";
            return false;
          }
          items.push_back({flag, ""});
        }
        continue;
      }
    }
    // --help takes an optional topic: the word after it, unless that is an option.
    const bool isHelp = option == "-h" || option == "--help";
    if (isHelp && !hasValue && i + 1 < argc && argv[i + 1][0] != '-' && argv[i + 1][0] != 0) {
      value = argv[++i];
    } else if (isHelp) {
    } else if (TakesValue(option)) {
      if (!hasValue) {
        if (i + 1 >= argc) {
          error = option + " needs a value";
          return false;
        }
        value = argv[++i];
      }
    } else if (hasValue && option != "--copy-folder-structure") {
      error = option + " takes no value";
      return false;
    }
    items.push_back({option, value, hasValue});
  }

  auto hasOption = [&items](const char* option) {
    return std::any_of(items.begin(), items.end(),
                       [option](const Item& it) { return it.option == option; });
  };
  // The window's stored defaults, then the stored-defaults files in the order given.
  if (hasOption("--use-defaults")) {
    std::string note, why;
    if (!LoadWindowDefaults(o.settings, note, why)) {
      error = "--use-defaults: " + why;
      return false;
    }
    if (!note.empty()) o.notes.push_back("--use-defaults: " + note);
  }
  for (const Item& it : items) {
    if (it.option != "--settings") continue;
    std::string warning, why;
    const bool loaded = LoadSettingsFile(it.value, o.settings, warning, why);
    if (!warning.empty()) o.warnings.push_back("--settings: " + warning);
    if (!loaded) {
      error = "--settings: " + why;
      return false;
    }
  }
  // The stored output type and join type are the starting point; -t and --join override.
  // The Settings page values given by an option or by --set, by their table key, as given.
  std::map<std::string, std::string> given;
  const bool nulSeparated = hasOption("--null");
  ConversionSettings& s = o.settings;
  for (const Item& it : items) {
    const std::string& opt = it.option;
    const std::string& v = it.value;
    if (opt == "--settings" || opt == "--use-defaults") continue;
    if (opt == "-t" || opt == "--type") {
      const int index = OutputTypeIndexOfWord(v);
      if (index < 0) {
        error = opt + ": unknown output type '" + v + "' (one of " +
                SpaceSeparated(OutputTypeNames()) + ")";
        return false;
      }
      s.OutputType = OutputTypeNames()[size_t(index)];
      given["outputtype"] = opt;
    } else if (opt == "-o" || opt == "--output") {
      if (v.empty()) {
        error = opt + " needs a path";
        return false;
      }
      o.outputPath = v;
    } else if (opt == "-r" || opt == "--recursive") {
      o.recursive = true;
    } else if (opt == "--join") {
      int join;
      if (!PickFromList(opt, v, JoinWords(), join, error))
        return false;
      s.JoinType = JoinKind(join);
    } else if (opt == "--per-row") {
      if (!SetGeneral(opt, "imagesperrow", v, s, error)) return false;
      s.Inline = false;
      given["imagesperrow"] = opt;
    } else if (opt == "--inline") {
      s.Inline = true;
      given["inline"] = opt;
    } else if (opt == "--gif-delay") {
      if (!SetGeneral(opt, "gifframetime", v, s, error)) return false;
      given["gifframetime"] = opt;
    } else if (opt == "--gif-loops") {
      if (!SetGeneral(opt, "gifloops", v, s, error)) return false;
      s.LoopForever = s.GifLoops == 0;
      // --gif-loops 0 asks for an animation that loops for ever.
      given[s.LoopForever ? "loopforever" : "gifloops"] = opt;
    } else if (opt == "--suffix") {
      // Part of a file name: a separator would move the output to another folder.
      if (v.find('/') != std::string::npos) {
        error = "--suffix must not contain '/', not '" + v + "'";
        return false;
      }
      s.OutputSuffix = v;
    } else if (opt == "--copy-folder-structure") {
      // Bare: the window's rule (the whole folder path); =relative: the folders below the input
      // folder named.
      if (it.hasValue && v != "relative") {
        error = "--copy-folder-structure takes no value or =relative, not '" + v + "'";
        return false;
      }
      s.CopyFolderStructure = true;
      s.CopyStructureRelative = it.hasValue;
      given["copyfolderstructure"] = opt;
    } else if (opt == "--save-settings") {
      if (v.empty()) {
        error = "--save-settings needs a file name";
        return false;
      }
      o.saveSettingsPath = v;
    } else if (opt == "--when-exists") {
      int policy;
      if (!PickFromList(opt, v, {"prompt", "overwrite", "number", "skip"}, policy, error))
        return false;
      s.SkipExisting = policy == 3;
      if (policy < 3) s.WhenEncounterName = SameNamePolicy(policy);
    } else if (opt == "--quality") {
      if (!SetGeneral(opt, "imagequality", v, s, error)) return false;
      given["imagequality"] = opt;
    } else if (opt == "--gif-compression") {
      if (!PickFromList(opt, v, CodecChoiceNames(ImageFormat::Gif), s.GifCompression, error))
        return false;
      given["gifcompression"] = opt;
    } else if (opt == "--tif-compression") {
      if (!PickFromList(opt, v, CodecChoiceNames(ImageFormat::Tif), s.TifCompression, error))
        return false;
      given["tifcompression"] = opt;
    } else if (opt == "--transparent") {
      if (!ParseColourText(v, s.TransColor)) {
        error = opt + ": '" + v + "' is not a colour RRGGBB";
        return false;
      }
      s.UseTrans = true;
      given["usetrans"] = opt;
    } else if (opt == "--frame") {
      if (!ParseCount(opt, v, 0, s.FrameToRead, error)) return false;
    } else if (opt == "--webp-lossless") {
      s.WebpLossless = true;
      given["webplossless"] = opt;
    } else if (opt == "--auto-orient") {
      s.AutoOrient = true;
    } else if (opt == "--strip") {
      s.KeepMetadata = false;
    } else if (opt == "--exact") {
      s.ExactDecode = true;
    } else if (opt == "--effect") {
      if (!ApplyEffectOption(s, v, error)) return false;
    } else if (opt == "--set") {
      size_t eq = v.find('=');
      if (eq == std::string::npos || eq == 0) {
        error = "--set: '" + v + "' is not NAME=VALUE";
        return false;
      }
      const std::string name = v.substr(0, eq);
      if (!SetStoredValue(s, name, v.substr(eq + 1), error)) return false;
      // A Settings page value set this way is warned about as its option is.
      for (const EffectParam& p : GeneralSettingTable())
        if (SameText(p.storedName, name)) given[p.key] = "--set " + std::string(p.storedName);
    } else if (opt == "--files-from") {
      if (!ReadFileList(v, nulSeparated, o.inputs, error)) return false;
    } else if (opt == "--null") {
      if (!hasOption("--files-from")) {
        error = "--null applies only to a --files-from list";
        return false;
      }
    } else if (opt == "-j" || opt == "--jobs") {
      if (!ParseCount(opt, v, 1, o.jobs, error)) return false;
    } else if (opt == "--memory-limit") {
      if (!ParseMemorySize(v, o.memoryLimit)) {
        error = opt + ": '" + v +
                "' is not a size above 0 (bytes, or a number with K, M or G: 512M, 2G)";
        return false;
      }
    } else if (opt == "-y" || opt == "--yes") {
      o.yesToAll = true;
    } else if (opt == "-q" || opt == "--quiet") {
      o.quiet = true;
    } else if (opt == "--verbose") {
      o.verbose = true;
    } else if (opt == "--strict") {
      o.strict = true;
    } else if (opt == "--dry-run") {
      o.dryRun = true;
    } else if (opt == "-h" || opt == "--help") {
      o.help = true;
      o.helpTopic = v;
    } else if (opt == "--version") {
      o.version = true;
    } else {
      error = "unknown option '" + opt + "'";
      return false;
    }
  }
  if (o.help && !o.helpTopic.empty() && EffectHelpText(o.helpTopic).empty()) {
    error = "--help: unknown effect '" + o.helpTopic + "' (effects, or one of " +
            SpaceSeparated(EffectNames()) + ")";
    return false;
  }
  if (o.help || o.version) return true;

  // An empty --files-from list is a batch with nothing to do (as when find finds nothing, or
  // a share of a list split between machines is empty), not a usage error.
  const bool listGiven = hasOption("--files-from");
  o.saveOnly = !o.saveSettingsPath.empty() && o.inputs.empty() && !listGiven;
  // Without -o a job set up in the window runs where the window would write it: the output
  // folder (or a join's file) of --use-defaults, --settings or --set OutputDirectory.
  const bool outputGiven = !o.outputPath.empty();
  if (!outputGiven && !o.saveOnly && !s.OutputDirectory.empty()) {
    o.outputPath = s.OutputDirectory;
    given.erase("outputdirectory");
    o.outputFromSettings = true;
  }
  if (o.outputPath.empty() && !o.saveOnly) {
    error = "-o/--output is required (the output folder, or with --join the output file)";
    return false;
  }
  if (o.inputs.empty() && !listGiven && !o.saveOnly) {
    error = "no input files or folders given";
    return false;
  }
  // While joining the window has no output type selected either.
  s.OutputType = RunOutputType(s.JoinType, s.OutputType);
  if (!o.saveSettingsPath.empty()) {
    o.savedSettings = s;
    if (!o.outputPath.empty()) {
      std::error_code ec;
      std::filesystem::path absolute = std::filesystem::absolute(o.outputPath, ec);
      std::string folder = ec ? o.outputPath : absolute.lexically_normal().string();
      if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
      o.savedSettings.OutputDirectory = folder;
    }
    const std::string unstored = UnstoredChoices(s);
    if (!unstored.empty())
      o.notes.push_back("--save-settings: " + o.saveSettingsPath + " does not hold " + unstored +
                        " (the window has no such settings)");
  }
  WarnUnusedValues(given, s, o.outputPath, o.warnings);
  // Transparency is written only for the types that carry it, and for joins.
  if (!TransparencyApplies(s)) s.UseTrans = false;
  if (s.JoinType != JoinKind::None && !s.OutputSuffix.empty())
    o.warnings.push_back("--suffix is ignored with --join (-o names the output file)");
  return true;
}

std::string VersionText() { return std::string("tessaly-batch ") + TESSALY_VERSION; }


std::string OptionsHelpText() {
  const ConversionSettings factory = FactorySettings();
  std::string u;
  u += "Output:\n";
  u += Option("-t, --type TYPE", "output type: " + SpaceSeparated(OutputTypeNames()) +
                                     " (any case, JPEG and TIFF too; default BMP)");
  u += Option("-o, --output PATH",
              "the output folder (created when missing); with --join the output file, whose "
              "extension gives the format; required unless the stored settings "
              "(--use-defaults, --settings) hold one");
  u += Option("--suffix TEXT", "add TEXT to every output's base name (photo-web.jpg)");
  u += Option("--copy-folder-structure",
              "recreate the input folders below the output folder (the whole folder path, as "
              "the window does)");
  u += Option("--copy-folder-structure=relative",
              "recreate only the folders below each INPUT folder (out/a/b/x.png for "
              "tree/a/b/x.jpg); files given by themselves go straight into the output folder");
  u += Option("--when-exists prompt|overwrite|number|skip",
              "what to do when an output file exists (default prompt; skip resumes a run that "
              "was stopped)");
  u += "Input:\n";
  u += Option("-r, --recursive", "folders given as INPUT also contribute their sub-folders");
  u += Option("--files-from FILE",
              "also convert the files and folders listed in FILE, one a line (- for standard "
              "input); they follow the INPUTs given");
  u += Option("--null",
              "the --files-from list is separated by NUL characters, as find -print0 writes it");
  u += Option("--frame N", "read frame or page N (from 0) of GIF, ICO and TIFF inputs");
  u += Option("--auto-orient",
              "turn photographs upright from their EXIF orientation (the written orientation "
              "tag then says 1)");
  u += Option("--exact",
              "decode every picture whole; otherwise a JPEG or WebP that the first resize or "
              "thumbnail shrinks is decoded at 1/2, 1/4 or 1/8 of its size, at least twice "
              "the target (faster, pixels within a small difference)");
  u += "Joining and animation:\n";
  u += Option("--join none|horizontal|vertical|gif",
              "join all images into one picture (side by side or one above the other) or into "
              "one animated GIF");
  u += Option("--per-row N",
              "images per row (or column) of a horizontal or vertical join; turns --inline off");
  u += Option("--inline", "join into one single row or column (default)");
  u += Option("--gif-delay N", "animation frame delay in hundredths of a second, " +
                                   AcceptedText(General("gifframetime")) + " (default " +
                                   ValueText(General("gifframetime"), factory) + ")");
  u += Option("--gif-loops N", "times the animation plays, " +
                                   AcceptedText(General("gifloops")) + "; 0 for ever (default)");
  u += "Format options:\n";
  u += Option("--quality N", "quality, " + AcceptedText(General("imagequality")) + " (default " +
                                 ValueText(General("imagequality"), factory) + "), for " +
                                 QualityTypes());
  u += Option("--gif-compression " + ChoiceWords(ImageFormat::Gif, "|"),
              "compression of GIF files (default " +
                  CodecChoiceNames(ImageFormat::Gif)[size_t(factory.GifCompression)] + ")");
  u += Option("--tif-compression " + ChoiceWords(ImageFormat::Tif, "|"),
              std::string("compression of TIF files (default ") + kBatchTifCompression + ")");
  u += Option("--webp-lossless", "write WebP files lossless (otherwise lossy at --quality)");
  u += Option("--transparent RRGGBB",
              "make that colour transparent (" + TransparentTypes() + " output and joins)");
  u += Option("--strip",
              "write no metadata; otherwise the EXIF, ICC profile and XMP of JPEG, PNG, TIFF, "
              "WebP and HEIF inputs go into JPEG, PNG, TIFF and WebP outputs (never into a "
              "join)");
  u += "Effects and settings:\n";
  u += Option("--effect NAME[:KEY=VALUE,...]",
              "enable an effect and put it next in the chain (see Effects below)");
  u += Option("--use-defaults", "start from the window's stored defaults");
  u += Option("--settings FILE", "start from a stored-defaults file (registry export format)");
  u += Option("--save-settings FILE",
              "after all options, write the settings as a stored-defaults file (as the "
              "window's Save Defaults does), then convert; with no INPUT only save");
  u += Option("--set NAME=VALUE", "set one stored-defaults value by its name (see below)");
  u += "Running:\n";
  u += Option("-j, --jobs N", "files converted at once (default: number of cores; at most 256)");
  u += Option("--memory-limit SIZE",
              "memory the decoded pictures in work may take at once (default: half of the "
              "machine's): bytes, or with K, M or G for 1024, 1024^2 or 1024^3 (512M, 2G); a "
              "larger picture is worked on alone");
  u += Option("-y, --yes", "answer Yes to All to every question");
  u += Option("-q, --quiet",
              "only errors and warnings: no progress line, no start, finish or skipped lines, "
              "no summary");
  u += Option("--verbose", "print INPUT -> OUTPUT on standard output for each file written");
  u += Option("--dry-run", "print what --verbose prints, without writing anything or asking");
  u += Option("--strict",
              "a warning (such as a damaged input read in part) makes the exit status 1; the "
              "files are still written");
  u += "Information:\n";
  u += Option("-h, --help [EFFECT]",
              "this text; with an effect's name its keys, with 'effects' every effect's");
  u += Option("--version", "the version");
  return u;
}

std::string EffectHelpText(const std::string& topic) {
  if (SameText(topic, "effects")) {
    std::string u = "Effects, given as --effect NAME[:KEY=VALUE,...]:\n" +
                    Wrapped("", kEffectSyntax, 2);
    for (const EffectInfo& e : EffectTable()) u += "\n" + OneEffectText(e);
    return u;
  }
  const EffectInfo* effect = FindEffectTopic(topic);
  if (effect == nullptr) return "";
  return OneEffectText(*effect) + "\n" + Wrapped("", kEffectSyntax, 2);
}

std::string UsageText() {
  std::string u;
  u += "Usage: tessaly-batch [OPTIONS] INPUT...\n";
  u += Wrapped("",
               "Converts image files (or every image file of the folders given) into one output "
               "type, through an optional chain of effects; or joins them into one picture or "
               "one animated GIF.",
               0);
  u += "\n" + OptionsHelpText() + "\n";
  u += Wrapped("",
               "The settings start from the factory defaults (TIFF compression " +
                   std::string(kBatchTifCompression) +
                   "), then the window's stored defaults with --use-defaults, then each "
                   "--settings FILE, then the other options in the order given.",
               0);
  u += "\n";
  u += "Effects (tessaly-batch --help NAME describes one, --help effects all):\n";
  u += WordList(EffectNames());
  u += "\nStored-defaults names for --set:\n";
  u += WordList(StoredValueNames());
  u += "\n";
  u += Wrapped("",
               "Questions are asked on a terminal (y / c / a); otherwise a load error goes on "
               "and an existing output file stops the run unless --when-exists or -y decides.",
               0);
  u += Wrapped("",
               "Exit status: 0 all converted (or skipped), 1 some file failed to load or save "
               "(or, with --strict, there was a warning), 2 bad usage or settings (nothing "
               "written), 3 the run was stopped (declined, cancelled). A damaged input that its "
               "reader recovers from in part is converted with a warning.",
               0);
  return u;
}
