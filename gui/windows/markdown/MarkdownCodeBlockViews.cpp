#include "gui/windows/markdown/MarkdownCodeBlockViews.h"

#include "base/threads/ThreadManager.h"
#include "base/threads/ThreadRole.h"

#include <map>

namespace {

// Ordered bytewise, a shorter name first when one is the start of another. It lives until
// the process exits.
std::map<std::string, TMarkdownCodeBlockViewFactory>& MarkdownCodeBlockRegistry() {
  static std::map<std::string, TMarkdownCodeBlockViewFactory> registry;
  return registry;
}

}  // namespace

void RegisterMarkdownCodeBlockView(const std::string& language, TMarkdownCodeBlockViewFactory factory) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  MarkdownCodeBlockRegistry().emplace(language, std::move(factory));
}

const TMarkdownCodeBlockViewFactory* FindMarkdownCodeBlockView(const std::string& language) {
  const auto& registry = MarkdownCodeBlockRegistry();
  const auto found = registry.find(language);
  return found == registry.end() ? nullptr : &found->second;
}
