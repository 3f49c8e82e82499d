// Usage: inkvale-bench [--quick]
// Times the example host beside poppler on a PDF of the same pages, and beside cairo alone on the
// drawing's PDF; then on ten times the pages and ten times other things. Each figure is the best of
// three whole processes; the two sides of a comparison take turns, so that a change in the
// machine's speed falls on both. Every process runs on the one processor that the benchmark holds
// to. --quick runs everything once and very small.

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>

#include "documents.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using namespace inkvale;

struct XDocument {
  const char* name;
  std::string (*make)(int count);
  /// Of pages, or of whatever `make` takes.
  int count;
};

struct XJob {
  XDocument document;
  const char* name;
  /// What follows the input on the example host's command line.
  std::string arguments;
  /// poppler's command, which is followed by the PDF and an output name; empty for none.
  std::string poppler;
};

struct XMeasure {
  double milliseconds = 1e300;
  double megabytes = 0;
};

using XMeasures = std::pair<XMeasure, XMeasure>;

class XBench {
 public:
  explicit XBench(bool quick) : quick_(quick) {}

  int Count(const XDocument& document) const { return quick_ ? 1 : document.count; }

  /// Ours on a few and on many.
  XMeasures Growth(const XJob& job, int few, int many) const {
    return InTurn(OursCommand(job, few), OursCommand(job, many));
  }

  /// Ours, and cairo writing the drawing alone.
  XMeasures BesideCairo(const XJob& job, int pageCount) const {
    return InTurn(OursCommand(job, pageCount),
                  INKVALE_CAIRO " " + std::to_string(pageCount) + " out.pdf");
  }

  /// Ours on two documents, with the same arguments.
  XMeasures Twins(const XJob& job, const XDocument& twin) const {
    return InTurn(OursCommand(job, Count(job.document)),
                  OursCommand({twin, job.name, job.arguments}, Count(twin)));
  }

  /// Ours, and poppler on our PDF of the same pages.
  XMeasures BesidePoppler(const XJob& job, int count) const {
    const std::string xps = Xps(job.document, count);
    if (!fs::exists(xps + ".pdf")) {
      Run(INKVALE_CONVERT " " + xps + " " + xps + ".pdf --pdf-images jpeg --quality 75");
    }
    return InTurn(OursCommand(job, count), job.poppler + " " + xps + ".pdf out");
  }

 private:
  static std::string Run(const std::string& command) {
    const test::XCommandResult result = test::RunCommand(command);
    if (result.status != 0) throw std::runtime_error(command + "\n" + result.output);
    return result.output;
  }

  std::string Xps(const XDocument& document, int count) const {
    std::string path = inputs_ / (document.name + std::to_string(count) + ".xps");
    if (!fs::exists(path)) test::WriteFile(path, document.make(count));
    return path;
  }

  std::string OursCommand(const XJob& job, int count) const {
    return INKVALE_CONVERT " " + Xps(job.document, count) + " " + job.arguments;
  }

  /// The best run of each command; the two take turns.
  XMeasures InTurn(const std::string& first, const std::string& second) const {
    XMeasures best;
    const auto keep = [](XMeasure& kept, const XMeasure& measure) {
      if (measure.milliseconds < kept.milliseconds) kept = measure;
    };
    for (int run = 0; run < (quick_ ? 1 : 3); ++run) {
      keep(best.first, Measure(first));
      keep(best.second, Measure(second));
    }
    return best;
  }

  static XMeasure Measure(const std::string& command) {
    const test::XScratchFolder outputs;
    const auto start = std::chrono::steady_clock::now();
    // Whatever the command itself says comes first: the last line is the peak.
    std::string peakKiB = Run("cd " + outputs / "" + " && /usr/bin/time -f %M " + command);
    peakKiB.erase(0, peakKiB.find_last_of('\n', peakKiB.size() - 2) + 1);
    const std::chrono::duration<double, std::milli> time = std::chrono::steady_clock::now() - start;
    return {time.count(), std::stod(peakKiB) * 1024 / 1e6};
  }

  bool quick_;
  test::XScratchFolder inputs_;
};

void PrintSpeeds(const XBench& bench, std::span<const XJob> jobs) {
  std::puts("| job | pages | ms a page | MB | beside | ms a page | MB | our speed |");
  std::puts("|---|--:|--:|--:|---|--:|--:|--:|");
  for (const XJob& job : jobs) {
    if (job.poppler.empty()) continue;
    const int pages = bench.Count(job.document);
    const auto [ours, poppler] = bench.BesidePoppler(job, pages);
    std::printf("| %s to %s | %d | %.2f | %.0f | `%s` | %.2f | %.0f | %.1f times |\n",
                job.document.name, job.name, pages, ours.milliseconds / pages, ours.megabytes,
                job.poppler.c_str(), poppler.milliseconds / pages, poppler.megabytes,
                poppler.milliseconds / ours.milliseconds);
  }
}

