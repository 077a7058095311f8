/*
 * Tells a game address by URL_GAME_PREFIX occurring anywhere in it.
 */
#include "app/endpoints.h"

bool IsGameEntryAddress(std::u16string_view address) {
  return address.find(std::u16string_view(URL_GAME_PREFIX)) != std::u16string_view::npos;
}
