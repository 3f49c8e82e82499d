// Usage: inkvale-bench [--quick]
// Times the example host beside poppler on a PDF of the same pages, and then on ten times the
// pages. Each figure is the best of three whole processes. --quick runs everything once on very few
// pages.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "documents.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using namespace inkvale;

struct XDocument {
  std::string name;
  std::string (*make)(int pageCount);
  int pageCount;
};

struct XJob {
  const XDocument& document;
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

class XBench {
 public:
  explicit XBench(bool quick) : quick_(quick) {}

  int PageCount(const XDocument& document) const { return quick_ ? 1 : document.pageCount; }

  XMeasure Ours(const XJob& job, int pageCount) const {
    return Measure(INKVALE_CONVERT " " + Xps(job.document, pageCount) + " " + job.arguments);
  }

  XMeasure Poppler(const XJob& job, int pageCount) const {
    const std::string xps = Xps(job.document, pageCount);
    if (!fs::exists(xps + ".pdf")) {
      Run(INKVALE_CONVERT " " + xps + " " + xps + ".pdf --pdf-images jpeg --quality 75");
    }
    return Measure(job.poppler + " " + xps + ".pdf out");
  }

 private:
  static std::string Run(const std::string& command) {
    const test::XCommandResult result = test::RunCommand(command);
    if (result.status != 0) throw std::runtime_error(command + "\n" + result.output);
    return result.output;
  }

  std::string Xps(const XDocument& document, int pageCount) const {
    std::string path = inputs_ / (document.name + std::to_string(pageCount) + ".xps");
    if (!fs::exists(path)) test::WriteFile(path, document.make(pageCount));
    return path;
  }

  XMeasure Measure(const std::string& command) const {
    XMeasure best;
    for (int run = 0; run < (quick_ ? 1 : 3); ++run) {
      const test::XScratchFolder outputs;
      const auto start = std::chrono::steady_clock::now();
      const std::string peakKiB = Run("cd " + outputs / "" + " && /usr/bin/time -f %M " + command);
      const std::chrono::duration<double, std::milli> time =
          std::chrono::steady_clock::now() - start;
      if (time.count() < best.milliseconds) best = {time.count(), std::stod(peakKiB) * 1024 / 1e6};
    }
    return best;
  }

  bool quick_;
  test::XScratchFolder inputs_;
};

}  // namespace

int main(int argc, char** argv) {
  const bool quick = argc > 1 && std::string(argv[1]) == "--quick";
  const XDocument book{"book", bench::MakeBook, 300};
  const XDocument drawing{"drawing", bench::MakeDrawing, 10};
  const XDocument scans{"scans", bench::MakeScans, 20};
  const XJob jobs[] = {
      {book, "BMP", "out --format bmp", "pdftoppm -r 150"},
      {drawing, "BMP", "out --format bmp", "pdftoppm -r 150"},
      {scans, "BMP", "out --format bmp", "pdftoppm -r 150"},
      {book, "text", "out.txt", "pdftotext -raw"},
      {book, "PDF", "out.pdf", "pdftocairo -pdf"},
      {drawing, "PDF", "out.pdf", "pdftocairo -pdf"},
      {scans, "PDF", "out.pdf --pdf-images jpeg", ""},
      {scans, "images", "out --mode images --format jpeg", ""},
  };
  const XBench bench(quick);

  std::puts("| job | pages | ms a page | MB | beside | ms a page | MB | our speed |");
  std::puts("|---|--:|--:|--:|---|--:|--:|--:|");
  for (const XJob& job : jobs) {
    if (job.poppler.empty()) continue;
    const int pages = bench.PageCount(job.document);
    const XMeasure ours = bench.Ours(job, pages);
    const XMeasure poppler = bench.Poppler(job, pages);
    std::printf("| %s to %s | %d | %.2f | %.0f | `%s` | %.2f | %.0f | %.1f times |\n",
                job.document.name.c_str(), job.name, pages, ours.milliseconds / pages,
                ours.megabytes, job.poppler.c_str(), poppler.milliseconds / pages,
                poppler.megabytes, poppler.milliseconds / ours.milliseconds);
  }

  std::puts("\n| job | pages | time | MB |\n|---|--:|--:|--:|");
  for (const XJob& job : jobs) {
    const int many = bench.PageCount(job.document);
    const int few = std::max(many / 10, 1);
    const XMeasure small = bench.Ours(job, few);
    const XMeasure large = bench.Ours(job, many);
    std::printf("| %s to %s | %d to %d | %.1f times | %.0f to %.0f |\n", job.document.name.c_str(),
                job.name, few, many, large.milliseconds / small.milliseconds, small.megabytes,
                large.megabytes);
  }
}
