// Pillow as another decoder for the tests, when the system's Python has it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// The Python that imports Pillow, or empty when none does.
inline std::string PythonWithPillow() {
  for (const char* py : {"/usr/bin/python3", "python3"}) {
    std::string cmd = std::string(py) + " -c 'import PIL.Image' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) == 0) return py;
  }
  return "";
}

// What a command writes to its standard output.
inline std::string RunCommand(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// Pillow's first frame of a file as R, G, B, A, top row first (empty when it cannot read it).
inline std::vector<uint8_t> PillowRgba(const std::string& py, const std::string& path) {
  const std::string out = RunCommand(
      py + " -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
           "sys.stdout.buffer.write(im.convert('RGBA').tobytes())\" '" + path + "' 2>/dev/null");
  return std::vector<uint8_t>(out.begin(), out.end());
}
