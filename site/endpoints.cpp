/*
 * Answers questions about the header's constants: a substring search for the game prefix, and
 * linear scans of kSiteButtons by exact name that return null or an empty view on a miss.
 */
#include "site/endpoints.h"

namespace qv::site {

bool IsGameEntryAddress(std::u16string_view address) {
  return address.find(std::u16string_view(URL_GAME_PREFIX)) != std::u16string_view::npos;
}

const char16_t* SiteButtonAddress(std::u16string_view name) {
  for (const SiteButton& b : kSiteButtons)
    if (b.name == name) return b.address;
  return nullptr;
}

std::u16string_view SiteButtonLabel(std::u16string_view name) {
  for (const SiteButton& b : kSiteButtons)
    if (b.name == name) return b.label;
  return {};
}

}  // namespace qv::site
