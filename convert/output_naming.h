// Output names: the path of each input's output file in the output folder, the copied folder
// structure below it and the same-filename policy with its question.
#pragma once

#include <functional>
#include <string>

#include "convert/run_context.h"
#include "image/image_file.h"
#include "platform/file_system.h"

// The result of MakeOutputName.
struct OutputName {
  bool goOn = false;  // false: the user declined to overwrite (or the policy is unknown)
  bool skip = false;  // the command-line skip policy left an existing file alone
  int format = 0;
  std::string path;
  // The policy lets the save replace a file at `path` (overwrite, or Yes to the question).
  // Otherwise the save creates its file exclusively: another writer's file that appears
  // meanwhile is never replaced.
  bool replace = false;
  // With the numbering policy: the name the numbers are added to, for a clash at the save.
  std::string numberBase;
};

// Told before MakeOutputName tests whether a path exists (with the path) and before it asks a
// question (with null), so that a run still saving earlier files settles them first and the
// answer is the one a run of one file after another gets.
using BeforeNameTest = std::function<void(const std::string* path)>;

// Output path, format and the same-filename policy for one input: may ask the overwrite
// question (Yes to All holds for the rest of the run), may create the copied folder structure.
// `inputRoot` is the input folder the file was found under ("" for a file given by itself),
// which the relative folder rule copies below.
OutputName MakeOutputName(RunContext& context, const std::string& inputPath,
                          const BeforeNameTest& settle = {}, const std::string& inputRoot = "");

// The output path of one input from the settings: the output folder, the copied folder
// structure below it, the base name with the suffix and the output type's extension. Creates
// nothing and looks at no file.
// With a name template, the base name is the template's for `facts` (without facts: its
// counter's first number and no size or date); next to each input, the folder is the input's.
struct NameFacts;
std::string OutputPathFor(const ConversionSettings& settings, const std::string& inputPath,
                          const std::string& inputRoot = "", const NameFacts* facts = nullptr);
// Names every file of the run's list before any work (into the context's plannedNames): two
// inputs that would get one output name are told apart by numbering the second and later ones
// with a separator from 2 ("IMG_1.jpg", "IMG_1-2.jpg"), past every name another input takes;
// each renamed input is logged with the name it shares and the one it gets.
void PlanOutputNames(RunContext& context);
// The output path file `file` of the list gets by itself, as the planner names it (its number,
// date and size), without the numbering that tells it apart from the other files' outputs: the
// window's example of a name template. Empty when the file cannot be read.
std::string PredictOutputPath(const ConversionSettings& settings, size_t file);
// MakeOutputName for file `file` of the list under its planned name.
OutputName NameOutput(RunContext& context, int file, const BeforeNameTest& settle = {});

// The same-filename policy for one output path: skip, number, overwrite or ask (Yes to All holds
// for the rest of the run). A plain conversion's names and a join's or an animation's single
// output file go through it alike. `input` is the file the output is for ("" for a join's).
// Replacing one of the run's inputs is logged as a warning. Numbering passes over the names the
// run has given (RunContext::ReserveName) and takes the one it picks.
OutputName ApplySameNamePolicy(RunContext& context, const std::string& input,
                               std::string output, int format, const BeforeNameTest& settle = {});

// The output file of a join or an animation under the same-filename policy, settled before any
// work so that a declined or skipped file costs nothing. False when the run ends here (declined:
// stopped; skipped: counted and logged); otherwise `output` names the file to write.
bool ResolveSingleOutput(RunContext& context, OutputName& output);
// The first free name "BASE-N.EXT" from N = 1 on: no file holds it and the run has given it to
// no other file (it is taken for the run). Thread-safe.
std::string NextFreeNumberedName(RunContext& context, const std::string& base);
// How the save of `out` meets a file at its name: replacing it where the policy says so, else
// created exclusively, moving on to the next free number under the numbering policy.
SaveNaming SaveNamingFor(RunContext& context, const OutputName& out);

// Format id for an output type name, any case; Bmp for a name not in the table.
int FormatFromTypeName(const std::string& type);
// The input's folder below the file system root, with its trailing separator: "home/ann/pics/"
// for "/home/ann/pics/a.jpg", "" for "/a.jpg". A relative path is made absolute first and the
// result is normalised, so it never climbs out with "..".
std::string RelativeInputFolder(const std::string& inputPath);
// The input's folder below `root`, the folder it was found under, with its trailing separator:
// "a/b/" for "tree/a/b/x.jpg" under "tree", "" for "tree/x.jpg", for an empty root and for a
// path that is not below the root.
std::string FolderBelowRoot(const std::string& inputPath, const std::string& root);
// Inserts "-" and the decimal number n before the last dot of the last path element (at the
// end when there is none, or when the name's only dot starts it): "a1-1.png", never "a11.png".
std::string NumberedName(const std::string& path, long long n);
