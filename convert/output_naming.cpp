#include "convert/output_naming.h"

#include <cctype>
#include <climits>
#include <filesystem>
#include <unordered_map>
#include <vector>

#include "convert/effect_chain.h"
#include "convert/name_template.h"
#include "convert/pre_save.h"
#include "convert/shrink_on_load.h"
#include "image/format_table.h"
#include "image/image_file.h"
#include "image/image_metadata.h"

int FormatFromTypeName(const std::string& type) { return FormatFromOutputType(type); }

std::string RelativeInputFolder(const std::string& inputPath) {
  namespace fs = std::filesystem;
  fs::path p(inputPath);
  if (!p.is_absolute()) {
    std::error_code ec;
    fs::path cwd = fs::current_path(ec);
    p = (ec ? fs::path("/") : cwd) / p;
  }
  std::string normal = p.lexically_normal().string();
  size_t last = normal.rfind('/');
  if (last == std::string::npos || last == 0) return "";
  size_t first = normal.find_first_not_of('/');
  if (first == std::string::npos || first > last) return "";
  return normal.substr(first, last + 1 - first);
}

std::string FolderBelowRoot(const std::string& inputPath, const std::string& root) {
  // A root "." holds every relative path (a base folder that is the current one).
  if (root == "." && !inputPath.empty() && inputPath[0] != '/' && inputPath.compare(0, 2, "./") != 0)
    return FolderBelowRoot("./" + inputPath, root);
  // The scan builds every path from the root as given, so the root is a plain prefix.
  if (root.empty() || inputPath.compare(0, root.size(), root) != 0) return "";
  if (root.back() != '/' && inputPath.size() > root.size() && inputPath[root.size()] != '/')
    return "";  // "tree2/x.jpg" is not below "tree"
  std::string rest = inputPath.substr(root.size());
  size_t first = rest.find_first_not_of('/');
  size_t last = rest.rfind('/');
  if (first == std::string::npos || last == std::string::npos || last < first) return "";
  return rest.substr(first, last + 1 - first);
}

std::string NumberedName(const std::string& path, long long n) {
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  const std::string number = "-" + std::to_string(n);
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
      dot == (slash == std::string::npos ? 0 : slash + 1))
    return path + number;
  return path.substr(0, dot) + number + path.substr(dot);
}

OutputName ApplySameNamePolicy(RunContext& context, const std::string& input,
                               std::string output, int format, const BeforeNameTest& settle) {
  const ConversionSettings& settings = context.Settings();
  auto exists = [&settle](const std::string& path) {
    if (settle) settle(&path);
    return FileExists(path);
  };
  OutputName result;
  result.format = format;
  result.goOn = true;
  bool replacing = false;  // an existing file is to be replaced
  if (settings.SkipExisting) {
    result.skip = exists(output);
  } else {
    switch (settings.WhenEncounterName) {
      case SameNamePolicy::PromptUser:
        if (exists(output)) {
          replacing = true;
          // A dry run asks its host too: the host says what the real run would be answered.
          Answer a = context.overwriteAll      ? Answer::Yes
                     : context.skipAllExisting ? Answer::Skip
                                               : Answer::Cancel;
          if (!context.overwriteAll && !context.skipAllExisting) {
            if (settle) settle(nullptr);
            Question question{QuestionKind::Overwrite, output};
            question.runInput = context.IsRunInput(OutputFileKey(output));
            a = context.Host().Ask(question);
            if (a == Answer::YesToAll) context.overwriteAll = true;
            if (a == Answer::SkipAll) context.skipAllExisting = true;
          }
          result.goOn = a != Answer::Cancel;
          result.skip = a == Answer::Skip || a == Answer::SkipAll;
          result.replace = true;
        }
        break;
      case SameNamePolicy::Overwrite:
        replacing = exists(output);
        result.replace = true;
        break;
      case SameNamePolicy::AppendNumber:
        result.numberBase = output;
        if (exists(output)) output = NextFreeNumberedName(context, output);
        break;
      default:
        result.goOn = false;
        break;
    }
  }
  // Replacing a file the run reads is never silent. (The outputs of the run's own files have
  // names of their own: PlanOutputNames.)
  (void)input;
  if (result.goOn && !result.skip && replacing && context.IsRunInput(OutputFileKey(output)))
    context.Log(LogIcon::Warning, "replacing an input of this run", output);
  result.path = output;
  return result;
}

