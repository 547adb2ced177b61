#include "convert/output_naming.h"

#include <cctype>
#include <climits>
#include <filesystem>

#include "image/image_file.h"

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
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return path + std::to_string(n);
  return path.substr(0, dot) + std::to_string(n) + path.substr(dot);
}

OutputName ApplySameNamePolicy(RunContext& context, const std::string& input,
                               std::string output, int format, const BeforeNameTest& settle) {
  const ConversionSettings& settings = context.Settings();
  auto exists = [&settle, &context](const std::string& path) {
    if (settle) settle(&path);
    return FileExists(path) ||
           (context.dryRun && context.plannedOutputs.count(OutputFileKey(path)) > 0);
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
          if (!context.dryRun && !context.overwriteAll) {
            if (settle) settle(nullptr);
            Question question{QuestionKind::Overwrite, output};
            question.runInput = context.IsRunInput(OutputFileKey(output));
            Answer a = context.Host().Ask(question);
            if (a == Answer::YesToAll) context.overwriteAll = true;
            result.goOn = a != Answer::Cancel;
          }
        }
        break;
      case SameNamePolicy::Overwrite:
        replacing = exists(output);
        break;
      case SameNamePolicy::AppendNumber:
        if (exists(output)) {
          for (long long n = 1; n < LLONG_MAX; ++n) {
            std::string candidate = NumberedName(output, n);
            if (!exists(candidate)) {
              output = candidate;
              break;
            }
          }
        }
        break;
      default:
        result.goOn = false;
        break;
    }
  }
  if (result.goOn && !result.skip) {
    // Replacing a file the run reads, or the result of an earlier file of this run, is never
    // silent: the log says which.
    const std::string key = OutputFileKey(output);
    auto earlier = context.outputsNamed.find(key);
    if (replacing && earlier != context.outputsNamed.end())
      context.Log(LogIcon::Warning, "its output is replaced by a later file of this run",
                  earlier->second);
    else if (replacing && context.IsRunInput(key))
      context.Log(LogIcon::Warning, "replacing an input of this run", output);
    context.outputsNamed[key] = input;
  }
  result.path = output;
  if (context.dryRun && !result.skip) context.plannedOutputs.insert(OutputFileKey(output));
  return result;
}

OutputName MakeOutputName(RunContext& context, const std::string& inputPath,
                          const BeforeNameTest& settle, const std::string& inputRoot) {
  const ConversionSettings& settings = context.Settings();
  // The file name from the last separator on, separator included; a bare name gets one so that
  // it lands inside the output folder.
  size_t slash = inputPath.rfind('/');
  std::string name = slash == std::string::npos ? "/" + inputPath : inputPath.substr(slash);
  size_t dot = name.rfind('.');
  std::string base = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  std::string type = settings.OutputType;
  for (char& c : type) c = char(std::tolower((unsigned char)c));
  std::string output = settings.OutputDirectory + base + settings.OutputSuffix + "." + type;
  if (settings.CopyFolderStructure) {
    size_t last = output.rfind('/');
    std::string prefix = output.substr(0, last + 1);
    std::string folder = prefix + (settings.CopyStructureRelative
                                       ? FolderBelowRoot(inputPath, inputRoot)
                                       : RelativeInputFolder(inputPath));
    // Not checked here: a folder that cannot be made shows up as a failed save.
    context.PrepareFolder(folder);
    output = folder + output.substr(last + 1);
  }

  return ApplySameNamePolicy(context, inputPath, output, FormatFromTypeName(settings.OutputType),
                             settle);
}

bool ResolveSingleOutput(RunContext& context, std::string& output) {
  const std::string& path = context.Settings().OutputDirectory;
  OutputName out = ApplySameNamePolicy(context, "", path, FormatFromExtension(path));
  context.overwriteAll = false;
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
  output = out.path;
  return true;
}
