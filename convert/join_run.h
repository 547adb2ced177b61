// Joining: all images of the list in one picture, side by side or one above the other, in one
// line or in a grid of rows or columns, saved under the output file's name.
#pragma once

#include "convert/run_context.h"

class JoinRun {
 public:
  explicit JoinRun(RunContext& context) : context_(context) {}

  // Two passes over the list: the first loads every file, runs the chain and measures it; the
  // second loads and runs the chain again and pastes each image at its place. Then the picture
  // is prepared for its format and saved. Cancel abandons the picture: nothing is written.
  void Run();

 private:
  RunContext& context_;
};