std::string OutputPathFor(const ConversionSettings& settings, const std::string& inputPath,
                          const std::string& inputRoot, const NameFacts* facts) {
  // The file name from the last separator on, separator included; a bare name gets one so that
  // it lands inside the output folder.
  size_t slash = inputPath.rfind('/');
  std::string name = slash == std::string::npos ? "/" + inputPath : inputPath.substr(slash);
  size_t dot = name.rfind('.');
  std::string base = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  NameTemplate nameTemplate;
  if (!settings.NameTemplate.empty() && nameTemplate.Parse(settings.NameTemplate)) {
    NameFacts plain;
    if (facts == nullptr) {
      plain.input = inputPath;
      plain.type = settings.OutputType;
      plain.number = settings.CounterStart;
    }
    base = "/" + nameTemplate.Expand(facts != nullptr ? *facts : plain);
  }
  std::string type = settings.OutputType;
  for (char& c : type) c = char(std::tolower((unsigned char)c));
  const bool nextToInput = settings.NextToInput && settings.JoinType == JoinKind::None;
  // Next to the input: its own folder ("." for a bare name, "" for the root).
  const std::string folder = !nextToInput ? settings.OutputDirectory
                             : slash == std::string::npos ? std::string(".")
                                                          : inputPath.substr(0, slash);
  std::string output = folder + base + settings.OutputSuffix + "." + type;
  if (!settings.CopyFolderStructure || nextToInput) return output;
  size_t last = output.rfind('/');
  return output.substr(0, last + 1) +
         (settings.CopyStructureRelative ? FolderBelowRoot(inputPath, inputRoot)
                                         : RelativeInputFolder(inputPath)) +
         output.substr(last + 1);
}

namespace {

// Formats whose pictures may carry an EXIF orientation that turning upright reads from the
// decoded picture (TIFF and HEIF readers turn their pictures themselves; the others have no
// place for EXIF).
bool MayCarryOrientation(int format) {
  return format == ImageFormat::Jpg || format == ImageFormat::Png ||
         format == ImageFormat::Webp || format == ImageFormat::Jxl || format == ImageFormat::Raw;
}

bool MayCarryExif(int format) {
  return MayCarryOrientation(format) || format == ImageFormat::Tif ||
         format == ImageFormat::Heif;
}

// The facts a template reads for file `i`: its number in the run's order always, and the
// output's size and the picture's date when the template shows them. The size comes from the
// file's header and the chain's geometry; where those cannot tell it (a Trim, a header without
// a size, an orientation only the decoded picture gives), the picture is loaded and put
// through the chain as the run does it. False, with the reason, when the file cannot be read.
bool GatherFacts(RunContext& context, const NameTemplate& nameTemplate, size_t i,
                 NameFacts& facts) {
  const ConversionSettings& s = context.Settings();
  const std::string& path = s.Files[i];
  facts.input = path;
  facts.type = s.OutputType;
  facts.number = (long long)s.CounterStart + (long long)i * s.CounterStep;
  if (!nameTemplate.UsesSize() && !nameTemplate.UsesDate()) return true;
  const int format = FormatFromExtension(path);
  // The formats whose EXIF block is read without decoding.
  const bool cheap = format == ImageFormat::Jpg || format == ImageFormat::Png ||
                     format == ImageFormat::Webp;
  bool decode = false;
  std::vector<uint8_t> exif;
  if (cheap && (s.AutoOrient || nameTemplate.UsesDate())) exif = ExifBlockOfFile(path);
  if (nameTemplate.UsesDate() && !cheap && MayCarryExif(format)) decode = true;
  if (nameTemplate.UsesSize() && !decode) {
    const ImageHeader* header = context.InputHeader(i);
    int w = 0, h = 0;
    if ((format == ImageFormat::Raw && s.RawPreview) ||
        (s.AutoOrient && !cheap && MayCarryOrientation(format)) || header == nullptr ||
        header->width <= 0 || header->height <= 0 || header->width > INT32_MAX ||
        header->height > INT32_MAX) {
      decode = true;
    } else {
      w = int(header->width);
      h = int(header->height);
      if (s.AutoOrient && ExifOrientationOf(exif) >= 5) std::swap(w, h);
      if (!ChainOutputSize(s, w, h, facts.width, facts.height)) decode = true;
      FitFormatLimit(FormatFromTypeName(s.OutputType), facts.width, facts.height, facts.width,
                     facts.height);
    }
  }
  if (decode) {
    Image image;
    if (!context.LoadInput(image, path, context.InputHeader(i))) return false;
    if (image.Settings().metadata) exif = image.Settings().metadata->exif;
    if (nameTemplate.UsesSize()) {
      ApplyEffects(s, image, {}, {path, int(i) + 1});
      PrepareForSave(s, image, FormatFromTypeName(s.OutputType));
      facts.width = image.Width();
      facts.height = image.Height();
    }
  }
  if (nameTemplate.UsesDate()) PictureDate(path, cheap || decode ? &exif : nullptr, facts.date);
  return true;
}

}  // namespace

