/*
 * Writes each named destination as soon as it arrives, as a view dictionary and a string object,
 * and keeps both references in a sorted map. The name tree is then built over that map from the
 * bottom up, as a node lists kids that already have their references. Names that arrive after the
 * tree are not in it.
 */
#include "output/pdf/structure/named_destinations.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace inkvale {
namespace {

/// The most names in a leaf, and about the number of kids of any other node. A million names make
/// a tree that is six nodes deep.
constexpr size_t kFanOut = 10;

}  // namespace

void XPdfNamedDestinations::Write(std::string_view name, const XPdfView& view) {
  const auto [position, isNew] = written_.try_emplace(name, XWritten{view});
  if (!isNew) return;
  XWritten& written = position->second;

  written.destination = writer_.BeginNewObject();
  writer_.Write("<< /D ", view, "\n>>\n");
  writer_.EndObject();

  written.name = writer_.BeginNewObject();
  writer_.Write(XPdfLiteral{name}, "\n");
  writer_.EndObject();
}

std::optional<XPdfView> XPdfNamedDestinations::Find(std::string_view name) const {
  const auto found = written_.find(name);
  if (found == written_.end()) return std::nullopt;
  return found->second.view;
}

XPdfRef XPdfNamedDestinations::WriteNameTree() {
  if (written_.empty()) return {};
  auto next = written_.cbegin();
  const XPdfRef top = WriteNode(next, written_.size());

  const XPdfRef names = writer_.BeginNewObject();
  // In a PDF name tree only the nodes below the root carry /Limits, so the root is separate and
  // has the top node as its one kid.
  writer_.Write("<< /Dests \n<< /Kids [", top, "]\n>>\n>>\n");
  writer_.EndObject();
  return names;
}

XPdfRef XPdfNamedDestinations::WriteNode(XByName::const_iterator& next, size_t count) {
  // The kids advance the shared `next`, so the start is kept for /Limits. `count` must be at least
  // 1.
  const auto first = next;
  std::vector<XPdfRef> elements;
  const bool isLeaf = count <= kFanOut;
  if (isLeaf) {
    for (size_t i = 0; i < count; ++i, ++next) {
      elements.insert(elements.end(), {next->second.name, next->second.destination});
    }
  } else {
    // 250 names give a run of 25, so ten kids; each of those falls back to runs of 10, with leaves
    // of 10, 10 and 5.
    const size_t run = std::max(count / kFanOut, kFanOut);
    for (size_t done = 0; done < count; done += run) {
      elements.push_back(WriteNode(next, std::min(run, count - done)));
    }
  }

  const XPdfRef node = writer_.BeginNewObject();
  writer_.Write("<< /Limits [", first->second.name, "  ", std::prev(next)->second.name, "]\n",
                isLeaf ? "/Names [" : "/Kids [");
  for (const XPdfRef element : elements) writer_.Write(element, " ");
  writer_.Write("]\n>>\n");
  writer_.EndObject();
  return node;
}

}  // namespace inkvale
