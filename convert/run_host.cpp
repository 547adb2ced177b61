#include "convert/run_host.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

std::string QuestionText(const Question& question) {
  switch (question.kind) {
    case QuestionKind::LoadError:
      return "Couldn't load " + question.path + "\nContinue?";
    case QuestionKind::Overwrite:
      return question.path + " already exists" +
             (question.runInput ? " and is an input of this run" : "") + "\nOverwrite?";
  }
  return question.path;
}

std::string FormatRunTime(double seconds) {
  if (seconds < 0) return "";
  if (!(seconds > 0)) seconds = 0;  // also catches NaN
  long long whole = (long long)std::floor(std::min(seconds, 1e15));
  int s = int(whole % 60);
  int m = int((whole / 60) % 60);
  int h = int((whole / 3600) % 24);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", h, m, s);
  return text;
}