void PlanOutputNames(RunContext& context) {
  const ConversionSettings& settings = context.Settings();
  const size_t count = settings.Files.size();
  std::vector<std::string>& names = context.plannedNames;
  names.resize(count);
  std::unordered_map<std::string, size_t> first;  // name key -> the first input that has it
  NameTemplate nameTemplate;
  if (!nameTemplate.Parse(settings.NameTemplate)) nameTemplate = NameTemplate();
  if (nameTemplate.UsesSize()) context.plannedSizes.assign(count, {0, 0});
  for (size_t i = 0; i < count; ++i) {
    const std::string root = i < settings.FileRoots.size() ? settings.FileRoots[i] : "";
    NameFacts facts;
    // A file that cannot be read keeps its number; its load error comes when the run gets
    // there, so the name is only a placeholder.
    if (!GatherFacts(context, nameTemplate, i, facts)) facts.width = facts.height = 0;
    else if (nameTemplate.UsesSize()) context.plannedSizes[i] = {facts.width, facts.height};
    names[i] = OutputPathFor(settings, settings.Files[i], root, &facts);
    first.emplace(OutputFileKey(names[i]), i);
    context.ReserveName(names[i]);
  }
  // The second and later inputs of one name are numbered from 2, past every name taken.
  std::unordered_map<std::string, long long> next;
  for (size_t i = 0; i < count; ++i) {
    const std::string key = OutputFileKey(names[i]);
    const size_t owner = first[key];
    if (owner == i) continue;
    long long& n = next.emplace(key, 2).first->second;
    std::string candidate;
    do candidate = NumberedName(names[i], n++);
    while (!context.ReserveName(candidate));
    context.Log(LogIcon::Information, "Renamed", settings.Files[i],
                "shares the output name " + names[i] + " with " + settings.Files[owner] +
                    ": written as " + candidate);
    names[i] = candidate;
  }
}

std::string PredictOutputPath(const ConversionSettings& settings, size_t file) {
  if (file >= settings.Files.size()) return "";
  QuietRunHost host;
  RunContext context(settings, host);
  NameTemplate nameTemplate;
  if (!nameTemplate.Parse(settings.NameTemplate)) nameTemplate = NameTemplate();
  NameFacts facts;
  if (!GatherFacts(context, nameTemplate, file, facts)) return "";
  const std::string root = file < settings.FileRoots.size() ? settings.FileRoots[file] : "";
  return OutputPathFor(settings, settings.Files[file], root, &facts);
}

OutputName NameOutput(RunContext& context, int file, const BeforeNameTest& settle) {
  const ConversionSettings& settings = context.Settings();
  const std::string& output = context.plannedNames[size_t(file)];
  // Written next to the inputs, an output never takes the place of one, whatever the policy.
  if (settings.NextToInput && settings.JoinType == JoinKind::None) {
    if (settle) settle(&output);
    if (context.IsRunInputFile(output)) {
      if (settle) settle(nullptr);  // the warning follows every earlier file's entries
      context.Log(LogIcon::Warning, "Not replacing an input", output,
                  "the output would replace an input of this run");
      OutputName kept;
      kept.goOn = true;
      kept.skip = true;
      kept.path = output;
      kept.format = FormatFromTypeName(settings.OutputType);
      return kept;
    }
  }
  if (settings.CopyFolderStructure && !settings.NextToInput)
    context.PrepareFolder(output.substr(0, output.rfind('/') + 1));
  return ApplySameNamePolicy(context, settings.Files[size_t(file)], output,
                             FormatFromTypeName(settings.OutputType), settle);
}

OutputName MakeOutputName(RunContext& context, const std::string& inputPath,
                          const BeforeNameTest& settle, const std::string& inputRoot) {
  const ConversionSettings& settings = context.Settings();
  const std::string output = OutputPathFor(settings, inputPath, inputRoot);
  // Not checked here: a folder that cannot be made shows up as a failed save.
  if (settings.CopyFolderStructure) context.PrepareFolder(output.substr(0, output.rfind('/') + 1));
  context.ReserveName(output);
  return ApplySameNamePolicy(context, inputPath, output, FormatFromTypeName(settings.OutputType),
                             settle);
}

std::string NextFreeNumberedName(RunContext& context, const std::string& base) {
  // A name another input of the run is to get is not free either.
  for (long long n = 1; n < LLONG_MAX; ++n) {
    std::string candidate = NumberedName(base, n);
    if (!FileExists(candidate) && context.ReserveName(candidate)) return candidate;
  }
  return "";
}

SaveNaming SaveNamingFor(RunContext& context, const OutputName& out) {
  SaveNaming naming;
  naming.exclusive = !out.replace;
  if (!out.numberBase.empty())
    naming.nextName = [&context, base = out.numberBase](const std::string&) {
      return NextFreeNumberedName(context, base);
    };
  return naming;
}

bool ResolveSingleOutput(RunContext& context, OutputName& output) {
  const std::string& path = context.Settings().OutputDirectory;
  OutputName out = ApplySameNamePolicy(context, "", path, OutputFormatFromExtension(path));
  context.overwriteAll = false;
  context.skipAllExisting = false;
  if (!out.goOn) {
    context.Outcome().stopped = true;
    context.Log(LogIcon::Information, "Finished", "");
    return false;
  }
  if (out.skip) {
    ++context.Outcome().skipped;
    context.Log(LogIcon::Information, "Skipped", out.path);
    context.Log(LogIcon::Information, "Finished", "");
    return false;
  }
  output = out;
  return true;
}
