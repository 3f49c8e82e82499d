/*
 * Builds the tree in one pass over items in reading order, with a stack whose bottom is the root.
 * Each item gets its object number when it is met, but its text is written only when a shallower
 * item or the end of the list shows that its links are complete. The root is therefore written
 * last.
 */
#include "output/pdf/structure/outline_objects.h"

#include <vector>

namespace inkvale {
namespace {

struct XOutlineObject {
  /// Null for the root.
  const XPdfOutlineItem* item = nullptr;
  XPdfRef self;
  /// Where the parent is among the waiting objects.
  size_t parentIndex = 0;
  // Filled in as later items arrive; a null reference leaves its key out of an item.
  XPdfRef previous, next, firstChild, lastChild;
  size_t childCount = 0;
};

void WriteItem(const XOutlineObject& object, XPdfRef parent, const std::optional<XPdfView>& view,
               XPdfWriter& writer) {
  writer.BeginObject(object.self);
  writer.Write("<< /Parent ", parent, "\n");
  if (view) writer.Write("/Dest ", *view, "\n");
  if (object.previous) writer.Write("/Prev ", object.previous, "\n");
  if (object.next) writer.Write("/Next ", object.next, "\n");
  if (object.firstChild) {
    writer.Write("/First ", object.firstChild, "\n/Last ", object.lastChild, "\n");
  }
  writer.Write("/Title ", XPdfText{object.item->title}, "\n");
  // A negative count marks a closed item. As the children are closed too, only they would show
  // when it opens, so no deeper items are counted.
  if (object.firstChild) writer.Write("/Count -", object.childCount, "\n");
  writer.Write(">>\n");
  writer.EndObject();
}

void WriteRoot(const XOutlineObject& root, XPdfWriter& writer) {
  writer.BeginObject(root.self);
  writer.Write("<< /Type /Outlines\n/First ", root.firstChild, "\n/Last ", root.lastChild,
               "\n/Count ", root.childCount, "\n>>\n");
  writer.EndObject();
}

}  // namespace

XPdfRef WriteOutlineObjects(std::span<const XPdfOutlineItem> items,
                            const XFindOutlineView& findView, XPdfWriter& writer) {
  if (items.empty()) return {};

  // An object waits until its level has ended, and then follows its children and later siblings.
  std::vector<XOutlineObject> waiting = {{.self = writer.NewObject()}};
  const auto writeLast = [&] {
    const XOutlineObject& last = waiting.back();
    // The parent stands lower in the stack, so it is still there. It is held by index because
    // push_back may move the elements.
    WriteItem(last, waiting[last.parentIndex].self, findView(*last.item), writer);
    waiting.pop_back();
  };

  for (const XPdfOutlineItem& item : items) {
    while (waiting.back().item && waiting.back().item->depth > item.depth) writeLast();

    // What now waits last is the item's previous sibling, or else its parent.
    XOutlineObject& last = waiting.back();
    XOutlineObject object{.item = &item, .self = writer.NewObject()};
    if (last.item && last.item->depth == item.depth) {
      object.parentIndex = last.parentIndex;
      object.previous = last.self;
      last.next = object.self;
    } else {
      object.parentIndex = waiting.size() - 1;
      last.firstChild = object.self;
    }
    // `parent` and `last` may be the same element. Both references end at the push_back below, so
    // all links are set before it.
    XOutlineObject& parent = waiting[object.parentIndex];
    parent.lastChild = object.self;
    ++parent.childCount;
    waiting.push_back(object);
  }

  while (waiting.back().item) writeLast();
  WriteRoot(waiting.back(), writer);
  return waiting.back().self;
}

}  // namespace inkvale
