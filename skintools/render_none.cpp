/*
 * Every request fails here with an empty pixel list and a message, and the request's tree stays
 * untouched.
 */
#include "skintools/render.h"

namespace qv::skintools {

bool RenderLayout(const RenderRequest& request, std::vector<uint32_t>* pixels, std::string* error) {
  (void)request;
  pixels->clear();
  *error = "rendering needs the Windows build of skinview (run it under Wine)";
  return false;
}

}  // namespace qv::skintools
