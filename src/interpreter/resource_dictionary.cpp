/*
 * Builds dictionaries of keyed markup elements and looks keys up in them. The entries are views
 * and pointers into markup, so the page's tree and the loader's parts_ must outlive them. The two
 * loader methods call each other along a chain of Source attributes, and remote_ keeps the outcome
 * for each part.
 */
#include "interpreter/resource_dictionary.h"

#include <utility>

#include "base/ascii.h"
#include "base/error.h"
#include "base/limits.h"
#include "package/uri.h"

namespace inkvale {

std::optional<XResource> ResolveStaticResource(const XResourceChain* chain, std::string_view text) {
  if (!Consume(text, "{StaticResource ")) return std::nullopt;
  // "{StaticResource Red}" gives "Red"; without a closing brace, the key is all the rest.
  const std::string_view key = text.substr(0, text.rfind('}'));
  for (; chain; chain = chain->parent) {
    const XResourceDictionary& dictionary = *chain->dictionary;
    if (const auto found = dictionary.entries.find(key); found != dictionary.entries.end()) {
      return XResource{found->second, dictionary.baseUri};
    }
  }
  return std::nullopt;
}

std::shared_ptr<const XResourceDictionary> XDictionaryLoader::ParseResourceDictionary(
    const XXmlNode& element, std::string_view baseUri, int chainLength) {
  if (const auto source = element.FindAttribute("Source")) {
    // With a Source, the element's own children are not read.
    return LoadRemoteResourceDictionary(ResolveUri(baseUri, *source), chainLength + 1);
  }
  auto dictionary = std::make_shared<XResourceDictionary>();
  dictionary->baseUri = baseUri;
  for (const XXmlNode& child : element.Children()) {
    if (const auto key = child.FindAttribute("x:Key")) dictionary->entries[*key] = &child;
  }
  return dictionary->entries.empty() ? nullptr : dictionary;
}

std::shared_ptr<const XResourceDictionary> XDictionaryLoader::LoadRemoteResourceDictionary(
    const std::string& name, int chainLength) {
  // The entry is null until its part is parsed, and stays null if that fails, so a bad part is not
  // read again.
  const auto [entry, isNew] = remote_.try_emplace(PartNameKey(name));
  // Nested loads may add to remote_, but unordered_map keeps references to its elements valid.
  std::shared_ptr<const XResourceDictionary>& dictionary = entry->second;
  if (!isNew || chainLength > kMaxDictionaryChain) return dictionary;

  XBytes bytes;
  if (!errors_.TryReading([&] { bytes = archive_.ReadPart(name); })) return nullptr;
  parts_.push_front({name, XXmlDocument(std::move(bytes))});
  const XRemoteResourcePart& part = parts_.front();
  partBytes_ += part.markup.ByteCount();
  if (partBytes_ > kMaxRemoteDictionaryBytes) throw XErrXmlSyntax;

  const XXmlNode* root = part.markup.Root();
  if (!root) return nullptr;
  if (root->name != "ResourceDictionary") throw XErrResourceDictionaryRoot;
  // The dictionary keeps its base as a view, so the folder comes from the stored name.
  dictionary = ParseResourceDictionary(*root, FolderOf(part.name), chainLength);
  return dictionary;
}

}  // namespace inkvale
