/* The smallest host, in C: converts its first argument to the PDF named by its second. */
#include <inkvale/inkvale.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  wchar_t input[4096], output[4096];
  if (argc != 3 || mbstowcs(input, argv[1], 4096) >= 4096 ||
      mbstowcs(output, argv[2], 4096) >= 4096) {
    return 2;
  }
  XExportArgs args = {.mode = XModePdf, .resolution = 72, .inputPath = input, .outputPath = output};
  return ExportToAll(&args) == 0 && args.lastPage == 2 ? 0 : 1;
}