/// The drawing's PDF is mostly cairo's work: what it takes us beside what cairo alone takes.
void PrintBesideCairo(const XBench& bench, const XJob& job) {
  const int pages = bench.Count(job.document);
  const auto [ours, cairo] = bench.BesideCairo(job, pages);
  std::puts("\n| job | pages | ms a page | MB | cairo alone: ms a page | MB | our time |");
  std::puts("|---|--:|--:|--:|--:|--:|--:|");
  std::printf("| %s to %s | %d | %.2f | %.0f | %.2f | %.0f | %+.0f%% |\n", job.document.name,
              job.name, pages, ours.milliseconds / pages, ours.megabytes,
              cairo.milliseconds / pages, cairo.megabytes,
              100 * (ours.milliseconds / cairo.milliseconds - 1));
}

/// The CMYK photograph beside its RGB twin, mode by mode.
void PrintCmykBesideRgb(const XBench& bench, std::span<const XJob> jobs, const XDocument& rgb) {
  std::puts("\n| job | pages | CMYK: ms a page | MB | RGB: ms a page | MB | CMYK's time |");
  std::puts("|---|--:|--:|--:|--:|--:|--:|");
  for (const XJob& job : jobs) {
    const int pages = bench.Count(job.document);
    const auto [cmyk, twin] = bench.Twins(job, rgb);
    std::printf("| %s to %s | %d | %.2f | %.0f | %.2f | %.0f | %.1f times |\n", job.document.name,
                job.name, pages, cmyk.milliseconds / pages, cmyk.megabytes,
                twin.milliseconds / pages, twin.megabytes, cmyk.milliseconds / twin.milliseconds);
  }
}

void PrintGrowth(const XBench& bench, std::span<const XJob> jobs) {
  std::puts("\n| job | count | time | MB |\n|---|--:|--:|--:|");
  for (const XJob& job : jobs) {
    const int many = bench.Count(job.document);
    const int few = std::max(many / 10, 1);
    const auto [small, large] = bench.Growth(job, few, many);
    std::printf("| %s to %s | %d to %d | %.1f times | %.0f to %.0f |\n", job.document.name,
                job.name, few, many, large.milliseconds / small.milliseconds, small.megabytes,
                large.megabytes);
  }
}

/// Holds the benchmark, and so every process it starts, to the last processor it may use: a process
/// moved from one to another mid-run loses its caches, and the two sides of a comparison should
/// share one. Where that cannot be had, the processes go where the system puts them.
void HoldToOneProcessor() {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
  int last = -1;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &allowed)) last = cpu;
  }
  if (last < 0) return;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(last, &one);
  if (sched_setaffinity(0, sizeof one, &one) != 0)
    std::fputs("Running on any processor.\n", stderr);
}

}  // namespace

int main(int argc, char** argv) {
  HoldToOneProcessor();
  const XBench bench(argc > 1 && std::string(argv[1]) == "--quick");
  const XDocument book{"book", bench::MakeBook, 300};
  const XDocument drawing{"drawing", bench::MakeDrawing, 10};
  const XDocument scans{"scans", bench::MakeScans, 20};
  const XJob byPages[] = {
      {book, "BMP", "out --format bmp", "pdftoppm -r 150"},
      {drawing, "BMP", "out --format bmp", "pdftoppm -r 150"},
      {scans, "BMP", "out --format bmp", "pdftoppm -r 150"},
      {book, "text", "out.txt", "pdftotext -raw"},
      {book, "PDF", "out.pdf", "pdftocairo -pdf"},
      {drawing, "PDF", "out.pdf", "pdftocairo -pdf"},
      {scans, "PDF", "out.pdf --pdf-images jpeg"},
      {scans, "images", "out --mode images --format jpeg"},
  };
  PrintSpeeds(bench, byPages);
  PrintBesideCairo(bench, {drawing, "PDF", "out.pdf", ""});
  const XDocument photographs{"photograph", bench::MakeCmykPhotographs, 1};
  const XJob photographJobs[] = {
      {photographs, "PNG", "out"},
      {photographs, "PDF", "out.pdf"},
      {photographs, "images", "out --mode images"},
  };
  PrintCmykBesideRgb(bench, photographJobs, {"photograph-rgb", bench::MakeRgbPhotographs, 1});
  PrintGrowth(bench, byPages);

  constexpr int kMany = 60'000;
  const XJob byOtherThings[] = {
      {{"empty-pages", bench::MakeEmptyPages, kMany}, "PDF", "out.pdf"},
      {{"elements", bench::MakeElements, kMany}, "PDF", "out.pdf"},
      {{"elements", bench::MakeElements, kMany}, "BMP", "out --format bmp"},
      {{"links", bench::MakeLinks, kMany}, "PDF", "out.pdf"},
      {{"link-targets", bench::MakeLinkTargets, kMany}, "PDF", "out.pdf"},
      {{"dictionary-keys", bench::MakeKeys, kMany}, "text", "out.txt"},
      {{"images", bench::MakeImages, kMany}, "PDF", "out.pdf"},
      {{"images", bench::MakeImages, kMany}, "images", "out --mode images --format bmp"},
  };
  PrintGrowth(bench, byOtherThings);
}
