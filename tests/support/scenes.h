// Small pages that between them use every way of drawing. The tests draw each through both devices,
// and the fuzzers start from them.
#pragma once

#include <string>
#include <vector>

namespace inkvale::test {

struct XScene {
  std::string name;
  /// The content of a page of 100 by 100, in a package with the standard parts.
  std::string markup;
  /// Shapes abut inside a tile, where a reader's anti-aliasing may leave a pale line between them.
  bool hasSeams = false;
};

std::vector<XScene> Scenes();

}  // namespace inkvale::test
