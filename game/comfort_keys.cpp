/*
 * Classifies a keystroke and computes the page zoom that follows from it, holding no state:
 * ComfortKeyOf's result is the key NextZoom takes, and the caller keeps the current zoom.
 */
#include "game/comfort_keys.h"

namespace qv::game {
namespace {

// Virtual-key codes.
constexpr uint32_t kVkF11 = 0x7A;
constexpr uint32_t kVkOemPlus = 0xBB;   // the "=+" key of the main keyboard
constexpr uint32_t kVkOemMinus = 0xBD;  // the "-_" key of the main keyboard
constexpr uint32_t kVkAdd = 0x6B;       // keypad +
constexpr uint32_t kVkSubtract = 0x6D;  // keypad -
constexpr uint32_t kVk0 = 0x30;
constexpr uint32_t kVkNumpad0 = 0x60;

// Keystroke flags.
constexpr uint32_t kWasDown = 1u << 30;
constexpr uint32_t kReleased = 1u << 31;

int Clamp(int v) { return v < kZoomMin ? kZoomMin : v > kZoomMax ? kZoomMax : v; }

}  // namespace

ComfortKey ComfortKeyOf(uint32_t vk, uint32_t flags, KeyModifiers mods) {
  if (flags & kReleased) return ComfortKey::None;
  // Tested before the modifiers, so F11 works with Ctrl or Alt down; a held key must not toggle
  // repeatedly.
  if (vk == kVkF11) return (flags & kWasDown) ? ComfortKey::None : ComfortKey::ToggleFullscreen;
  if (!mods.ctrl || mods.alt) return ComfortKey::None;
  switch (vk) {
    case kVkOemPlus:
    case kVkAdd: return ComfortKey::ZoomIn;
    case kVkOemMinus:
    case kVkSubtract: return ComfortKey::ZoomOut;
    case kVk0:
    case kVkNumpad0: return ComfortKey::ZoomReset;
    default: return ComfortKey::None;
  }
}

int NextZoom(int current, ComfortKey key) {
  switch (key) {
    case ComfortKey::ZoomIn: {
      int v = Clamp(current);
      // Rounding down before adding lands on a multiple: 95 gives 90 + 10 = 100, and 300 stays
      // 300.
      return Clamp(v - v % kZoomStep + kZoomStep);
    }
    case ComfortKey::ZoomOut: {
      int v = Clamp(current);
      // Off a multiple, rounding down is already the whole step: 95 gives 90, as does 100.
      int below = v % kZoomStep ? v - v % kZoomStep : v - kZoomStep;
      return Clamp(below);
    }
    case ComfortKey::ZoomReset: return kZoomDefault;
    default: return current;
  }
}

}  // namespace qv::game
