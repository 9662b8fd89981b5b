// What the client pays to show a picture from outside: for each costly
// picture a stranger can send (and a camera's photo), the processor time and
// the growth of the peak resident memory of one decoding as a cell shows it
// (200 points on its longer side at scale 2) and as the viewer keeps it (at
// most Image::kMostShownSide), beside the goal: at most 1 s and 100 MB.
//
// Each decoding runs in a child process of its own, forked once the
// picture's bytes are made: its peak is reset just before the decoding
// (/proc/self/clear_refs), so the figure is the decoding's own.
//
//   bench_picture_decoding            every picture, both sides
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>

#include "ProcessFigures.h"
#include "platform/ui/images/Image.h"
#include "support/ui/Pictures.h"

namespace {

using ui::Image;
namespace pictures = ui::testing;

constexpr double kMostSeconds = 1.0;
constexpr double kMostMegabytes = 100.0;

struct Figure {
  bool shown = false;
  int width = 0, height = 0;
  double seconds = 0;
  double megabytes = 0;
};

// One decoding as a view shows it, in a child process.
Figure measure(const std::string& bytes, int side) {
  return bench::inChild<Figure>(
      [&] {
        const bench::Measure measure;
        const ui::ImagePtr picture = Image::shownFromData(bytes, side, 2);
        Figure figure;
        figure.seconds = measure.seconds();
        figure.megabytes = measure.addedMegabytes();
        figure.shown = picture != nullptr;
        if (picture) {
          figure.width = picture->pixelWidth();
          figure.height = picture->pixelHeight();
        }
        return figure;
      },
      "a decoding gave no figure");
}

}  // namespace

int main() {
  struct Picture {
    const char* what;
    std::string bytes;
  };
  std::printf("making the pictures...\n");
  const Picture table[] = {
      {"PNG, zTXt declaring 512 MB", pictures::pngWithTextChunkDeclaring(512u << 20)},
      {"PNG, zTXt declaring 2 GiB", pictures::pngWithTextChunkDeclaring(0x7fffffffu)},
      {"PNG 64x64, 40 zTXt of 8 MB", pictures::pngWithTextChunks(40, 7'999'000)},
      {"PNG 64x64, 100 zTXt of 8 MB", pictures::pngWithTextChunks(100, 7'999'000)},
      {"JPEG arith. progr. 6900^2, 32 scans", pictures::arithmeticJpeg(6900, 6900, 32, false)},
      {"JPEG arith. progr. 6900^2, 33 scans", pictures::arithmeticJpeg(6900, 6900, 33, false)},
      {"JPEG arith. baseline 14000^2 grey", pictures::arithmeticJpeg(14000, 14000, 1, false)},
      {"JPEG arith. baseline 14000^2 YCbCr", pictures::arithmeticJpeg(14000, 14000, 1, true)},
      {"JPEG progressive 6900^2, 32 scans", pictures::progressiveJpeg(6900, 6900, 32)},
      {"JPEG progressive 6900^2, 33 scans", pictures::progressiveJpeg(6900, 6900, 33)},
      {"PNG 1-bit 14000^2 (avatar)", pictures::blackPng(14000, 14000)},
      {"JPEG baseline 14000^2, grainy", pictures::cameraJpeg(14000, 14000, 10, 3)},
      {"JPEG camera 8000x6000, grainy", pictures::cameraJpeg(8000, 6000, 90, 6)},
  };
  std::printf("%u cores; load average at start: ", std::thread::hardware_concurrency());
  {
    std::ifstream load("/proc/loadavg");
    std::string line;
    std::getline(load, line);
    std::printf("%s\n", line.c_str());
  }
  std::printf("goal: at most %.1f s of processor and %.0f MB of peak memory growth\n\n",
              kMostSeconds, kMostMegabytes);
  std::printf("%-38s %9s  %-6s %-22s %8s %8s  %s\n", "picture", "bytes", "view", "shown", "cpu s",
              "peak MB", "goal");
  bool met = true;
  for (const Picture& picture : table) {
    for (const auto& [view, side] :
         {std::pair{"cell", 400}, std::pair{"viewer", Image::kMostShownSide}}) {
      const Figure f = measure(picture.bytes, side);
      const bool within = f.seconds <= kMostSeconds && f.megabytes <= kMostMegabytes;
      met = met && within;
      const std::string shown =
          f.shown ? std::to_string(f.width) + "x" + std::to_string(f.height) : "refused";
      std::printf("%-38s %9zu  %-6s %-22s %8.3f %8.1f  %s\n", picture.what, picture.bytes.size(),
                  view, shown.c_str(), f.seconds, f.megabytes, within ? "met" : "MISSED");
    }
  }
  std::printf("\n%s\n", met ? "every picture within the goal" : "some picture past the goal");
  return met ? 0 : 1;
}
