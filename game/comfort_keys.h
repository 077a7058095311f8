// The game window's comfort keys, decided from one keystroke: F11 switches fullscreen on and
// off, Ctrl with plus, minus or 0 zooms the game page. Portable: the virtual-key codes and the
// keystroke flags are Windows' own numbers, written out here.
#pragma once
#include <cstdint>

namespace qv::game {

enum class ComfortKey { None, ToggleFullscreen, ZoomIn, ZoomOut, ZoomReset };

// The modifier keys down while the keystroke happens.
struct KeyModifiers {
  bool ctrl = false;
  bool alt = false;
};

// vk: the virtual key; flags: the keystroke flags of a keyboard hook (bit 31 set for a release,
// bit 30 set when the key was down already, that is an auto-repeat).
// - F11: its press only (neither auto-repeat nor release), whatever the modifiers.
// - Ctrl with the main or keypad plus / minus, or the main or keypad 0: every press, auto-repeat
//   included; not with Alt as well (Ctrl+Alt is AltGr on many keyboards, which types characters).
ComfortKey ComfortKeyOf(uint32_t vk, uint32_t flags, KeyModifiers mods);

constexpr int kZoomMin = 50;
constexpr int kZoomMax = 300;
constexpr int kZoomStep = 10;
constexpr int kZoomDefault = 100;

// The page zoom in percent after `key`, from `current`: ZoomIn and ZoomOut go to the next
// multiple of the step above or below (a value off the steps lands on one), kept within
// kZoomMin..kZoomMax; ZoomReset gives kZoomDefault; any other key keeps `current` as it is.
int NextZoom(int current, ComfortKey key);

}  // namespace qv::game
