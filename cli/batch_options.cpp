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
#include "convert/input_headers.h"
#include "convert/param_text.h"
#include "convert/input_scan.h"
#include "convert/pre_save.h"
#include "convert/memory_budget.h"
#include "convert/name_template.h"
#include "convert/output_rules.h"
#include "convert/presets.h"
#include "convert/settings_file.h"
#include "convert/stored_defaults.h"
#include "image/format_table.h"
#include "image/image_file.h"
#include "image/metadata_fields.h"
#include "platform/registry_store.h"
#include "platform/translate.h"
#include "platform/text_compare.h"

namespace {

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
    error = FormatText(_("--effect: unknown effect '%s' (see --help for the list)"),
                       name.c_str());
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
  error = FormatText(_("%1$s: '%2$s' is not one of %3$s"), option.c_str(), text.c_str(),
                     list.c_str());
  return false;
}

// Choices as an option's value shows them: "none|horizontal|vertical|gif".
std::string ChoiceText(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& w : words) text += (text.empty() ? "" : "|") + w;
  return text;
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

// The types whose files hold frames or pages, as "GIF, ICO, PNG, TIF and WEBP".
std::string FrameTypes() {
  std::vector<std::string> types;
  for (const FormatRow& row : FormatRows())
    if (row.frames && row.outputTypes[0] != nullptr) types.push_back(row.outputTypes[0]);
  std::string text;
  for (size_t i = 0; i < types.size(); ++i)
    text += (i == 0 ? "" : i + 1 == types.size() ? " and " : ", ") + types[i];
  return text;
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
    format = OutputFormatFromExtension(outputPath);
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
    for (const EncoderSetting& o : EncoderSettings())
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
  if (s.SplitFrames) add("--split-frames");
  return list;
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

// A parse in progress: the record the options fill, and what later options and the warnings
// need to know about the ones given.
struct OptionParse {
  BatchOptions& o;
  ConversionSettings& s;
  const BatchOption* row = nullptr;  // the option being applied
  std::string written = "";          // as given: "-t", "--type"
  bool listGiven = false;            // a --files-from option is given
  bool nulSeparated = false;         // --null is given
  bool windowDefaultsRead = false;
  // The Settings page values given by an option or by --set, by their table key, as given.
  std::map<std::string, std::string> given = {};
};

namespace {

// The value as the index of one of the option's choices, in any case.
bool PickChoice(const OptionParse& p, const std::string& text, int& value, std::string& error) {
  return PickFromList(p.written, text, OptionChoices(*p.row), value, error);
}

// The value of an option that sets one Settings page value, read as the row of its key says.
bool SetGeneralValue(OptionParse& p, const std::string& text, std::string& error) {
  return SetGeneral(p.written, p.row->settingKey, text, p.s, error);
}

// The value of an option that switches one Settings page value on.
bool SetGeneralFlag(OptionParse& p, const std::string&, std::string& error) {
  return SetGeneral(p.written, p.row->settingKey, "1", p.s, error);
}

bool SetMetadata(OptionParse& p, MetadataKeep keep) {
  p.s.Metadata = int(keep);
  return true;
}

// A size as --max-size takes it: bytes, or a number with K (1024 bytes) or M; the bytes as
// text, or false for anything else.
bool SizeInBytes(const std::string& text, std::string& bytes) {
  if (text.empty()) return false;
  uint64_t unit = 1;
  std::string digits = text;
  const char last = char(std::toupper(static_cast<unsigned char>(text.back())));
  if (last == 'K' || last == 'M') {
    unit = last == 'K' ? 1024 : 1024 * 1024;
    digits.pop_back();
  }
  if (digits.empty() || digits.size() > 10 ||
      digits.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const uint64_t value = std::stoull(digits) * unit;
  if (value > uint64_t(INT32_MAX)) return false;
  bytes = std::to_string(value);
  return true;
}

std::vector<BatchOption> MakeOptionTable() {
  const ConversionSettings factory = FactorySettings();
  using P = OptionParse;
  using S = const std::string;
  return {
      // Output
      {.group = "Output",
       .shortName = "-t",
       .name = "--type",
       .value = OptionValue::Required,
       .valueName = "TYPE",
       .words = ValueCompletion::OutputTypes,
       .help = "output type: " + SpaceSeparated(OutputTypeNames()) +
               " (any case, JPEG and TIFF too; default BMP)",
       .settingKey = "outputtype",
       .apply = [](P& p, S& v, std::string& error) {
         const int index = OutputTypeIndexOfWord(v);
         if (index < 0) {
           error = p.written + ": unknown output type '" + v + "' (one of " +
                   SpaceSeparated(OutputTypeNames()) + ")";
           return false;
         }
         p.s.OutputType = OutputTypeNames()[size_t(index)];
         return true;
       }},
      {.group = "Output",
       .shortName = "-o",
       .name = "--output",
       .value = OptionValue::Required,
       .valueName = "PATH",
       .words = ValueCompletion::Files,
       .help = "the output folder (created when missing); with --join the output file, whose "
               "extension gives the format; required unless the stored settings "
               "(--use-defaults, --settings) hold one",
       .apply = [](P& p, S& v, std::string& error) {
         if (v.empty()) {
           error = p.written + " needs a path";
           return false;
         }
         if (v == "-") {
           error = p.written + " -: pictures cannot go to standard output; give a folder (or " +
                   "with --join a file), ./- for one named '-'";
           return false;
         }
         p.o.outputPath = v;
         return true;
       }},
      {.group = "Output",
       .name = "--suffix",
       .value = OptionValue::Required,
       .valueName = "TEXT",
       .help = "add TEXT to every output's base name (photo-web.jpg)",
       .apply = [](P& p, S& v, std::string& error) {
         // Part of a file name: a separator would move the output to another folder.
         if (v.find('/') != std::string::npos) {
           error = "--suffix must not contain '/', not '" + v + "'";
           return false;
         }
         p.s.OutputSuffix = v;
         return true;
       }},
      // Bare: the window's rule (the whole folder path); =relative: the folders below the
      // input folder named.
      {.group = "Output",
       .name = "--copy-folder-structure",
       .help = "recreate the input folders below the output folder (the whole folder path, as "
               "the window does)",
       .settingKey = "copyfolderstructure",
       .apply = [](P& p, S&, std::string&) {
         p.s.CopyFolderStructure = true;
         p.s.CopyStructureRelative = false;
         return true;
       }},
      {.group = "Output",
       .name = "--copy-folder-structure",
       .value = OptionValue::Fixed,
       .valueName = "relative",
       .help = "recreate only the folders below each INPUT folder (out/a/b/x.png for "
               "tree/a/b/x.jpg); files given by themselves go straight into the output folder",
       .settingKey = "copyfolderstructure",
       .apply = [](P& p, S&, std::string&) {
         p.s.CopyFolderStructure = true;
         p.s.CopyStructureRelative = true;
         return true;
       }},
      {.group = "Output",
       .name = "--base-dir",
       .value = OptionValue::Required,
       .valueName = "DIR",
       .words = ValueCompletion::Files,
       .help = "with --copy-folder-structure=relative, the folder below which the folders of "
               "files given by themselves or listed by --files-from are recreated "
               "(/srv/scans/a/x.tif goes to OUT/a/ with --base-dir /srv/scans)",
       .apply = [](P& p, S& v, std::string& error) {
         struct stat st;
         if (v.empty() || stat(v.c_str(), &st) != 0) {
           error = p.written + " " + v + ": " + std::strerror(v.empty() ? ENOENT : errno);
           return false;
         }
         if (!S_ISDIR(st.st_mode)) {
           error = p.written + " " + v + ": " + std::strerror(ENOTDIR);
           return false;
         }
         p.o.baseDir = v;
         return true;
       }},
      {.group = "Output",
       .name = "--when-exists",
       .value = OptionValue::Required,
       .valueName = "prompt|overwrite|number|skip",
       .help = "what to do when an output file exists (default prompt; skip resumes a run that "
               "was stopped)",
       .apply = [](P& p, S& v, std::string& error) {
         int policy;
         if (!PickChoice(p, v, policy, error)) return false;
         p.s.SkipExisting = policy == 3;
         if (policy < 3) p.s.WhenEncounterName = SameNamePolicy(policy);
         return true;
       }},
      {.group = "Output",
       .name = "--keep-dates",
       .help = "give each output its input's modification and access time (a join or an "
               "animation: the newest input's); stored as KeepDates",
       .settingKey = "keepdates",
       .apply = [](P& p, S&, std::string&) { return p.s.KeepDates = true; }},
      {.group = "Output",
       .name = "--colour",
       .value = OptionValue::Required,
       .valueName = "keep|srgb",
       .help = "keep: the pixels and the embedded colour profile as they are (default); srgb: "
               "the pixels converted from the embedded profile to sRGB (relative colorimetric "
               "with black point compensation), then the sRGB profile written, or none for "
               "JPEG, PNG, WebP, GIF, AVIF and JPEG XL; stored as Colour",
       .settingKey = "colour",
       .apply = SetGeneralValue},
      {.group = "Output",
       .name = "--color",
       .value = OptionValue::Required,
       .valueName = "keep|srgb",
       .help = "the same as --colour",
       .settingKey = "colour",
       .apply = SetGeneralValue},
      {.group = "Output",
       .name = "--name",
       .value = OptionValue::Required,
       .valueName = "TEMPLATE",
       .help = "each output's base name from a template: {name} {ext} {folder} {type} {n} "
               "(padded: {n:03}) {date} {date:FORMAT} (EXIF date taken, else the file's "
               "modification time) {width} {height} (the output's), :lower or :upper on a text "
               "token, {{ and }} for braces ('{date:%Y-%m-%d}_{n:03}'); stored as NameTemplate",
       .settingKey = "nametemplate",
       .apply = [](P& p, S& v, std::string& error) {
         const std::string fault = NameTemplateFault(v);
         if (!fault.empty()) {
           error = p.written + ": " + fault;
           return false;
         }
         p.s.NameTemplate = v;
         return true;
       }},
      {.group = "Output",
       .name = "--counter-start",
       .value = OptionValue::Required,
       .valueName = "N",
       .help = "the number {n} gives the first file (default 1); stored as CounterStart",
       .settingKey = "counterstart",
       .apply = SetGeneralValue},
      {.group = "Output",
       .name = "--counter-step",
       .value = OptionValue::Required,
       .valueName = "N",
       .help = "what {n} adds from one file to the next, in the run's order (default 1); "
               "stored as CounterStep",
       .settingKey = "counterstep",
       .apply = SetGeneralValue},
      {.group = "Output",
       .name = "--next-to-input",
       .help = "write each output into its input's own folder (no -o needed); an output that "
               "would replace an input is skipped with a warning, whatever --when-exists says; "
               "stored as NextToInput",
       .settingKey = "nexttoinput",
       .apply = SetGeneralFlag},
      // Input
      {.group = "Input",
       .shortName = "-r",
       .name = "--recursive",
       .help = "folders given as INPUT also contribute their sub-folders",
       .apply = [](P& p, S&, std::string&) { return p.o.recursive = true; }},
      {.group = "Input",
       .name = "--files-from",
       .value = OptionValue::Required,
       .valueName = "FILE",
       .words = ValueCompletion::Files,
       .help = "also convert the files and folders listed in FILE, one a line (- for standard "
               "input); they follow the INPUTs given",
       .apply = [](P& p, S& v, std::string& error) {
         return ReadFileList(v, p.nulSeparated, p.o.inputs, error);
       }},
      {.group = "Input",
       .name = "--null",
       .help = "the --files-from list is separated by NUL characters, as find -print0 writes it",
       .apply = [](P& p, S&, std::string& error) {
         if (p.listGiven) return true;
         error = "--null applies only to a --files-from list";
         return false;
       }},
      {.group = "Input",
       .name = "--frame",
       .value = OptionValue::Required,
       .valueName = "N",
       .help = "read frame or page N (from 0) of " + FrameTypes() + " inputs",
       .apply = [](P& p, S& v, std::string& error) {
         return ParseCount(p.written, v, 0, p.s.FrameToRead, error);
       }},
      {.group = "Input",
       .name = "--watch",
       .help = "watch the INPUT folders and convert each picture that arrives in them (once "
               "closed after writing, or moved in) until a stop signal; outputs already there "
               "are skipped unless --when-exists says otherwise, and the run's own outputs are "
               "never converted",
       .apply = [](P& p, S&, std::string&) { return p.o.watch = true; }},
      {.group = "Input",
       .name = "--frames",
       .value = OptionValue::Required,
       .valueName = "all|first|N",
       .help = "the frames or pages written where the output type holds several (GIF, PNG, WEBP, "
               "TIF): all (default), the first, or the first N; other types take the first",
       .settingKey = "keepframes",
       .apply = [](P& p, S& v, std::string& error) {
         if (SameText(v, "all")) return SetGeneralValue(p, "0", error);
         if (SameText(v, "first")) return SetGeneralValue(p, "1", error);
         if (!v.empty() && v.size() <= 9 && v.find_first_not_of("0123456789") == std::string::npos &&
             std::stoi(v) >= 1)
           return SetGeneralValue(p, v, error);
         error = p.written + ": '" + v + "' is not all, first or a number of frames from 1";
         return false;
       }},
      {.group = "Input",
       .name = "--split-frames",
       .help = "write each frame or page of an input as a file of its own, numbered from 1 "
               "with a -N suffix (anim-1.png, anim-2.png, ...)",
       .apply = [](P& p, S&, std::string&) { return p.s.SplitFrames = true; }},
      {.group = "Input",
       .name = "--auto-orient",
       .help = "turn photographs upright from their EXIF orientation (stored as AutoOrient; "
               "the written orientation tag then says 1)",
       .apply = [](P& p, S&, std::string&) { return p.s.AutoOrient = true; }},
      {.group = "Input",
       .name = "--exact",
       .help = "decode every picture whole (stored as ExactDecode); otherwise a JPEG or WebP "
               "that the first resize or thumbnail shrinks is decoded at 1/2, 1/4 or 1/8 of "
               "its size, at least three times the target (faster, pixels within a small "
               "difference)",
       .apply = [](P& p, S&, std::string&) { return p.s.ExactDecode = true; }},
      // Joining and animation
      {.group = "Joining and animation",
       .name = "--join",
       .value = OptionValue::Required,
       .valueName = ChoiceText(JoinWords()),
       .help = "join all images into one picture (side by side or one above the other) or into "
               "one animated GIF",
       .apply = [](P& p, S& v, std::string& error) {
         int join;
         if (!PickChoice(p, v, join, error)) return false;
         p.s.JoinType = JoinKind(join);
         return true;
       }},
      {.group = "Joining and animation",
       .name = "--per-row",
       .value = OptionValue::Required,
       .valueName = "N",
       .help = "images per row (or column) of a horizontal or vertical join; turns --inline off",
       .settingKey = "imagesperrow",
       .apply = [](P& p, S& v, std::string& error) {
         if (!SetGeneralValue(p, v, error)) return false;
         p.s.Inline = false;
         return true;
       }},
      {.group = "Joining and animation",
       .name = "--inline",
       .help = "join into one single row or column (default)",
       .settingKey = "inline",
       .apply = [](P& p, S&, std::string&) { return p.s.Inline = true; }},
      {.group = "Joining and animation",
       .name = "--join-order",
       .value = OptionValue::Required,
       .valueName = "top-down|bottom-up",
       .help = "how a grid join fills its rows or columns: from the top left (default) or from "
               "the bottom, as earlier versions did",
       .settingKey = "joinorder",
       .apply = [](P& p, S& v, std::string& error) {
         if (SameText(v, "top-down") || SameText(v, "bottom-up")) {
           p.s.JoinOrder = SameText(v, "bottom-up") ? 1 : 0;
           return true;
         }
         error = p.written + ": '" + v + "' is not top-down or bottom-up";
         return false;
       }},
      {.group = "Joining and animation",
       .name = "--background",
       .value = OptionValue::Required,
       .valueName = "RRGGBB",
       .help = "the colour of a join's empty cells and of transparent parts where the output "
               "has no transparency (default FFFFFF)",
       .settingKey = "backgroundcolor",
       .apply = [](P& p, S& v, std::string& error) {
         if (!ParseColourText(v, p.s.BackgroundColor)) {
           error = p.written + ": '" + v + "' is not a colour RRGGBB";
           return false;
         }
         return true;
       }},
      {.group = "Joining and animation",
       .name = "--gif-delay",
       .value = OptionValue::Required,
       .valueName = "N",
       .help = "animation frame delay in hundredths of a second, " +
               AcceptedText(General("gifframetime")) + " (default " +
               ValueText(General("gifframetime"), factory) + ")",
       .settingKey = "gifframetime",
       .apply = SetGeneralValue},
      {.group = "Joining and animation",
       .name = "--gif-loops",
       .value = OptionValue::Required,
       .valueName = "N",
       .help = "times the animation plays, " + AcceptedText(General("gifloops")) +
               "; 0 for ever (default)",
       .settingKey = "gifloops",
       .apply = [](P& p, S& v, std::string& error) {
         if (!SetGeneralValue(p, v, error)) return false;
         p.s.LoopForever = p.s.GifLoops == 0;
         // --gif-loops 0 asks for an animation that loops for ever.
         if (p.s.LoopForever) {
           p.given.erase("gifloops");
           p.given["loopforever"] = p.written;
         }
         return true;
       }},
      // Format options
      {.group = "Format options",
       .name = "--quality",
       .value = OptionValue::Required,
       .valueName = "N",
       .help = "quality, " + AcceptedText(General("imagequality")) + " (default " +
               ValueText(General("imagequality"), factory) + "), for " + QualityTypes(),
       .settingKey = "imagequality",
       .apply = SetGeneralValue},
      {.group = "Format options",
       .name = "--gif-compression",
       .value = OptionValue::Required,
       .valueName = ChoiceWords(ImageFormat::Gif, "|"),
       .help = "compression of GIF files (default " +
               CodecChoiceNames(ImageFormat::Gif)[size_t(factory.GifCompression)] + ")",
       .settingKey = "gifcompression",
       .apply = [](P& p, S& v, std::string& error) {
         return PickChoice(p, v, p.s.GifCompression, error);
       }},
      {.group = "Format options",
       .name = "--tif-compression",
       .value = OptionValue::Required,
       .valueName = ChoiceWords(ImageFormat::Tif, "|"),
       .help = std::string("compression of TIF files (default ") + kBatchTifCompression + ")",
       .settingKey = "tifcompression",
       .apply = [](P& p, S& v, std::string& error) {
         return PickChoice(p, v, p.s.TifCompression, error);
       }},
      {.group = "Format options",
       .name = "--webp-lossless",
       .help = "write WebP files lossless (otherwise lossy at --quality)",
       .settingKey = "webplossless",
       .apply = [](P& p, S&, std::string&) { return p.s.WebpLossless = true; }},
      {.group = "Format options",
       .name = "--jpeg-progressive",
       .help = "write JPEG files as progressive scans",
       .settingKey = "jpegprogressive",
       .apply = SetGeneralFlag},
      {.group = "Format options",
       .name = "--jpeg-optimize",
       .help = "write JPEG files with Huffman tables fitted to the picture (smaller, same pixels)",
       .settingKey = "jpegoptimize",
       .apply = SetGeneralFlag},
      {.group = "Format options",
       .name = "--jpeg-subsampling",
       .value = OptionValue::Required,
       .valueName = "420|422|444",
       .help = "colour resolution of JPEG files: 420 half across and down (default), 422 half "
               "across, 444 full",
       .settingKey = "jpegsubsampling",
       .apply = SetGeneralValue},
      {.group = "Format options",
       .name = "--png-level",
       .value = OptionValue::Required,
       .valueName = "N",
       .help = "zlib level of PNG files, " + AcceptedText(General("pnglevel")) + " (default " +
               ValueText(General("pnglevel"), factory) + ")",
       .settingKey = "pnglevel",
       .apply = SetGeneralValue},
      {.group = "Format options",
       .name = "--png-palette",
       .help = "write a PNG of at most 256 colours with a palette, its colours kept",
       .settingKey = "pngpalette",
       .apply = SetGeneralFlag},
      {.group = "Format options",
       .name = "--webp-method",
       .value = OptionValue::Required,
       .valueName = "N",
       .help = "WebP encoder effort, 0 fastest to 6 smallest (default " +
               ValueText(General("webpmethod"), factory) + ")",
       .settingKey = "webpmethod",
       .apply = SetGeneralValue},
      {.group = "Format options",
       .name = "--webp-near-lossless",
       .value = OptionValue::Required,
       .valueName = "N",
       .help = "with --webp-lossless: " + AcceptedText(General("webpnearlossless")) +
               " (default " + ValueText(General("webpnearlossless"), factory) +
               "); 100 exact, lower values let colours move",
       .settingKey = "webpnearlossless",
       .apply = SetGeneralValue},
      {.group = "Format options",
       .name = "--avif-speed",
       .value = OptionValue::Required,
       .valueName = "N",
       .help = "AVIF encoder speed, 0 slowest to 9 fastest (default " +
               ValueText(General("avifspeed"), factory) + ")",
       .settingKey = "avifspeed",
       .apply = SetGeneralValue},
      {.group = "Format options",
       .name = "--avif-chroma",
       .value = OptionValue::Required,
       .valueName = "420|422|444",
       .help = "colour resolution of AVIF files (default 420)",
       .settingKey = "avifchroma",
       .apply = SetGeneralValue},
      {.group = "Format options",
       .name = "--avif-depth",
       .value = OptionValue::Required,
       .valueName = "8|10",
       .help = "bits per channel of AVIF files (default 8)",
       .settingKey = "avifdepth",
       .apply = SetGeneralValue},
      {.group = "Format options",
       .name = "--avif-lossless",
       .help = "write AVIF files lossless (otherwise lossy at --quality)",
       .settingKey = "aviflossless",
       .apply = SetGeneralFlag},
      {.group = "Format options",
       .name = "--heic-speed",
       .value = OptionValue::Required,
       .valueName = "N",
       .help = "HEIC encoder speed, 0 slowest to 9 fastest (default " +
               ValueText(General("heicspeed"), factory) + ")",
       .settingKey = "heicspeed",
       .apply = SetGeneralValue},
      {.group = "Format options",
       .name = "--heic-chroma",
       .value = OptionValue::Required,
       .valueName = "420|422|444",
       .help = "colour resolution of HEIC files (default 420)",
       .settingKey = "heicchroma",
       .apply = SetGeneralValue},
      {.group = "Format options",
       .name = "--heic-depth",
       .value = OptionValue::Required,
       .valueName = "8|10",
       .help = "bits per channel of HEIC files (default 8)",
       .settingKey = "heicdepth",
       .apply = SetGeneralValue},
      {.group = "Format options",
       .name = "--jxl-effort",
       .value = OptionValue::Required,
       .valueName = "N",
       .help = "JPEG XL encoder effort, 1 fastest to 9 smallest (default " +
               ValueText(General("jxleffort"), factory) + ")",
       .settingKey = "jxleffort",
       .apply = SetGeneralValue},
      {.group = "Format options",
       .name = "--jxl-lossless",
       .help = "write JPEG XL files lossless (otherwise lossy at --quality); a JPEG input that no "
               "effect changes is recompressed, and djxl gives it back bit for bit",
       .settingKey = "jxllossless",
       .apply = SetGeneralFlag},
      {.group = "Format options",
       .name = "--max-size",
       .value = OptionValue::Required,
       .valueName = "SIZE",
       .help = "the largest output file wanted, in bytes or with K or M (200K): the highest "
               "quality whose file fits is found, for JPG, WEBP, AVIF, HEIC and JXL output",
       .settingKey = "maxsize",
       .apply = [](P& p, S& v, std::string& error) {
         std::string bytes;
         if (!SizeInBytes(v, bytes)) {
           error = p.written + ": '" + v + "' is not a size (200K, 1M, 50000)";
           return false;
         }
         return SetGeneralValue(p, bytes, error);
       }},
      {.group = "Format options",
       .name = "--raw-preview",
       .help = "read camera RAW inputs through the preview picture the camera stored (fast); "
               "otherwise the sensor data is developed",
       .settingKey = "rawpreview",
       .apply = SetGeneralFlag},
      {.group = "Format options",
       .name = "--transparent",
       .value = OptionValue::Required,
       .valueName = "RRGGBB",
       .help = "make that colour transparent (" + TransparentTypes() + " output and joins)",
       .settingKey = "usetrans",
       .apply = [](P& p, S& v, std::string& error) {
         if (!ParseColourText(v, p.s.TransColor)) {
           error = p.written + ": '" + v + "' is not a colour RRGGBB";
           return false;
         }
         return p.s.UseTrans = true;
       }},
      {.group = "Format options",
       .name = "--strip",
       .help = "write no metadata (stored as Metadata); otherwise the EXIF, ICC profile and XMP "
               "of JPEG, PNG, TIFF, WebP, HEIF, JPEG XL and camera RAW inputs go into JPEG, PNG, "
               "TIFF, WebP, HEIC, AVIF and JPEG XL outputs (never into a join); a picture "
               "whose orientation tag goes is turned upright first",
       .settingKey = "metadata",
       .apply = [](P& p, S&, std::string&) { return SetMetadata(p, MetadataKeep::None); }},
      {.group = "Format options",
       .name = "--strip",
       .value = OptionValue::Fixed,
       .valueName = "all",
       .help = "the same as --strip",
       .settingKey = "metadata",
       .apply = [](P& p, S&, std::string&) { return SetMetadata(p, MetadataKeep::None); }},
      {.group = "Format options",
       .name = "--strip",
       .value = OptionValue::Fixed,
       .valueName = "location",
       .help = "keep the metadata but where the picture was taken and the serial numbers of "
               "what took it: the GPS position, XMP place names, body and lens serial numbers "
               "and the maker's note",
       .settingKey = "metadata",
       .apply = [](P& p, S&, std::string&) { return SetMetadata(p, MetadataKeep::NoLocation); }},
      {.group = "Format options",
       .name = "--strip",
       .value = OptionValue::Fixed,
       .valueName = "private",
       .help = "keep only what the picture needs: its colour profile, artist and copyright "
               "(the picture is turned upright first)",
       .settingKey = "metadata",
       .apply = [](P& p, S&, std::string&) { return SetMetadata(p, MetadataKeep::Essentials); }},
      // Effects and settings
      {.group = "Effects and settings",
       .name = "--effect",
       .value = OptionValue::Required,
       .valueName = "NAME[:KEY=VALUE,...]",
       .words = ValueCompletion::Effect,
       .help = "enable an effect and put it next in the chain (see Effects below)",
       .apply = [](P& p, S& v, std::string& error) { return ApplyEffectOption(p.s, v, error); }},
      {.group = "Effects and settings",
       .name = "--use-defaults",
       .help = "start from the window's stored defaults",
       .pass = OptionPass::WindowDefaults,
       .apply = [](P& p, S&, std::string& error) {
         if (p.windowDefaultsRead) return true;
         p.windowDefaultsRead = true;
         std::string note, why;
         if (!LoadWindowDefaults(p.s, note, why)) {
           error = "--use-defaults: " + why;
           return false;
         }
         if (!note.empty()) p.o.notes.push_back("--use-defaults: " + note);
         return true;
       }},
      {.group = "Effects and settings",
       .name = "--preset",
       .value = OptionValue::Required,
       .valueName = "NAME",
       .help = "start from a named preset (after --use-defaults, before --settings and the "
               "other options); --list-presets lists them",
       .pass = OptionPass::Preset,
       .apply = [](P& p, S& v, std::string& error) {
         if (!LoadPreset(v, p.s, error)) {
           error = "--preset: " + error;
           return false;
         }
         return true;
       }},
      {.group = "Effects and settings",
       .name = "--list-presets",
       .help = "list the presets (name, shipped or user, file) and stop",
       .apply = [](P& p, S&, std::string&) { return p.o.listPresets = true; }},
      {.group = "Effects and settings",
       .name = "--save-preset",
       .value = OptionValue::Required,
       .valueName = "NAME",
       .help = "after all options, write the settings as the user's preset NAME (as "
               "--save-settings writes a file), then convert; with no INPUT only save",
       .apply = [](P& p, S& v, std::string& error) {
         if (!ValidPresetName(v, error)) {
           error = "--save-preset: " + error;
           return false;
         }
         p.o.savePresetName = v;
         return true;
       }},
      {.group = "Effects and settings",
       .name = "--settings",
       .value = OptionValue::Required,
       .valueName = "FILE",
       .words = ValueCompletion::Files,
       .help = "start from a stored-defaults file (registry export format)",
       .pass = OptionPass::SettingsFiles,
       .apply = [](P& p, S& v, std::string& error) {
         std::string warning, why;
         const bool loaded = LoadSettingsFile(v, p.s, warning, why);
         if (!warning.empty()) p.o.warnings.push_back("--settings: " + warning);
         if (!loaded) error = "--settings: " + why;
         return loaded;
       }},
      {.group = "Effects and settings",
       .name = "--save-settings",
       .value = OptionValue::Required,
       .valueName = "FILE",
       .words = ValueCompletion::Files,
       .help = "after all options, write the settings as a stored-defaults file (as the "
               "window's Save Defaults does), then convert; with no INPUT only save",
       .apply = [](P& p, S& v, std::string& error) {
         if (v.empty()) {
           error = "--save-settings needs a file name";
           return false;
         }
         p.o.saveSettingsPath = v;
         return true;
       }},
      {.group = "Effects and settings",
       .name = "--set",
       .value = OptionValue::Required,
       .valueName = "NAME=VALUE",
       .words = ValueCompletion::StoredNames,
       .help = "set one stored-defaults value by its name (see below)",
       .apply = [](P& p, S& v, std::string& error) {
         const size_t eq = v.find('=');
         if (eq == std::string::npos || eq == 0) {
           error = "--set: '" + v + "' is not NAME=VALUE";
           return false;
         }
         const std::string name = v.substr(0, eq);
         if (!SetStoredValue(p.s, name, v.substr(eq + 1), error)) return false;
         // A Settings page value set this way is warned about as its option is.
         for (const EffectParam& param : GeneralSettingTable())
           if (SameText(param.storedName, name))
             p.given[param.key] = "--set " + std::string(param.storedName);
         return true;
       }},
      // Running
      {.group = "Running",
       .shortName = "-j",
       .name = "--jobs",
       .value = OptionValue::Required,
       .valueName = "N",
       .help = "files converted at once (default: number of cores; at most 256)",
       .apply = [](P& p, S& v, std::string& error) {
         return ParseCount(p.written, v, 1, p.o.jobs, error);
       }},
      {.group = "Running",
       .name = "--memory-limit",
       .value = OptionValue::Required,
       .valueName = "SIZE",
       .help = "memory the decoded pictures in work may take at once (default: half of the "
               "machine's): bytes, or with K, M or G for 1024, 1024^2 or 1024^3 (512M, 2G); a "
               "larger picture is worked on alone",
       .apply = [](P& p, S& v, std::string& error) {
         if (ParseMemorySize(v, p.o.memoryLimit)) return true;
         error = p.written + ": '" + v +
                 "' is not a size above 0 (bytes, or a number with K, M or G: 512M, 2G)";
         return false;
       }},
      {.group = "Running",
       .shortName = "-y",
       .name = "--yes",
       .help = "answer Yes to All to every question",
       .apply = [](P& p, S&, std::string&) { return p.o.yesToAll = true; }},
      {.group = "Running",
       .shortName = "-q",
       .name = "--quiet",
       .help = "only errors and warnings: no progress line, no start, finish or skipped lines, "
               "no summary",
       .apply = [](P& p, S&, std::string&) { return p.o.quiet = true; }},
      {.group = "Running",
       .name = "--verbose",
       .help = "print INPUT -> OUTPUT on standard output for each file written",
       .apply = [](P& p, S&, std::string&) { return p.o.verbose = true; }},
      {.group = "Running",
       .name = "--dry-run",
       .help = "print what --verbose prints, without writing anything or asking",
       .apply = [](P& p, S&, std::string&) { return p.o.dryRun = true; }},
      {.group = "Running",
       .name = "--estimate-size",
       .help = "a --dry-run (implied) that encodes each output in memory as the real run would "
               "and prints its size: INPUT -> OUTPUT (N bytes); with --print0 a third field",
       .apply = [](P& p, S&, std::string&) { return p.o.estimateSize = p.o.dryRun = true; }},
      {.group = "Running",
       .name = "--print0",
       .help = "print each file written as INPUT, a tab, OUTPUT and a NUL character, the names "
               "unquoted (for xargs -0 and scripts); with --dry-run each file it would write",
       .apply = [](P& p, S&, std::string&) { return p.o.print0 = true; }},
      {.group = "Running",
       .name = "--strict",
       .help = "a warning (such as a damaged input read in part) makes the exit status 1; the "
               "files are still written",
       .apply = [](P& p, S&, std::string&) { return p.o.strict = true; }},
      // Information
      {.group = "Information",
       .shortName = "-h",
       .name = "--help",
       .value = OptionValue::Optional,
       .valueName = "EFFECT",
       .words = ValueCompletion::EffectTopics,
       .help = "this text; with an effect's name its keys, with 'effects' every effect's",
       .apply = [](P& p, S& v, std::string&) {
         p.o.help = true;
         p.o.helpTopic = v;
         return true;
       }},
      {.group = "Information",
       .name = "--version",
       .help = "the version",
       .apply = [](P& p, S&, std::string&) { return p.o.version = true; }},
  };
}

// The row an option name stands for ("-t", "--type"); for a Fixed form, the row of that word.
const BatchOption* FindOption(const std::string& name, const std::string* fixedWord = nullptr) {
  for (const BatchOption& row : BatchOptionTable()) {
    if (name != row.name && (row.shortName == nullptr || name != row.shortName)) continue;
    if (fixedWord == nullptr ? row.value != OptionValue::Fixed
                             : row.value == OptionValue::Fixed && row.valueName == *fixedWord)
      return &row;
  }
  return nullptr;
}

// The "=WORD" forms an option takes besides its bare form: "=relative".
std::string FixedForms(const std::string& name) {
  std::vector<std::string> forms;
  for (const BatchOption& row : BatchOptionTable())
    if (row.value == OptionValue::Fixed && name == row.name) forms.push_back("=" + row.valueName);
  return SpaceSeparated(forms);
}

// One option of the command line with its row and value.
struct OptionUse {
  const BatchOption* row;
  std::string written, value;
};

// The first step: the words of the command line as options with their values, and inputs.
bool SplitArguments(int argc, char** argv, std::vector<OptionUse>& uses,
                    std::vector<std::string>& inputs, std::string& error) {
  bool endOfOptions = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (endOfOptions || arg.empty() || arg[0] != '-' || arg == "-") {
      inputs.push_back(arg);
      continue;
    }
    if (arg == "--") {
      endOfOptions = true;
      continue;
    }
    std::string name = arg, value;
    bool hasValue = false;
    if (arg.compare(0, 2, "--") == 0) {
      const size_t eq = arg.find('=');
      if (eq != std::string::npos) {
        name = arg.substr(0, eq);
        value = arg.substr(eq + 1);
        hasValue = true;
      }
    } else if (arg.size() > 2) {
      // -tPNG, -j4, or bundled switches such as -ryq.
      const BatchOption* first = FindOption(arg.substr(0, 2));
      if (first != nullptr && first->value == OptionValue::Required) {
        uses.push_back({first, arg.substr(0, 2), arg.substr(2)});
        continue;
      }
      for (size_t k = 1; k < arg.size(); ++k) {
        const std::string flag = std::string("-") + arg[k];
        const BatchOption* row = FindOption(flag);
        if (row == nullptr) {
          error = FormatText(_("unknown option '%s'"), flag.c_str());
          return false;
        }
        if (row->value == OptionValue::Required) {
          error = FormatText(_("%1$s needs a value and cannot be bundled in '%2$s'"),
                             flag.c_str(), arg.c_str());
          return false;
        }
        uses.push_back({row, flag, ""});
      }
      continue;
    }
    const BatchOption* row = FindOption(name);
    const std::string forms = FixedForms(name);
    if (row == nullptr && forms.empty()) {
      error = FormatText(_("unknown option '%s'"), name.c_str());
      return false;
    }
    if (hasValue && (row == nullptr || row->value == OptionValue::None)) {
      row = FindOption(name, &value);
      if (row == nullptr) {
        error = forms.empty() ? FormatText(_("%s takes no value"), name.c_str())
                              : FormatText(_("%1$s takes no value or %2$s, not '%3$s'"),
                                           name.c_str(), forms.c_str(), value.c_str());
        return false;
      }
    } else if (row == nullptr) {
      error = FormatText(_("%1$s needs %2$s"), name.c_str(), forms.c_str());
      return false;
    } else if (row->value == OptionValue::Optional && !hasValue) {
      // An optional value is the next word, unless that is an option.
      if (i + 1 < argc && argv[i + 1][0] != '-' && argv[i + 1][0] != 0) value = argv[++i];
    } else if (row->value == OptionValue::Required && !hasValue) {
      if (i + 1 >= argc) {
        error = FormatText(_("%s needs a value"), name.c_str());
        return false;
      }
      value = argv[++i];
    }
    uses.push_back({row, name, value});
  }
  return true;
}

// The second step: the starting points (the window's stored defaults, then the stored-defaults
// files in the order given), then every other option in the order given.
bool ApplyOptions(const std::vector<OptionUse>& uses, OptionParse& p, std::string& error) {
  for (OptionPass pass :
       {OptionPass::WindowDefaults, OptionPass::Preset, OptionPass::SettingsFiles,
        OptionPass::InOrder})
    for (const OptionUse& use : uses) {
      if (use.row->pass != pass) continue;
      p.row = use.row;
      p.written = use.written;
      if (use.row->settingKey != nullptr) p.given[use.row->settingKey] = use.written;
      if (!use.row->apply(p, use.value, error)) return false;
    }
  return true;
}

// The third step: where the run writes, and that it has inputs.
bool SettleOutputAndInputs(OptionParse& p, std::string& error) {
  BatchOptions& o = p.o;
  ConversionSettings& s = p.s;
  // An empty --files-from list is a batch with nothing to do (as when find finds nothing, or
  // a share of a list split between machines is empty), not a usage error.
  const bool saving = !o.saveSettingsPath.empty() || !o.savePresetName.empty();
  o.saveOnly = saving && o.inputs.empty() && !p.listGiven;
  // Without -o a job set up in the window runs where the window would write it: the output
  // folder (or a join's file) of --use-defaults, --settings or --set OutputDirectory.
  const bool outputGiven = !o.outputPath.empty();
  // A stored template that does not read (a settings file edited by hand) stops the run before
  // anything is named.
  const std::string fault = NameTemplateFault(s.NameTemplate);
  if (!fault.empty()) {
    error = "NameTemplate: " + fault;
    return false;
  }
  // Next to each input there is no output folder: -o given with it is a contradiction, and an
  // -o given over stored settings that write next to the inputs wins over them.
  if (s.NextToInput && s.JoinType == JoinKind::None) {
    if (outputGiven && p.given.count("nexttoinput") > 0) {
      error = "--next-to-input writes into each input's folder: give it or -o/--output, not both";
      return false;
    }
    if (!outputGiven) {
      p.given.erase("outputdirectory");
      if (o.inputs.empty() && !p.listGiven && !o.saveOnly) {
        error = "no input files or folders given";
        return false;
      }
      s.OutputType = RunOutputType(s.JoinType, s.OutputType);
      return true;
    }
    s.NextToInput = false;
  }
  if (!outputGiven && !o.saveOnly && !s.OutputDirectory.empty()) {
    o.outputPath = s.OutputDirectory;
    p.given.erase("outputdirectory");
    o.outputFromSettings = true;
  }
  if (o.outputPath.empty() && !o.saveOnly) {
    error = "-o/--output is required (the output folder, or with --join the output file)";
    return false;
  }
  if (o.inputs.empty() && !p.listGiven && !o.saveOnly) {
    error = "no input files or folders given";
    return false;
  }
  // While joining the window has no output type selected either.
  s.OutputType = RunOutputType(s.JoinType, s.OutputType);
  return true;
}

// For --watch: the inputs are the folders to watch, and an output already there is skipped
// unless --when-exists chose otherwise (a watcher has no one to ask).
bool CheckWatch(const std::vector<OptionUse>& uses, OptionParse& p, std::string& error) {
  BatchOptions& o = p.o;
  if (p.listGiven) {
    error = "--watch takes folders, not --files-from";
    return false;
  }
  if (p.s.JoinType != JoinKind::None) {
    error = "--watch converts each picture by itself: it cannot be used with --join";
    return false;
  }
  if (o.saveOnly) {
    error = "--watch needs the folders to watch";
    return false;
  }
  if (o.dryRun || o.estimateSize) {
    error = std::string("--watch converts what arrives: it cannot be used with ") +
            (o.estimateSize ? "--estimate-size" : "--dry-run");
    return false;
  }
  if (o.recursive)
    o.warnings.push_back("--watch watches the folders named, not their sub-folders: -r is ignored");
  for (const std::string& folder : o.inputs) {
    struct stat st;
    if (stat(folder.c_str(), &st) != 0) {
      error = "--watch " + folder + ": " + std::strerror(errno);
      return false;
    }
    if (!S_ISDIR(st.st_mode)) {
      error = "--watch " + folder + ": not a folder";
      return false;
    }
  }
  const bool policyGiven = std::any_of(uses.begin(), uses.end(), [](const OptionUse& use) {
    return std::string(use.row->name) == "--when-exists";
  });
  if (!policyGiven) p.s.SkipExisting = true;
  return true;
}

// The fourth step, for --save-settings: the record as the window would store it.
void KeepSavedSettings(BatchOptions& o) {
  const ConversionSettings& s = o.settings;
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
    o.notes.push_back((o.saveSettingsPath.empty() ? "--save-preset: " + o.savePresetName
                                                  : "--save-settings: " + o.saveSettingsPath) +
                      " does not hold " + unstored + " (the window has no such settings)");
}

// The last step: warnings for what the run will not use, and the values it drops.
void WarnUnusedOptions(OptionParse& p) {
  BatchOptions& o = p.o;
  ConversionSettings& s = p.s;
  WarnUnusedValues(p.given, s, o.outputPath, o.warnings);
  if (s.NextToInput && s.JoinType == JoinKind::None && s.CopyFolderStructure)
    o.warnings.push_back("--copy-folder-structure is ignored with --next-to-input (each output "
                         "goes into its input's folder)");
  if (!o.baseDir.empty() && (!s.CopyFolderStructure || !s.CopyStructureRelative))
    o.warnings.push_back("--base-dir is ignored without --copy-folder-structure=relative");
  // Transparency is written only for the types that carry it, and for joins.
  if (!TransparencyApplies(s)) s.UseTrans = false;
  if (s.JoinType != JoinKind::None && !s.OutputSuffix.empty())
    o.warnings.push_back("--suffix is ignored with --join (-o names the output file)");
}

}  // namespace

const std::vector<BatchOption>& BatchOptionTable() {
  static const std::vector<BatchOption> table = MakeOptionTable();
  return table;
}

std::string OptionHead(const BatchOption& option) {
  std::string head = option.shortName != nullptr
                         ? std::string(option.shortName) + ", " + option.name
                         : std::string(option.name);
  switch (option.value) {
    case OptionValue::None: break;
    case OptionValue::Required: head += " " + option.valueName; break;
    case OptionValue::Optional: head += " [" + option.valueName + "]"; break;
    case OptionValue::Fixed: head += "=" + option.valueName; break;
  }
  return head;
}

std::vector<std::string> OptionChoices(const BatchOption& option) {
  if (option.valueName.find('|') == std::string::npos) return {};
  return SplitEscaped(option.valueName, '|', SIZE_MAX);
}

bool ParseBatchOptions(int argc, char** argv, BatchOptions& o, std::string& error) {
  o = BatchOptions();
  o.settings = FactorySettings();
  // The command line turns photographs only when asked (--auto-orient, or a stored AutoOrient).
  o.settings.AutoOrient = false;
  {
    const std::vector<std::string> tif = CodecChoiceNames(ImageFormat::Tif);
    o.settings.TifCompression =
        int(std::find(tif.begin(), tif.end(), kBatchTifCompression) - tif.begin());
  }
  std::vector<OptionUse> uses;
  if (!SplitArguments(argc, argv, uses, o.inputs, error)) return false;
  OptionParse p{.o = o, .s = o.settings};
  for (const OptionUse& use : uses) {
    p.listGiven = p.listGiven || std::string(use.row->name) == "--files-from";
    p.nulSeparated = p.nulSeparated || std::string(use.row->name) == "--null";
  }
  if (!ApplyOptions(uses, p, error)) return false;
  if (o.help && !o.helpTopic.empty() && EffectHelpText(o.helpTopic).empty()) {
    error = "--help: unknown effect '" + o.helpTopic + "' (effects, or one of " +
            SpaceSeparated(EffectNames()) + ")";
    return false;
  }
  if (o.help || o.version || o.listPresets) return true;
  if (!SettleOutputAndInputs(p, error)) return false;
  if (o.watch && !CheckWatch(uses, p, error)) return false;
  if (!o.saveSettingsPath.empty() || !o.savePresetName.empty()) KeepSavedSettings(o);
  WarnUnusedOptions(p);
  return true;
}

std::string VersionText() {
  // The GNU form: program and version, then where it was built from and its licence.
  std::string text = std::string("tessaly-batch ") + TESSALY_VERSION;
  if (*TESSALY_COMMIT != '\0') text += std::string(" (commit ") + TESSALY_COMMIT + ")";
  return text +
         "\nCopyright (C) 2026 Quillmark.\n"
         "Licence: not published yet; all rights reserved by the authors.";
}

std::string OptionsHelpText() {
  std::string u, group;
  for (const BatchOption& option : BatchOptionTable()) {
    if (option.group != group) {
      group = option.group;
      u += group + ":\n";
    }
    u += Option(OptionHead(option), option.help);
  }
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

std::vector<std::string> ApplyBaseDir(const std::string& baseDir, ConversionSettings& s) {
  std::vector<std::string> warnings;
  if (baseDir.empty() || !s.CopyFolderStructure || !s.CopyStructureRelative ||
      s.JoinType != JoinKind::None)
    return warnings;
  namespace fs = std::filesystem;
  std::error_code ec;
  std::string base = fs::absolute(baseDir, ec).lexically_normal().string();
  if (base.size() > 1 && base.back() == '/') base.pop_back();
  const std::string prefix = base == "/" ? base : base + "/";
  s.FileRoots.resize(s.Files.size());
  for (size_t i = 0; i < s.Files.size(); ++i) {
    if (!s.FileRoots[i].empty()) continue;  // found in an input folder: that is its root
    const std::string& file = s.Files[i];
    const std::string whole = fs::absolute(file, ec).lexically_normal().string();
    const std::string below = whole.compare(0, prefix.size(), prefix) == 0
                                  ? whole.substr(prefix.size())
                                  : std::string();
    // The root is the part of the path as given in front of the folders below the base.
    const size_t cut = file.size() - below.size();
    if (!below.empty() && file.size() >= below.size() && file.compare(cut, below.size(), below) == 0 &&
        (cut == 0 || file[cut - 1] == '/')) {
      s.FileRoots[i] = cut == 0 ? "." : file.substr(0, cut);
      continue;
    }
    warnings.push_back("--base-dir " + baseDir + ": " + file +
                       " is not below it; it goes straight into the output folder");
  }
  return warnings;
}

bool CheckMemoryLimit(uint64_t limit, const std::vector<std::string>& files,
                      InputHeaders& headers, std::string& error) {
  if (limit == 0) return true;
  // A decoded row takes up to four bytes a pixel (three, and one of alpha).
  std::string widest;
  int64_t widestWidth = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    const ImageHeader* header = headers.Get(i, files[i]);
    if (header != nullptr && header->width > widestWidth) {
      widestWidth = header->width;
      widest = files[i];
    }
  }
  const uint64_t row = uint64_t(widestWidth) * 4;
  if (row <= limit) return true;
  const uint64_t kib = (row + 1023) / 1024;
  error = "--memory-limit: " + std::to_string(limit) + " bytes cannot hold one decoded row of " +
          widest + " (" + std::to_string(widestWidth) + " pixels wide: " + std::to_string(row) +
          " bytes); give at least " + (row < 1024 ? std::to_string(row) : std::to_string(kib) + "K");
  return false;
}

std::vector<std::string> FrameWarnings(const ConversionSettings& s) {
  if (s.FrameToRead == 0) return {};
  std::set<std::string> types;
  int count = 0;
  for (const std::string& file : s.Files) {
    const FormatRow* row = FindFormat(FormatFromExtension(file));
    if (row == nullptr || row->frames || row->outputTypes[0] == nullptr) continue;
    types.insert(row->outputTypes[0]);
    ++count;
  }
  if (count == 0) return {};
  std::string names;
  for (const std::string& t : types) names += (names.empty() ? "" : ", ") + t;
  return {"--frame " + std::to_string(s.FrameToRead) + " is ignored for " +
          std::to_string(count) + (count == 1 ? " input" : " inputs") + " of one picture (" +
          names + "); only " + FrameTypes() + " files have frames or pages"};
}
