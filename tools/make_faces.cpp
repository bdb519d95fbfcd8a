// Writes the two faces as .ico files into the folder given as the only argument (normally res/).
// Build and run natively from the repository root:
//   g++ -std=c++20 -Isrc tools/make_faces.cpp src/core/face_pixels.cpp -o build/make_faces
//   build/make_faces res
#include <cstdio>
#include <fstream>
#include <string>

#include "core/face_pixels.h"

namespace {

bool WriteFace(const std::string& path, bool written) {
  const std::vector<std::uint8_t> bytes = pinslate::FaceIcoFile(written);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  file.close();
  if (!file) {
    std::fprintf(stderr, "make_faces: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_faces <output folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  const bool ok = WriteFace(folder + "/face_empty.ico", false) && WriteFace(folder + "/face_written.ico", true);
  return ok ? 0 : 1;
}
